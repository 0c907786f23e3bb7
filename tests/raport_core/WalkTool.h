#pragma once
// Runs the raport-walk tool on a template and a data folder and collects what it printed.
#include "TestSupport.h"
#include "platform/ansi/Cp1250.h"
#include "raport/core/Template.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace testsupport {

using raport::ReportTemplate;
using raport::TemplateRow;
using raport::TimeMs;

inline TemplateRow rowOf(int id, const char* kind, const char* min = "")
{
    TemplateRow r;
    r[raport::gcId] = std::to_string(id);
    r[raport::gcWartosc] = platform::utf8ToCp1250(kind);
    r[raport::gcMin] = min;
    return r;
}

inline ReportTemplate templateOf(int type, int period, std::vector<TemplateRow> rows)
{
    ReportTemplate t = raport::newTemplate();
    t.head.reportType = type;
    t.head.period = period;
    t.rows = std::move(rows);
    return t;
}

struct Walk {
    int status = -1;
    std::vector<std::string> lines; // standard output
    std::string messages;           // standard error
};

// Runs the tool on the template file `tpl` as it stands.
inline Walk walkFile(const fs::path& dir, const fs::path& tpl, const fs::path& data, TimeMs start,
                     std::optional<TimeMs> end, const std::string& extra = "")
{
    const fs::path err = dir / "stderr.txt";
    std::string cmd = quote(RAPORT_WALK) + " " + extra + " " + quote(tpl) + " " + quote(data) + " '" +
                      archive::formatTime(start) + "'";
    if (end)
        cmd += " '" + archive::formatTime(*end) + "'";
    cmd += " 2>" + quote(err);
    const CommandResult r = run(cmd);
    Walk w;
    w.status = r.status;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        w.lines.push_back(line);
    std::ifstream e(err);
    w.messages.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return w;
}

// Saves `t` as the editor would and runs the tool on it.
inline Walk walkTool(const fs::path& dir, const ReportTemplate& t, const fs::path& data, TimeMs start,
              std::optional<TimeMs> end, const std::string& extra = "")
{
    const fs::path tpl = dir / "t.rap";
    EXPECT_TRUE(raport::saveTemplateFile(tpl, t).ok());
    return walkFile(dir, tpl, data, start, end, extra);
}

} // namespace testsupport
