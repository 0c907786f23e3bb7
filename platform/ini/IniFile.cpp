/*
 * Reads, edits and writes INI text while keeping unchanged lines byte for byte. parts_ splits the
 * text: part 0 holds the lines before the first header, and each later part is a header with its
 * body lines. Each line keeps its text and its own line ending, and a key line records where its
 * name lies. Lookups compare names with ansiSameText and take the first match. A write changes
 * only the line concerned. bytes() joins the parts in order for save, which writes atomically and
 * clears the modified flag.
 */
#include "platform/ini/IniFile.h"

#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// CR counts as blank so that a stray CR before a line end never reaches a name or value.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

size_t skipBlanks(std::string_view s, size_t from)
{
    while (from < s.size() && isBlank(s[from]))
        ++from;
    return from;
}

std::string_view trim(std::string_view s)
{
    size_t b = skipBlanks(s, 0);
    size_t e = s.size();
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A lone '"' is not wholly quoted; at least two characters are needed.
bool whollyQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

// The value of a key line as the private-profile functions return it.
std::string_view valueOf(std::string_view text, size_t keyEnd)
{
    // Called only for key lines, where makeLine found an '=' after keyEnd.
    size_t eq = text.find('=', keyEnd);
    std::string_view v = trim(text.substr(eq + 1));
    // Only one surrounding pair is removed: ` "a b" ` gives `a b`, while `"a" b` stays whole.
    if (whollyQuoted(v))
        v = v.substr(1, v.size() - 2);
    return v;
}

// Offset in a key line where its value text starts (after "=" and the blanks that follow).
size_t valueStart(std::string_view text, size_t keyEnd)
{
    size_t eq = text.find('=', keyEnd);
    // Only spaces and tabs are skipped: for "Key =  old" the text kept before a new value is "Key
    // =  ".
    size_t p = eq + 1;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    return p;
}

// Quotes a value that would otherwise lose its blanks or its own quotes on reading.
void appendValue(std::string& out, std::string_view value)
{
    // Example: " x" is written as "\" x\"" and "\"a\"" as "\"\"a\"\"". valueOf strips one pair and
    // returns each unchanged.
    bool quote = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || whollyQuoted(value));
    if (quote)
        out += '"';
    out += value;
    if (quote)
        out += '"';
}

bool validSection(std::string_view s)
{
    // Blanks at the ends are refused because loadBytes trims them from the names it reads; an
    // empty name is allowed and gives "[]".
    if (!s.empty() && (isBlank(s.front()) || isBlank(s.back())))
        return false;
    return s.find_first_of("\r\n]") == std::string_view::npos;
}

bool validKey(std::string_view k)
{
    // A key starting with ';' or '[' would read back as a comment or header; an '=' would split
    // it.
    if (k.empty() || isBlank(k.front()) || isBlank(k.back()) || k.front() == ';' || k.front() == '[')
        return false;
    return k.find_first_of("\r\n=") == std::string_view::npos;
}

} // namespace

std::optional<int> parseIniInteger(std::string_view text)
{
    std::string_view s = trim(text);
    bool neg = false;
    // The sign comes before any prefix, so "-0x10" and "-$10" are both accepted.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    uint64_t v = 0;
    // Trailing characters are refused, so "12abc" yields nothing and the caller's default.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal fills the 32 bits of the integer, as the class library reads it.
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
        uint32_t u = static_cast<uint32_t>(v);
        // Negation wraps in 32 bits: "$FFFFFFFF" and "-$1" both read as -1.
        if (neg)
            u = 0u - u;
        return static_cast<int32_t>(u);
    }
    // The bound depends on the sign: -2147483648 is accepted, 2147483648 is not.
    if (v > (neg ? 2147483648u : 2147483647u))
        return std::nullopt;
    // The negation is done in 64 bits, so -2147483648 does not overflow.
    return static_cast<int>(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

std::optional<double> parseIniFloat(std::string_view text)
{
    std::string_view s = trim(text);
    // from_chars takes no leading '+', so one is dropped here. "+-1" is refused so that a second
    // sign cannot follow it.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    if (s.empty())
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Text such as "inf" or "nan" parses, but isfinite rejects it and the caller's default is
    // used.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

IniFile::Line IniFile::makeLine(std::string text, Eol eol)
{
    Line line;
    line.text = std::move(text);
    line.eol = eol;
    std::string_view t = line.text;
    size_t p = skipBlanks(t, 0);
    // Blank, comment and header lines keep their text with isKey false.
    if (p == t.size() || t[p] == ';' || t[p] == '[')
        return line;
    size_t eq = t.find('=', p);
    if (eq == std::string_view::npos)
        return line;
    size_t e = eq;
    // Blanks before '=' are no part of the name: "Key  = v" names "Key".
    while (e > p && isBlank(t[e - 1]))
        --e;
    if (e == p)
        return line; // "=value" names no key
    line.isKey = true;
    line.keyBegin = static_cast<uint32_t>(p);
    line.keyEnd = static_cast<uint32_t>(e);
    return line;
}

void IniFile::clear()
{
    // One empty part 0 always exists, so loadBytes and writeString may use parts_.front()
    // directly.
    parts_.assign(1, Section{});
    exists_ = false;
    modified_ = false;
}

void IniFile::loadBytes(std::string_view bytes)
{
    clear();
    Section* cur = &parts_.front();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        Eol eol = Eol::None;
        if (nl != std::string_view::npos) {
            eol = Eol::Lf;
            // A CR before the LF marks CrLf and is cut from the text. A last line without LF keeps
            // Eol::None, so bytes() writes it back without an ending.
            if (end > pos && bytes[end - 1] == '\r') {
                eol = Eol::CrLf;
                --end;
            }
        }
        std::string_view t = bytes.substr(pos, end - pos);
        pos = nl == std::string_view::npos ? bytes.size() : nl + 1;

        size_t p = skipBlanks(t, 0);
        // A '[' with no ']' on its line makes an ordinary body line. Text after ']' stays in the
        // header text and is written back, but it is not part of the name.
        size_t close = p < t.size() && t[p] == '[' ? t.find(']', p + 1) : std::string_view::npos;
        if (close != std::string_view::npos) {
            std::string_view inner = t.substr(p + 1, close - p - 1);
            std::string_view name = trim(inner);
            Section s;
            s.header.text.assign(t);
            s.header.eol = eol;
            // Kept as offsets into the header's own copy of the line.
            s.nameBegin = static_cast<uint32_t>(name.data() - t.data());
            s.nameEnd = static_cast<uint32_t>(s.nameBegin + name.size());
            parts_.push_back(std::move(s));
            cur = &parts_.back();
        } else {
            // Lines before the first header go to part 0.
            cur->body.push_back(makeLine(std::string(t), eol));
        }
    }
}

bool IniFile::loadFile(const std::filesystem::path& path)
{
    clear();
    // Non-blocking, and nothing but a regular file is read: a pipe in place of the file must
    // not hold the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file, or a path through a non-directory, loads as empty and not existing, and the
    // load succeeds; other open errors fail.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    std::string data;
    struct stat st {};
    // FIFOs, devices and directories are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // st_size only reserves space; the loop reads to end of file whatever the size turns out to
    // be.
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    loadBytes(data);
    // exists_ is set only when a file was actually read.
    exists_ = true;
    return true;
}

std::string IniFile::bytes() const
{
    // A first pass sums the sizes, so the output is allocated once.
    auto eolSize = [](Eol e) { return e == Eol::CrLf ? 2u : e == Eol::Lf ? 1u : 0u; };
    size_t total = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
        // Part 0 has no header line, so none is written for it.
        if (i > 0)
            total += parts_[i].header.text.size() + eolSize(parts_[i].header.eol);
        for (auto& l : parts_[i].body)
            total += l.text.size() + eolSize(l.eol);
    }
    std::string out;
    out.reserve(total);
    auto put = [&out](const Line& l) {
        out += l.text;
        if (l.eol == Eol::CrLf)
            out += "\r\n";
        else if (l.eol == Eol::Lf)
            out += '\n';
    };
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (i > 0)
            put(parts_[i].header);
        for (auto& l : parts_[i].body)
            put(l);
    }
    return out;
}

bool IniFile::save(const std::filesystem::path& path, std::string* error) const
{
    const std::string data = bytes();
    if (!writeFileAtomic(path.string(),
                         {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, error))
        return false;
    // Only a successful write clears the modified flag.
    modified_ = false;
    return true;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    // Starts at 1, so part 0 is never found, even for an empty name. Among duplicate sections the
    // first wins.
    for (size_t i = 1; i < parts_.size(); ++i)
        if (ansiSameText(parts_[i].name(), name))
            return &parts_[i];
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findKey(const Section& s, std::string_view key)
{
    for (auto& l : s.body)
        if (l.isKey && ansiSameText(keyOf(l), key))
            return &l;
    return nullptr;
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Section* s = findSection(section);
    const Line* l = s ? findKey(*s, key) : nullptr;
    // The default is used only for an absent key; a present key with an empty value gives "".
    return std::string(l ? valueOf(l->text, l->keyEnd) : def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    const Section* s = findSection(section);
    const Line* l = s ? findKey(*s, key) : nullptr;
    if (!l)
        return def;
    // An unparseable value gives the default, as a missing key does.
    return parseIniInteger(valueOf(l->text, l->keyEnd)).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    // Any non-zero integer is true; text such as "yes" does not parse and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const
{
    const Section* s = findSection(section);
    const Line* l = s ? findKey(*s, key) : nullptr;
    if (!l)
        return def;
    return parseIniFloat(valueOf(l->text, l->keyEnd)).value_or(def);
}

void IniFile::terminateLastLine()
{
    // Finds the file's last line, searching back over sections with no lines. It gets a CRLF so
    // appended text starts on a line of its own. Part 0 has only body lines; an empty file has
    // nothing to change.
    for (size_t i = parts_.size(); i-- > 0;) {
        Section& s = parts_[i];
        Line* last = !s.body.empty() ? &s.body.back() : i > 0 ? &s.header : nullptr;
        if (!last)
            continue;
        if (last->eol == Eol::None)
            last->eol = Eol::CrLf;
        return;
    }
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // A refused argument leaves the file untouched and returns false.
    if (!validSection(section) || !validKey(key) || hasLineBreak(value))
        return false;

    Section* s = findSection(section);
    if (!s) {
        terminateLastLine();
        Section ns;
        ns.header.text.reserve(section.size() + 2);
        ns.header.text += '[';
        ns.header.text += section;
        ns.header.text += ']';
        ns.header.eol = Eol::CrLf;
        // The name begins just after '['.
        ns.nameBegin = 1;
        ns.nameEnd = static_cast<uint32_t>(1 + section.size());
        std::string text(key);
        text += '=';
        appendValue(text, value);
        ns.body.push_back(makeLine(std::move(text), Eol::CrLf));
        parts_.push_back(std::move(ns));
        modified_ = true;
        return true;
    }

    if (auto* l = const_cast<Line*>(findKey(*s, key))) {
        // Storing the value already there returns true without marking the file modified.
        if (valueOf(l->text, l->keyEnd) == value)
            return true;
        // The key, '=' and padding stay. The ending becomes CRLF even if the line had LF or none.
        l->text.resize(valueStart(l->text, l->keyEnd));
        appendValue(l->text, value);
        l->eol = Eol::CrLf;
        modified_ = true;
        return true;
    }

    // After the last non-blank line, so blank lines that separate sections stay below it.
    size_t pos = s->body.size();
    while (pos > 0 && trim(s->body[pos - 1].text).empty())
        --pos;
    // Example: a body ["a=1", "", ""] gives pos 1, so the key goes after "a=1". With no non-blank
    // line it goes right after the header.
    Line& before = pos > 0 ? s->body[pos - 1] : s->header;
    if (before.eol == Eol::None)
        before.eol = Eol::CrLf;
    std::string text(key);
    text += '=';
    appendValue(text, value);
    s->body.insert(s->body.begin() + static_cast<std::ptrdiff_t>(pos), makeLine(std::move(text), Eol::CrLf));
    modified_ = true;
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    char buf[16];
    // An int needs at most 11 characters, so the buffer always suffices.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return writeString(section, key, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section)
{
    // parts_[0] holds the lines before the first header and is no section.
    auto end = std::remove_if(parts_.begin() + 1, parts_.end(),
                              [&](const Section& s) { return ansiSameText(s.name(), section); });
    if (end != parts_.end()) {
        parts_.erase(end, parts_.end());
        modified_ = true;
    }
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    // All key lines of that name are erased, but only in the first section of that name.
    size_t n = std::erase_if(s->body, [&](const Line& l) { return l.isKey && ansiSameText(keyOf(l), key); });
    if (n > 0)
        modified_ = true;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (size_t i = 1; i < parts_.size(); ++i) {
        std::string_view n = parts_[i].name();
        // Duplicate names are listed once, in the spelling of their first section.
        if (findSection(n) == &parts_[i])
            out.emplace_back(n);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    const Section* s = findSection(section);
    if (!s)
        return out;
    for (auto& l : s->body)
        if (l.isKey && findKey(*s, keyOf(l)) == &l)
            out.emplace_back(keyOf(l));
    return out;
}

bool isIniText(std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Tab, CR, LF and 0x1a pass, as does every byte from 0x80 up, so 8-bit text counts as
        // text.
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1a) || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace platform
