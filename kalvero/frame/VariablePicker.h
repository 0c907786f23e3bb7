#pragma once
// The configuration editor's variable picker, for the windows below the editor that offer it
// (the element dialog of the screens): the editor's part installs it while it exists, so they
// need not know the editor.
#include <functional>

#include <QString>

class QWidget;

namespace kalvero {

class TSystem;

// Opens a picker on root's tree starting from text, modally: true with the text built after
// OK; false with the text untouched otherwise.
using TVariablePicker = std::function<bool(QWidget* owner, TSystem& root, QString& text)>;

// Installs the picker; an empty one removes it.
void SetVariablePicker(TVariablePicker picker);

// The installed picker on text; false, the text untouched, while none is installed.
bool OpenVariablePicker(QWidget* owner, TSystem& root, QString& text);

} // namespace kalvero
