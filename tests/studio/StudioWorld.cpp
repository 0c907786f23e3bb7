/*
 * Builds a demo configuration on a fresh system: a device "Licznik" cloned from prototype 88 with
 * two numeric registers, and a value "Zadana" in the values list. The destructor deletes that
 * system. DialogAnswers takes over the static edit-dialog hook while it lives, and OnNextModal
 * polls for a modal dialog to act on.
 */
#include "StudioWorld.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero::test {

std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }
QString Q(std::string_view ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }

namespace {
TSystem& FreshSystem()
{
    // The comma expression registers the device and link classes only once per process, however
    // many DemoConfigs are built.
    static const bool registered = (RegisterDeviceClasses(), RegisterLinkClasses(), true);
    (void)registered;
    // The system is on the heap so DemoConfig can hold a reference to it, and ~DemoConfig deletes
    // it.
    return *new TSystem();
}
} // namespace

DemoConfig::DemoConfig() : sys(FreshSystem())
{
    sys.Init();
    device = dynamic_cast<TSlownik*>(PrototypeRegistry()->FindByType(88)->Clone());
    device->SetNextLink(nullptr);
    device->SetName("Licznik");
    device->SetDescription("Licznik energii");
    device->id = kAutoId;
    sys.InsertAfter(device);
    for (auto [name, reg] : {std::pair{"Curr", 10}, std::pair{"Inp", 11}}) {
        auto* v = new TZmiennaNum();
        v->SetName(name);
        v->SetDescription(Ansi("Prąd").c_str());
        v->id = reg;
        v->unit = std::string(1, 'A'); // not the literal: GCC 12 warns falsely on its copy
        device->AddChild(v);
        // `curr` keeps the first register, "Curr" with id 10.
        if (!curr)
            curr = v;
    }
    exp = dynamic_cast<TSlownik*>(sys.FindList(kKindValuesList));
    auto* zadana = new TZmiennaNum();
    zadana->kind = 9;
    zadana->SetName("Zadana");
    zadana->AssignFormula("5");
    exp->AddChild(zadana);
    catalogue = sys.FirstChild(1);
}

DemoConfig::~DemoConfig() { delete &sys; }

int DemoConfig::TopLevelCount() const
{
    int n = 0;
    for (TZmienna* c = sys.FirstChild(0); c; c = c->Next())
        ++n;
    return n;
}

TZmienna* DemoConfig::LastTopLevel() const
{
    TZmienna* last = nullptr;
    for (TZmienna* c = sys.FirstChild(0); c; c = c->Next())
        last = c;
    return last;
}

DialogAnswers::DialogAnswers(int a) : answer(a)
{
    // The hook captures `this`, so this object must outlive every call to it. The destructor
    // clears the hook.
    TZmienna::EditDialogHook = [this](TZmienna& obj, void*) {
        offered.emplace_back(obj.Name());
        if (edit)
            edit(obj);
        return answer;
    };
}

DialogAnswers::~DialogAnswers() { TZmienna::EditDialogHook = nullptr; }

void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer keeps polling every 10 ms until a modal is up. After 5 s it stops without
        // calling `act`.
        if (!modal && started->elapsed() < 5000)
            return;
        timer->stop();
        // deleteLater is used because the timer is being disposed of from inside its own timeout
        // slot.
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start(10);
}

} // namespace kalvero::test
