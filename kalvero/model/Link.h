#pragma once
// TLink (kind 15) copies a computed value into a variable: on every pass of its list it
// evaluates its source expression (the formula) and writes the result as text to the
// destination variable (the configuration text, a path) through the destination's
// dictionary, the route every operator write takes. TLinks (kind 300) is the list that
// holds links and runs them on the internal list with its own period.
#include <atomic>
#include <cstdint>
#include <string>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// Longest source expression a configuration text can set.
inline constexpr size_t kMaxLinkSource = 200;

class TLink : public TZmienna {
public:
    // "Link", the description of string 50062, kind 15; no source, no value.
    TLink();
    TLink(const TLink& other);

    /* 0 */ ~TLink() override;
    // The last result; the text gets it with the pattern "0.#" while valid, else "*****".
    /* 17 */ double GetValue(std::string* text) override;
    // Evaluates the source and writes the result to the destination. Returns 0.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // get: the destination path, then "\r" and the source when there is one. set: a text with
    // "\r" sets the destination (before it) and the source (after it, at most 200 bytes); a
    // text without one sets only the destination.
    /* 24 */ int ConfigText(std::string& text, int get) override;

    const std::string& Destination() const { return configText_; }
    double Value() const { return value_.load(std::memory_order_relaxed); }
    // The last write was refused while the destination's device was still connecting: the
    // list runs this link again at its next turn.
    bool RetryPending() const { return retryWrite_; }

private:
    std::atomic<double> value_{NoValue};
    bool retryWrite_ = false; // polling thread only
};

class TLinks : public TSlownik {
public:
    // "Links", the description of string 50062, kind 300; children are links, the internal
    // list; the default flags, so a link list can be deleted and copied.
    TLinks();
    // A deep copy with an empty update cursor.
    TLinks(const TLinks& other) = default;

    /* 0 */ ~TLinks() override;
    // The dictionary record, then back on the internal list.
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // Runs the links once per poll period (period 0: on every visit; zfDisabled: never); in
    // between, at every visit, the links whose write waits for a connection.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;

private:
    bool retryPending_ = false; // some link's write waits for its device's connection
};

} // namespace kalvero
