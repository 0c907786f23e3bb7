// raport-walk: runs a report template's reader over a data folder for a time range, through the
// same code as the Generate command, and prints the filled work table as semicolon-separated
// text, one row per line:
//   the column names, then per row the time as yyyy-mm-dd hh:nn:ss.zzz and the values in their
//   shortest exact form; "---" for the no-value marker and above, nothing for an empty field.
// With --output FILE the template's report is laid out as the output command does and written to
// FILE as PDF, HTML or text by its extension (.pdf, .html, .txt) instead of the table.
// Messages go to standard error as "caption: text".
//
// Exit status: 0 when the reader ran (also with an empty result), 1 when the generation was
// refused or failed, 2 on a usage error.
#include "common/archive/Archive.h"
#include "raport/core/ReportRun.h"
#include "raport/core/Template.h"
#include "raport/output/NamedReports.h"
#include "platform/reportengine/Writers.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;
using namespace raport;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: raport-walk [--decimal-separator C] [--work-dir DIR] [--output FILE] TEMPLATE.rap DATA_DIR START [END]\n"
                 "  START, END  yyyy-mm-dd[ hh:nn[:ss[.zzz]]]; without END the template's period gives it\n"
                 "  --decimal-separator  the user's separator for Min, Max, A and B (default ',')\n"
                 "  --work-dir  keep ~temp.db in DIR (default: a temporary folder, removed)\n"
                 "  --output  write the report to FILE: .pdf, .html or .txt\n");
    return 2;
}

std::string formatValue(double v)
{
    if (v >= NoValue)
        return "---";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void printMessages(const std::vector<Message>& messages)
{
    for (const Message& m : messages) {
        std::string text = m.text;
        for (char& c : text)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), text.c_str());
    }
}

// Prints the work table as the reader left it, in the order of writing.
bool printWorkTable(const fs::path& workDir, const platform::tables::TableLayout& layout)
{
    platform::tables::Database db;
    if (!db.open(workDir / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        return false;
    }
    std::string line;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        if (i)
            line += ';';
        line += layout.columns[i].name;
    }
    std::printf("%s\n", line.c_str());
    platform::tables::Statement st;
    if (!db.prepare("SELECT * FROM " + platform::tables::quoteIdentifier(kWorkTableName) + " ORDER BY rowid", st)) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        return false;
    }
    platform::tables::Statement::Step s;
    while ((s = st.step()) == platform::tables::Statement::Step::Row) {
        line.clear();
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            const int c = static_cast<int>(i);
            if (i)
                line += ';';
            if (st.isNull(c))
                continue;
            switch (layout.columns[i].type) {
            case platform::tables::ColumnType::DateTime:
                line += archive::formatTime(st.int64At(c));
                break;
            case platform::tables::ColumnType::Real:
                line += formatValue(st.realAt(c));
                break;
            case platform::tables::ColumnType::Text:
                line += st.textAt(c);
                break;
            default:
                line += std::to_string(st.int64At(c));
                break;
            }
        }
        std::printf("%s\n", line.c_str());
    }
    if (s == platform::tables::Statement::Step::Error) {
        std::fprintf(stderr, "%s\n", st.error().c_str());
        return false;
    }
    return true;
}

// Lays the generated report out and writes it by the extension of `file`.
bool writeReport(int argc, char** argv, const ReportTemplate& tpl, const GenerateRequest& req, size_t rowRecords,
                 const fs::path& workDir, const std::string& file)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    output::OutputInputs in;
    in.tpl = &tpl;
    in.start = req.StartTime;
    in.end = req.EndTime;
    if (reportKind(tpl.head.reportType).peakPeriods)
        in.peaks = peakSettingsOf(tpl.periods);
    in.workDir = workDir;
    in.dataDir = req.DataDir;
    in.rowRecords = rowRecords;
    const output::OutputRun run = output::layoutReport(output::chooseReport(tpl, true), in);
    printMessages(run.messages);
    if (!run.ran)
        return run.messages.empty(); // N-tabela: nothing to write
    QString error;
    if (!platform::reportengine::writeByExtension(run.doc, QString::fromStdString(file), &error)) {
        std::fprintf(stderr, "%s\n", error.toStdString().c_str());
        return false;
    }
    return true;
}

struct TempDir {
    fs::path path;
    ~TempDir()
    {
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    char separator = ',';
    fs::path workDir;
    std::string outputFile;
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--decimal-separator" && i + 1 < argc && std::string_view(argv[i + 1]).size() == 1) {
            separator = argv[++i][0];
        } else if (a == "--work-dir" && i + 1 < argc) {
            workDir = argv[++i];
        } else if (a == "--output" && i + 1 < argc) {
            outputFile = argv[++i];
        } else if (a.starts_with("--")) {
            return usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 3 || args.size() > 4)
        return usage();

    ReportTemplate tpl;
    if (TemplateError e = loadTemplateFile(fs::path(std::string(args[0])), tpl); !e.ok()) {
        std::fprintf(stderr, "%s: %s\n", std::string(text::Blad).c_str(), e.message().c_str());
        return 1;
    }
    GenerateRequest req;
    req.tpl = &tpl;
    req.DataDir = std::string(args[1]);
    req.decimalSeparator = separator;
    if (!archive::parseTime(args[2], req.StartTime)) {
        std::fprintf(stderr, "bad start time: %s\n", std::string(args[2]).c_str());
        return 2;
    }
    if (args.size() == 4) {
        if (!archive::parseTime(args[3], req.EndTime)) {
            std::fprintf(stderr, "bad end time: %s\n", std::string(args[3]).c_str());
            return 2;
        }
    } else if (!endFromTemplate(tpl.head, req.StartTime, req.EndTime)) {
        std::fprintf(stderr, "the template gives an end time: pass END\n");
        return 2;
    }

    TempDir tmp;
    if (workDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "raport-walk.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        tmp.path = workDir = pattern;
    }

    ReportRows rows;
    SqliteWorkTable work(workDir);
    const GenerateResult r = generateReport(req, rows, work);
    printMessages(r.messages);
    if (r.stage != GenerateResult::Stage::Walked || r.reader.status == ReaderResult::Status::WorkTableFailed ||
        r.reader.status == ReaderResult::Status::DataTableFailed)
        return 1;
    if (!outputFile.empty())
        return writeReport(argc, argv, tpl, req, rows.Rows.size(), workDir, outputFile) ? 0 : 1;
    const auto layout = workTableLayout(tpl.head.reportType, rows.Rows.size());
    return printWorkTable(workDir, layout) ? 0 : 1;
}
