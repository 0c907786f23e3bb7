/*
 * Binds a label-like element to the variable its Hint names: the Hint text in edit mode or when
 * unresolved, else the variable in Tag, a cursor by writability and clicks passed to the run.
 */
#include "kalvero/screens/ElementRun.h"

#include "kalvero/screens/ScreenElement.h"

namespace kalvero {

void BindShownValue(TScreenElement& element, TElementRun& run, const std::function<void(const QString&)>& show)
{
    // Reset first, so that an edit-mode bind leaves no variable from an earlier bind.
    element.Tag = nullptr;
    if (run.EditMode()) {
        show(element.Hint);
        return;
    }
    TZmienna* obj = run.Resolve(element.Hint);
    element.setCursor(Qt::ArrowCursor);
    if (!obj)
        show(element.Hint);
    else if (run.Writable(obj))
        element.setCursor(Qt::PointingHandCursor);
    element.Tag = obj;
    element.OnClick = [&run](TScreenElement* sender) { run.Click(sender); };
}

} // namespace kalvero
