// The screens mode of kalvero-cfg.
//
//   kalvero-cfg screens dump FILE        each screen window: its name and caption (from the page
//                                        control's Hint), its pages, and every component of every
//                                        stream with its class, name and properties
//   kalvero-cfg screens roundtrip IN OUT reads every record and writes them back to OUT
//
// Exit codes: 0 done; 3 a damaged record (after what could be read is listed; OUT is not
// written); 2 a file that cannot be read or written; 64 usage.
#include "tools/kalvero-cfg/ScreensMode.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "kalvero/screens/ScreenStream.h"
#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"

using namespace kalvero::screens;

namespace {

// Only the quote and the backslash are escaped with a backslash, and a newline becomes \n. Every
// other byte, \r and other control bytes included, is copied as it is, and no code page conversion
// is done.
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Declared ahead because Properties and Format call each other when a collection's items are
// printed.
std::string Format(const StreamValue& v);

std::string Properties(const std::vector<StreamProperty>& props)
{
    std::string out;
    for (const StreamProperty& p : props)
        out += (out.empty() ? "" : " ") + p.name + "=" + Format(p.value);
    return out;
}

std::string Format(const StreamValue& v)
{
    char buf[64];
    switch (v.type) {
    case vaList: {
        std::string out = "(";
        for (size_t i = 0; i < v.list.size(); ++i)
            out += (i ? " " : "") + Format(v.list[i]);
        return out + ")";
    }
    // Every integer width is held in the same 64-bit field.
    case vaInt8: case vaInt16: case vaInt32: case vaInt64:
        std::snprintf(buf, sizeof buf, "%" PRId64, v.integer);
        return buf;
    case vaCurrency:
        // A currency is held as an integer count of ten-thousandths, so 123456 prints as 12.3456.
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v.integer) / 10000.0);
        return buf;
    case vaExtended: case vaSingle: case vaDate: case vaDouble:
        std::snprintf(buf, sizeof buf, "%.17g", v.number);
        return buf;
    // The text types are printed through Text(); when it yields nothing, an empty quoted string is
    // printed.
    case vaString: case vaLString: case vaUTF8String: case vaWString: return Quoted(v.Text().value_or(""));
    // Identifiers are printed bare, from their raw bytes.
    case vaIdent: return v.bytes;
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    // Binary data is printed as upper-case hex pairs with no separators, so the bytes 0x0A and
    // 0xFF print as {0AFF}.
    case vaBinary: {
        std::string out = "{";
        for (unsigned char c : v.bytes) {
            std::snprintf(buf, sizeof buf, "%02X", c);
            out += buf;
        }
        return out + "}";
    }
    case vaSet: {
        std::string out = "[";
        for (size_t i = 0; i < v.set.size(); ++i)
            out += (i ? ", " : "") + v.set[i];
        return out + "]";
    }
    case vaCollection: {
        std::string out = "<";
        for (size_t i = 0; i < v.items.size(); ++i)
            out += std::string(i ? " " : "") + "item(" + Properties(v.items[i].properties) + ")";
        return out + ">";
    }
    // A value type not handled above prints as ?.
    default: return "?";
    }
}

void PrintComponent(const StreamComponent& c, int depth)
{
    // Padding "" to a width of depth * 2 gives the indent; a component with no name shows as -.
    std::printf("%*s%s %s", depth * 2, "", c.className.c_str(), c.name.empty() ? "-" : c.name.c_str());
    const std::string props = Properties(c.properties);
    if (!props.empty())
        std::printf(" %s", props.c_str());
    std::printf("\n");
    for (const StreamComponent& child : c.children)
        PrintComponent(child, depth + 1);
}

// Windows are numbered from 1 and pages from 0. The Hint is split at its first newline into a name
// and a caption, so "Main\nBoiler" gives name "Main" and caption "Boiler". A Hint with no newline
// gives an empty name, and the whole Hint becomes the caption.
void PrintRecord(size_t index, const ScreenRecord& r)
{
    const std::string hint = r.pageControl.TextOf("Hint");
    const size_t lf = hint.find('\n');
    const std::string name = lf == std::string::npos ? "" : hint.substr(0, lf);
    const std::string caption = lf == std::string::npos ? hint : hint.substr(lf + 1);
    std::printf("window %zu name=%s caption=%s pages=%zu\n", index + 1, Quoted(name).c_str(), Quoted(caption).c_str(),
                r.pages.size());
    PrintComponent(r.pageControl, 1);
    for (size_t i = 0; i < r.pages.size(); ++i) {
        std::printf("  page %zu %s\n", i, Quoted(r.pages[i].TextOf("Caption")).c_str());
        PrintComponent(r.pages[i], 2);
    }
}

// Only an unreadable file returns 2. Damage is recorded in file.damage for the caller to report
// and does not change the return code.
int ReadAll(const char* path, ScreensFile& file)
{
    const auto bytes = platform::readFile(path);
    if (!bytes) {
        std::fprintf(stderr, "kalvero-cfg: %s: cannot read\n", path);
        return 2;
    }
    file = ReadScreensFile(*bytes);
    return 0;
}

// The report gives the damaged window numbered from 1, its byte offset and how many records were
// read before it.
int ReportDamage(const char* path, const ScreensFile& file)
{
    if (!file.damage)
        return 0;
    std::fprintf(stderr, "kalvero-cfg: %s: screen window %zu (record at byte %zu) is damaged: %s; %zu read before it\n",
                 path, file.damage->record + 1, file.damage->offset, file.damage->what.c_str(), file.records.size());
    return 3;
}

int Usage()
{
    std::fprintf(stderr, "usage: kalvero-cfg screens dump FILE\n"
                         "       kalvero-cfg screens roundtrip IN OUT\n");
    return 64;
}

} // namespace

int ScreensMain(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string_view cmd = argv[2];
    ScreensFile file;
    if (cmd == "dump" && argc == 4) {
        if (const int rc = ReadAll(argv[3], file))
            return rc;
        // The records read are listed before the damage check, so a damaged file still shows what
        // could be read and then exits 3.
        std::printf("windows %zu\n", file.records.size());
        for (size_t i = 0; i < file.records.size(); ++i)
            PrintRecord(i, file.records[i]);
        return ReportDamage(argv[3], file);
    }
    if (cmd == "roundtrip" && argc == 5) {
        if (const int rc = ReadAll(argv[3], file))
            return rc;
        // A damaged file is never written out. The records read are listed, 3 is returned and OUT
        // is left untouched.
        if (file.damage) {
            for (size_t i = 0; i < file.records.size(); ++i)
                PrintRecord(i, file.records[i]);
            return ReportDamage(argv[3], file);
        }
        // All the records are written in order into memory and then stored with one atomic file
        // write.
        platform::ByteWriter out;
        for (const ScreenRecord& r : file.records)
            WriteScreenRecord(out, r);
        std::string error;
        if (!platform::writeFileAtomic(argv[4], out.data(), &error)) {
            std::fprintf(stderr, "kalvero-cfg: %s: %s\n", argv[4], error.c_str());
            return 2;
        }
        return 0;
    }
    return Usage();
}
