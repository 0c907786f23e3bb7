#pragma once
// Texts between the report core and Qt: the core's UTF-8 views, the Windows-1250 texts of its
// files, and the fixed item lists of its selectors.
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ansi/Cp1250.h"

namespace raport::ui {

inline QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline QString fromAnsi(std::string_view s) { return QString::fromStdString(platform::cp1250ToUtf8(s)); }
inline std::string toAnsi(const QString& s) { return platform::utf8ToCp1250(s.toStdString()); }

template <size_t N>
QStringList itemsOf(const std::array<std::string_view, N>& names)
{
    QStringList l;
    for (std::string_view n : names)
        l << u(n);
    return l;
}

} // namespace raport::ui
