/*
 * Builds the widgets of the element dialog's pages, each parented to the page and given the object
 * name passed in, and converts between what the fields show and what an element stores. A radio
 * group is a group box that owns one QButtonGroup, which AddRadio, SetRadio and RadioIndex find
 * again by findChild, so those three need a box made by NewRadios. Stored values are read and
 * written through GetStoredProperty and SetStoredProperty. Decimals are parsed in the notation of
 * the platform's default format settings.
 */
#include "kalvero/screens/PageFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Picture.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/format/Format.h"

namespace kalvero {

using screens::StreamValue;

namespace {

// Opens the variable picker on a double click in the field it watches.
class VariablePicker : public QObject {
public:
    using QObject::QObject;

protected:
    // Only a double click on a QLineEdit is taken. It is consumed even when the picker is
    // cancelled, so the edit never runs its own double-click handling; every other event passes
    // on.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                QString text = edit->text();
                // The field is rewritten only when PickVariable returns true, and then with what
                // it left in text; a false answer keeps the old path.
                if (Prompts().PickVariable(edit->window(), text))
                    edit->setText(text);
                return true;
            }
        return QObject::eventFilter(watched, e);
    }
};

// Returns the first QButtonGroup child; NewRadios creates exactly one per box.
QButtonGroup* GroupOf(const QGroupBox* box) { return box->findChild<QButtonGroup*>(); }

} // namespace

// The page must already carry a QGridLayout, because the cast is not checked.
QGridLayout& Grid(QWidget& page) { return *static_cast<QGridLayout*>(page.layout()); }

QLineEdit* NewEdit(QWidget* page, const char* name)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLineEdit* NewVariableEdit(QWidget* page, const char* name)
{
    QLineEdit* e = NewEdit(page, name);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF80; }"));
    // The filter is a child of the edit, so it is deleted with it.
    e->installEventFilter(new VariablePicker(e));
    return e;
}

QCheckBox* NewCheckBox(QWidget* page, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), page);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void AddComboItem(QComboBox* combo, const char* text) { combo->addItem(QString::fromUtf8(text)); }

QComboBox* NewCombo(QWidget* page, const char* name, std::initializer_list<const char*> items)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    for (const char* item : items)
        AddComboItem(c, item);
    return c;
}

QPushButton* NewButton(QWidget* page, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), page);
    // Keeps the button from becoming the dialog's default when it has focus, so Enter in a field
    // does not press it.
    b->setAutoDefault(false);
    return b;
}

QLabel* NewCaption(QWidget* page, const char* text) { return new QLabel(QString::fromUtf8(text), page); }

QGroupBox* NewRadios(QWidget* page, const char* name, const char* caption, std::initializer_list<const char*> items)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), page);
    box->setObjectName(QString::fromLatin1(name));
    auto* group = new QButtonGroup(box);
    group->setObjectName(QString::fromLatin1(name) + QStringLiteral("Group"));
    // The layout installs itself on the box; AddRadio reaches it through box->layout().
    new QVBoxLayout(box);
    for (const char* item : items)
        AddRadio(box, item);
    return box;
}

void AddRadio(QGroupBox* box, const char* text)
{
    QButtonGroup* group = GroupOf(box);
    auto* r = new QRadioButton(QString::fromUtf8(text), box);
    // The id is the number of buttons already in the group, so it equals the item's position: the
    // third item gets id 2, and SetRadio and RadioIndex work in item positions.
    const int id = int(group->buttons().size());
    group->addButton(r, id);
    box->layout()->addWidget(r);
    // Checking the first button means RadioIndex gives -1 only for a group with no items.
    if (id == 0)
        r->setChecked(true);
}

void SetRadio(QGroupBox* box, int index)
{
    // An index with no button, such as -1 or one past the end, leaves the current choice
    // unchanged.
    if (QAbstractButton* b = GroupOf(box)->button(index))
        b->setChecked(true);
}

int RadioIndex(const QGroupBox* box) { return GroupOf(box)->checkedId(); }

void ShowPicture(QLabel* preview, const TPicture& picture)
{
    // The old pixmap is cleared before each of the three cases below.
    preview->setPixmap(QPixmap());
    if (picture.Empty()) {
        preview->setText(QStringLiteral("(brak)"));
        return;
    }
    if (picture.Unreadable()) {
        preview->setText(QString::fromStdString(picture.className));
        return;
    }
    // The image is scaled to the label's current size, so the label must already be laid out.
    preview->setPixmap(QPixmap::fromImage(picture.image).scaled(preview->size(), Qt::KeepAspectRatio));
}

QString StoredText(const QWidget& w, const char* property)
{
    const auto v = GetStoredProperty(w, property);
    // A property that is absent or holds no text gives an empty string.
    return v ? QString::fromStdString(v->Text().value_or(std::string())) : QString();
}

int64_t StoredInt(const QWidget& w, const char* property, int64_t absent)
{
    const auto v = GetStoredProperty(w, property);
    // absent is also returned when the stored value is not an integer.
    return v && v->Integer() ? *v->Integer() : absent;
}

bool StoredBool(const QWidget& w, const char* property)
{
    const auto v = GetStoredProperty(w, property);
    // Only vaTrue counts as true; an absent value or any other type gives false.
    return v && v->type == screens::vaTrue;
}

void SetStoredText(QWidget& w, const char* property, const QString& text)
{
    SetStoredProperty(w, property, StreamValue::Str(text.toStdString()));
}

std::optional<double> ParseDecimal(const QString& text)
{
    QString t = text.trimmed();
    const QChar sep = QLatin1Char(platform::defaultFormatSettings().decimalSeparator);
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(sep, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> ParseWhole(const QString& text)
{
    bool ok = false;
    // Fractions, stray text and values outside int fail, giving nothing.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString FormatDecimal(double v) { return QString::fromStdString(platform::FormatFloat("0.###", v)); }

QString ConversionError(const QString& text)
{
    return QStringLiteral("'%1' nie jest poprawną wartością").arg(text);
}

} // namespace kalvero
