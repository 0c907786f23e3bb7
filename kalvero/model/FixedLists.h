#pragma once
// The six lists every configuration holds and the user can neither delete nor copy: alarms,
// values (expressions), archive triggers, and the table, trend and bar-graph definitions.
// The first three are internal lists (port 100): the polling thread updates them. The last
// three only hold definitions for their windows and are never polled.
#include <cstdint>
#include <string>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

// Port of the polling thread's list of internal objects; -1 puts a list into no list.
inline constexpr int32_t kInternalPort = 100;
inline constexpr int32_t kNoPort = -1;

// Archive triggers implement this, so that the archive list can make all of them sample at
// its own period boundaries.
class ArchiveTriggerDue {
public:
    virtual void ClearNextDue() = 0;

protected:
    ~ArchiveTriggerDue() = default;
};

class TAlarmy : public TSlownik {
public:
    TAlarmy();
    ~TAlarmy() override;
    // The dictionary record, then back on the internal list.
    bool LoadFromStream(platform::ByteReader& in) override;
    // Evaluates every alarm on every visit; results are ignored. Returns 0.
    int Update(double now) override;
    // A fresh list; the configuration reader fills it.
    TZmienna* Clone() const override;
};

class TValues : public TSlownik {
public:
    TValues();
    ~TValues() override;
    // The dictionary record, then child kind 9 and the internal list again.
    bool LoadFromStream(platform::ByteReader& in) override;
    // Re-evaluates every child with zfPolled (its own value passed back to its Update) and
    // stamps it with now. Returns 0.
    int Update(double now) override;
    TZmienna* Clone() const override;
    // Writes the value in text to the child whose id is |index|: 1 written; 0 refused (no
    // such child, a date-time, not writable) with "Operacja niedostępna" in message. A text
    // without a number writes no value.
    int WriteParam(int index, const char* text, std::string& message) override;
};

class TArchiwum : public TSlownik {
public:
    TArchiwum();
    ~TArchiwum() override;
    bool LoadFromStream(platform::ByteReader& in) override;
    // Updates every trigger; when a period boundary (counted from midnight) has passed, makes
    // every trigger sample now. Sets zfValid when a sample is due. Returns 0.
    int Update(double now) override;
    TZmienna* Clone() const override;

    // The next period boundary (date-time). 0 until the first update, which so passes one.
    double nextBoundary = 0.0;
};

// The view-definition lists. prototypeForm != 0: the bare list with port 0 (the registry's
// prototype); 0: the list of a new configuration, holding one default definition that cannot
// be deleted, with port -1.
class TSTabela : public TSlownik {
public:
    explicit TSTabela(int prototypeForm);
    TSTabela(const TSTabela& other) = default;
    ~TSTabela() override;
    TZmienna* Clone() const override;
};

class TSTrend : public TSlownik {
public:
    explicit TSTrend(int prototypeForm);
    TSTrend(const TSTrend& other) = default;
    ~TSTrend() override;
    TZmienna* Clone() const override;
};

class TSBars : public TSlownik {
public:
    explicit TSBars(int prototypeForm);
    TSBars(const TSBars& other) = default;
    ~TSBars() override;
    TZmienna* Clone() const override;
};

} // namespace kalvero
