#include "kalvero/model/Link.h"

#include <charconv>

#include "kalvero/strings/Strings.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

namespace kalvero {

TLink::TLink() : TZmienna("Link", std::string(LoadStr(50062)).c_str(), kKindLink)
{
    StoreFlags(zfDefault);
}

TLink::TLink(const TLink& o) : TZmienna(o), value_(o.Value()) {}

TLink::~TLink() = default;

TZmienna* TLink::Clone() const { return new TLink(*this); }

double TLink::GetValue(std::string* text)
{
    const double v = Value();
    if (!text)
        return v;
    if (!TestFlags(zfValid)) {
        text->assign("*****");
        return v;
    }
    try {
        *text = platform::FormatFloat("0.#", v);
    } catch (const platform::FormatError&) {
        text->assign("????");
    }
    return v;
}

int TLink::ConfigText(std::string& text, int get)
{
    if (get) {
        text = configText_;
        if (const char* f = GetFormula()) {
            text.push_back('\r');
            text.append(f);
        }
        return 0;
    }
    size_t cr = text.find('\r');
    if (cr == std::string::npos) {
        configText_ = text;
        return 0;
    }
    std::string source = text.substr(cr + 1, kMaxLinkSource);
    configText_ = text.substr(0, cr);
    AssignFormula(source.c_str());
    return 0;
}

int TLink::Update(double)
{
    retryWrite_ = false;
    SetFlags(zfValid | zfError | zfBelowMin | zfAboveMax, 0);
    if (const char* source = GetFormula()) {
        SetFlags(zfValid, 1);
        double r = 0.0;
        Evaluate(source, &r, 0);
        if (TestFlags(zfError)) {
            r = NoValue;
            SetFlags(zfValid, 0);
        }
        value_.store(r, std::memory_order_relaxed);
    }
    if (!TestFlags(zfValid) || configText_.empty())
        return 0;

    // From the link itself: a plain name is looked for among the list's links, a path of
    // another dictionary goes up to the system.
    TZmienna* destination = FindByPath(configText_, 1);
    if (!destination || !destination->Parent())
        return 0;
    // The shortest text that reads back to the same double: a fixed six decimals would turn
    // 1.5e-7 into 0. No allocation on the poll path.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, Value());
    if (ec != std::errc())
        return 0;
    *end = 0;
    // Refusals fill the message; one buffer per thread keeps the poll path free of allocations.
    thread_local std::string message;
    message.clear();
    // A refused write (a read-only variable, a device out of reach) is retried on the next pass;
    // one refused only because the device's connection is still being made (the first write
    // after its port was closed) at the list's next turn.
    TSlownik* dictionary = destination->Parent();
    if (dictionary->WriteParam(-destination->id, buf, message) != 1 && dictionary->ConnectionUnderWay())
        retryWrite_ = true;
    return 0;
}

TLinks::TLinks() : TSlownik("Links", std::string(LoadStr(50062)).c_str(), kKindLinks)
{
    childKind = kKindLink;
    port = 100;
}

TLinks::~TLinks() = default;

TZmienna* TLinks::Clone() const { return new TLinks(*this); }

bool TLinks::LoadFromStream(platform::ByteReader& in)
{
    bool ok = TSlownik::LoadFromStream(in);
    port = 100;
    return ok;
}

int TLinks::Update(double now)
{
    if (TestFlags(zfDisabled) || !platform::isValidDateTime(now))
        return 0;
    // Poll times are compared in whole milliseconds, so a 60 s list runs again exactly 60 s
    // after its last pass, not a rounding step later.
    const int64_t nowMs = platform::dateTimeToMs(now);
    if (nowMs < platform::dateTimeToMs(nextPoll)) {
        if (retryPending_) {
            retryPending_ = false;
            for (TZmienna* c = firstChild_; c; c = c->Next()) {
                auto* link = dynamic_cast<TLink*>(c);
                if (link && link->RetryPending()) {
                    link->Update(now);
                    retryPending_ = retryPending_ || link->RetryPending();
                }
            }
        }
        return 0;
    }
    if (!pollCursor_) {
        pollCursor_ = firstChild_;
        retryPending_ = false;
    }
    while (pollCursor_) {
        if (int r = pollCursor_->Update(now))
            return r;
        if (auto* link = dynamic_cast<TLink*>(pollCursor_); link && link->RetryPending())
            retryPending_ = true;
        pollCursor_ = pollCursor_->Next();
    }
    nextPoll = platform::msToDateTime(nowMs + int64_t{period} * 1000);
    return 0;
}

} // namespace kalvero
