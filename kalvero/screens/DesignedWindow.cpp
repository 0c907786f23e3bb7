#include "kalvero/screens/DesignedWindow.h"

#include <utility>

#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

QWidget* TDesignedWindow::ActivePage() const
{
    return PageControl1() ? PageControl1()->currentWidget() : nullptr;
}

void TDesignedWindow::TrackedSince(std::optional<std::vector<uint8_t>> before, const std::function<void()>& command)
{
    struct Watch {
        TDesignedWindow& window;
        std::optional<std::vector<uint8_t>> before;
        ~Watch() { window.NoteChangeSince(before); }
    } watch{*this, std::move(before)};
    command();
}

} // namespace kalvero
