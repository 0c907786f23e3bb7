/*
 * Implements a list whose numeric children are read from a remote LinkTCP server, with the host
 * and port kept in two fields and mirrored into the configuration text. The text is rebuilt from
 * the fields before saving and parsed back into them after loading. Requests are built from the
 * children's configuration texts, whole or in parts, and each reply is stored into the same range
 * of children, line by line in order. A visit from the scheduler stores nothing.
 */
#include "kalvero/links/ClientTcp.h"

#include <charconv>
#include <cstdint>

#include "kalvero/links/LinkText.h"
#include "kalvero/strings/Strings.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

constexpr int32_t kNumericChildKind = 8;

// The n-th child (from 1), or null.
TZmienna* NthChild(TSlownik& d, int n)
{
    if (n < 1)
        return nullptr;
    TZmienna* c = d.FirstChild();
    // The pre-decrement means n = 1 returns the first child without stepping, and n = 3 steps
    // twice; a list shorter than n returns null.
    while (c && --n > 0)
        c = c->Next();
    return c;
}

} // namespace

TClientTCP::TClientTCP() : TClientTCP("CliTCP", LoadStr(50065).data(), kKindClientTcp) {}

TClientTCP::TClientTCP(const char* name, const char* description, int32_t kindCode)
    : TSlownik(name, description, kindCode)
{
    childKind = kNumericChildKind;
    SetPeriod(1);
    // Makes the text match the default fields at once: no host and port 4001 give "\r4001".
    RebuildConfigText();
}

TClientTCP::TClientTCP(const TClientTCP& other) = default;

TClientTCP::~TClientTCP() = default;

void TClientTCP::RebuildConfigText()
{
    char port[16];
    // 16 chars hold any int32 (at most 11, as in -2147483648), so to_chars cannot run out of room.
    auto r = std::to_chars(port, port + sizeof port, remotePort);
    configText_ = host;
    // CR is a line break for FirstTwoLines, so an empty host still reads back as two lines: "" and
    // "4001".
    configText_.push_back('\r');
    configText_.append(port, r.ptr);
}

void TClientTCP::TakeConfigText()
{
    std::string_view lines[2];
    if (!FirstTwoLines(configText_, lines[0], lines[1]))
        return;
    long port = kDefaultLinkTcpPort;
    // A number outside int32 also falls back, so "99999999999" gives 4001.
    if (!platform::parseWholeLong(lines[1], port) || port < INT32_MIN || port > INT32_MAX)
        port = kDefaultLinkTcpPort;
    std::string h(lines[0]);
    host = std::move(h);
    remotePort = int32_t(port);
}

void TClientTCP::SaveToStream(platform::ByteWriter& out)
{
    // The stream must carry the current host and port, not the text of the last load.
    RebuildConfigText();
    TSlownik::SaveToStream(out);
}

bool TClientTCP::LoadFromStream(platform::ByteReader& in)
{
    const bool ok = TSlownik::LoadFromStream(in);
    // The fields are taken from whatever text the base load left, and the base's result is
    // returned as is.
    TakeConfigText();
    return ok;
}

int TClientTCP::Update(double) { return 0; }

TZmienna* TClientTCP::Clone() const { return new TClientTCP(*this); }

int TClientTCP::ParamName(int index, std::string& text)
{
    text.clear();
    if (index == 0) {
        text.assign(Description());
        return 1;
    }
    if (TZmienna* c = NthChild(*this, index)) {
        text.assign(c->Description());
        return 2;
    }
    return 0;
}

void TClientTCP::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    // -n names the same child as n; index 0 gives null from NthChild, so text stays empty.
    if (TZmienna* c = NthChild(*this, index < 0 ? -index : index))
        c->GetValue(&text);
}

int TClientTCP::WriteParam(int, const char*, std::string& message)
{
    // "Opcja niedostępna dla %s" with the list's name.
    const std::string_view pattern = LoadStr(50006);
    message.assign(pattern);
    // Only the first "%s" is replaced.
    if (const size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, Name());
    return 0;
}

void TClientTCP::BuildRequest(std::string& text) const { BuildRequest(text, firstChild_, SIZE_MAX); }

TZmienna* TClientTCP::BuildRequest(std::string& text, TZmienna* from, size_t paths) const
{
    text.assign("#1");
    std::string path;
    TZmienna* c = from;
    // With 5 children and paths 2 from the first, children 1 and 2 are asked for and child 3 is
    // returned; SIZE_MAX runs to the end and returns null.
    for (; c && paths > 0; c = c->Next(), --paths) {
        c->ConfigText(path, 1);
        text.push_back('\r');
        text.append(path);
    }
    return c;
}

int TClientTCP::StoreReply(std::string_view reply, double now) { return StoreReply(reply, now, firstChild_, nullptr); }

int TClientTCP::StoreReply(std::string_view reply, double now, TZmienna* from, TZmienna* to)
{
    bool header = true;
    bool accepted = false;
    int stored = 0;
    TZmienna* c = from;
    ForEachLine(reply, [&](std::string_view line) {
        if (header) {
            header = false;
            accepted = line == "%1";
            // An empty range (from equal to to, or from null with to null) stops before any value
            // line, so c is never dereferenced as null.
            return accepted && c != to;
        }
        c->Update(ParseLinkValue(line));
        c->SetTimeStamp(now);
        ++stored;
        c = c->Next();
        // Value lines beyond the range are ignored; this check also keeps c non-null for the next
        // line.
        return c != nullptr && c != to;
    });
    // An accepted reply with no value lines gives 0; an empty reply never sets accepted and gives
    // -1.
    return accepted ? stored : -1;
}

} // namespace kalvero
