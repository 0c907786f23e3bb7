#pragma once
// What a screen window lends its elements in run mode: the class tables' `bind` and `refresh`
// reach variables, values and the window's click handler only through it, so an element's room
// needs no window.
#include <functional>

#include <QString>

namespace kalvero {

class TScreenElement;
class TZmienna;

class TElementRun {
public:
    virtual ~TElementRun() = default;
    virtual bool EditMode() const = 0;
    // The variable a binding text names (texts beginning with "$"), or null.
    virtual TZmienna* Resolve(const QString& path) const = 0;
    virtual bool Writable(TZmienna* obj) const = 0;
    // The variable's value text, its number in *value.
    virtual QString ValueText(TZmienna& obj, double* value) const = 0;
    // Opens the window's dialog that writes the clicked element's variable.
    virtual void Click(TScreenElement* sender) = 0;
};

// Binds an element that shows one variable from its Hint and writes it when clicked (labels,
// gauges): `show` puts a text on it. In edit mode, or when the Hint names no variable, it shows
// the Hint itself.
void BindShownValue(TScreenElement& element, TElementRun& run, const std::function<void(const QString&)>& show);

} // namespace kalvero
