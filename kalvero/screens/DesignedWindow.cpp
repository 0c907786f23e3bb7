#include "kalvero/screens/DesignedWindow.h"

#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

QWidget* TDesignedWindow::ActivePage() const
{
    return PageControl1() ? PageControl1()->currentWidget() : nullptr;
}

void TDesignedWindow::Tracked(const std::function<void()>& command)
{
    struct Watch {
        TDesignedWindow& window;
        std::optional<std::vector<uint8_t>> before;
        ~Watch() { window.NoteChangeSince(before); }
    } watch{*this, Record()};
    command();
}

} // namespace kalvero
