// The report chosen for a template with its named parameters, and the title record.
#include "raport/output/ReportChoice.h"
#include "raport/output/TitleRecord.h"

#include <gtest/gtest.h>

using namespace raport;
using namespace raport::output;

namespace {

// Builds a template of the given type and flags holding `rows` rows numbered from 1. Row i (from
// 0) gets name "N<i+1>", unit "u<i+1>", description "opis" and a format of "0." followed by i+1
// zeros, so row 0 gets "0.0" and row 2 gets "0.000". The Mask parameters expected below come from
// these formats. The common format line "#0.0" is what the zmienne and zestawienie cases expect as
// MaskZM.
ReportTemplate withRows(int type, int rows, uint32_t flags)
{
    // Starts from newTemplate() so that every field not set here keeps its default.
    ReportTemplate t = newTemplate();
    t.head.reportType = type;
    t.head.flags = flags;
    for (int i = 0; i < rows; ++i) {
        TemplateRow r;
        r[gcNazwa] = "N" + std::to_string(i + 1);
        r[gcJednostka] = "u" + std::to_string(i + 1);
        r[gcOpis] = "opis";
        r[gcFormat] = "0." + std::string(size_t(i + 1), '0');
        t.rows.push_back(r);
    }
    t.lines[tlFormat] = "#0.0";
    return t;
}

// One row of the choice table: the template's type, row count and flags, the generated flag passed
// to chooseReport, and the report name and parameter list expected back.
struct ChoiceCase {
    const char* name;
    int type;
    int rows;
    uint32_t flags;
    bool generated;
    const char* report;
    ReportParams params;
};

TEST(ReportChoice, ReportAndParametersByType)
{
    const std::string common = "";
    // The header and footer parameters the cases expect when tfCheckN1 and tfCheckN3 are set: Nag1
    // and Stopka "1", NagNext "0". With tfCheckN2 alone, the first case expects the opposite.
    const ReportParams n13 = {{"Nag1", "1"}, {"NagNext", "0"}, {"Stopka", "1"}, {"sPage", "0"}};
    // Appends `more` to a copy of `p`, keeping their order. The parameter lists are compared as
    // whole sequences, so order and count both matter.
    auto with = [](ReportParams p, const ReportParams& more) {
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    // Ilezm follows the row count up to 8: 12 rows and 10 rows give "8", while 3 rows give "3"
    // with Mask4 to Mask8 empty. Twelve rows pick TableReport and three rows pick TableReport2.
    // N-tabela and type -1 pick no report but still get the header parameters. When generated is
    // false, Report1 is chosen with no parameters at all.
    const ChoiceCase cases[] = {
        {"tabela of 12 rows, following headers", rtTabela, 12, tfCheckN2, true, "TableReport",
         {{"Nag1", "0"}, {"NagNext", "1"}, {"Stopka", "0"}, {"sPage", "0"}, {"Ilezm", "8"},
          {"Mask1", "0.0"}, {"Mask2", "0.00"}, {"Mask3", "0.000"}, {"Mask4", "0.0000"}, {"Mask5", "0.00000"},
          {"Mask6", "0.000000"}, {"Mask7", "0.0000000"}, {"Mask8", "0.00000000"}}},
        {"tabela of 3 rows", rtTabela, 3, tfCheckN1 | tfCheckN3, true, "TableReport2",
         with(n13, {{"Ilezm", "3"}, {"Mask1", "0.0"}, {"Mask2", "0.00"}, {"Mask3", "0.000"}, {"Mask4", ""},
                    {"Mask5", ""}, {"Mask6", ""}, {"Mask7", ""}, {"Mask8", ""}})},
        {"wykres of 10 rows", rtWykres, 10, tfCheckN1 | tfCheckN3, true, "ChartReport", with(n13, {{"Ilezm", "8"}})},
        {"zmienne", rtZmienne, 2, tfCheckN1 | tfCheckN3, true, "VariableReport", with(n13, {{"MaskZM", "#0.0"}})},
        {"zdarzenia", rtZdarzenia, 0, tfCheckN1 | tfCheckN3, true, "AlarmReport", n13},
        {"zestawienie", rtZestawienie, 2, tfCheckN1 | tfCheckN3, true, "StatementReport", with(n13, {{"MaskZM", "#0.0"}})},
        {"N-tabela runs nothing", rtNTabela, 2, tfCheckN1 | tfCheckN3, true, "", n13},
        {"no type chosen", -1, 2, tfCheckN1 | tfCheckN3, true, "", n13},
        {"another node selected", rtTabela, 3, tfCheckN1, false, "Report1", {}},
    };
    for (const ChoiceCase& c : cases) {
        // Names the failing case in any assertion message from this iteration.
        SCOPED_TRACE(c.name);
        const ReportChoice r = chooseReport(withRows(c.type, c.rows, c.flags), c.generated);
        EXPECT_EQ(r.report, c.report);
        EXPECT_EQ(r.params, c.params);
    }
}

TEST(TitleRecord, ColumnsAndValues)
{
    // The column table has kTitleColumns entries. Each entry has a short name, a full name and a
    // description, and the checks below pick columns by position.
    ASSERT_EQ(titleColumns().size(), size_t(kTitleColumns));
    EXPECT_EQ(titleColumns()[3].name, "L1");
    EXPECT_EQ(titleColumns()[3].fullName, "Legend1");
    EXPECT_EQ(titleColumns()[32].name, "ZS2");
    EXPECT_EQ(titleColumns()[32].description, "Top2 - winter");

    // The format settings are given explicitly so that the From and To texts do not depend on the
    // machine's locale. From and To join the short date and the long time with one space.
    platform::FormatSettings fs;
    fs.shortDateFormat = "dd.mm.yyyy";
    fs.longTimeFormat = "hh:nn:ss";
    fs.dateSeparator = '.';
    fs.timeSeparator = ':';
    ReportTemplate t = withRows(rtTabela, 3, 0);
    t.rows[0][gcNazwa] = "Temp\xea"; // "ę" in Windows-1250
    const TimeMs start = archive::msOf(2026, 12, 1, 6, 30, 5, 0);
    const TimeMs end = archive::msOf(2026, 12, 2, 0, 0, 0, 0);

    // With no header and default PeakSettings, every season column and every peak column prints
    // zeros in its own pattern.
    const auto empty = titleRow(t, start, end, PeakSettings{}, fs);
    ASSERT_EQ(empty.size(), size_t(kTitleColumns));
    EXPECT_EQ(titleValue(empty, "Title"), " ") << "an empty memo prints one space";
    EXPECT_EQ(titleValue(empty, "From"), "01.12.2026 06:30:05");
    EXPECT_EQ(titleValue(empty, "To"), "02.12.2026 00:00:00");
    // A legend is "name [unit] - description" from the row. Here row 0's name comes back converted
    // from the single-byte code page.
    EXPECT_EQ(titleValue(empty, "L1"), "Tempę [u1] - opis");
    EXPECT_EQ(titleValue(empty, "N1"), "Tempę");
    EXPECT_EQ(titleValue(empty, "U3"), "u3");
    // Legend columns exist for up to 8 rows. Rows past the template's 3 keep the brackets and the
    // dash with empty fields, while their N columns stay empty.
    for (const char* name : {"L4", "L8"})
        EXPECT_EQ(titleValue(empty, name), " [] - ") << name;
    EXPECT_EQ(titleValue(empty, "N8"), "");
    for (const char* name : {"Lato", "Zima"})
        EXPECT_EQ(titleValue(empty, name), "00.00 - 00.00") << name;
    for (const char* name : {"LS1", "LS2", "ZS1", "ZS2"})
        EXPECT_EQ(titleValue(empty, name), "00:00 - 00:00") << name;

    // Header lines go into Title joined by "\r\n", each one converted like the row names.
    t.header = {"Kot\xb3ownia", "linia 2"};
    // Filling the peak settings from the default periods gives the summer and winter date ranges
    // and the two peak time ranges of each season.
    const auto full = titleRow(t, start, end, peakSettingsOf(defaultPeakPeriods()), fs);
    EXPECT_EQ(titleValue(full, "Title"), "Kotłownia\r\nlinia 2");
    EXPECT_EQ(titleValue(full, "Lato"), "01.04 - 30.09");
    EXPECT_EQ(titleValue(full, "Zima"), "01.10 - 31.03");
    EXPECT_EQ(titleValue(full, "LS1"), "07:00 - 13:00");
    EXPECT_EQ(titleValue(full, "ZS2"), "16:00 - 21:00");
}

} // namespace
