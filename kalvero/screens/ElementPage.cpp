/*
 * Records what each field of a dialog page shows and later tells whether a field shows something
 * different. Take keeps one text per child object that FieldValue can read, keyed by the object's
 * pointer, and Changed reads the field again and compares it with that text.
 */
#include "kalvero/screens/ElementPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kalvero {

namespace {

// What a field shows, as one text to compare.
std::optional<QString> FieldValue(const QObject& o)
{
    if (auto* e = qobject_cast<const QLineEdit*>(&o))
        return e->text();
    if (auto* c = qobject_cast<const QCheckBox*>(&o))
        return QString::number(c->isChecked());
    // Index and text are joined by a newline, so both count as a change: editing an editable
    // combo's text at the same index, and picking another index that has the same text.
    if (auto* c = qobject_cast<const QComboBox*>(&o))
        return QString::number(c->currentIndex()) + QLatin1Char('\n') + c->currentText();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(&o))
        return m->toPlainText();
    // A group box counts only when it holds a QButtonGroup; its value is the checked button's id,
    // which Qt gives as -1 when no button is checked.
    if (auto* g = qobject_cast<const QGroupBox*>(&o))
        if (const QButtonGroup* group = g->findChild<QButtonGroup*>())
            return QString::number(group->checkedId());
    return std::nullopt;
}

} // namespace

void TShownFields::Take(const QWidget& page)
{
    // Clearing first drops the entries of fields from an earlier fill that are gone now.
    shown_.clear();
    for (const QObject* o : page.findChildren<QObject*>())
        if (const auto v = FieldValue(*o))
            shown_[o] = *v;
}

bool TShownFields::Changed(const QObject* field) const
{
    // A null field, or one of a kind FieldValue cannot read, has no value now and so always counts
    // as changed.
    const auto now = field ? FieldValue(*field) : std::nullopt;
    const auto shown = shown_.find(field);
    return !now || shown == shown_.end() || shown->second != *now;
}

} // namespace kalvero
