// kalvero-demo: lays out a demo program folder for Kalvero, written through the program's own
// classes.
//
//   kalvero-demo FOLDER
//   kalvero-demo -h | --help       prints the usage
//   kalvero-demo -- -FOLDER        a folder whose name starts with "-"
//
// FOLDER gets:
//   Kalvero.ini   test mode on (devices give simulated values), the configuration in "Demo",
//                 the LinkTCP server on 4001, the web server on 8080
//   secure.zzz    ADMIN (level 4, any password) and "Operator" (level 2, password
//                 "operator"); default level 2, so the program can be closed without a login
//   Demo/         Vavizoz.cfg with two devices, expressions (a one-minute wave, its double, an
//                 energy counter) and a set-point (all kept in Exp.dat), an alarm while the
//                 wave is above 80, averages, archive triggers that sample the meter's value,
//                 its raw input, the wave, its double and the counter every 10 s into
//                 DANE/D<yyyy-mm>.DB, Obrazy.gfc with one screen window of gauges and labels
//                 on those values, the data folder DANE with its Variable and Alarm tables and
//                 the last 24 hours of those samples
//   Grafika, Media (no HTML1: the web view serves the program's own pages)
//   RAPORT.INI    the report program's configuration folder: Demo
//   Demo/         raport.drz with one group of four reports on DANE, and their templates
//                 tabela.rap (1-minute means), zmienne.rap (statistics), wykres.rap (a chart of
//                 every sample) and zestawienie.rap (the counter's increase by peak zones)
// Existing files are replaced. Exit codes: 0 done, 2 a file could not be written, 64 usage.
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>

#include "common/archive/Archive.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/users/Users.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "raport/core/ReportTree.h"
#include "raport/core/Template.h"

namespace fs = std::filesystem;
using namespace kalvero;

namespace {

constexpr int32_t kDemoArchivePeriodSeconds = 10;
constexpr int kDemoHistoryHours = 24;

// The wave: 50 +- 40 once a minute (the time of day is in days: 1440 minutes of 2 pi each);
// the alarm holds while it is above 80, about a quarter of every minute.
constexpr const char* kWaveFormula = "50+40*Sin(#TIME*9047.786842)";
constexpr double kWaveAlarmLimit = 80;
// The energy counter: 100 kWh an hour, counted from a fixed day.
constexpr const char* kEnergyFormula = "(#DATETIME-46000)*2400";

// Archive ids of the demo's triggers.
enum DemoArchiveId : int32_t { idPrad = 1, idWejscie = 2, idPodwojona = 3, idFala = 4, idEnergia = 5 };

int Fail(const std::string& what)
{
    std::fprintf(stderr, "kalvero-demo: %s\n", what.c_str());
    return 2;
}

constexpr const char* kUsage =
    "Sposób użycia: kalvero-demo KATALOG\n"
    "Układa w KATALOGU przykładowy katalog programu Kalvero: ustawienia (Kalvero.ini),\n"
    "użytkowników, konfigurację \"Demo\" z urządzeniami w trybie testowym, obrazami\n"
    "synoptycznymi i archiwum ostatniej doby oraz drzewo raportów programu Raport.\n"
    "Istniejące pliki są zastępowane.\n"
    "\n"
    "Opcje:\n"
    "  -h, --help  wyświetla ten opis\n"
    "  --          kończy opcje: następny argument to katalog, także gdy zaczyna się od \"-\"\n";

// The folder named on the command line; nothing when the program is to end with `exitCode`
// (the usage asked for, or a command line it cannot take).
std::optional<fs::path> FolderArgument(int argc, char** argv, int& exitCode)
{
    std::optional<fs::path> folder;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && (a == "-h" || a == "--help")) {
            std::fputs(kUsage, stdout);
            exitCode = 0;
            return std::nullopt;
        }
        // An option is never taken for a folder's name.
        if (options && a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "kalvero-demo: nieznana opcja \"%s\"\n\n%s", a.c_str(), kUsage);
            exitCode = 64;
            return std::nullopt;
        }
        if (folder) {
            std::fprintf(stderr, "kalvero-demo: podaj jeden katalog\n\n%s", kUsage);
            exitCode = 64;
            return std::nullopt;
        }
        folder = fs::path(a);
    }
    if (!folder || folder->empty()) {
        std::fprintf(stderr, "kalvero-demo: brak katalogu\n\n%s", kUsage);
        exitCode = 64;
        return std::nullopt;
    }
    return folder;
}

std::string Ansi(const char* utf8) { return platform::utf8ToCp1250(utf8); }

// A copy of a catalogue template, as the configuration editor makes one.
TSlownik* CopyTemplate(TSystem& s, const char* templateName, const char* name, int32_t id, int32_t port,
                       uint32_t address)
{
    for (TZmienna* t = s.FirstChild(1)->FirstChild(0); t; t = t->Next()) {
        if (std::string(t->Name()) != templateName)
            continue;
        auto* copy = static_cast<TSlownik*>(t->Clone());
        copy->SetFlags(zfUser, 1);
        copy->SetName(Ansi(name).c_str());
        copy->id = id;
        copy->port = port;
        copy->address = address;
        copy->SetPeriod(1);
        return copy;
    }
    return nullptr;
}

TZmiennaNum* NewChild(TSlownik& list, const char* name, const char* description, int32_t id)
{
    auto* v = static_cast<TZmiennaNum*>(list.FindByType(0)->Clone());
    v->SetName(Ansi(name).c_str());
    v->SetDescription(Ansi(description).c_str());
    v->id = id;
    return v;
}

bool WriteIni(const fs::path& path)
{
    platform::IniFile ini;
    ini.loadFile(path);
    bool ok = ini.writeInteger("Application", "Test", 1) && ini.writeInteger("Application", "Edit", 1) &&
              ini.writeInteger("Application", "Tcp", 1) && ini.writeInteger("Application", "TcpPort", 4001) &&
              ini.writeInteger("Application", "ExitDlg", 0) && ini.writeString("Application", "AppDir", "Demo") &&
              ini.writeInteger("TcpServer", "Active", 1) && ini.writeInteger("TcpServer", "Port", 4001) &&
              ini.writeInteger("WebSvr", "Active", 1) && ini.writeInteger("WebSvr", "Port", 8080) &&
              ini.writeInteger("WebSvr", "Width", 900) && ini.writeInteger("WebSvr", "Height", 600);
    return ok && ini.save(path);
}

bool WriteUsers(const fs::path& path, std::string& error)
{
    TUsersList users;
    users.Clear();
    auto admin = std::make_unique<TUser>();
    admin->SetName("ADMIN");
    admin->level = kLevelFull;
    admin->flags = kUserProtected;
    users.AddUnique(std::move(admin));
    auto op = std::make_unique<TUser>();
    op->SetName("Operator");
    op->SetPassword("operator");
    op->level = 2;
    users.AddUnique(std::move(op));
    users.SetDefaultLevel(2);
    return users.SaveToFile(path.string(), &error);
}

} // namespace

// One screen window: the meter's value (0 to 100) on a dial, the doubled wave (20 to 180) on a
// bar and on a label that turns red while the alarm holds, the set-point on a writable label
// and a bar, and the meter's state spelled out by a text label.
std::vector<uint8_t> DemoScreens(const std::string& measuredPath)
{
    QMdiArea area;
    auto* w = new TOkno(area);
    w->setObjectName("Okno");
    w->setWindowTitle(QString::fromUtf8("Zakład demonstracyjny"));
    w->Obraz1Click();
    w->Obraz1Click();
    QWidget* first = w->Page(0);
    QWidget* second = w->Page(1);
    const QString measured = QString::fromStdString(measuredPath);

    auto* dial = new TPGauge(first);
    dial->setObjectName("PGauge1");
    dial->setGeometry(20, 20, 200, 120);
    dial->Hint = measured;
    dial->SetKind(gkNeedle);
    dial->SetRange(0, 100, 0);
    dial->SetForeColor(0x800000);
    dial->SetBackColor(0xFFFFE0);

    auto* bar = new TPGauge(first);
    bar->setObjectName("PGauge2");
    bar->setGeometry(240, 20, 200, 40);
    bar->Hint = "$Exp.Podwojona";
    bar->SetKind(gkHorizontalBar);
    bar->SetBorderStyle(rsDown);
    bar->SetRange(0, 200, 0);
    bar->SetForeColor(0x008000);

    auto* doubled = new TPLabel(first);
    doubled->setObjectName("PLabel1");
    doubled->setGeometry(240, 80, 200, 30);
    doubled->Hint = "$Exp.Podwojona";
    doubled->ChangeColor = true;
    doubled->HiHiLimit = 2 * kWaveAlarmLimit;
    doubled->HiHiColor = 0x0000FF;
    doubled->HiLoLimit = 2 * kWaveAlarmLimit;
    doubled->LoHiLimit = 0;
    doubled->LoLoLimit = 0;
    doubled->NormalColor = 0x00FF00;

    auto* setPoint = new TPLabel(first);
    setPoint->setObjectName("PLabel2");
    setPoint->setGeometry(240, 120, 200, 30);
    setPoint->Hint = "$Exp.Zadana";
    setPoint->SetColor(0xC0C0C0);

    auto* state = new TPCLabel(first);
    state->setObjectName("PCLabel1");
    state->setGeometry(20, 160, 200, 24);
    state->Hint = measured;
    state->Mode = mmCondition;
    state->Lines = {"30=niski", "70=normalny", "1000=wysoki"};

    auto* level = new TPGauge(second);
    level->setObjectName("PGauge3");
    level->setGeometry(20, 20, 60, 200);
    level->Hint = "$Exp.Zadana";
    level->SetKind(gkVerticalBar);
    level->SetRange(0, 100, 0);
    level->SetForeColor(0xFF0000);

    platform::ByteWriter out;
    w->SaveToStream(out);
    return out.data();
}

// The report program's side of the demo: its configuration folder is the demo configuration,
// whose DANE folder the reports read.
bool WriteReports(const fs::path& root, const fs::path& config, std::string& error)
{
    platform::IniFile ini;
    ini.loadFile(root / "RAPORT.INI");
    if (!ini.writeString("Raport", "Dir", (config.string() + "/")) || !ini.save(root / "RAPORT.INI")) {
        error = "nie można zapisać pliku RAPORT.INI";
        return false;
    }
    struct Variable {
        int32_t id;
        const char* name;
        const char* unit;
        const char* chart; // the chart and series style of a chart report
    };
    const Variable prad{idPrad, "Prad", "A", "B-punktowy"}, wejscie{idWejscie, "Wejscie", " ", "B-punktowy"},
        podwojona{idPodwojona, "Podwojona", " ", "A-liniowy"}, fala{idFala, "Fala", " ", "A-liniowy"},
        energia{idEnergia, "Energia", "kWh", "A-liniowy"};
    struct Report {
        const char* name;
        const char* file;
        int32_t type;
        int32_t period;      // ComboOkres: 0 every sample, 2 one minute
        double spanHours;    // the range the template proposes after its start; 0: start to end
        std::vector<Variable> variables;
    };
    const Report list[] = {
        {"Wartości minutowe", "tabela.rap", raport::rtTabela, 2, 0, {prad, wejscie, podwojona, fala}},
        {"Statystyka zmiennych", "zmienne.rap", raport::rtZmienne, 2, 0, {prad, wejscie, podwojona, fala, energia}},
        // Three hours of every sample: the time axis is labelled every hour.
        {"Wykres fali", "wykres.rap", raport::rtWykres, 0, 3, {fala, podwojona, prad}},
        // A day of the energy counter split into the peak zones.
        {"Zestawienie energii", "zestawienie.rap", raport::rtZestawienie, 0, 24, {energia}},
    };
    std::vector<raport::TreeReport> reports;
    for (const Report& r : list) {
        raport::ReportTemplate t = raport::newTemplate();
        t.head.reportType = r.type;
        t.head.period = r.period;
        if (r.spanHours > 0) {
            t.set(raport::tfRadioCzas, false);
            t.set(raport::tfRadioOkres, true);
            const int days = static_cast<int>(r.spanHours / 24);
            t.head.periodDays = static_cast<uint8_t>(days);
            t.head.periodTime = 1.0 + (r.spanHours - 24.0 * days) / 24.0;
        }
        t.lines[raport::tlAFormatX] = t.lines[raport::tlBFormatX] = "hh:mm";
        t.header = {Ansi(r.name)};
        int colour = 0;
        for (const Variable& v : r.variables) {
            raport::TemplateRow row;
            for (auto& c : row)
                c = " ";
            row[raport::gcId] = std::to_string(v.id);
            row[raport::gcNazwa] = v.name;
            row[raport::gcJednostka] = v.unit;
            row[raport::gcWartosc] = Ansi("średnia");
            row[raport::gcFormat] = "###0.###";
            row[raport::gcWykres] = v.chart;
            row[raport::gcKolor] = std::to_string(colour++);
            t.rows.push_back(row);
        }
        if (const raport::TemplateError e = raport::saveTemplateFile(config / r.file, t); !e.ok()) {
            error = std::string(r.file) + ": " + e.message();
            return false;
        }
        reports.push_back({r.name, r.file, (config / "DANE").string() + "/", r.type + 1});
    }
    return raport::writeReportTree(config, {{"Demo", reports}}, &error);
}

// The Variable and Alarm tables and the last day of samples, as the program would have archived them
// every 10 s, so that the reports have something to show at once. Samples already there (the
// folder laid out again) are left as they are.
bool WriteHistory(TSystem& s, const fs::path& config, std::string& error)
{
    TDM1 dm(platform::systemClock());
    if (!dm.PrepareDataFolder(config / "DANE")) {
        error = "nie można utworzyć katalogu danych DANE";
        return false;
    }
    if (const TRebuildResult r = dm.RebuildVariableTable(s, config); r.messageId != 0) {
        error = "tabela Variable: " + r.error;
        return false;
    }
    dm.CloseTables();
    // The texts the alarm window and Raport's event report show for each alarm, as saving the
    // configuration in the program writes them.
    const std::vector<TAlarmRow> alarmRows = BuildAlarmRows(s);
    const bool alarmTable = rewriteTable(
        config / "DANE" / archive::tableFileName(archive::kAlarmTable), archive::alarmLayout(),
        [&alarmRows](platform::tables::Appender& out) {
            for (const TAlarmRow& r : alarmRows) {
                const platform::tables::Value v[] = {int64_t{r.id}, int64_t{r.pr}, platform::tables::Ansi{r.group},
                                                     platform::tables::Ansi{r.name}, platform::tables::Ansi{r.descript}};
                if (!out.append(v))
                    return false;
            }
            return true;
        },
        &error);
    if (!alarmTable) {
        error = "tabela Alarm: " + error;
        return false;
    }

    std::minstd_rand generator{20261214};
    std::uniform_int_distribution<int> below10000(0, 9999);
    const archive::TimeMs step = kDemoArchivePeriodSeconds * 1000;
    const archive::TimeMs now = archive::daysToMs(platform::systemClock().now());
    const archive::TimeMs first = (now - kDemoHistoryHours * archive::kMsPerHour) / step * step;
    archive::DataTableWriter writer;
    std::optional<archive::YearMonth> open;
    for (archive::TimeMs t = first; t < now; t += step) {
        const archive::YearMonth month = archive::YearMonth::of(t);
        if (month != open) {
            if (open && !writer.commit()) {
                error = writer.error();
                return false;
            }
            writer.close();
            if (!writer.open(config / "DANE", month) || !writer.begin()) {
                error = writer.error();
                return false;
            }
            open = month;
        }
        // As the expressions compute them, in single precision.
        const double days = archive::msToDays(t);
        const float wave = static_cast<float>(50 + 40 * std::sin(platform::TimeOf(days) * 9047.786842));
        const float energy = static_cast<float>((days - 46000) * 2400);
        const std::pair<int32_t, double> row[] = {
            {idPrad, static_cast<float>(below10000(generator) * 0.01)},
            {idWejscie, static_cast<float>(below10000(generator) * 0.01)},
            {idPodwojona, 2 * wave},
            {idFala, wave},
            {idEnergia, energy},
        };
        for (const auto& [id, value] : row)
            if (!writer.append(t, id, value) && !writer.duplicate()) {
                error = writer.error();
                return false;
            }
    }
    if (open && !writer.commit()) {
        error = writer.error();
        return false;
    }
    writer.close();
    return true;
}

int main(int argc, char** argv)
{
    // The screens are written by the screen windows themselves, which need a GUI application
    // but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int exitCode = 0;
    const std::optional<fs::path> folder = FolderArgument(argc, argv, exitCode);
    if (!folder)
        return exitCode;
    QApplication app(argc, argv);
    const fs::path root = fs::absolute(*folder);
    const fs::path config = root / "Demo";
    std::error_code ec;
    for (const fs::path& dir : {root / "Grafika", root / "Media", config / "DANE"})
        if (fs::create_directories(dir, ec); ec)
            return Fail("nie można utworzyć katalogu " + dir.string() + ": " + ec.message());

    if (!WriteIni(root / "Kalvero.ini"))
        return Fail("nie można zapisać pliku Kalvero.ini");
    std::string error;
    if (!WriteUsers(root / "secure.zzz", error))
        return Fail("nie można zapisać pliku secure.zzz: " + error);

    RegisterDeviceClasses();
    RegisterLinkClasses();
    TSystem s;
    s.Init();
    s.NewProject();

    // Two devices; in test mode they give simulated values every poll step.
    TSlownik* meter = CopyTemplate(s, "UlvanU", "Licznik", 6, 0, 1);
    TSlownik* controller = CopyTemplate(s, "Ambro", "Regulator", 7, 1, 2);
    if (!meter || !controller)
        return Fail("w katalogu szablonów brakuje szablonów urządzeń");
    s.InsertAfter(meter);
    s.InsertAfter(controller);
    // The meter's current value, or its first variable.
    std::string measured = meter->FirstChild(0) ? meter->FirstChild(0)->Name() : "";
    for (TZmienna* v = meter->FirstChild(0); v; v = v->Next())
        if (std::string(v->Name()) == "Curr")
            measured = v->Name();

    // Expressions, evaluated in this order on every pass of the list: a one-minute wave, its
    // double (from the same pass, so the two are archived consistently), an operator
    // set-point and an energy counter. All are remembered in Exp.dat.
    auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
    TZmiennaNum* wave = NewChild(*values, "Fala", "Fala minutowa 10 do 90", 1);
    wave->AssignFormula(kWaveFormula);
    values->AddChild(wave);
    TZmiennaNum* doubled = NewChild(*values, "Podwojona", "Dwukrotność fali", 2);
    doubled->AssignFormula("$Exp.Fala*2");
    doubled->SetFlags(zfWritable, 1);
    values->AddChild(doubled);
    TZmiennaNum* setPoint = NewChild(*values, "Zadana", "Wartość zadana", 3);
    setPoint->SetFlags(zfWritable, 1);
    values->AddChild(setPoint);
    setPoint->Update(50.0);
    TZmiennaNum* energy = NewChild(*values, "Energia", "Licznik energii, 100 kWh na godzinę", 4);
    energy->AssignFormula(kEnergyFormula);
    values->AddChild(energy);

    // An alarm while the wave is above its limit: set and cleared once a minute.
    auto* alarms = static_cast<TSlownik*>(s.FindList(kKindAlarmList));
    if (!alarms)
        return Fail("konfiguracja nie ma listy alarmów");
    auto* high = new TAlarm();
    high->SetName("Fala");
    high->SetDescription(Ansi("Fala powyżej 80").c_str());
    high->SetFlags(zfUser, 1);
    high->id = 1;
    high->priority = 1;
    high->condition = "$Exp.Fala>" + std::to_string(static_cast<int>(kWaveAlarmLimit));
    high->message = Ansi("Proces"); // the alarm window's group
    alarms->AddChild(high);

    // Ten-second averages of the same variable.
    auto* averages = new TAverage(0);
    averages->SetName(Ansi("Średnie").c_str());
    averages->id = 8;
    averages->SetFlags(zfUser, 1);
    TZmiennaNum* mean = NewChild(*averages, "Srednia10s", "Średnia 10 s", 1);
    mean->kind = 1;
    mean->AssignFormula(("$Licznik." + measured).c_str());
    averages->AddChild(mean);
    s.InsertAfter(averages);

    // Archive triggers: every 10 s (the list's boundaries and each trigger's grid) a sample of
    // the meter's value, its raw input and the expression goes into the month's data table.
    auto* archive = static_cast<TSlownik*>(s.FindList(kKindArchiveList));
    if (!archive)
        return Fail("konfiguracja nie ma listy archiwum");
    archive->SetPeriod(kDemoArchivePeriodSeconds);
    const struct {
        int32_t id;
        const char* name;
        const char* description;
        std::string source;
        const char* unit;
    } samples[] = {
        {idPrad, "Prad", "Wartość licznika co 10 s", "$Licznik." + measured, "A"},
        {idWejscie, "Wejscie", "Wejście licznika co 10 s", "$Licznik.Inp", ""},
        {idPodwojona, "Podwojona", "Dwukrotność fali co 10 s", "$Exp.Podwojona", ""},
        {idFala, "Fala", "Fala minutowa co 10 s", "$Exp.Fala", ""},
        {idEnergia, "Energia", "Licznik energii co 10 s", "$Exp.Energia", "kWh"},
    };
    for (const auto& sample : samples) {
        auto* trigger = new TZmiennaA();
        trigger->SetName(Ansi(sample.name).c_str());
        trigger->SetDescription(Ansi(sample.description).c_str());
        trigger->SetFlags(zfUser, 1);
        trigger->id = sample.id;
        trigger->unit = Ansi(sample.unit);
        trigger->source = sample.source;
        trigger->mode = "TRUE";
        trigger->period = kDemoArchivePeriodSeconds / 86400.0;
        archive->AddChild(trigger);
    }

    // The table, bar-graph and trend windows show the same values.
    const std::string m = "$Licznik." + measured;
    const struct {
        int32_t list;
        std::string text;
    } views[] = {
        {kKindTableList, "Font.Size=10\r\nHRowDef=22\r\nLCol=2\r\nLRow=7\r\nWCol=180,140,\r\n"
                         "w0k0=Wielkość\r\nw1k0=Licznik\r\nw2k0=Wejście licznika\r\nw3k0=Podwojona\r\n"
                         "w4k0=Zadana\r\nw5k0=Fala\r\nw6k0=Energia\r\nw0k1=Wartość\r\nw1k1=" + m +
                         "\r\nw2k1=$Licznik.Inp\r\nw3k1=$Exp.Podwojona\r\nw4k1=$Exp.Zadana\r\nw5k1=$Exp.Fala\r\n"
                         "w6k1=$Exp.Energia\r\n"},
        {kKindBarList, "Height=240\r\nformat=0.00\r\nzY=0,200\r\nb0=" + m + "\r\nbd0=Licznik\r\n"
                       "b1=$Licznik.Inp\r\nbd1=Wejście\r\nb2=$Exp.Podwojona\r\nbd2=Podwojona\r\n"
                       "b3=$Exp.Zadana\r\nbd3=Zadana\r\n"},
        {kKindTrendList, "zX=0:10\r\nk0=" + m + "\r\nk1=$Licznik.Inp\r\nk2=$Exp.Podwojona\r\n"},
    };
    for (const auto& v : views) {
        std::string text = Ansi(v.text.c_str());
        if (TZmienna* list = s.FindList(v.list); list && list->FirstChild(0))
            list->FirstChild(0)->ConfigText(text, 0);
    }

    if (!SaveConfigFile(s, (config / "Vavizoz.cfg").string(), DefaultPortRecords(), &error))
        return Fail("nie można zapisać pliku Vavizoz.cfg: " + error);
    if (!s.SaveValues((config / "Exp.dat").string(), &error))
        return Fail("nie można zapisać pliku Exp.dat: " + error);

    const std::vector<uint8_t> screens = DemoScreens("$Licznik." + measured);
    if (!platform::writeFileAtomic((config / "Obrazy.gfc").string(), screens, &error))
        return Fail("nie można zapisać pliku Obrazy.gfc: " + error);

    if (!WriteHistory(s, config, error))
        return Fail("nie można zapisać archiwum: " + error);

    if (!WriteReports(root, config, error))
        return Fail("nie można zapisać raportów (drzewa i szablonów): " + error);

    std::printf("%s\n", root.string().c_str());
    return 0;
}
