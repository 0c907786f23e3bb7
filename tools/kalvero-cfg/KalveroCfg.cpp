// kalvero-cfg: looks into configuration files (Vavizoz.cfg).
//
//   kalvero-cfg dump FILE                  ports, then the object tree, as text
//   kalvero-cfg roundtrip IN OUT           reads IN and writes it to OUT in IN's own version
//   kalvero-cfg new OUT                    writes a new configuration (the six fixed lists)
//   kalvero-cfg eval FILE FORMULA [LEVEL]  evaluates FORMULA on the loaded configuration
//   kalvero-cfg screens dump|roundtrip ... the screens file (Obrazy.gfc), see ScreensMode.cpp
//
// Texts are printed as UTF-8 inside double quotes, with \" \\ \r \n \t and \xNN for other
// control bytes. Tests read this output: keep it stable.
// Exit codes: 0 done; 2 the file did not load (the load code is printed to stderr) or could
// not be written; 64 wrong arguments.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/KindClasses.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tools/kalvero-cfg/ScreensMode.h"
#include "platform/ansi/Cp1250.h"

namespace {

using namespace kalvero;

// The CP1250 text is converted to UTF-8 first and then escaped byte by byte. Bytes 0x80 and above
// belong to UTF-8 sequences and pass through untouched, so only ASCII control bytes are escaped.
std::string Quote(std::string_view cp1250)
{
    std::string utf8 = platform::cp1250ToUtf8(cp1250);
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Control bytes other than \r, \n and \t, and DEL, become \x followed by two
            // upper-case hex digits; a byte 0x1B, for example, prints as \x1B.
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

// Seventeen significant digits are enough for the printed text to read back as the same double, so
// the dumps of two files can be compared exactly.
std::string Num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Nine significant digits are the count that reads back as the same float. The float is widened to
// double because printf's variable arguments take double.
std::string Num(float v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// The class an object was built as.
const char* ClassName(const TZmienna& o)
{
    if (const StandInRow* row = StandInRowOf(o))
        return row->className;
    if (dynamic_cast<const TAlarm*>(&o))
        return kClassAlarm;
    if (dynamic_cast<const TZmiennaA*>(&o))
        return kClassZmiennaA;
    if (dynamic_cast<const TLink*>(&o))
        return kClassLink;
    if (dynamic_cast<const TZmiennaNum*>(&o))
        return kClassZmiennaNum;
    if (dynamic_cast<const TLinks*>(&o))
        return kClassLinks;
    if (dynamic_cast<const TAverage*>(&o))
        return kClassAverage;
    if (dynamic_cast<const TAlarmy*>(&o))
        return kClassAlarmy;
    if (dynamic_cast<const TValues*>(&o))
        return kClassValues;
    if (dynamic_cast<const TArchiwum*>(&o))
        return kClassArchiwum;
    if (dynamic_cast<const TTabela*>(&o))
        return kClassTabela;
    if (dynamic_cast<const TTrend*>(&o))
        return kClassTrend;
    if (dynamic_cast<const TBars*>(&o))
        return kClassBars;
    if (dynamic_cast<const TSTabela*>(&o))
        return kClassSTabela;
    if (dynamic_cast<const TSTrend*>(&o))
        return kClassSTrend;
    if (dynamic_cast<const TSBars*>(&o))
        return kClassSBars;
    if (dynamic_cast<const TSlownik*>(&o))
        return kClassSlownik;
    return "TZmienna";
}

// Prints one line per object, indented two spaces per depth level. The fields every object has
// come first, then at most one block of fields for its type, then its children if it is a
// TSlownik.
void PrintObject(TZmienna& o, int depth)
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    char head[96];
    // Flags() is printed in hex, zero-padded to five digits, so a value of 3 prints as
    // flags=0x00003.
    std::snprintf(head, sizeof head, "%d %s id=%d flags=0x%05" PRIX32, o.kind, ClassName(o), o.id, o.Flags());
    line += head;
    line += " name=" + Quote(o.Name());
    line += " desc=" + Quote(o.Description());
    // GetFormula may return null, and the object then prints formula="".
    line += " formula=" + Quote(o.GetFormula() ? o.GetFormula() : "");
    std::string config;
    o.ConfigText(config, 1);
    line += " config=" + Quote(config);

    // The branches are exclusive: only the first cast that matches adds its fields, so an object
    // that would pass several of these tests shows one set.
    if (auto* d = dynamic_cast<TSlownik*>(&o)) {
        line += " address=" + std::to_string(d->address) + " period=" + std::to_string(d->period) +
                " child=" + std::to_string(d->childKind) + " port=" + std::to_string(d->port) +
                " block=" + std::to_string(d->blockLimit);
    } else if (auto* n = dynamic_cast<TZmiennaNum*>(&o)) {
        line += " min=" + Num(n->minimum) + " max=" + Num(n->maximum) + " count=" + Num(n->countState) +
                " scale=" + Num(n->scale) + " offset=" + Num(n->offset) + " reserved=" +
                std::to_string(n->reservedA) + "," + std::to_string(n->reservedB) + "," +
                std::to_string(n->reservedC) + "," + std::to_string(n->reservedD) + " unit=" + Quote(n->unit) +
                " format=" + Quote(n->format);
    } else if (auto* a = dynamic_cast<TAlarm*>(&o)) {
        line += " state=" + std::to_string(a->State()) + " priority=" + std::to_string(a->priority) +
                " condition=" + Quote(a->condition) + " message=" + Quote(a->message);
    } else if (auto* t = dynamic_cast<TZmiennaA*>(&o)) {
        line += " period=" + Num(t->period) + " extreme=" + Num(t->Extreme()) + " reserved=" +
                std::to_string(t->triggerReserved) + " source=" + Quote(t->source) + " mode=" + Quote(t->mode) +
                " unit=" + Quote(t->unit);
    } else if (const StandInRow* row = StandInRowOf(o); row && row->base == StandInBase::TwoBlocks) {
        auto* s = static_cast<TStandIn*>(&o);
        line += " kindpart=" + std::to_string(s->KindPart().size()) + "B";
    }
    std::printf("%s\n", line.c_str());
    // Only TSlownik objects have their children walked, from FirstChild(0) along Next() until it
    // returns null.
    if (dynamic_cast<TSlownik*>(&o))
        for (TZmienna* c = o.FirstChild(0); c; c = c->Next())
            PrintObject(*c, depth + 1);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kalvero-cfg dump FILE\n"
                 "       kalvero-cfg roundtrip IN OUT\n"
                 "       kalvero-cfg new OUT\n"
                 "       kalvero-cfg eval FILE FORMULA [LEVEL]\n"
                 "       kalvero-cfg screens dump FILE\n"
                 "       kalvero-cfg screens roundtrip IN OUT\n");
    // 64 is the exit code for wrong arguments.
    return 64;
}

// Loads path into system; prints the code to stderr when it is not 0.
int Load(TSystem& system, const char* path, PortRecords& ports, ConfigHeader& header)
{
    // The system is global and shared by every command, so it is cleared before each load and
    // nothing from earlier is left in it.
    system.Clear();
    int code = LoadConfigFile(system, path, ports, &header);
    if (code != kConfigOk)
        std::fprintf(stderr, "kalvero-cfg: %s: load result %d\n", path, code);
    // The raw load code is returned so that callers can compare it with kConfigOk themselves.
    return code;
}

// On failure the error text is printed and 2 is returned. "new" passes a null header, and
// "roundtrip" passes the header it read.
int Save(TSystem& system, const char* path, const PortRecords& ports, const ConfigHeader* header)
{
    std::string error;
    if (!SaveConfigFile(system, path, ports, &error, header)) {
        std::fprintf(stderr, "kalvero-cfg: %s: %s\n", path, error.c_str());
        return 2;
    }
    return 0;
}

// The dump goes on even when the load fails. It prints the load code, then the header, the ports,
// the counters and the tree as the load left them, and exits 2 at the end. The ports start as the
// default records, so they are listed either way.
int Dump(TSystem& system, const char* path)
{
    PortRecords ports = DefaultPortRecords();
    ConfigHeader header;
    int code = Load(system, path, ports, header);
    std::printf("load %d\n", code);
    std::printf("version %u\n", header.version);
    std::printf("port-block %" PRIu32 "\n", header.portBlockSize);
    std::printf("objects %" PRIu32 "\n", header.objectCount);
    std::printf("ports\n");
    for (size_t i = 0; i < ports.size(); ++i) {
        const TPortSettings& p = ports[i];
        std::printf("  %zu port=%d baud=%d protocol=%d line=%d timeout=%d reserved=%d socket=%d host=%s\n", i,
                    p.portNumber, p.baudIndex, p.protocol, p.lineMode, p.timeout, p.reserved, p.socketPort,
                    Quote(p.Host()).c_str());
    }
    std::printf("counters %d %d %d %d\n", system.counters[0], system.counters[1], system.counters[2],
                system.counters[3]);
    std::printf("tree\n");
    for (TZmienna* c = system.FirstChild(0); c; c = c->Next())
        PrintObject(*c, 1);
    return code == kConfigOk ? 0 : 2;
}

int Eval(TSystem& system, const char* path, const char* formula, int level)
{
    PortRecords ports = DefaultPortRecords();
    ConfigHeader header;
    if (Load(system, path, ports, header) != kConfigOk)
        return 2;
    // As opening a configuration does: values invalid, then the remembered ones restored.
    system.InvalidateAllValues();
    // Exp.dat is taken from the configuration's own directory. The result of LoadValues is not
    // checked, so the formula is evaluated whether or not the values were read.
    std::filesystem::path values = std::filesystem::path(path).parent_path() / "Exp.dat";
    system.LoadValues(values.string());

    // The command line is UTF-8, while the system's texts are CP1250.
    std::string text = platform::utf8ToCp1250(formula);
    // The zfError flag is set to 0 before the evaluation, so the flag printed afterwards belongs
    // to this formula alone.
    system.SetFlags(zfError, 0);
    double out = 0.0;
    system.Evaluate(text.c_str(), &out, level);
    std::printf("value %s\n", Num(out).c_str());
    std::printf("zfError %d\n", system.TestFlags(zfError) ? 1 : 0);
    // Once the configuration has loaded the exit code is 0; an evaluation error shows only in the
    // zfError line.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string_view cmd = argv[1];
    // The screens mode is sent on before the prototype registry is built. It gets the whole argv
    // and reads its own subcommand from argv[2].
    if (cmd == "screens")
        return ScreensMain(argc, argv);
    // The registry is built once, before any load, new project or save.
    BuildPrototypeRegistry();
    TSystem& system = GlobalSystem();

    // Each command needs an exact argument count; any other count falls through to Usage and exit
    // 64.
    if (cmd == "dump" && argc == 3)
        return Dump(system, argv[2]);
    if (cmd == "roundtrip" && argc == 4) {
        PortRecords ports = DefaultPortRecords();
        ConfigHeader header;
        if (Load(system, argv[2], ports, header) != kConfigOk)
            return 2;
        // Passing the loaded header makes the output keep the version that was read.
        return Save(system, argv[3], ports, &header);
    }
    if (cmd == "new" && argc == 3) {
        system.NewProject();
        return Save(system, argv[2], DefaultPortRecords(), nullptr);
    }
    if (cmd == "eval" && (argc == 4 || argc == 5)) {
        char* end = nullptr;
        // LEVEL is read in base 10 and defaults to 0. An empty argument or one with trailing
        // characters, such as "3x", is refused with the usage text.
        long level = argc == 5 ? std::strtol(argv[4], &end, 10) : 0;
        if (argc == 5 && (end == argv[4] || *end))
            return Usage();
        return Eval(system, argv[2], argv[3], static_cast<int>(level));
    }
    return Usage();
}
