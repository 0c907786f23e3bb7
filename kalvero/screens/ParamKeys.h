#pragma once
// The key text of tables and trends on a screen: name=value lines separated by carriage
// returns (line feeds too); names are found whatever their case, the first line wins, an
// absent key gives an empty value.
#include <QString>
#include <QStringList>

namespace kalvero {

class TParamKeys {
public:
    explicit TParamKeys(const QString& text);
    QString Value(const QString& name) const;
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};

// The text as a whole integer (blanks around allowed), or fallback.
int WholeInt(const QString& text, int fallback);
// The integer at the start of a text (sign allowed), or fallback when there is none.
int LeadingInt(const QString& text, int fallback);

} // namespace kalvero
