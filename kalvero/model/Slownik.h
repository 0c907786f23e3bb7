#pragma once
// TSlownik: an object that owns an ordered list of children (sorted by id) and ties them to a
// communication port and a poll period. The base of every list, client list and device.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalvero/model/Zmienna.h"

namespace kalvero {

// One second as a date-time length (date-times count days).
inline constexpr double kOneSecond = 1.0 / 86400.0;

// Communication states of a dictionary.
inline constexpr int32_t kCommUnknown = 0;
inline constexpr int32_t kCommOk = 1;
inline constexpr int32_t kCommNoLink = 2;

// Id that asks AddChild for an automatic number.
inline constexpr int32_t kAutoId = 0x7FFF;

class TSlownik : public TZmienna {
public:
    // Address 0, period 0, child kind 0, port 0, block limit 1, first register -1, no children.
    TSlownik();
    TSlownik(const char* name, const char* description, int32_t kind);
    // Copies every field and clones every child of other in order; a new serial, no next
    // sibling, no cursor.
    TSlownik(const TSlownik& other);

    /* 0 */ ~TSlownik() override;
    /* 1 */ TZmienna* FirstChild(int which = 0) override;
    // Ordered insert by id; kAutoId asks for a number (see the implementation). Returns 1
    // when obj is null, else 0.
    /* 3 */ int AddChild(TZmienna* obj) override;
    // Removes and destroys obj when it carries zfUser; clears the poll cursor.
    /* 5 */ void RemoveChild(TZmienna* obj) override;
    // Code 0: the registry prototype of the child kind; other codes: first child of that kind.
    /* 6 */ TZmienna* FindByType(int32_t code) override;
    /* 7 */ TZmienna* FindById(int32_t id) override;
    // Slot 8 (FindByPath) keeps the chain walk of TZmienna; the dictionary level is FindHere.
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // 0.0 while communicating (state 1), else 1.0; the text gets "0" or "1".
    /* 17 */ double GetValue(std::string* text) override;
    // The generic poll step with the current time; returns a child's non-zero result (25:
    // pending) and keeps that child's turn.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    TZmienna* FindHere(std::string_view path, int mode, bool& tryNext) override;

    // Parameter tree of a device (drivers fill these in).
    /* 25 */ virtual int ParamName(int index, std::string& text);
    /* 26 */ virtual void ReadParam(int index, std::string& text, std::string* list);
    // Writes a value; index -id names a child variable. Returns a write status; the message
    // text explains a refusal.
    /* 27 */ virtual int WriteParam(int index, const char* text, std::string& message);
    /* 29 */ virtual double ValueWithUnit(int index, std::string& valueText, std::string& nameText);
    /* 30 */ virtual void CreateVariables();
    // CR-separated names of the register data types; entry i is kind code i + 1.
    /* 31 */ virtual void DataTypeNames(std::string& text);

    // Whether this dictionary's device is still connecting to its TCP peer, so that a write it
    // refused just now may go through at the next turn. False for lists.
    virtual bool ConnectionUnderWay() const { return false; }

    // Polling resumes at `now` after a stop: the values the children hold are held (zfHeld,
    // HeldValues.h) until read again; set-points are not. The scheduler calls it for every
    // object of its lists when it rebuilds them.
    virtual void HoldValues(double now);

    // Forgets the sibling and child links without destroying them.
    void DetachLinks();
    // Clears zfValid and zfChanged on the dictionary and every child; state 1, error count 0.
    void InvalidateValues();
    // The poll step of the test mode: pseudo-random raw values 0.00 to 99.99 for every child.
    void Simulate();
    // "#1", then CR and the path of every child in order.
    void BuildValueRequest(std::string& text) const;
    // The same for at most `paths` children from `from` on (a request in parts). Returns the
    // child after the last one asked for, null when the request reaches the last child.
    TZmienna* BuildValueRequest(std::string& text, TZmienna* from, size_t paths) const;
    // Stores the values of a reply to BuildValueRequest (one line per child, "%1" lines
    // skipped; "*", empty or without a number = no value). Children without a line get no
    // value. Returns the number of children that got a valid value.
    int ParseValueReply(double time, std::string_view text);
    // The same for the children from `from` up to `to` (not included; null: to the last).
    int ParseValueReply(double time, std::string_view text, TZmienna* from, TZmienna* to);

    TZmienna* PollCursor() const { return pollCursor_; }
    void ResetPollCursor() { pollCursor_ = nullptr; }
    int32_t CommState() const { return commState_.load(std::memory_order_relaxed); }
    void SetCommState(int32_t s) { commState_.store(s, std::memory_order_relaxed); }
    // Keeps periodDt in step with period.
    void SetPeriod(int32_t seconds);

    uint32_t address = 0;       // device address on its bus; 0 for lists
    int32_t period = 0;         // poll period, seconds
    uint32_t childKind = 0;     // kind code of the prototype children are made from; 0 none
    int32_t port = 0;           // 0-99 a communication port, 100 the internal list
    int32_t blockLimit = 1;     // most registers one request may read
    double periodDt = 0.0;      // period as a date-time length
    double nextPoll = 0.0;      // date-time the next poll step is due
    int32_t errorCount = 0;     // consecutive failed transactions
    uint32_t firstRegister = 0xFFFFFFFFu; // first register of the current read block
    int32_t blockRegisters = 0; // registers in the current read block
    uint32_t reserved2 = 0;

protected:
    // Destroys the whole child chain (and tells the tree counter).
    void DestroyChildren();
    // A value write to the child whose id is |index| (value writers pass minus the id): the
    // text's leading number, no value without one (the child then shows as invalid). 1; 0 with
    // string 50008 for no such child, a date-time child or one that is not writable.
    int WriteChildValue(int index, const char* text, std::string& message);

    TZmienna* pollCursor_ = nullptr; // not owning
    TZmienna* firstChild_ = nullptr; // owning

private:
    std::atomic<int32_t> commState_{kCommUnknown};
};

// Finds the first child with that id, updates it with value and sets or clears its zfValid
// by state. 1 when found, 0 otherwise.
int RestoreValueById(TSlownik* dictionary, int32_t id, double value, int state);

} // namespace kalvero
