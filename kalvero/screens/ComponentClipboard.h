#pragma once
// The designer's clipboard: selected elements travel as one component stream under a private
// MIME type, a plain container whose children are copies of the elements (a chart keeps its
// series inside it). The copies carry no names, so pasting never duplicates one.
#include <QByteArray>
#include <QList>

class QWidget;

namespace kalvero {

inline constexpr const char* kComponentMimeType = "application/x-kalvero-components";

// The stream of the elements in list order; throws screens::ScreenStreamError for an element of
// a class that is not registered.
QByteArray CopyComponents(const QList<QWidget*>& elements);

// Creates the stream's elements on page, each 10 pixels right of and below its copied place,
// marked selected. A component that is no control (a series) goes into the control pasted
// before it, or is dropped without one. Throws screens::ScreenStreamError on a damaged stream
// or a class that is not registered; the elements created before that stay.
QList<QWidget*> PasteComponents(const QByteArray& data, QWidget& page);

} // namespace kalvero
