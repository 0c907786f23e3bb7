/*
 * Keeps one process-wide picker in a function-local static; SetVariablePicker replaces it and
 * OpenVariablePicker calls it only while it is non-empty.
 */
#include "kalvero/frame/VariablePicker.h"

#include <utility>

namespace kalvero {

namespace {

TVariablePicker& Installed()
{
    static TVariablePicker picker;
    return picker;
}

} // namespace

void SetVariablePicker(TVariablePicker picker) { Installed() = std::move(picker); }

bool OpenVariablePicker(QWidget* owner, TSystem& root, QString& text)
{
    return Installed() && Installed()(owner, root, text);
}

} // namespace kalvero
