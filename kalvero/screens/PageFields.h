#pragma once
// The fields of the element dialog's pages as the form lays them out (each keeps the form's
// object name), and the conversions between what they show and what an element stores.
#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QString>

#include "kalvero/screens/EnumNames.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kalvero {

struct TPicture;

QGridLayout& Grid(QWidget& page);
void AddComboItem(QComboBox* combo, const char* text);
// Adds a radio button with the next id to a group made by NewRadios; the first one is checked.
void AddRadio(QGroupBox* box, const char* text);
QLineEdit* NewEdit(QWidget* page, const char* name);
// A yellow field for a variable's path: a double click opens the variable picker on it.
QLineEdit* NewVariableEdit(QWidget* page, const char* name);
QCheckBox* NewCheckBox(QWidget* page, const char* name, const char* caption);
QComboBox* NewCombo(QWidget* page, const char* name, std::initializer_list<const char*> items = {});
// The dialog texts of an enumeration, by value.
template <size_t N> QComboBox* NewCombo(QWidget* page, const char* name, const TEnumName (&names)[N])
{
    QComboBox* c = NewCombo(page, name);
    for (const TEnumName& n : names)
        AddComboItem(c, n.shown);
    return c;
}
QPushButton* NewButton(QWidget* page, const char* caption);
QLabel* NewCaption(QWidget* page, const char* text);
// A radio group as the form lays it out: a framed box, one button per item, ids from 0, the
// first one checked.
QGroupBox* NewRadios(QWidget* page, const char* name, const char* caption,
                     std::initializer_list<const char*> items = {});
template <size_t N>
QGroupBox* NewRadios(QWidget* page, const char* name, const char* caption, const TEnumName (&names)[N])
{
    QGroupBox* box = NewRadios(page, name, caption);
    for (const TEnumName& n : names)
        AddRadio(box, n.shown);
    return box;
}
void SetRadio(QGroupBox* box, int index);
int RadioIndex(const QGroupBox* box);

// A picture preview: the picture scaled into the label, "(brak)" for none, the graphic's class
// for one that cannot be shown here (it is still kept).
void ShowPicture(QLabel* preview, const TPicture& picture);

// A stored property of an element through its class table (text, whole number, Boolean).
QString StoredText(const QWidget& w, const char* property);
int64_t StoredInt(const QWidget& w, const char* property, int64_t absent);
bool StoredBool(const QWidget& w, const char* property);
void SetStoredText(QWidget& w, const char* property, const QString& text);

// A decimal in the user's notation, as the class library converts it.
std::optional<double> ParseDecimal(const QString& text);
std::optional<int> ParseWhole(const QString& text);
QString FormatDecimal(double v);
QString ConversionError(const QString& text);

} // namespace kalvero
