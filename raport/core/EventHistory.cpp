/*
 * Reads what the event viewer needs from a data folder's alarm tables. matchingAlarmIds turns an
 * AlarmSelection into one query with bound IN lists over the Alarm table and collects the matching
 * Ids. readEventMonth opens a month's history table through openCheckedTable, walks every row with
 * a Cursor, and keeps the rows whose kind and Id pass. kindFilterText and alarmFilterText write
 * the same filters as text. firstAtOrAfter finds the viewer's start position in the time-ordered
 * rows.
 */
#include "raport/core/EventHistory.h"

#include "platform/tables/Tables.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/TableFailure.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;
namespace tb = platform::tables;

namespace raport {

namespace {

// "?, ?, ?" for n parameters.
std::string placeholders(size_t n)
{
    // For n = 3 this gives "?, ?, ?"; for n = 0 it gives an empty string, but the `part` lambda
    // below never calls it with 0.
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

// `table` is filled only on success. The error is copied out only when the caller passed a
// pointer.
bool openTable(const fs::path& file, tb::Database& db, std::string& table, std::string* error)
{
    std::string why;
    if (!openCheckedTable(db, file, archive::alarmLayout(), why)) {
        if (error)
            *error = why;
        return false;
    }
    table = tb::tableNameOf(file);
    return true;
}

} // namespace

std::string kindFilterText(const EventKinds& k)
{
    // A kind that is not shown keeps its place as "Event=-1", so the text always has three terms.
    // With only set shown it reads "(Event=-1 OR Event=1 OR Event=-1)".
    auto term = [](bool on, int code) { return "Event=" + std::to_string(on ? code : -1); };
    return "(" + term(k.cleared, 0) + " OR " + term(k.set, 1) + " OR " + term(k.acknowledged, 2) + ")";
}

bool AlarmSelection::anyItem() const
{
    // A list left as nullopt and a chosen list that is empty both count as having no item.
    return (names && !names->empty()) || (priorities && !priorities->empty()) || (groups && !groups->empty());
}

bool matchingAlarmIds(const fs::path& dataDir, const AlarmSelection& selection, std::vector<int64_t>& ids,
                      std::string* error)
{
    ids.clear();
    // The folder is searched for the Alarm table file without regard to case. The error text, in
    // Polish, names the folder.
    const auto file = tb::findFileNoCase(dataDir, archive::tableFileName(archive::kAlarmTable));
    if (!file) {
        if (error)
            *error = "brak tabeli Alarm w katalogu " + dataDir.string();
        return false;
    }
    tb::Database db;
    std::string table;
    if (!openTable(*file, db, table, error))
        return false;
    // A chosen list without a checked item takes no part, as an empty part of the selection.
    std::string where;
    // Each non-empty list adds one IN term. For 2 names and 1 group this gives ` WHERE "Name" IN
    // (?, ?) AND "Group" IN (?)`. With no items, `where` stays empty and every row's Id is read.
    auto part = [&where](const char* column, size_t n) {
        if (n == 0)
            return;
        where += where.empty() ? " WHERE " : " AND ";
        where += std::string(column) + " IN (" + placeholders(n) + ")";
    };
    const size_t nNames = selection.names ? selection.names->size() : 0;
    const size_t nPr = selection.priorities ? selection.priorities->size() : 0;
    const size_t nGroups = selection.groups ? selection.groups->size() : 0;
    part("\"Name\"", nNames);
    part("\"Pr\"", nPr);
    part("\"Group\"", nGroups);
    tb::Statement st;
    if (!db.prepare("SELECT \"Id\" FROM " + tb::quoteIdentifier(table) + where + " ORDER BY rowid", st)) {
        if (error)
            *error = db.error();
        return false;
    }
    // Parameters are numbered from 1 in the order the parts were added: names, then priorities,
    // then groups. This order must match the calls to `part` above.
    int k = 1;
    for (size_t i = 0; i < nNames; ++i)
        st.bind(k++, std::string_view((*selection.names)[i]));
    for (size_t i = 0; i < nPr; ++i)
        st.bindInt(k++, (*selection.priorities)[i]);
    for (size_t i = 0; i < nGroups; ++i)
        st.bind(k++, std::string_view((*selection.groups)[i]));
    for (;;) {
        const auto step = st.step();
        if (step == tb::Statement::Step::Done)
            return true;
        // Any step result other than Row or Done is a failure. `ids` then keeps the Ids read
        // before it.
        if (step != tb::Statement::Step::Row) {
            if (error)
                *error = st.error();
            return false;
        }
        ids.push_back(st.int64At(0));
    }
}

std::string alarmFilterText(const std::vector<int64_t>& ids)
{
    // An empty list still gives one parenthesized term, never "()".
    if (ids.empty())
        return "(Id=-1)";
    std::string s = "(";
    for (size_t i = 0; i < ids.size(); ++i)
        s += (i ? " OR Id=" : "Id=") + std::to_string(ids[i]);
    return s + ")";
}

std::string alarmMonthFileName(archive::YearMonth m)
{
    char b[32];
    // Year 2009 and month 3 give "a2009-03.db". snprintf truncates anything longer than the
    // buffer.
    std::snprintf(b, sizeof b, "a%04d-%02d.db", m.year, m.month);
    return b;
}

bool readEventMonth(const fs::path& file, const EventKinds& kinds, const std::optional<std::vector<int64_t>>& ids,
                    const AlarmTable& texts, std::vector<EventViewRow>& rows, std::string* error)
{
    rows.clear();
    // Opened and read as the zdarzenia report reads the month: a damaged table is named, never
    // shown in part. Every row is read, also those the boxes and the filter leave out, so the
    // damage is found whatever they show.
    const tb::TableLayout layout = archive::alarmHistoryLayout(tb::tableNameOf(file));
    tb::Database db;
    std::string why;
    if (!openCheckedTable(db, file, layout, why)) {
        if (error)
            *error = why;
        return false;
    }
    // The order of these columns fixes the cursor indices used below: 0 Time, 1 Count, 2 Id, 3
    // Event.
    static const std::string columns[] = {"Time", "Count", "Id", "Event"};
    tb::Cursor c;
    if (!c.open(db, layout, columns, 0)) {
        if (error)
            *error = tableReadFailure(file, db.error(), db.damaged(), db.errorCode());
        db.keepLogAtClose();
        return false;
    }
    // Indexed by event code. The range test before each lookup keeps the index within 0..2.
    const bool shown[3] = {kinds.cleared, kinds.set, kinds.acknowledged};
    std::vector<int64_t> chosen;
    if (ids) {
        chosen = *ids;
        // A sorted copy lets each row's Id be found by binary search. The caller's vector is left
        // unsorted.
        std::sort(chosen.begin(), chosen.end());
    }
    c.start();
    while (c.next()) {
        const int64_t id = c.int64At(2), event = c.int64At(3);
        if (event < 0 || event > 2 || !shown[event])
            continue;
        if (ids && !std::binary_search(chosen.begin(), chosen.end(), id))
            continue;
        EventViewRow r;
        r.Time = c.int64At(0);
        r.Count = c.int64At(1);
        r.Id = id;
        r.Event = event;
        fillEventTexts(r, texts, r.Id, r.Event);
        rows.push_back(std::move(r));
    }
    // A cursor failure clears the rows gathered so far, so a month is never returned in part.
    if (c.failed()) {
        if (error)
            *error = cursorReadFailure(file, c);
        rows.clear();
        db.keepLogAtClose();
        return false;
    }
    return true;
}

std::optional<size_t> firstAtOrAfter(const std::vector<EventViewRow>& rows, archive::TimeMs start)
{
    if (rows.empty())
        return std::nullopt;
    // lower_bound needs the rows sorted by Time. For Times 10, 20, 30: start 20 gives index 1, 25
    // gives 2, and 35 finds none, so index 2 (the last row) is returned.
    const auto it = std::lower_bound(rows.begin(), rows.end(), start,
                                     [](const EventViewRow& r, archive::TimeMs t) { return r.Time < t; });
    return it == rows.end() ? rows.size() - 1 : static_cast<size_t>(it - rows.begin());
}

} // namespace raport
