#include "kalvero/editor/RegisterImport.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kalvero/editor/DelimitedText.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/cnum/CNumber.h"
#include "platform/fileio/AtomicFile.h"

namespace kalvero {

namespace {

constexpr int kPortCount = 100;

std::string LinePrefix(size_t index) { return "Wiersz " + std::to_string(index + 1) + ": "; }

bool ToInt(const std::string& text, int32_t& out)
{
    long v = 0;
    if (text.empty() || !platform::parseWholeLong(text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Whether the list is UTF-8 (and, with a byte-order mark, takes it off): a file that starts
// with the mark, or one that is well-formed UTF-8 holding bytes above ASCII, as spreadsheets
// save "CSV UTF-8". Any other file is Windows-1250, as the lists have always been written; a
// Windows-1250 text that happens to be well-formed UTF-8 needs two letters in a row that no
// Polish text has ("Ĺ›" and the like).
bool TakeUtf8(std::string_view& text)
{
    if (text.starts_with(kUtf8Bom)) {
        text.remove_prefix(kUtf8Bom.size());
        return true;
    }
    const bool wide = std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; });
    return wide && platform::isValidUtf8(text);
}

// The UTF-8 character at `at`, for a message (at most its four bytes).
std::string_view Utf8CharAt(std::string_view text, size_t at)
{
    size_t n = 1;
    while (at + n < text.size() && n < 4 && (uint8_t(text[at + n]) & 0xC0) == 0x80)
        ++n;
    return text.substr(at, n);
}

int DataTypeCount(TSlownik& device)
{
    std::string names;
    device.DataTypeNames(names);
    if (names.empty())
        return 0;
    int n = 1;
    for (char c : names)
        n += c == '\r';
    return n;
}

} // namespace

std::unique_ptr<TSlownik> ImportRegisterList(std::string_view text, std::string& error)
{
    error.clear();
    TSlownik* registry = PrototypeRegistry();
    auto* proto = dynamic_cast<TSlownik*>(registry ? registry->FindByType(kKindModbus) : nullptr);
    if (!proto) {
        error = "Brak urządzenia Modbus w rejestrze typów";
        return nullptr;
    }
    const bool utf8 = TakeUtf8(text);
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty()) {
        error = "Pusty plik";
        return nullptr;
    }
    if (utf8) {
        // The tree keeps Windows-1250 and cuts names and descriptions in its bytes: the lines
        // are converted before they are split. A character Windows-1250 has no byte for
        // refuses the list, so that no text is stored other than the file says.
        std::string converted;
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t bad = platform::utf8ToCp1250Exact(lines[i], converted);
            if (bad == std::string::npos) {
                lines[i].swap(converted);
                continue;
            }
            if (platform::isValidUtf8(lines[i]))
                error = LinePrefix(i) + "znak \"" + std::string(Utf8CharAt(lines[i], bad))
                        + "\" nie ma odpowiednika w kodowaniu Windows-1250";
            else
                error = LinePrefix(i) + "nieprawidłowy zapis UTF-8 w bajcie " + std::to_string(bad + 1);
            return nullptr;
        }
    }
    std::unique_ptr<TSlownik> device(dynamic_cast<TSlownik*>(proto->Clone()));
    device->SetNextLink(nullptr);
    const int typeCount = DataTypeCount(*device);

    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::vector<std::string> f = SplitDelimited(lines[i], ';');
        if (f.size() < 2 || f[0].empty())
            continue;
        auto number = [&](size_t k, int32_t& out) {
            if (ToInt(f[k], out))
                return true;
            error = LinePrefix(i) + "\"" + platform::cp1250ToUtf8(f[k]) + "\" nie jest liczbą całkowitą";
            return false;
        };
        const size_t needed = i == 0 ? 4 : 5;
        if (f.size() < needed) {
            error = LinePrefix(i) + "za mało pól (" + std::to_string(f.size()) + " z " + std::to_string(needed) + ")";
            return nullptr;
        }
        int32_t a = 0;
        int32_t b = 0;
        if (!number(0, a) || !number(1, b))
            return nullptr;
        if (i == 0) {
            if (b < 0 || b >= kPortCount) {
                error = LinePrefix(i) + "port " + std::to_string(b) + " poza zakresem 0-99";
                return nullptr;
            }
            device->address = static_cast<uint32_t>(a);
            device->port = b;
            device->SetName(f[2].c_str());
            device->SetDescription(f[3].c_str());
            continue;
        }
        if (b < 1 || b > typeCount) {
            error = LinePrefix(i) + "typ danych " + std::to_string(b) + " nieznany dla urządzenia Modbus";
            return nullptr;
        }
        auto* v = new TZmiennaNum();
        v->id = a;
        v->kind = b;
        v->SetName(f[2].c_str());
        v->SetDescription(f[3].c_str());
        v->unit = f[4];
        device->AddChild(v);
    }
    return device;
}

std::unique_ptr<TSlownik> ImportRegisterFile(const std::string& path, std::string& error)
{
    std::optional<std::vector<uint8_t>> bytes = platform::readFile(path);
    if (!bytes) {
        error = "Nie można odczytać pliku " + path;
        return nullptr;
    }
    return ImportRegisterList(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

} // namespace kalvero
