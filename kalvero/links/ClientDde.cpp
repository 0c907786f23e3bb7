/*
 * Covers DDE client lists and their conversations. TClientDde keeps service and topic in fields
 * and saves them through its configuration text as "service CR topic". TDdeClientConv wraps one
 * DdeConversation. TDdeClientLinks owns the conversations and links each one to its list through
 * back-pointers in both directions; either side clears the other's pointer when it goes away.
 * OpenDdeClientLinks must run before PollDdeClientLinks, which opens links, reads each child's
 * item into its value, and marks lists and children when the link is lost.
 */
#include "kalvero/links/ClientDde.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "kalvero/devices/Device.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

constexpr int32_t kNumericChildKind = 8;

} // namespace

// ---- TClientDde -----------------------------------------------------------------------------

TClientDde::TClientDde() : TClientDde("CliDde", LoadStr(51040).data(), kKindClientDde) {}

TClientDde::TClientDde(const char* name, const char* description, int32_t kindCode)
    : TSlownik(name, description, kindCode)
{
    // New lists make numeric children, with a one-second period, and start with a configuration
    // text built from the default service and topic.
    childKind = kNumericChildKind;
    SetPeriod(1);
    RebuildConfigText();
}

// The copy gets no conversation: sharing the original's would let the copy's destructor clear the
// original's back-pointer.
TClientDde::TClientDde(const TClientDde& other)
    : TSlownik(other), service(other.service), topic(other.topic), conv(nullptr)
{
}

// Clears the conversation's back-pointer, so polling and closing skip this list instead of
// touching it after it is freed.
TClientDde::~TClientDde()
{
    if (conv)
        conv->dictionary = nullptr;
}

// A single CR joins the two parts: service "A" and topic "B" give "A\rB".
void TClientDde::RebuildConfigText()
{
    configText_ = service;
    configText_.push_back('\r');
    configText_.append(topic);
}

void TClientDde::TakeConfigText()
{
    std::string_view lines[2];
    // With fewer than two lines, service and topic keep their values.
    if (!FirstTwoLines(configText_, lines[0], lines[1]))
        return;
    std::string s(lines[0]);
    std::string t(lines[1]);
    service = std::move(s);
    topic = std::move(t);
}

void TClientDde::SaveToStream(platform::ByteWriter& out)
{
    // The text is rebuilt first so the saved text matches the current service and topic.
    RebuildConfigText();
    TSlownik::SaveToStream(out);
}

bool TClientDde::LoadFromStream(platform::ByteReader& in)
{
    const bool ok = TSlownik::LoadFromStream(in);
    // The text is taken even when the base load fails; the base result is returned unchanged.
    TakeConfigText();
    return ok;
}

int TClientDde::Update(double) { return 0; }

TZmienna* TClientDde::Clone() const { return new TClientDde(*this); }

int TClientDde::WriteParam(int index, const char* text, std::string& message)
{
    if (CommState() != kCommOk || !conv)
        return NoLinkWrite(message);
    TZmienna* child = nullptr;
    // A negative index finds the child by id. A positive one walks the list: for index 3, n goes 2
    // then 1, stepping twice to the third child. Index 0 finds nothing and gives wsFailed.
    if (index < 0) {
        child = FindById(-index);
    } else if (index > 0) {
        child = firstChild_;
        for (int n = index; child && --n > 0;)
            child = child->Next();
    }
    if (!child)
        return FinishWrite(wsFailed, message);

    std::string item;
    // The remote item name is the child's configuration text.
    child->ConfigText(item, 1);
    auto* num = dynamic_cast<TZmiennaNum*>(child);
    if (!num || !child->TestFlags(zfWritable) || item.empty())
        return FinishWrite(wsReadOnly, message);

    // The value is taken in single precision, as the item's format reads it. A text that is
    // no number is refused rather than written as 0.
    double parsed = 0.0;
    if (!ParseWriteNumber(text, parsed))
        return FinishWrite(wsLimits, message);
    const float value = float(parsed);
    // The negated comparison also refuses NaN. A zero scale is refused because the raw value
    // divides by it.
    if (!(value >= num->minimum) || value > num->maximum || num->scale == 0.0f)
        return FinishWrite(wsLimits, message);
    if (!conv->LinkOpen())
        return FinishWrite(wsReadOnly, message);

    // Converts the value back to the raw value: with offset 10 and scale 2, a value of 30 is poked
    // as 10.
    const float raw = (value - num->offset) / num->scale;
    char buf[32];
    // Six significant digits in general format, so 10 is sent as "10" and 0.1234567 as "0.123457".
    auto r = std::to_chars(buf, buf + sizeof buf, double(raw), std::chars_format::general, 6); // "%0.6g"
    const bool poked = conv->PokeData(item, std::string_view(buf, size_t(r.ptr - buf)));
    const int status = FinishWrite(poked ? wsWritten : wsFailed, message);
    // Only a successful poke updates the child, with the same raw value that was sent.
    if (status == wsWritten)
        child->Update(raw);
    return status;
}

// ---- TDdeClientConv -------------------------------------------------------------------------

TDdeClientConv::TDdeClientConv(std::string service, std::string topic)
    : service_(std::move(service)), topic_(std::move(topic))
{
}

bool TDdeClientConv::LinkOpen() { return link_.Alive(); }

bool TDdeClientConv::OpenLink() { return link_.Connect(service_, topic_, kConnectTimeoutMs); }

void TDdeClientConv::CloseLink() { link_.Disconnect(); }

bool TDdeClientConv::PokeData(std::string_view item, std::string_view text)
{
    // A poke needs a connected conversation; otherwise it fails without sending anything.
    return link_.IsConnected() && link_.Poke(item, text, kTransactionTimeoutMs);
}

// ---- TDdeClientLinks ------------------------------------------------------------------------

TDdeClientLinks::TDdeClientLinks(TSystem& tree) : tree_(tree) {}

TDdeClientLinks::~TDdeClientLinks() { CloseDdeClientLinks(); }

void TDdeClientLinks::OpenDdeClientLinks()
{
    // Only the top-level objects of the tree are looked at, not nested ones.
    for (TZmienna* o = tree_.FirstChild(0); o; o = o->Next()) {
        auto* list = o->kind == kKindClientDde ? dynamic_cast<TClientDde*>(o) : nullptr;
        if (!list)
            continue;
        // The unknown state makes the first successful open count as a change, which sets
        // zfChanged.
        list->SetCommState(kCommUnknown);
        if (list->period < 1)
            list->SetPeriod(1);
        // A list without a service or topic gets no conversation, so its conv stays null and
        // writes report no link.
        if (list->service.empty() || list->topic.empty())
            continue;
        auto conv = std::make_unique<TDdeClientConv>(list->service, list->topic);
        conv->dictionary = list;
        list->conv = conv.get();
        // convs_ owns the conversation; the list only points to it.
        convs_.push_back(std::move(conv));
    }
}

void TDdeClientLinks::CloseDdeClientLinks()
{
    // Clears both back-pointers before closing, so a list that outlives the links holds no
    // dangling conv.
    for (auto& conv : convs_) {
        if (conv->dictionary)
            conv->dictionary->conv = nullptr;
        conv->dictionary = nullptr;
        conv->CloseLink();
    }
    convs_.clear();
}

int TDdeClientLinks::RequestDdeItem(TDdeClientConv* conv, std::string_view item, int size, char* buffer)
{
    if (!conv || item.empty() || size <= 0 || !buffer || !conv->Link().IsConnected())
        return 0;
    std::optional<std::string> text = conv->Link().Request(item, TDdeClientConv::kTransactionTimeoutMs);
    if (!text)
        return 0;
    // Text data carries its terminating zero, as the clipboard's text format does.
    const size_t have = text->size() + 1;
    const size_t copy = std::min(have, size_t(size));
    std::memcpy(buffer, text->c_str(), copy);
    buffer[size - 1] = 0;
    return int(copy);
}

void TDdeClientLinks::PollDdeClientLinks(double now)
{
    char buffer[kItemBufferSize];
    for (auto& conv : convs_) {
        TClientDde* list = conv->dictionary;
        if (!list || now < list->nextPoll)
            continue;
        // The next poll counts from now, not from the old poll time, so missed periods are not
        // made up.
        list->nextPoll = now + list->periodDt;

        if (conv->LinkOpen()) {
            // An open link whose list is not in the OK state is skipped until the state changes.
            if (list->CommState() != kCommOk)
                continue;
            for (TZmienna* c = list->FirstChild(); c; c = c->Next()) {
                c->ConfigText(item_, 1);
                // Without an answer, the child keeps both its value and its time stamp.
                if (RequestDdeItem(conv.get(), item_, kItemBufferSize, buffer) <= 0)
                    continue; // no answer: the value stays
                // An empty text gives NoValue; any other text is parsed.
                const double v = buffer[0] ? ParseLinkValue(buffer) : NoValue;
                c->Update(v);
                c->SetTimeStamp(now);
            }
            continue;
        }

        // After a successful open, the items are first read one period later, at the poll time
        // already set above.
        if (conv->OpenLink()) {
            // The items are asked for at the next poll time.
            if (list->CommState() != kCommOk)
                list->SetFlags(zfChanged, 1);
            list->SetCommState(kCommOk);
            continue;
        }
        // A failed open replaces the next poll time with one 20 s away. Only the first failure in
        // a row marks the list changed and invalidates its children.
        list->nextPoll = now + kRetrySeconds * kOneSecond;
        if (list->CommState() != kCommNoLink) {
            list->SetCommState(kCommNoLink);
            list->SetFlags(zfChanged, 1);
            for (TZmienna* c = list->FirstChild(); c; c = c->Next())
                c->SetFlags(zfValid, 0);
        }
    }
}

} // namespace kalvero
