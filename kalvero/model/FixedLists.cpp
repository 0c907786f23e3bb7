/*
 * Builds the six fixed lists of the tree: alarms, values, archive triggers and three
 * view-definition lists. Each is a TSlownik with a fixed child kind and port, and only the first
 * three update their children. Their LoadFromStream overrides reset the port (and for values the
 * child kind) after the base record is read, so stored values never change them. The archive list
 * computes shared grid boundaries on the list's period and makes every trigger sample at each one.
 * The view lists start with one default definition unless they are built as prototypes.
 */
#include "kalvero/model/FixedLists.h"

#include <cmath>
#include <cstdlib>

#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// The fixed lists carry neither zfUser nor zfCopyable; zfPolled and zfStrictRefs stay.
void MakeFixed(TSlownik& list, uint32_t childKindCode, int32_t portNumber)
{
    // Clears only these two flags; all others keep what the base constructor set.
    list.SetFlags(zfUser | zfCopyable, 0);
    list.childKind = childKindCode;
    list.port = portNumber;
}

// The new-configuration form of a view list: one default definition that cannot be deleted,
// and no scheduler list.
void AddDefaultDefinition(TSlownik& list, int prototypeForm)
{
    // A nonzero form stays empty and keeps the port MakeFixed gave it.
    if (prototypeForm)
        return;
    // If ConstructKind gives nothing, the list has no definition but still gets kNoPort.
    if (TZmienna* def = ConstructKind(static_cast<int32_t>(list.childKind))) {
        def->SetFlags(zfUser, 0);
        list.AddChild(def);
    }
    list.port = kNoPort;
}

std::string Text(int id) { return std::string(LoadStr(id)); }

} // namespace

// ---- alarms ----------------------------------------------------------------------------

TAlarmy::TAlarmy() : TSlownik("Alarms", Text(50056).c_str(), kKindAlarmList)
{
    MakeFixed(*this, 10, kInternalPort);
}

TAlarmy::~TAlarmy() = default;

bool TAlarmy::LoadFromStream(platform::ByteReader& in)
{
    bool ok = TSlownik::LoadFromStream(in);
    // Reset whether or not the read succeeded, so a stored port never replaces the internal one.
    port = kInternalPort;
    return ok;
}

int TAlarmy::Update(double now)
{
    for (TZmienna* c = firstChild_; c; c = c->Next())
        c->Update(now);
    return 0;
}

// Builds a new list through the constructor rather than copying this one.
TZmienna* TAlarmy::Clone() const { return new TAlarmy(); }

// ---- values ----------------------------------------------------------------------------

TValues::TValues() : TSlownik("Exp", Text(50057).c_str(), kKindValuesList)
{
    MakeFixed(*this, 9, kInternalPort);
}

TValues::~TValues() = default;

bool TValues::LoadFromStream(platform::ByteReader& in)
{
    bool ok = TSlownik::LoadFromStream(in);
    childKind = 9;
    port = kInternalPort;
    return ok;
}

int TValues::Update(double now)
{
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        if (!c->TestFlags(zfPolled))
            continue;
        // Each polled child's own current value is passed back through Update, then stamped with
        // the step's time.
        c->Update(c->GetValue(nullptr));
        c->SetTimeStamp(now);
    }
    return 0;
}

TZmienna* TValues::Clone() const { return new TValues(); }

int TValues::WriteParam(int index, const char* text, std::string& message)
{
    return WriteChildValue(index, text, message);
}

// ---- archive triggers ------------------------------------------------------------------

TArchiwum::TArchiwum() : TSlownik("Archive", Text(50058).c_str(), kKindArchiveList)
{
    MakeFixed(*this, 11, kInternalPort);
}

TArchiwum::~TArchiwum() = default;

bool TArchiwum::LoadFromStream(platform::ByteReader& in)
{
    bool ok = TSlownik::LoadFromStream(in);
    port = kInternalPort;
    return ok;
}

int TArchiwum::Update(double now)
{
    // Boundaries are computed on whole milliseconds, so a boundary that falls on a whole
    // second (10:15:00) is not passed by an update at that very time through rounding.
    bool boundary = false;
    // The period is in seconds, since it is multiplied by 1000. Times within 1e7 days keep now ×
    // 86400000 (at most 8.64e14) well inside int64.
    if (period > 0 && std::isfinite(now) && std::fabs(now) < 1e7) {
        int64_t nowMs = std::llround(now * kMsPerDay);
        int64_t boundaryMs = std::isfinite(nextBoundary) && std::fabs(nextBoundary) < 1e7
                                 ? std::llround(nextBoundary * kMsPerDay)
                                 : 0;
        if (nowMs > boundaryMs) {
            // Midnight of now's day, floored so that negative times floor too.
            int64_t dayMs = nowMs - ((nowMs % kMsPerDay) + kMsPerDay) % kMsPerDay;
            int64_t periodMs = static_cast<int64_t>(period) * 1000;
            // Example: 10:14:59.5 is 36,899,500 ms after midnight; with period 900 s, 36,899,500 /
            // 900,000 = 40, so the next boundary is 41 × 900,000 = 36,900,000 ms, 10:15:00. An
            // update at exactly 10:15:00 is not past it; the first later update moves the boundary
            // to 10:30:00.
            int64_t next = ((nowMs - dayMs) / periodMs + 1) * periodMs + dayMs;
            nextBoundary = static_cast<double>(next) / kMsPerDay;
            boundary = true;
        }
    }
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        // Cleared before the trigger's own Update of the same pass, so every trigger evaluates at
        // this boundary.
        if (boundary)
            if (auto* trigger = dynamic_cast<ArchiveTriggerDue*>(c))
                trigger->ClearNextDue();
        if (c->Update(now))
            SetFlags(zfValid, 1); // rows are due; the archive writer clears it
    }
    return 0;
}

TZmienna* TArchiwum::Clone() const { return new TArchiwum(); }

// ---- view definitions ------------------------------------------------------------------

TSTabela::TSTabela(int prototypeForm) : TSlownik("Table", Text(50059).c_str(), kKindTableList)
{
    MakeFixed(*this, 12, 0);
    AddDefaultDefinition(*this, prototypeForm);
}

TSTabela::~TSTabela() = default;

// Unlike the three lists above, the view lists' Clone copies this list.
TZmienna* TSTabela::Clone() const { return new TSTabela(*this); }

TSTrend::TSTrend(int prototypeForm) : TSlownik("Trends", Text(50060).c_str(), kKindTrendList)
{
    MakeFixed(*this, 13, 0);
    AddDefaultDefinition(*this, prototypeForm);
}

TSTrend::~TSTrend() = default;

TZmienna* TSTrend::Clone() const { return new TSTrend(*this); }

TSBars::TSBars(int prototypeForm) : TSlownik("Bars", Text(50061).c_str(), kKindBarList)
{
    MakeFixed(*this, 14, 0);
    AddDefaultDefinition(*this, prototypeForm);
}

TSBars::~TSBars() = default;

TZmienna* TSBars::Clone() const { return new TSBars(*this); }

} // namespace kalvero
