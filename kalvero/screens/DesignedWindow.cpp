/*
 * Implements the non-virtual parts of TDesignedWindow on top of its page control and record, and
 * the lookups of screen windows among all application widgets. TrackedSince ties a command to
 * NoteChangeSince through a local guard object.
 */
#include "kalvero/screens/DesignedWindow.h"

#include <utility>

#include <QApplication>
#include <QWidget>

#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

QWidget* TDesignedWindow::ActivePage() const
{
    return PageControl1() ? PageControl1()->currentWidget() : nullptr;
}

TPTabSheet* TDesignedWindow::PageNamed(const QString& name) const
{
    TPageControl* pages = PageControl1();
    TPTabSheet* page = nullptr;
    // The loop never breaks, so the last page with the name wins; no page control gives null.
    for (int i = 0; pages && i < pages->PageCount(); ++i)
        if (pages->Page(i) && pages->Page(i)->objectName() == name)
            page = pages->Page(i);
    return page;
}

void TDesignedWindow::ShowPage(TPTabSheet& page)
{
    if (TPageControl* pages = PageControl1())
        pages->setCurrentWidget(&page);
}

void TDesignedWindow::TrackedSince(std::optional<std::vector<uint8_t>> before, const std::function<void()>& command)
{
    // The destructor runs NoteChangeSince also when command throws and the stack unwinds.
    struct Watch {
        TDesignedWindow& window;
        std::optional<std::vector<uint8_t>> before;
        ~Watch() { window.NoteChangeSince(before); }
    } watch{*this, std::move(before)};
    command();
}

TDesignedWindow* DesignedWindowOf(QWidget* widget) { return dynamic_cast<TDesignedWindow*>(widget); }

TDesignedWindow* FindScreenWindow(const QString& name, Qt::CaseSensitivity cs)
{
    if (name.isEmpty())
        return nullptr;
    // The first match in allWidgets order is returned.
    for (QWidget* w : QApplication::allWidgets())
        if (TDesignedWindow* window = DesignedWindowOf(w); window && w->objectName().compare(name, cs) == 0)
            return window;
    return nullptr;
}

} // namespace kalvero
