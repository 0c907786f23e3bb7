#pragma once
// The HTML and plain-text forms of a report.
#include <QString>

#include "platform/reportengine/Document.h"

namespace platform::reportengine {

// One self-contained UTF-8 HTML page: styles inline, pictures as inline SVG.
QString toHtml(const Document& doc);

// The laid-out pages as plain text at 18 characters per inch: the operations of one line go
// to their columns, lines follow in page order, pages are parted by an empty line (no form feed).
QString toText(const PagedDocument& doc);

// Writes `content` as UTF-8 through a temporary file; false with the reason in `error`.
bool writeTextFile(const QString& content, const QString& file, QString* error = nullptr);

// Writes `doc` by the extension of `file`: ".pdf", ".html"/".htm" or ".txt"; false with the
// reason in `error`, also for another extension.
bool writeByExtension(const Document& doc, const QString& file, QString* error = nullptr);
// The same with the pages already laid out from `doc`.
bool writeByExtension(const Document& doc, const PagedDocument& paged, const QString& file, QString* error = nullptr);

} // namespace platform::reportengine
