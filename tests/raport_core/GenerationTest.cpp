/*
 * Checks the step that turns a report template into row records, and the time range the run
 * covers. checkTimeRange, endFromPeriod and endFromTemplate find and check the end time.
 * buildRowRecords reads the template grid into rec_db records plus the shared Interval and Gap.
 * parseUserNumber reads grid numbers with the user's decimal separator. Failures come back as
 * Message values whose text, caption and icon are compared exactly. The helpers cellsOf and
 * withRows build small templates, so each test sets only the cells and head fields it checks.
 */
#include "raport/core/Generation.h"

#include "platform/ansi/Cp1250.h"

#include <gtest/gtest.h>

using namespace raport;
using archive::msOf;
using platform::utf8ToCp1250;

namespace {

// Every cell starts as a single blank, so columns the caller does not name look like untouched
// grid cells. Only the kind goes through utf8ToCp1250, because it is the one cell that may carry
// Polish letters.
TemplateRow cellsOf(const char* id, const char* kind, const char* min = " ", const char* max = " ",
                    const char* a = " ", const char* b = " ")
{
    TemplateRow r;
    for (auto& c : r)
        c = " ";
    r[gcId] = id;
    r[gcWartosc] = utf8ToCp1250(kind);
    r[gcMin] = min;
    r[gcMax] = max;
    r[gcA] = a;
    r[gcB] = b;
    return r;
}

ReportTemplate withRows(int type, int period, std::vector<TemplateRow> rows)
{
    // Starting from newTemplate() keeps every head field except type and period at its default.
    ReportTemplate t = newTemplate();
    t.head.reportType = type;
    t.head.period = period;
    t.rows = std::move(rows);
    return t;
}

} // namespace

TEST(GenerationTest, TimeRange)
{
    const TimeMs s = msOf(2026, 3, 1, 12);
    const struct {
        TimeMs start, end;
        bool ok;
    } cases[] = {{s, s + 1, true}, {s, s, false}, {s, s - 1, false}, {s, endFromPeriod(s, 0, 0), false},
                 {s, endFromPeriod(s, 1, 6 * archive::kMsPerHour), true}};
    for (const auto& c : cases) {
        const Message m = checkTimeRange(c.start, c.end);
        EXPECT_EQ(m.empty(), c.ok) << c.end - c.start;
        if (!c.ok) {
            EXPECT_EQ(m.text, "Nieprawidłowe wartości przedziału czasu.");
            EXPECT_EQ(m.caption, "Błąd");
            EXPECT_EQ(m.icon, Message::Icon::Error);
        }
    }
    // Worked example: 1 March 12:00 plus 2 days and 90 minutes gives 3 March 13:30.
    EXPECT_EQ(endFromPeriod(s, 2, 90 * archive::kMsPerMinute), msOf(2026, 3, 3, 13, 30));
}

TEST(GenerationTest, EndFromTheTemplatesPeriod)
{
    ReportTemplate t = newTemplate();
    const TimeMs s = msOf(2026, 1, 31, 22);
    TimeMs end = 0;
    // A fresh template is in end-time mode, so no end is derived from its period.
    EXPECT_FALSE(endFromTemplate(t.head, s, end)) << "end-time mode";
    t.set(tfRadioCzas, false);
    t.set(tfRadioOkres, true);
    t.head.periodDays = 1;
    t.head.periodTime = 1.0 + 0.25; // the time picker's day 1 at 06:00
    ASSERT_TRUE(endFromTemplate(t.head, s, end));
    // Only the fraction 0.25 of periodTime counts, which is 6 h. Worked example: 31 Jan 22:00 plus
    // 1 day plus 6 h gives 2 Feb 04:00.
    EXPECT_EQ(end, msOf(2026, 2, 2, 4));
    t.head.periodTime = 45000.75; // a picker that kept another date: only its time of day counts
    ASSERT_TRUE(endFromTemplate(t.head, s, end));
    // The fraction 0.75 is 18 h. Worked example: 31 Jan 22:00 plus 1 day plus 18 h gives 2 Feb
    // 16:00.
    EXPECT_EQ(end, msOf(2026, 2, 2, 16));
}

TEST(GenerationTest, RowRecordsFromTheGrid)
{
    const TimeMs start = msOf(2026, 5, 1);
    // Period 8 gives a one-hour interval. The cells mix comma decimals, exponents, surrounding
    // blanks and kinds in other letter cases.
    const ReportTemplate t = withRows(rtTabela, 8,
                                      {cellsOf("12", "średnia", " 0 ", "500,5", "1,5", "-2"),
                                       cellsOf(" 13", "MAKSIMUM"),
                                       cellsOf("7", "exp", "  $0 + $1 ", "", "2", ""),
                                       cellsOf("-1", "ŚREDNIA", "-1e3", "2,5E+2")});
    const RowBuild b = buildRowRecords(t, start, ',');
    ASSERT_TRUE(b.ok()) << b.message.text;
    ASSERT_EQ(b.rows.size(), 4u);
    EXPECT_EQ(b.Interval, archive::kMsPerHour);
    // Gap is always the interval plus 1 ms whenever the interval is not zero.
    EXPECT_EQ(b.Gap, archive::kMsPerHour + 1);

    const rec_db& r0 = b.rows[0];
    EXPECT_EQ(r0.Id, 12);
    EXPECT_EQ(r0.Kind, vkSrednia);
    EXPECT_EQ(r0.RangeMin, 0.0);
    EXPECT_EQ(r0.RangeMax, 500.5);
    EXPECT_EQ(r0.A, 1.5);
    EXPECT_EQ(r0.B, -2.0);
    EXPECT_EQ(r0.LastTime, start);
    EXPECT_EQ(r0.Interval, archive::kMsPerHour);
    // A fresh record holds NoValue in Last, First and Base, and Minimum 0 for a tabela; a
    // zestawienie starts Minimum at -1 instead.
    EXPECT_EQ(r0.Last, NoValue);
    EXPECT_EQ(r0.First, NoValue);
    EXPECT_EQ(r0.Base, NoValue);
    EXPECT_EQ(r0.Minimum, 0.0);

    const rec_db& r1 = b.rows[1];
    EXPECT_EQ(r1.Id, 13);
    EXPECT_EQ(r1.Kind, vkMaksimum);
    EXPECT_EQ(r1.RangeMin, -1e20) << "a blank cell keeps the initial value";
    EXPECT_EQ(r1.RangeMax, 1e20);
    // A blank A cell gives 1 and a blank B cell gives 0.
    EXPECT_EQ(r1.A, 1.0);
    EXPECT_EQ(r1.B, 0.0);

    const rec_db& r2 = b.rows[2];
    // The exp row's record carries Id -10, not the 7 written in its cell.
    EXPECT_EQ(r2.Id, -10);
    EXPECT_EQ(r2.Kind, vkExp);
    // The expression is stored trimmed of its surrounding blanks.
    EXPECT_EQ(r2.Expression, "$0 + $1");
    EXPECT_EQ(r2.RangeMin, -1e20);
    EXPECT_EQ(r2.A, 2.0);

    EXPECT_EQ(b.rows[3].Kind, vkSrednia) << "kinds compare without regard to case";
    EXPECT_EQ(b.rows[3].RangeMin, -1000.0);
    EXPECT_EQ(b.rows[3].RangeMax, 250.0);
}

TEST(GenerationTest, FaultyCellsAreListedPerRow)
{
    struct Case {
        const char* what;
        ReportTemplate t;
        char separator;
        std::string text; // UTF-8
    };
    // The message has a header, then one line per row of the whole grid, numbered from 1. Each
    // line lists the faulty column names, each with a leading blank and a trailing comma, and ",
    // Okres" is appended when no period is chosen. In the first case, row 2 fails on Id "x", kind
    // "foo", Min "1.5" with a comma separator, Max "abc" and B "2,,0", while A "1,0" passes.
    const Case cases[] = {
        {"every faulty cell of a row, in order",
         withRows(rtZmienne, 2,
                  {cellsOf("12", "suma"), cellsOf("x", "foo", "1.5", "abc", "1,0", "2,,0"), cellsOf("3", "suma")}),
         ',', "Błąd parametru w wierszu:\n1 : \n2 :  Id, Wartość, Min, Max, B,\n3 : \n"},
        {"the point is no separator for a comma user and vice versa",
         withRows(rtZmienne, 0, {cellsOf("1", "suma", "0,5", "1.5")}), '.', "Błąd parametru w wierszu:\n1 :  Min,\n"},
        {"an exp row still needs an integer Id", withRows(rtTabela, 0, {cellsOf(" ", "exp", "$0")}), ',',
         "Błąd parametru w wierszu:\n1 :  Id,\n"},
        {"a blank kind cell is no kind", withRows(rtTabela, 0, {cellsOf("1", " ")}), ',',
         "Błąd parametru w wierszu:\n1 :  Wartość,\n"},
        {"no period chosen: every row says so", withRows(rtTabela, -1, {cellsOf("1", "suma"), cellsOf("2", "suma")}),
         ',', "Błąd parametru w wierszu:\n1 : , Okres\n2 : , Okres\n"},
        {"Id beyond 32 bits and trailing text", withRows(rtTabela, 0, {cellsOf("4294967296", "suma"), cellsOf("5 ", "suma")}),
         ',', "Błąd parametru w wierszu:\n1 :  Id,\n2 :  Id,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RowBuild b = buildRowRecords(c.t, 0, c.separator);
        EXPECT_FALSE(b.ok());
        EXPECT_EQ(b.message.text, c.text);
        EXPECT_EQ(b.message.caption, "Błąd w szablonie");
        // The records stay in b.rows even when building fails.
        EXPECT_EQ(b.rows.size(), c.t.rows.size()) << "faulty rows are kept too";
    }
}

TEST(GenerationTest, RowCountByReportType)
{
    std::vector<TemplateRow> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(cellsOf(std::to_string(i).c_str(), "suma"));
    std::vector<TemplateRow> many(256, cellsOf("1", "suma"));
    const struct {
        int type;
        std::vector<TemplateRow> rows;
        size_t records; // 0: refused
    } cases[] = {
        {rtTabela, twelve, 8},          {rtWykres, twelve, 8},
        {rtZmienne, twelve, 12},        {rtNTabela, twelve, 12},
        {rtNTabela, {many.begin(), many.end() - 1}, 255},
        {rtNTabela, many, 0},           {rtTabela, {}, 0},
    };
    for (const auto& c : cases) {
        const RowBuild b = buildRowRecords(withRows(c.type, 0, c.rows), 0, ',');
        EXPECT_EQ(b.ok() ? b.rows.size() : 0, c.records) << c.type << " with " << c.rows.size();
    }
    // Rows past the eighth of a tabela are not even checked.
    std::vector<TemplateRow> bad = twelve;
    bad[9][gcId] = "x";
    EXPECT_TRUE(buildRowRecords(withRows(rtTabela, 0, bad), 0, ',').ok());
    // The faulty Id sits in the tenth row. A tabela never reads it, but a zmienne rejects the
    // grid.
    EXPECT_FALSE(buildRowRecords(withRows(rtZmienne, 0, bad), 0, ',').ok());

    const RowBuild none = buildRowRecords(withRows(rtTabela, 0, {}), 0, ',');
    // The empty-grid message breaks its line with '\r', not '\n'.
    EXPECT_EQ(none.message.text, "Brak definicji zmiennych.\rUzupełnij tabelę na zakładce 'Parametry raportu'.");
    EXPECT_EQ(none.message.caption, "Błąd");
}

TEST(GenerationTest, StatementRowsMarkAMissingFirstValue)
{
    const RowBuild b = buildRowRecords(withRows(rtZestawienie, 0, {cellsOf("1", "suma")}), 0, ',');
    ASSERT_TRUE(b.ok());
    // A zestawienie row starts Minimum at -1.0, unlike the 0 a tabela row gets.
    EXPECT_EQ(b.rows[0].Minimum, -1.0);
}

TEST(GenerationTest, PeriodsGiveTheirIntervals)
{
    const struct {
        int period;
        TimeMs interval;
    } cases[] = {{0, 0}, {1, 30'000}, {8, 3'600'000}, {13, 12 * 3'600'000}, {14, 10'000}, {15, 86'400'000},
                 {16, 7 * 86'400'000LL}};
    for (const auto& c : cases) {
        const RowBuild b = buildRowRecords(withRows(rtTabela, c.period, {cellsOf("1", "suma")}), 0, ',');
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(b.Interval, c.interval) << kAggregationPeriodNames[c.period];
        EXPECT_EQ(b.Gap, c.interval ? c.interval + 1 : 0);
    }
}

TEST(GenerationTest, UserNumbers)
{
    const struct {
        const char* text;
        char sep;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", ',', true, 1.5},   {" -2 ", ',', true, -2},  {"+3", ',', true, 3},     {",5", ',', true, 0.5},
        {"5,", ',', true, 5},      {"1e3", ',', true, 1000}, {"1,5E-2", ',', true, 0.015}, {"1.5", '.', true, 1.5},
        {"1.5", ',', false, 0},    {"1,5", '.', false, 0},   {"", ',', false, 0},      {",", ',', false, 0},
        {"1e", ',', false, 0},     {"1 000", ',', false, 0}, {"inf", ',', false, 0},   {"nan", ',', false, 0},
        {"0x10", ',', false, 0},   {"--1", ',', false, 0},
    };
    for (const auto& c : cases) {
        // v is preset, and only successful parses have their value compared.
        double v = -99;
        EXPECT_EQ(parseUserNumber(c.text, c.sep, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}
