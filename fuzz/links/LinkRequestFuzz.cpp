// LinkTCP request and reply texts from the network: the server's collection and answer of
// requests, and a client list storing a reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace {

struct Fixture {
    kalvero::TSystem tree;
    kalvero::TClientTCP list;

    Fixture()
    {
        auto* d = new kalvero::TSlownik("D", "", 100);
        d->id = 10;
        tree.InsertAfter(d);
        const char* names[] = {"V", "W", "X"};
        int id = 1;
        for (const char* n : names) {
            auto* v = new kalvero::TZmiennaNum();
            v->SetName(n);
            v->id = id;
            v->Update(id == 2 ? kalvero::NoValue : 12.5 * id);
            d->AddChild(v);
            auto* c = new kalvero::TZmiennaNum();
            c->id = id++;
            list.AddChild(c);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As a connection's bytes arriving in pieces of varying length.
    kalvero::TLinkRequestCollector collector;
    std::string reply;
    std::string_view rest = bytes;
    size_t piece = 1;
    while (!rest.empty() && !collector.Overflowed()) {
        std::string_view chunk = rest.substr(0, piece);
        rest.remove_prefix(chunk.size());
        piece = piece * 3 % 17 + 1;
        while (!chunk.empty() && !collector.Overflowed()) {
            chunk.remove_prefix(collector.Take(chunk));
            if (collector.Complete()) {
                kalvero::AnswerLinkRequest(f.tree, collector.Request(), reply);
                collector.Reset();
            }
        }
    }
    if (!collector.Overflowed())
        kalvero::AnswerLinkRequest(f.tree, collector.Request(), reply);

    // As a reply to a client list.
    f.list.StoreReply(bytes, 46000.0);
    kalvero::ForEachLine(bytes, [](std::string_view line) {
        const double v = kalvero::ParseLinkValue(line);
        return v == v; // never NaN
    });
    return 0;
}
