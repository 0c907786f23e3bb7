/*
 * Creates the table and trend windows for the host and wraps each in an MDI child frame. It passes
 * rebuild, save and modified queries to whichever window it is given, checking the window's type
 * first. The constructor registers ServeReloadRequest as the definition reload handler and the
 * destructor clears it again, so no request reaches a destroyed part. table_ and trend_ are
 * QPointers, so a window the main window has freed reads as null here.
 */
#include "kalvero/views/ViewPart.h"

#include <QMdiArea>

#include "kalvero/editor/ReloadRequests.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/studio/DialogStudio.h"
#include "kalvero/views/MdiChildFrame.h"
#include "kalvero/views/ReloadFlags.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/views/Wykresy.h"

namespace kalvero {

TViewWindowsPart::TViewWindowsPart(const platform::Clock& clock) : clock_(clock)
{
    SetDefinitionReloadHandler([this](unsigned bits) { ServeReloadRequest(bits); });
}

TViewWindowsPart::~TViewWindowsPart() { SetDefinitionReloadHandler(nullptr); }

void TViewWindowsPart::ServeReloadRequest(unsigned bits)
{
    // Table and bar bits are only collected for the table window's next tick. Only the tree bit
    // acts at once.
    DefinitionReloadFlags |= bits & (kReloadTableDefinition | kReloadBarDefinition);
    if (!(bits & kReloadTree))
        return;
    // Bindings and curves may name what was just deleted.
    if (table_) {
        // In edit mode the table is saved before it rebuilds. In run mode it is only rebuilt.
        if (host_ && host_->EditMode())
            table_->SaveTable();
        table_->Rebuild();
    }
    if (trend_)
        trend_->Rebuild();
}

QWidget* TViewWindowsPart::AddChild(QWidget* window)
{
    // host_ is used without a check, so callers must have attached a host. Without an MDI area the
    // window is returned with no frame.
    auto* area = host_->HostWindow()->findChild<QMdiArea*>();
    if (!area)
        return window;
    auto* frame = new TMdiChildFrame(window);
    area->addSubWindow(frame);
    frame->show();
    return window;
}

QWidget* TViewWindowsPart::CreateTableWindow()
{
    if (!host_)
        return nullptr;
    TTabele::Services s;
    s.system = &host_->System();
    // EditMode gives a number, and any nonzero value means edit mode.
    s.editMode = [h = host_] { return h->EditMode() != 0; };
    s.messages = host_->Environment().messages;
    s.pickVariable = [h = host_](QWidget* owner, const QString& text) -> std::optional<QString> {
        QString picked = text;
        if (!PickVariableText(owner, h->System(), picked))
            return std::nullopt;
        return picked;
    };
    s.changed = [h = host_] { h->NoteChange(); };
    table_ = new TTabele(std::move(s));
    return AddChild(table_);
}

QWidget* TViewWindowsPart::CreateTrendWindow()
{
    if (!host_)
        return nullptr;
    TWykresy::Services s;
    s.system = &host_->System();
    s.clock = &clock_;
    s.editMode = [h = host_] { return h->EditMode() != 0; };
    trend_ = new TWykresy(std::move(s));
    return AddChild(trend_);
}

void TViewWindowsPart::RebuildTableWindow(QWidget* tableWindow)
{
    // qobject_cast yields null for a null pointer or any other widget type, so such a call does
    // nothing.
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

bool TViewWindowsPart::TableModified(QWidget* tableWindow)
{
    auto* t = qobject_cast<TTabele*>(tableWindow);
    // A null window or one that is not a table reports false.
    return t && t->DesignModified();
}

} // namespace kalvero
