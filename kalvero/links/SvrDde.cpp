#include "kalvero/links/SvrDde.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "platform/format/Format.h"

namespace kalvero {

std::string ProgramServiceName()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.stem().empty())
        return "Kalvero";
    return exe.stem().string();
}

TSvrDde::TSvrDde(TSystem& tree, const platform::Clock& clock, const std::string& service, QObject* parent)
    : QObject(parent), tree_(tree), clock_(clock), service_(service)
{
    server_.AddTopic(kTopic);
    server_.Open(service_, &publishError_);
    timer_.setInterval(kTimerMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TSvrDde::~TSvrDde()
{
    FreeItems();
    server_.Close();
}

bool TSvrDde::IsPublishedKind(int32_t kind) { return TraitsOfKind(kind).ddeItems; }

void TSvrDde::Start()
{
    FreeItems();
    BuildItems();
}

void TSvrDde::Stop() { updating_ = 0; }

void TSvrDde::BuildItems()
{
    timer_.stop();
    items_.clear();
    server_.RemoveItems();
    haveList_ = true;
    std::string name;
    for (TZmienna* dict = tree_.FirstChild(0); dict; dict = dict->Next()) {
        if (!IsPublishedKind(dict->kind))
            continue;
        for (TZmienna* v = dict->FirstChild(); v; v = v->Next()) {
            if (!v->GetItemName(name))
                continue;
            // A second item of the same name cannot be registered: it is left out.
            const auto id = server_.AddItem(kTopic, name);
            if (id >= 0)
                items_.push_back(Item{id, v});
        }
    }
    nextUpdate_ = clock_.now() + kFirstUpdateSeconds * kOneSecond;
    timer_.start();
    updating_ = 1;
}

void TSvrDde::FreeItems()
{
    timer_.stop();
    updating_ = 0;
    items_.clear();
    haveList_ = false;
    server_.RemoveItems();
    server_.DisconnectAll();
}

void TSvrDde::UpdateItems(double now)
{
    if (!updating_ || !haveList_ || now < nextUpdate_)
        return;
    nextUpdate_ = now;
    // DDE clients read the number at the start of a text in the C form, as far as it goes: the
    // value text is made with a decimal point and without grouping (a grouped 1,200,345.5 would
    // read as 1), the display format's decimals, unit and literals kept.
    platform::FormatSettings served = platform::defaultFormatSettings();
    served.decimalSeparator = '.';
    served.thousandSeparator = 0;
    const platform::FormatSettingsScope scope(std::move(served));
    for (const Item& item : items_) {
        item.variable->GetValue(&text_);
        server_.SetItemText(item.id, text_);
    }
}

void TSvrDde::Timer1Timer() { UpdateItems(clock_.now()); }

} // namespace kalvero
