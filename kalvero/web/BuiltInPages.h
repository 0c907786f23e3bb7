#pragma once
// The program's own web pages (kalvero/web/html1, built into the program as resources): the web
// view serves them when the program folder has no HTML1 of its own, so a new program folder
// has a login page whether the program runs from the build or from an install.
#include <filesystem>
#include <optional>
#include <string>

namespace kalvero::web {

// The bytes of the page at `relative` below the web root ("login.html", "css/a.css"), or
// nothing when the program brings no such page. Only plain paths are looked up: a part that is
// empty or ".." finds nothing.
std::optional<std::string> BuiltInPage(const std::filesystem::path& relative);

} // namespace kalvero::web
