#pragma once
// Replays laid-out pages on a painter and writes them as PDF.
#include <QString>

#include "platform/reportengine/Document.h"

class QPainter;

namespace platform::reportengine {

// Draws page `index` on `painter`, whose device maps the page's points by its resolution.
void renderPage(const PagedDocument& doc, int index, QPainter& painter);

// Writes every page to `file` as PDF, through a temporary file that replaces `file` only when
// complete; false with the reason in `error`.
bool writePdf(const PagedDocument& doc, const QString& file, QString* error = nullptr);

} // namespace platform::reportengine
