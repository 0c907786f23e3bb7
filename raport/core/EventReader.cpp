// zdarzenia: every alarm history event of the range, with the words and texts of the Alarm
// table of the data folder copied beside it.
#include "raport/core/AlarmTable.h"
#include "raport/core/ArchiveWalk.h"

namespace raport {

using platform::tables::Cursor;
using platform::tables::Value;

namespace {

// For each history row the walk hands it, the sink writes one work-table row. Each written row
// holds the Time, the Id and the Event, plus the texts found in the Alarm table for them.
class EventSink : public RecordSink {
public:
    EventSink(const WalkSettings& s, const AlarmTable& alarms, WorkTableWriter& out)
        : s_(s), alarms_(alarms), out_(out)
    {
    }
    void begin(TimeMs) override {}
    bool record(const Cursor& c, TimeMs& t) override
    {
        // The row's time is passed back through `t` even when the row ends the walk.
        t = c.int64At(0);
        // The end is exclusive: a row at EndTime or later stops the walk. This matches
        // condEndInclusive = false.
        if (t >= s_.EndTime)
            return false;
        const int64_t id = c.int64At(1);
        const int64_t event = c.int64At(2);
        // The Event value is itself looked up as an Alarm Id to get the event's word. A missing
        // row gives empty texts, and an empty priority text when the source is missing.
        const AlarmRow* word = alarms_.find(event);
        const AlarmRow* source = alarms_.find(id);
        const std::string pr = source ? std::to_string(source->Pr) : std::string();
        const Value v[] = {t,
                           static_cast<double>(id),
                           static_cast<double>(event),
                           std::string_view(word ? word->Name : std::string_view()),
                           std::string_view(source ? source->Group : std::string_view()),
                           std::string_view(source ? source->Name : std::string_view()),
                           std::string_view(source ? source->Descript : std::string_view()),
                           std::string_view(pr)};
        // A failed append sets failed_. The run's continue test below then stops the walk.
        if (!out_.append(v)) {
            failed_ = true;
            return false;
        }
        return true;
    }
    bool failed() const { return failed_; }

private:
    const WalkSettings& s_;
    const AlarmTable& alarms_;
    WorkTableWriter& out_;
    bool failed_ = false;
};

} // namespace

ReaderResult ReadEventArchive(const WalkSettings& s, WorkTableWriter& out, const WalkControl& control)
{
    WalkParams p;
    p.alarmTables = true;
    // The cursor indices 0, 1, 2 used in EventSink::record follow this order.
    p.columns = {"Time", "Id", "Event"}; // in (Time, Count) order
    p.searchBound = s.EndTime;
    p.missingBound = s.EndTime;
    p.noDataTime = s.EndTime;
    p.progressEnd = s.EndTime;
    p.condEnd = s.EndTime;
    p.condEndInclusive = false;
    MonthWalk w(s.DataDir, s.StartTime, p, control);
    w.search();

    // The Alarm table is opened before the work table: without it the generation ends.
    AlarmTable alarms;
    // The Alarm table is loaded after the month search. A failure returns DataTableFailed with its
    // message and writes nothing.
    if (!alarms.load(s.DataDir)) {
        ReaderResult res;
        res.status = ReaderResult::Status::DataTableFailed;
        res.messages.push_back({alarms.error(), std::string(text::Blad), Message::Icon::Error});
        return res;
    }
    EventSink sink(s, alarms, out);
    ReaderResult res = readerwalk::run(w, workTableTempAlr(), out, sink, [&sink] { return !sink.failed(); });
    readerwalk::releaseWhenEmpty(res);
    return res;
}

} // namespace raport
