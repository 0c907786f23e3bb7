/*
 * Creates the table and trend windows for the attached host, puts each into the host's MDI area,
 * and passes rebuild and save requests on to them. Each creator fills the window's service bundle
 * from the host. The rebuild and save calls do nothing when handed a widget of another type.
 */
#include "kalvero/shell/views/ViewPart.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "kalvero/shell/ShellServices.h"
#include "kalvero/shell/views/Tabele.h"
#include "kalvero/shell/views/Wykresy.h"

namespace kalvero {

TViewWindowsPart::TViewWindowsPart(const platform::Clock& clock) : clock_(clock) {}

QWidget* TViewWindowsPart::AddChild(QWidget* window)
{
    // Needs an attached host, which both creators check first. Without an MDI area the window is
    // returned as made, with no frame and not shown.
    auto* area = host_->HostWindow()->findChild<QMdiArea*>();
    if (!area)
        return window;
    QMdiSubWindow* frame = area->addSubWindow(window);
    // Closing hides the window; the main window frees it with the configuration.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->show();
    return window;
}

QWidget* TViewWindowsPart::CreateTableWindow()
{
    if (!host_)
        return nullptr;
    TTabele::Services s;
    s.system = &host_->System();
    // The mode is read through the host at every call rather than captured once, so a later change
    // of mode is seen by the window.
    s.editMode = [h = host_] { return h->EditMode() != 0; };
    s.messages = host_->Environment().messages;
    return AddChild(new TTabele(std::move(s)));
}

QWidget* TViewWindowsPart::CreateTrendWindow()
{
    if (!host_)
        return nullptr;
    TWykresy::Services s;
    s.system = &host_->System();
    s.clock = &clock_;
    s.editMode = [h = host_] { return h->EditMode() != 0; };
    return AddChild(new TWykresy(std::move(s)));
}

void TViewWindowsPart::RebuildTableWindow(QWidget* tableWindow)
{
    if (auto* t = qobject_cast<TTabele*>(tableWindow))
        t->Rebuild();
}

void TViewWindowsPart::RebuildTrendWindow(QWidget* trendWindow)
{
    if (auto* w = qobject_cast<TWykresy*>(trendWindow))
        w->Rebuild();
}

void TViewWindowsPart::SaveTable(QWidget* tableWindow)
{
    if (auto* t = qobject_cast<TTabele*>(tableWindow))
        t->SaveTable();
}

} // namespace kalvero
