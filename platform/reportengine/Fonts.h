#pragma once
// The one font family of reports, so layout and output measure the same glyphs.
#include <QFont>

#include "platform/reportengine/Document.h"

namespace platform::reportengine {

inline QFont reportFont(const TextStyle& s, double scale = 1.0)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(s.pointSize * scale);
    f.setBold(s.bold);
    return f;
}

} // namespace platform::reportengine
