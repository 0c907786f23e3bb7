/*
 * Splits key text into lines once, at construction, and looks a key up by scanning those lines in
 * order. The two integer conversions never fail; they return the caller's fallback instead.
 */
#include "kalvero/screens/ParamKeys.h"

#include <QRegularExpression>

namespace kalvero {

TParamKeys::TParamKeys(const QString& text)
{
    // CRLF comes first in the alternation, so it counts as one break and not as two breaks with an
    // empty line between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    lines_ = text.split(breaks);
    // Only the one empty line left by a final break is dropped, so "a=1\r\n" gives one line and
    // empty text gives no lines.
    if (!lines_.isEmpty() && lines_.back().isEmpty())
        lines_.removeLast();
}

QString TParamKeys::Value(const QString& name) const
{
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The name is compared with the untrimmed text before the first '=', so " a=1" does not
        // match "a". The value is everything after that '=', including any further '='. Lines
        // without '=' are skipped.
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

int WholeInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int LeadingInt(const QString& text, int fallback)
{
    // " -3x" gives -3 and "12abc" gives 12. A number that fits the pattern but not an int fails
    // toInt, so it gives fallback.
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = lead.match(text);
    if (!m.hasMatch())
        return fallback;
    bool ok = false;
    const int v = m.captured(1).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace kalvero
