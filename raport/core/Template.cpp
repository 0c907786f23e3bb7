/*
 * Loads, checks and saves report templates. A template is a binary head of fixed fields, a block
 * of peak-period date-times for report kinds that use them, then text lines. parseTemplate and
 * encodeTemplate mirror each other field for field. The text part holds the fixed lines, header
 * lines up to "===", and grid rows, each opened by ";" and followed by one line per cell.
 * checkTemplateTexts refuses texts that would read back differently; saveTemplateFile runs it
 * through encodeTemplate before an atomic write.
 */
#include "raport/core/Template.h"

#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/FileProblem.h"

#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/DateTime.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace raport {

// The head is compared field by field, followed by the peak periods, the fixed lines, the header
// and the grid rows.
bool ReportTemplate::operator==(const ReportTemplate& o) const
{
    const auto& a = head;
    const auto& b = o.head;
    const bool headSame = a.flags == b.flags && a.reportType == b.reportType && a.period == b.period &&
                          a.aIncX == b.aIncX && a.bIncX == b.bIncX && a.aMax == b.aMax && a.aMin == b.aMin &&
                          a.bMax == b.bMax && a.bMin == b.bMin && a.aInc == b.aInc && a.bInc == b.bInc &&
                          a.periodTime == b.periodTime && a.periodDays == b.periodDays &&
                          a.reserved == b.reserved;
    return headSame && periods.values == o.periods.values && lines == o.lines && header == o.header &&
           rows == o.rows;
}

StatementPeriods defaultPeakPeriods()
{
    // Dates fall in 2009. Times are hours added to 2001-01-01, so each carries a date as well as
    // the hour.
    auto date = [](int month, int day) { return platform::EncodeDate(2009, month, day); };
    auto time = [](int hour) { return platform::EncodeDate(2001, 1, 1) + platform::EncodeTime(hour, 0, 0, 0); };
    // Two blocks, each a date range followed by four hours: April 1 to September 30 with 7, 13, 19
    // and 22, then October 1 to March 31 with 7, 13, 16 and 21.
    return {{date(4, 1), date(9, 30), time(7), time(13), time(19), time(22), date(10, 1), date(3, 31),
             time(7), time(13), time(16), time(21)}};
}

void resetTemplate(ReportTemplate& t)
{
    TemplateHeader& h = t.head;
    // Keep the summary flag and the event filter; set every other bit afresh.
    const uint32_t kept = tfCheckSummary | tfRadioWszyA | tfRadioWszyP | tfRadioWszyG | tfCheckZal |
                          tfCheckWyl | tfCheckPot;
    // Only the bits in kept survive from the old flags. Every other bit is cleared, and the listed
    // ones are then set.
    h.flags = (h.flags & kept) | tfRadioCzas | tfCheckN1 | tfCheckN2 | tfCheckN3 | tfCheckAWysX |
              tfCheckBWysX | tfCheckAWysY | tfCheckBWysY | tfCheckAAuto | tfCheckBAuto | tfCheckAAutoMax |
              tfCheckBAutoMax | tfCheckAAutoMin | tfCheckBAutoMin;
    h.reportType = kNewReportType;
    h.period = 0;
    h.aIncX = h.bIncX = 10; // "1 godz"
    h.aMax = h.aMin = h.bMax = h.bMin = h.aInc = h.bInc = 0.0;
    h.periodDays = 0;
    h.periodTime = 1.0; // 00:00 on the time picker's day
    const std::string wykres = platform::utf8ToCp1250(text::Wykres);
    t.lines[tlATitle] = t.lines[tlBTitle] = wykres;
    t.lines[tlAFormatX] = t.lines[tlBFormatX] = "yy-MM-dd hh:mm:ss";
    t.lines[tlAFormat] = t.lines[tlBFormat] = "###0.###";
    t.lines[tlFormat] = "###0.###";
    t.header.clear();
    t.rows.clear();
    t.periods = defaultPeakPeriods();
}

ReportTemplate newTemplate()
{
    ReportTemplate t;
    // Setting kNewEventFilter before the reset makes it the source of the kept bits.
    t.head.flags = kNewEventFilter;
    resetTemplate(t);
    return t;
}

TimeMs periodTimeOfDayMs(const TemplateHeader& h)
{
    // Only the time-of-day part of periodTime is used, so its date does not change the result.
    const double tod = platform::TimeOf(h.periodTime);
    return platform::dateTimeToMs(tod);
}

// ---- check lists ----

std::string checkListToText(const std::vector<bool>& checked)
{
    // Each checked index is written followed by a comma: {true, false, true} gives "0,2,", and an
    // empty list gives "".
    std::string s;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) {
            s += std::to_string(i);
            s += ',';
        }
    return s;
}

// Only sets entries and never clears them. An entry counts only if a comma ends it. An optional
// sign is allowed, "-0" counts as 0, and a negative, empty or non-digit entry or an index outside
// the list is skipped. With five entries, "1,x,-0,7" sets 1 and 0; the "7" has no comma after it.
void checkListFromText(std::vector<bool>& checked, std::string_view text)
{
    size_t pos = 0;
    for (;;) {
        const size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos)
            return; // text after the last "," is ignored
        const std::string_view entry = text.substr(pos, comma - pos);
        pos = comma + 1;
        size_t i = 0;
        const bool negative = !entry.empty() && entry[0] == '-';
        if (!entry.empty() && (entry[0] == '-' || entry[0] == '+'))
            i = 1;
        if (i >= entry.size())
            continue;
        uint64_t n = 0;
        bool digitsOnly = true;
        for (; i < entry.size(); ++i) {
            const char c = entry[i];
            if (c < '0' || c > '9') {
                digitsOnly = false;
                break;
            }
            // Once n reaches 2^40 further digits are ignored. n then stays above any list size and
            // the index is skipped.
            if (n < (uint64_t(1) << 40)) // beyond any list; keeps the sum from wrapping
                n = n * 10 + static_cast<uint64_t>(c - '0');
        }
        if (!digitsOnly || (negative && n != 0))
            continue;
        if (n < checked.size())
            checked[n] = true;
    }
}

// ---- reading ----

namespace {

// Standard UTF-8: one byte below 0x80, two below 0x800, three below 0x10000, else four.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(std::span<const uint8_t> b, bool bigEndian)
{
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(b[i]) << 8) | b[i + 1] : (uint32_t(b[i + 1]) << 8) | b[i];
    };
    // An odd last byte has no partner and is dropped.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t u = unit(i);
        // A high surrogate followed by a low one becomes one code point: D800 then DC00 gives
        // 0x10000.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
            const uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000)
            u = 0xFFFD; // a lone surrogate
        appendUtf8(out, u);
    }
    return out;
}

// The text part as Windows-1250 bytes; a byte-order mark selects UTF-8 or UTF-16.
std::string decodeText(std::span<const uint8_t> b)
{
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return platform::utf8ToCp1250(std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3));
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return platform::utf8ToCp1250(utf16ToUtf8(b.subspan(2), false));
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return platform::utf8ToCp1250(utf16ToUtf8(b.subspan(2), true));
    // Without a byte-order mark the bytes are taken as Windows-1250 already.
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Lines end at CR LF, a lone LF or a lone CR; a last line without an end still counts.
std::vector<std::string_view> splitLines(std::string_view s)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(s.substr(start, i - start));
            // CR LF counts as one line end. CR then CR gives an empty line between them.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A trailing line end adds no empty last line: "a\r\nb" and "a\r\nb\r\n" both give "a" and
    // "b".
    if (start < s.size())
        lines.push_back(s.substr(start));
    return lines;
}

} // namespace

TemplateError parseTemplate(std::span<const uint8_t> bytes, ReportTemplate& out)
{
    platform::ByteReader r(bytes);
    ReportTemplate t;
    TemplateHeader& h = t.head;
    // The head fields are read in the same order encodeTemplate writes them. One ok() check after
    // the last field catches a short file.
    r.u32(h.flags);
    r.i32(h.reportType);
    r.i32(h.period);
    r.i32(h.aIncX);
    r.i32(h.bIncX);
    r.f64(h.aMax);
    r.f64(h.aMin);
    r.f64(h.bMax);
    r.f64(h.bMin);
    r.f64(h.aInc);
    r.f64(h.bInc);
    r.f64(h.periodTime);
    r.u8(h.periodDays);
    r.bytes(h.reserved.data(), h.reserved.size());
    if (!r.ok())
        return {TemplateError::TooShort, -1, -1, {}, {}};
    // The peak-period block exists only for report kinds that use peak periods, so the text part
    // starts right after the head for the others.
    if (reportKind(h.reportType).peakPeriods)
        for (double& v : t.periods.values)
            r.f64(v);
    if (!r.ok())
        return {TemplateError::PeriodsTooShort, -1, -1, {}, {}};
    // The pickers and the peak settings decode these; a value no calendar holds is refused here.
    if (!platform::isValidDateTime(h.periodTime))
        return {TemplateError::BadDateTime, -1, -1, {}, {}};
    if (reportKind(h.reportType).peakPeriods)
        for (size_t i = 0; i < t.periods.values.size(); ++i)
            if (!platform::isValidDateTime(t.periods.values[i]))
                return {TemplateError::BadDateTime, static_cast<int>(i), -1, {}, {}};

    // The text part starts where the binary reads stopped.
    const std::string text = decodeText(bytes.subspan(r.pos()));
    const std::vector<std::string_view> lines = splitLines(text);
    // The search for "===" starts after the fixed lines, so a fixed line reading "===" does not
    // end the header.
    size_t sep = kFixedLines;
    while (sep < lines.size() && lines[sep] != "===")
        ++sep;
    // Checked before the separator: with too few lines sep never moves and would otherwise be
    // reported as a missing separator.
    if (lines.size() < kFixedLines)
        return {TemplateError::MissingLines, static_cast<int>(lines.size()), -1, {}, {}};
    if (sep >= lines.size())
        return {TemplateError::MissingSeparator, -1, -1, {}, {}};

    for (int i = 0; i < kFixedLines; ++i)
        t.lines[i] = std::string(lines[i]);
    for (size_t i = kFixedLines; i < sep; ++i)
        t.header.emplace_back(lines[i]);
    // Rows: ";" opens a row; the next 13 lines fill its cells in order (an empty line as " ");
    // lines before the first ";" and beyond the 13th cell are dropped.
    int cell = kGridColumns;
    size_t lastCellLine = 0; // the line that filled the 13th cell of the last row
    for (size_t i = sep + 1; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (l == ";") {
            t.rows.emplace_back();
            cell = 0;
        } else if (!t.rows.empty() && cell < kGridColumns) {
            // An empty line is stored as " ", the same text encodeTemplate writes for an empty
            // cell.
            t.rows.back()[cell++] = l.empty() ? std::string(" ") : std::string(l);
            lastCellLine = i;
        }
    }
    // A file cut inside its rows: the cells that are missing would read as empty ones.
    if (!t.rows.empty() && cell < kGridColumns)
        return {TemplateError::ShortRow, static_cast<int>(t.rows.size() - 1), cell, {}, {}};
    // Cut inside the last cell: its text would be taken shorter than it was. Every row the editor
    // writes ends with a line end.
    const bool textEnded = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    // Only the last row's thirteenth cell on the very last line, with no line end after it, counts
    // as cut. Extra lines after it avoid this error.
    if (!t.rows.empty() && lastCellLine + 1 == lines.size() && !textEnded)
        return {TemplateError::CutLine, static_cast<int>(t.rows.size() - 1), kGridColumns - 1, {}, {}};
    // out changes only on success, so a failed parse leaves the caller's template as it was.
    out = std::move(t);
    return {};
}

namespace {

// A folder or another non-file at the path is refused before opening. Any problem other than none
// or missing gives its own text. A path reported missing is still opened, and only a failed open
// then yields CannotOpen with no detail.
TemplateError readTemplateFile(const fs::path& path, ReportTemplate& out)
{
    using platform::FileProblem;
    const FileProblem problem = platform::fileProblem(path);
    if (problem == FileProblem::Folder || problem == FileProblem::NotAFile)
        return {TemplateError::NotAFile, -1, -1, path.string(), {}};
    const TemplateError unreadable{TemplateError::CannotOpen, -1, -1,
                                   platform::fileProblemText(problem == FileProblem::None ? FileProblem::Unreadable : problem), {}};
    if (problem != FileProblem::None && problem != FileProblem::Missing)
        return unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return problem == FileProblem::Missing ? TemplateError{TemplateError::CannotOpen, -1, -1, {}, {}} : unreadable;
    std::vector<uint8_t> bytes;
    try {
        // The stream library reports a failed read as an exception, whatever the mask says.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return unreadable;
    }
    // A stream left bad after reading means the read failed part way, so partial bytes are not
    // parsed.
    if (in.bad())
        return unreadable;
    return parseTemplate(bytes, out);
}

} // namespace

TemplateError loadTemplateFile(const fs::path& path, ReportTemplate& out)
{
    TemplateError e = readTemplateFile(path, out);
    // The path is put on every error, so message() can name the file.
    if (!e.ok())
        e.file = path.string();
    return e;
}

// ---- writing ----

static bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses texts that would read back differently. A line break would split a line. A header line
// of "===" would end the header early. A cell of ";" would open a new row. For LineBreak, line
// counts fixed lines then header lines from 0. For HeaderSeparator it is the header index.
TemplateError checkTemplateTexts(const ReportTemplate& t)
{
    for (int i = 0; i < kFixedLines; ++i)
        if (hasLineBreak(t.lines[i]))
            return {TemplateError::LineBreak, i, -1, {}, {}};
    for (size_t i = 0; i < t.header.size(); ++i) {
        if (hasLineBreak(t.header[i]))
            return {TemplateError::LineBreak, static_cast<int>(kFixedLines + i), -1, {}, {}};
        if (t.header[i] == "===")
            return {TemplateError::HeaderSeparator, static_cast<int>(i), -1, {}, {}};
    }
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            const std::string& cell = t.rows[r][c];
            if (hasLineBreak(cell))
                return {TemplateError::LineBreak, static_cast<int>(r), c, {}, {}};
            if (cell == ";")
                return {TemplateError::CellSeparator, static_cast<int>(r), c, {}, {}};
        }
    return {};
}

TemplateError encodeTemplate(const ReportTemplate& t, std::vector<uint8_t>& out)
{
    // Checked first so that a template that would not read back is never encoded.
    if (TemplateError e = checkTemplateTexts(t); !e.ok())
        return e;
    platform::ByteWriter w;
    const TemplateHeader& h = t.head;
    w.u32(h.flags);
    w.i32(h.reportType);
    w.i32(h.period);
    w.i32(h.aIncX);
    w.i32(h.bIncX);
    w.f64(h.aMax);
    w.f64(h.aMin);
    w.f64(h.bMax);
    w.f64(h.bMin);
    w.f64(h.aInc);
    w.f64(h.bInc);
    w.f64(h.periodTime);
    w.u8(h.periodDays);
    w.bytes(h.reserved.data(), h.reserved.size());
    // Written under the same report-kind condition parseTemplate reads it under, so the block
    // lines up.
    if (reportKind(h.reportType).peakPeriods)
        for (double v : t.periods.values)
            w.f64(v);
    auto line = [&w](std::string_view s) {
        w.bytes(s.data(), s.size());
        // Every line ends in CR LF, so the last cell always has a line end and never reads as cut.
        w.bytes("\r\n", 2);
    };
    for (const auto& l : t.lines)
        line(l);
    for (const auto& l : t.header)
        line(l);
    line("===");
    for (const auto& row : t.rows) {
        line(";");
        for (const auto& cell : row)
            line(cell.empty() ? std::string_view(" ") : std::string_view(cell));
    }
    // out is set only on success.
    out = std::move(w.data());
    return {};
}

namespace {

// What went wrong with a file, in Polish; the system's own words follow in parentheses.
std::string reasonOf(int err)
{
    const char* reason = nullptr;
    switch (err) {
    case EISDIR:
        reason = "w tym miejscu jest katalog";
        break;
    case EACCES:
    case EPERM:
        reason = "brak uprawnień";
        break;
    case ENOENT:
    case ENOTDIR:
        reason = "katalog nie istnieje";
        break;
    case ENOSPC:
    case EDQUOT:
        reason = "brak miejsca na dysku";
        break;
    case EROFS:
        reason = "dysk jest tylko do odczytu";
        break;
    case ENAMETOOLONG:
        reason = "za długa nazwa";
        break;
    case EIO:
        reason = "błąd odczytu lub zapisu dysku";
        break;
    default:
        break;
    }
    // The system's own text follows in parentheses when the error number is set. An unknown number
    // gives only " (text)", and 0 gives "".
    const std::string system = err ? std::strerror(err) : std::string();
    if (!reason)
        return system.empty() ? std::string() : " (" + system + ")";
    return std::string(": ") + reason + (system.empty() ? "" : " (" + system + ")");
}

std::string describeWriteError(const fs::path& path, const platform::AtomicWriteError& e)
{
    using Step = platform::AtomicWriteError::Step;
    fs::path dir = path.parent_path();
    // A bare file name has no parent, so the message names the current folder.
    if (dir.empty())
        dir = ".";
    std::string what;
    switch (e.step) {
    case Step::NoFileName:
        return "Ścieżka " + path.string() + " nie kończy się nazwą pliku.";
    case Step::CreateTemporary:
        what = "Nie można utworzyć pliku tymczasowego w katalogu " + dir.string();
        break;
    case Step::Write:
        what = "Nie można zapisać pliku tymczasowego w katalogu " + dir.string();
        break;
    case Step::Flush:
        what = "Nie można zapisać danych na dysk";
        break;
    case Step::Close:
        what = "Nie można zamknąć pliku tymczasowego w katalogu " + dir.string();
        break;
    case Step::Replace:
        what = "Nie można zastąpić pliku " + path.string();
        break;
    // A step of None means nothing failed, so the message is empty.
    case Step::None:
        return {};
    }
    return what + reasonOf(e.err) + ".";
}

} // namespace

TemplateError saveTemplateFile(const fs::path& path, const ReportTemplate& t)
{
    std::vector<uint8_t> bytes;
    // Encoding runs before the write, so a template with bad texts never touches the file.
    if (TemplateError e = encodeTemplate(t, bytes); !e.ok())
        return e;

    platform::AtomicWriteError failure;
    // writeFileAtomic fills failure with the step and error number that describeWriteError turns
    // into Polish.
    if (platform::writeFileAtomic(path.string(), bytes, failure))
        return {};
    return {TemplateError::CannotCreate, -1, -1, describeWriteError(path, failure), {}};
}

TemplateError saveTemplateCommand(const fs::path& templatePath, const ReportTemplate& t, bool& templateModified)
{
    TemplateError e = saveTemplateFile(templatePath, t);
    // The modified flag is cleared only when the file was written. A failed save keeps the
    // template marked modified.
    if (e.ok())
        templateModified = false;
    return e;
}

std::string TemplateError::message() const
{
    // Row and column are printed as stored, counting from 0.
    auto cellName = [this] {
        return "wiersz " + std::to_string(line) + ", kolumna " + std::to_string(column);
    };
    // The file on a line of its own after why it cannot be opened; a damaged one is named first.
    const std::string fileLine = file.empty() ? std::string() : "\n" + file;
    auto damage = [this](const std::string& what) {
        return "Szablon " + (file.empty() ? std::string() : file + " ") + "jest uszkodzony: " + what + ".";
    };
    switch (code) {
    case None:
        return {};
    case CannotOpen:
        return "Nie można otworzyć pliku szablonu" + (detail.empty() ? std::string(".") : ": " + detail + ".") +
               fileLine;
    case NotAFile:
        return "Nie można otworzyć pliku szablonu: ta ścieżka nie jest plikiem." + fileLine;
    case TooShort:
        return damage("plik jest krótszy niż nagłówek");
    case PeriodsTooShort:
        return damage("plik kończy się w bloku okresów szczytów");
    case BadDateTime:
        return damage("data lub czas poza zakresem dat");
    case MissingLines:
        return damage("brak stałych wierszy tekstu");
    case MissingSeparator:
        return damage("brak wiersza \"===\"");
    case ShortRow:
        // column is the number of cells the last row filled, out of kGridColumns.
        return damage("ostatni wiersz zmiennych ma " + std::to_string(column) + " z " + std::to_string(kGridColumns) +
                      " komórek");
    case CutLine:
        return damage("plik kończy się w środku ostatniej komórki ostatniego wiersza zmiennych");
    case CannotCreate:
        return std::string(text::CannotCreate) + (detail.empty() ? "" : "\n" + detail);
    case LineBreak:
        if (column >= 0)
            return "Szablonu nie zapisano: komórka (" + cellName() + ") zawiera znak końca wiersza.";
        return "Szablonu nie zapisano: wiersz tekstu " + std::to_string(line) + " zawiera znak końca wiersza.";
    case HeaderSeparator:
        // The header index counts from 0, so 1 is added for the message.
        return "Szablonu nie zapisano: wiersz nagłówka " + std::to_string(line + 1) +
               " składa się z \"===\", co zakończyłoby nagłówek przy odczycie.";
    case CellSeparator:
        return "Szablonu nie zapisano: komórka (" + cellName() +
               ") zawiera tylko \";\", co rozpoczęłoby nowy wiersz przy odczycie.";
    }
    // Reached only for a code the switch does not list, which gives an empty message.
    return {};
}

} // namespace raport
