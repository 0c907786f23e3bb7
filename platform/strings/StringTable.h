#pragma once
// A table of texts by number, in place of the resource string tables of the original
// platform. Texts are added as UTF-8 and kept in both forms, so a lookup costs a search and
// no conversion: ansi() for what goes into files, tables and frames (Windows-1250 bytes),
// utf8() for widgets and web pages.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringTable {
public:
    // Adds a text, or replaces the text already held under the id.
    void add(int id, std::string_view utf8);

    // The text of an id; an empty text when the table has none.
    const std::string& ansi(int id) const;
    const std::string& utf8(int id) const;
    bool has(int id) const;

    size_t size() const { return entries_.size(); }
    // Ids in ascending order.
    std::vector<int> ids() const;

private:
    struct Entry {
        int id;
        std::string utf8;
        std::string ansi;
    };
    const Entry* find(int id) const;

    std::vector<Entry> entries_; // sorted by id
};

} // namespace platform
