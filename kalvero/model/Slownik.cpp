/*
 * Implements a dictionary object that owns a singly linked list of children sorted by id.
 * SaveToStream writes the base record, a 20-byte settings block and each child's record, then a
 * zero u32. LoadFromStream reads a u32 code before each child, clones the registry prototype of
 * childKind and stops at zero. Update polls children from a cursor that survives between calls.
 * BuildValueRequest and ParseValueReply write and read the "#1"/"%1" text exchange of child
 * values.
 */
#include "kalvero/model/Slownik.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kalvero/model/HeldValues.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/model/TreeGeneration.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {
// The settings block: u32 address, i32 period, u32 child kind, i32 port, i32 block limit.
constexpr uint16_t kSettingsSize = 20;
// LoadFromStream counts nested dictionaries and fails the stream once this many are open.
constexpr int kMaxLoadDepth = 16;

// The first child of registry whose kind code is code.
TZmienna* RegistryPrototype(uint32_t code)
{
    TSlownik* registry = PrototypeRegistry();
    // With no registry installed, FindByType(0) gives null and LoadFromStream fails on the first
    // child record.
    if (!registry)
        return nullptr;
    for (TZmienna* p = registry->FirstChild(); p; p = p->Next())
        if (static_cast<uint32_t>(p->kind) == code)
            return p;
    return nullptr;
}
} // namespace

TSlownik::TSlownik() = default;

TSlownik::TSlownik(const char* name, const char* description, int32_t kindCode)
    : TZmienna(name, description, kindCode)
{
}

TSlownik::TSlownik(const TSlownik& o)
    : TZmienna(o), address(o.address), period(o.period), childKind(o.childKind), port(o.port),
      blockLimit(o.blockLimit), periodDt(o.periodDt), nextPoll(o.nextPoll), errorCount(o.errorCount),
      firstRegister(o.firstRegister), blockRegisters(o.blockRegisters), reserved2(o.reserved2),
      commState_(o.CommState())
{
    // The clones are appended in the source's order, so ids (kAutoId included) and the order
    // stay exactly as they were; re-inserting them would renumber a kAutoId at the end.
    TZmienna* last = nullptr;
    for (TZmienna* c = o.firstChild_; c; c = c->Next()) {
        TZmienna* copy = c->Clone();
        // Cleared so the copy's link never points into the source's chain, whatever Clone left in
        // it.
        copy->SetNextLink(nullptr);
        copy->SetParent(this);
        if (last)
            last->SetNextLink(copy);
        else
            firstChild_ = copy;
        last = copy;
    }
    if (firstChild_)
        BumpTreeGeneration();
}

TSlownik::~TSlownik() { DestroyChildren(); }

void TSlownik::DestroyChildren()
{
    // The cursor is cleared first so Update never resumes at a deleted child.
    pollCursor_ = nullptr;
    TZmienna* first = firstChild_;
    // The list is emptied before its chain is destroyed, so the dictionary never points at
    // children being deleted.
    firstChild_ = nullptr;
    DestroyChain(first);
}

TZmienna* TSlownik::FirstChild(int) { return firstChild_; }

// Keeps ids ascending and returns 1 only for null. An equal id goes behind the existing ones: ids
// 2, 5 plus 5 gives 2, 5, 5(new). A kAutoId object reaching the end takes the last id plus one, so
// after 0, 3, 7 it becomes 8; in an empty list it becomes 0.
int TSlownik::AddChild(TZmienna* obj)
{
    if (!obj)
        return 1;
    obj->SetParent(this);
    obj->SetNextLink(nullptr);
    BumpTreeGeneration();
    if (!firstChild_) {
        if (obj->id == kAutoId)
            obj->id = 0;
        firstChild_ = obj;
        return 0;
    }
    // Equal ids stay in front of the new one; kAutoId meets only greater ids in front of it.
    TZmienna* prev = nullptr;
    for (TZmienna* c = firstChild_; c; prev = c, c = c->Next()) {
        if (c->id > obj->id) {
            obj->SetNextLink(c);
            if (prev)
                prev->SetNextLink(obj);
            else
                firstChild_ = obj;
            return 0;
        }
    }
    if (obj->id == kAutoId)
        obj->id = prev->id + 1;
    prev->SetNextLink(obj);
    return 0;
}

void TSlownik::RemoveChild(TZmienna* obj)
{
    // Only objects flagged zfUser are removed.
    if (!obj || !obj->TestFlags(zfUser) || !firstChild_)
        return;
    if (obj == firstChild_) {
        firstChild_ = obj->Next();
        obj->SetNextLink(nullptr);
        delete obj;
        BumpTreeGeneration();
    } else {
        firstChild_->RemoveSibling(obj);
    }
    // Reset in both branches, so the next poll starts again from the first child.
    pollCursor_ = nullptr;
}

TZmienna* TSlownik::FindByType(int32_t code)
{
    // Code 0 asks for the registry prototype of childKind, not for a child.
    if (code == 0)
        return childKind ? RegistryPrototype(childKind) : nullptr;
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (c->kind == code)
            return c;
    return nullptr;
}

TZmienna* TSlownik::FindById(int32_t wanted)
{
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (c->id == wanted)
            return c;
    return nullptr;
}

// Drops everything up to the first '$'. Mode 2 takes the rest whole as a child name. Otherwise
// "Dict.var" looks var up among the children when Dict is this name or "X", and "Name.this" gives
// the dictionary itself. For another Dict, mode 1 hands the path to the parent; other modes set
// tryNext and give null. "$Boiler.Temp" in Boiler gives its child Temp.
TZmienna* TSlownik::FindHere(std::string_view path, int mode, bool& tryNext)
{
    if (size_t d = path.find('$'); d != std::string_view::npos)
        path.remove_prefix(d + 1);

    auto childNamed = [this](std::string_view n) -> TZmienna* {
        for (TZmienna* c = firstChild_; c; c = c->Next())
            if (n == c->Name())
                return c;
        return nullptr;
    };

    if (mode == 2)
        return childNamed(path);

    size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return childNamed(path);

    // The dictionary part comes from at most the first 20 bytes, as the name buffer held it.
    std::string_view dict = path.substr(0, std::min<size_t>(dot, kNameSize));
    std::string_view var = path.substr(dot + 1);
    bool own = dict == Name();
    if (own && var == "this")
        return this;
    if (!own && dict != "X") {
        if (mode == 1)
            return parent_ ? parent_->FindByPath(path, mode) : nullptr;
        tryNext = true;
        return nullptr;
    }
    return childNamed(var);
}

void TSlownik::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    // Five four-byte fields: 20 bytes.
    out.u16(kSettingsSize);
    out.u32(address);
    out.i32(period);
    out.u32(childKind);
    out.i32(port);
    out.i32(blockLimit);
    for (TZmienna* c = firstChild_; c; c = c->Next())
        c->SaveToStream(out);
    // The zero code ends the child list; LoadFromStream stops at it.
    out.u32(0);
}

bool TSlownik::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    std::span<const uint8_t> block;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, block))
        return false;
    // A shorter block from an older record fills only the leading fields; periodDt is recomputed
    // from period either way.
    record::FieldTaker settings(block);
    settings.take(address);
    settings.take(period);
    settings.take(childKind);
    settings.take(port);
    settings.take(blockLimit);
    periodDt = period * kOneSecond;

    // Real trees nest dictionaries two levels deep; a damaged child kind could make every child
    // a dictionary again and deepen the stack without end.
    thread_local int depth = 0;
    // thread_local, so each loading thread counts only its own nesting.
    if (depth >= kMaxLoadDepth) {
        in.fail();
        return false;
    }
    struct DepthGuard {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;

    // Looked up once: every child is cloned from the same prototype, and the record's code only
    // relabels it.
    TZmienna* proto = RegistryPrototype(childKind);
    for (;;) {
        uint32_t code = 0;
        if (!in.u32(code))
            return false;
        if (code == 0)
            return true;
        if (!proto) {
            // A child record cannot be skipped without knowing its kind part: the rest of the
            // stream is unreadable.
            in.fail();
            return false;
        }
        TZmienna* child = proto->Clone();
        bool ok = child->LoadFromStream(in);
        // Set after loading, so the stored code wins over the prototype's kind.
        child->kind = static_cast<int32_t>(code);
        AddChild(child); // what was read stays in the tree
        if (!ok)
            return false;
    }
}

double TSlownik::GetValue(std::string* text)
{
    // The value works as an error flag: 0 when communication is ok, 1 otherwise.
    int v = CommState() == kCommOk ? 0 : 1;
    if (text)
        text->assign(v ? "1" : "0");
    return v;
}

int TSlownik::Update(double now)
{
    if (TestFlags(zfDisabled))
        return 0;
    if (now < nextPoll)
        return 0;
    if (!pollCursor_)
        pollCursor_ = firstChild_;
    // A nonzero result stops the walk with the cursor on that child, so the next call retries it
    // before going on.
    while (pollCursor_) {
        if (int r = pollCursor_->Update(now))
            return r;
        pollCursor_ = pollCursor_->Next();
    }
    // Set only once every child is done, counted from the call that finished the list.
    nextPoll = now + periodDt;
    return 0;
}

TZmienna* TSlownik::Clone() const { return new TSlownik(*this); }

int TSlownik::ParamName(int, std::string&) { return 0; }

void TSlownik::ReadParam(int, std::string&, std::string*) {}

int TSlownik::WriteParam(int, const char*, std::string&) { return 0; }

double TSlownik::ValueWithUnit(int, std::string& valueText, std::string& nameText)
{
    valueText.clear();
    nameText.clear();
    return NoValue;
}

void TSlownik::CreateVariables() {}

void TSlownik::DataTypeNames(std::string& text)
{
    // Data type names separated by CR.
    text.assign("unsigned int\rint\rlong\rfloat\rsfloat\rwfloat\rwlong\rrfloat");
}

void TSlownik::DetachLinks()
{
    // Links are dropped without deleting anything, so the destructor then leaves the former
    // children alone.
    next_ = nullptr;
    firstChild_ = nullptr;
    pollCursor_ = nullptr;
}

void TSlownik::SetPeriod(int32_t seconds)
{
    period = seconds;
    // periodDt is the period in the units of Update's now: 5 seconds gives 5 * kOneSecond.
    periodDt = seconds * kOneSecond;
}

void TSlownik::InvalidateValues()
{
    // Clears valid and changed on the dictionary and its direct children only, not deeper.
    SetFlags(zfValid | zfChanged, 0);
    for (TZmienna* c = firstChild_; c; c = c->Next())
        c->SetFlags(zfValid | zfChanged, 0);
    SetCommState(kCommOk);
    errorCount = 0;
}

void TSlownik::Simulate()
{
    // Each polling thread its own generator: no shared state between threads.
    thread_local std::minstd_rand generator{12345};
    std::uniform_int_distribution<int> below10000(0, 9999);
    SetFlags(zfValid, 1);
    for (TZmienna* c = firstChild_; c; c = c->Next()) {
        // Held in single precision, as the device values are.
        float raw = static_cast<float>(below10000(generator) * 0.01);
        c->Update(raw);
    }
    SetCommState(kCommOk);
    errorCount = 0;
}

void TSlownik::HoldValues(double)
{
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (dynamic_cast<TZmiennaNum*>(c) && !IsSetPoint(*c))
            c->SetFlags(zfHeld, 1);
}

void TSlownik::BuildValueRequest(std::string& text) const
{
    BuildValueRequest(text, firstChild_, SIZE_MAX);
}

// Writes "#1", then one "\r$Dict.child" line per child, at most paths of them. It returns the
// first child left out, null when all fit. Dictionary K with children a and b and paths 1 gives
// "#1\r$K.a" and returns b, so a caller can continue from it.
TZmienna* TSlownik::BuildValueRequest(std::string& text, TZmienna* from, size_t paths) const
{
    text.assign("#1");
    TZmienna* c = from;
    for (; c && paths > 0; c = c->Next(), --paths) {
        text.append("\r$");
        text.append(Name());
        text.push_back('.');
        text.append(c->Name());
    }
    return c;
}

int TSlownik::ParseValueReply(double time, std::string_view text)
{
    return ParseValueReply(time, text, firstChild_, nullptr);
}

// Matches reply lines to children in order from from up to, not including, to; "%1" lines are
// skipped. For "%1\r12.5\r*\r" and children a, b, c: a gets 12.5 and is valid, b gets "*" and c
// the empty last line, both no value. The result is 1. Every child walked gets the time stamp,
// line or not.
int TSlownik::ParseValueReply(double time, std::string_view text, TZmienna* from, TZmienna* to)
{
    int count = 0;
    bool linesLeft = true;
    for (TZmienna* c = from; c && c != to; c = c->Next()) {
        std::string_view line;
        bool haveLine = false;
        while (linesLeft) {
            size_t cr = text.find('\r');
            if (cr == std::string_view::npos) {
                // The last line is taken once; the children behind it have no line.
                line = text;
                linesLeft = false;
            } else {
                line = text.substr(0, cr);
                text.remove_prefix(cr + 1);
            }
            if (line == "%1")
                continue; // the reply's header line; a lone one ends the lines
            haveLine = true;
            break;
        }

        auto* num = dynamic_cast<TZmiennaNum*>(c);
        double v = NoValue;
        if (haveLine && !line.empty() && line.front() != '*') {
            // Text after the number is ignored; a line without a number is no value, never a
            // valid 0.
            size_t used = 0;
            const double parsed = platform::cstrtod(line, &used);
            if (used > 0)
                v = parsed;
        }
        // A parsed number at or above the no-value magnitude is treated like a missing one.
        if (IsNoValue(v)) {
            if (num)
                num->StoreValue(NoValue);
            c->SetFlags(zfValid, 0);
        } else {
            if (num)
                num->StoreValue(v);
            c->SetFlags(zfValid, 1);
            ++count;
        }
        c->SetTimeStamp(time);
    }
    return count;
}

// The first child with the id takes the value, with its valid flag from state; 0 when none matches
// or the dictionary is null.
int RestoreValueById(TSlownik* dictionary, int32_t id, double value, int state)
{
    if (!dictionary)
        return 0;
    for (TZmienna* c = dictionary->FirstChild(); c; c = c->Next()) {
        if (c->id == id) {
            c->Update(value);
            c->SetFlags(zfValid, state != 0);
            return 1;
        }
    }
    return 0;
}

int TSlownik::WriteChildValue(int index, const char* text, std::string& message)
{
    // The sign is ignored: -3 and 3 both address id 3.
    const int64_t wanted = std::llabs(static_cast<int64_t>(index));
    TZmienna* target = nullptr;
    for (TZmienna* c = firstChild_; c && !target; c = c->Next())
        if (c->id == wanted)
            target = c;
    // Unknown ids, date-time children and children not flagged writable get string 50008 and 0.
    if (!target || target->TestFlags(zfDateTime) || !target->TestFlags(zfWritable)) {
        message.assign(LoadStr(50008));
        return 0;
    }
    const char* s = text ? text : "";
    const char* end = s;
    double v = platform::cstrtod(s, &end);
    // A null or number-less text stores NoValue rather than 0, and the call still returns 1.
    if (end == s)
        v = NoValue;
    target->Update(v);
    return 1;
}

} // namespace kalvero
