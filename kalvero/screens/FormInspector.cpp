/*
 * A tool window that lists the properties of a component and of its listed children in a
 * two-column grid and lets them be edited. Components with a class table are read and written
 * through their property rows; any other object goes through its Qt meta-properties. Choosing a
 * component or a tab rebuilds the rows (ComboBox1Change). An edited value cell is converted by its
 * row's kind and stored (ValueListEditor1Validate), after which every row is refreshed from the
 * object. Clicking a class-typed row's name opens or closes its sub-rows, and its ellipsis button
 * opens a picker; the filling_ flag keeps the grid's own writes from being taken as edits.
 */
#include "kalvero/screens/FormInspector.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kalvero/screens/ComponentNames.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/PropertyRows.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/KeptComponent.h"
#include "platform/format/Format.h"

namespace kalvero {

using screens::StreamValue;

namespace {

// A row's kind decides how its text converts (ToStreamValue), how it is stored (Store) and which
// editor its value cell gets (AddRow).
enum Kind { kText, kIdent, kEnum, kBool, kInt, kFloat, kSet, kColor, kClass };

// These roles hold data on the key cell in column 0. The value cell uses Qt::UserRole only, for
// the last accepted text.
enum Role { KindRole = Qt::UserRole, PicksRole, DescriptionRole, StyleRole, TypeRole };

// The class names that the screen file's nested properties belong to.
QString ClassOfGroup(const QString& group)
{
    if (group == QLatin1String("Font"))
        return QStringLiteral("TFont");
    if (group == QLatin1String("Lines"))
        return QStringLiteral("TStrings");
    if (group == QLatin1String("Picture"))
        return QStringLiteral("TPicture");
    // Any other group gets a T in front of its name; for example, Brush becomes TBrush.
    return QLatin1Char('T') + group;
}

QString FloatText(double v) { return QString::fromStdString(platform::FormatFloat("", v)); }

// One inspector row before it reaches the grid: picks fills a pick list, and type names a class or
// TColor.
struct Listed {
    QString key;
    QString value;
    int kind = kText;
    QStringList picks;
    QString type;
};

// A table property's value as the inspector shows it.
Listed FromTable(const PropertyDesc& d, const StreamValue& v)
{
    Listed l;
    l.key = QString::fromStdString(d.name);
    // The order of tests matters. A property with choices is an enumeration even when its value
    // would also read as a bool or an integer, and a name ending in Color is a colour only when
    // its value is an integer or an identifier.
    if (!d.choices.empty()) {
        l.kind = kEnum;
        for (const std::string& c : d.choices)
            l.picks << QString::fromStdString(c);
        l.value = QString::fromStdString(v.bytes);
    } else if (v.IsBool()) {
        l.kind = kBool;
        l.picks = {QStringLiteral("False"), QStringLiteral("True")};
        // Index 1 for vaTrue, so the shown text is either False or True.
        l.value = l.picks[v.type == screens::vaTrue];
    } else if (l.key.endsWith(QLatin1String("Color")) && (v.IsInteger() || v.type == screens::vaIdent)) {
        l.kind = kColor;
        l.type = QStringLiteral("TColor");
        // An identifier is looked up as a colour name, and an unknown name shows as 0.
        const auto c = v.type == screens::vaIdent ? ColorFromName(v.bytes) : std::optional<TColor>(TColor(*v.Integer()));
        l.value = QString::number(c.value_or(0));
    } else if (v.IsInteger()) {
        l.kind = kInt;
        l.value = QString::number(*v.Integer());
    } else if (v.IsFloat()) {
        l.kind = kFloat;
        l.value = FloatText(*v.Number());
    } else if (v.IsText()) {
        l.kind = kText;
        l.value = QString::fromStdString(v.Text().value_or(std::string()));
    } else if (v.type == screens::vaSet) {
        l.kind = kSet;
        QStringList members;
        for (const std::string& m : v.set)
            members << QString::fromStdString(m);
        l.value = members.join(QLatin1Char(','));
    } else {
        l.kind = kIdent;
        l.value = QString::fromStdString(v.bytes);
    }
    // Numbers and sets get a 0/1 pick list, so AddRow gives them a pick-list editor rather than
    // plain text.
    if (l.kind == kInt || l.kind == kFloat || l.kind == kSet)
        l.picks = {QStringLiteral("0"), QStringLiteral("1")};
    return l;
}

// The typed text as a stored value of the row's kind; nothing when it does not convert.
std::optional<StreamValue> ToStreamValue(int kind, const QStringList& picks, const QString& text)
{
    bool ok = false;
    switch (kind) {
    // Text is kept exactly as typed, spaces included; identifiers below are trimmed.
    case kText: return StreamValue::Str(text.toStdString());
    case kIdent: return StreamValue::Ident(text.trimmed().toStdString());
    case kEnum:
        // An enumeration accepts only one of its picks, matched exactly after trimming.
        if (!picks.contains(text.trimmed()))
            return std::nullopt;
        return StreamValue::Ident(text.trimmed().toStdString());
    case kBool:
        // True and False are matched case-insensitively; any other text does not convert.
        if (text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return StreamValue::Bool(true);
        if (text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return StreamValue::Bool(false);
        return std::nullopt;
    case kInt:
    case kColor: {
        // A colour row accepts a decimal number or, failing that, a name ColorFromName knows;
        // either is stored as an integer.
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok)
            return StreamValue::Int(n);
        if (kind == kColor)
            if (const auto c = ColorFromName(text.trimmed().toStdString()))
                return StreamValue::Int(*c);
        return std::nullopt;
    }
    case kFloat: {
        QString t = text.trimmed();
        // The platform's decimal separator becomes a dot before parsing. With a comma separator,
        // both 1,5 and 1.5 read as 1.5.
        t.replace(QLatin1Char(platform::defaultFormatSettings().decimalSeparator), QLatin1Char('.'));
        const double v = t.toDouble(&ok);
        return ok ? std::optional<StreamValue>(StreamValue::Float(v)) : std::nullopt;
    }
    case kSet: {
        // A set always converts: empty parts are skipped and members trimmed, so an empty text
        // gives an empty set.
        std::vector<std::string> members;
        for (const QString& m : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            members.push_back(m.trimmed().toStdString());
        return StreamValue::Set(std::move(members));
    }
    default: return std::nullopt;
    }
}

// The properties of a component listed from its class table, class-typed groups as one row.
std::vector<Listed> TableProperties(const QWidget& w, const ElementClass& cls, const QString& group = {})
{
    const StoreEveryValue every;
    std::vector<Listed> out;
    QStringList groups;
    for (const PropertyDesc& d : cls.properties) {
        if (d.rootOnly)
            continue;
        const QString name = QString::fromStdString(d.name);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // With a group, only that group's rows are listed, under their full dotted names. Without
        // one, each dotted name gives a single kClass row for its group the first time the group
        // appears, and its sub-rows are skipped.
        if (!group.isEmpty()) {
            if (!name.startsWith(group + QLatin1Char('.')))
                continue;
        } else if (dot > 0) {
            const QString g = name.left(dot);
            if (!groups.contains(g)) {
                groups << g;
                Listed l;
                l.key = g;
                l.kind = kClass;
                l.type = ClassOfGroup(g);
                l.value = l.type;
                out.push_back(l);
            }
            continue;
        }
        // A property whose getter returns nothing gets no row.
        if (const auto v = d.get(w))
            out.push_back(FromTable(d, *v));
    }
    return out;
}

// Any other object: its Qt properties.
std::vector<Listed> MetaProperties(const QObject& o)
{
    std::vector<Listed> out;
    const QMetaObject* mo = o.metaObject();
    // Counting from 0 takes in the properties inherited from QObject as well, objectName among
    // them.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isReadable())
            continue;
        Listed l;
        l.key = QString::fromLatin1(p.name());
        const QVariant v = p.read(&o);
        if (p.isEnumType()) {
            const QMetaEnum e = p.enumerator();
            for (int k = 0; k < e.keyCount(); ++k)
                l.picks << QString::fromLatin1(e.key(k));
            l.kind = p.isFlagType() ? kSet : kEnum;
            // Flags show as key names joined by commas instead of Qt's |, which is the form Store
            // turns back into flags.
            l.value = p.isFlagType() ? QString::fromLatin1(e.valueToKeys(v.toInt())).replace(QLatin1Char('|'), QLatin1Char(','))
                                     : QString::fromLatin1(e.valueToKey(v.toInt()));
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                l.kind = kBool;
                l.picks = {QStringLiteral("False"), QStringLiteral("True")};
                l.value = l.picks[v.toBool()];
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
                l.kind = kInt;
                l.value = v.toString();
                l.picks = {QStringLiteral("0"), QStringLiteral("1")};
                break;
            case QMetaType::Double: case QMetaType::Float:
                l.kind = kFloat;
                l.value = FloatText(v.toDouble());
                l.picks = {QStringLiteral("0"), QStringLiteral("1")};
                break;
            case QMetaType::QString:
                l.kind = kText;
                l.value = v.toString();
                break;
            case QMetaType::QColor: {
                const QColor c = v.value<QColor>();
                l.kind = kColor;
                l.type = QStringLiteral("TColor");
                // Packed as red | green << 8 | blue << 16, the integer form that Store unpacks for
                // kColor; pure red is 255 and pure blue is 16711680.
                l.value = QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
                break;
            }
            default:
                // Any other type shows its type name and can be edited only through the ellipsis
                // button.
                l.kind = kClass;
                l.type = QString::fromLatin1(p.typeName());
                l.value = l.type;
                break;
            }
        }
        out.push_back(l);
    }
    return out;
}

const ElementClass* TableOf(const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    // Non-widgets and kept components have no table here, so they are listed and stored through
    // their Qt properties.
    if (!w || qobject_cast<const TKeptComponent*>(w))
        return nullptr;
    // A class registered only by name (the screen window) has no table to list.
    const ElementClass* cls = ElementClassOf(*w);
    return cls && !cls->properties.empty() ? cls : nullptr;
}

// Stores a converted value in the object's property; false when refused.
bool Store(QObject& o, const QString& key, int kind, const StreamValue& v, const QString& text)
{
    if (TableOf(&o)) {
        // Table-backed objects take the converted value by property name. The widget is repainted
        // whether or not the value was accepted.
        const bool ok = SetPropertyByName(static_cast<QWidget&>(o), key.toStdString(), v);
        static_cast<QWidget&>(o).update();
        return ok;
    }
    const QMetaObject* mo = o.metaObject();
    const int i = mo->indexOfProperty(key.toLatin1().constData());
    if (i < 0)
        return false;
    const QMetaProperty p = mo->property(i);
    QVariant value;
    if (p.isEnumType()) {
        bool ok = false;
        // Enumerations and flags are read from the raw text rather than from v, so Qt's key names
        // are what count; an unknown key refuses the edit.
        const int n = p.isFlagType() ? p.enumerator().keysToValue(QString(text).replace(QLatin1Char(','), QLatin1Char('|')).toLatin1(), &ok)
                                     : p.enumerator().keyToValue(text.trimmed().toLatin1(), &ok);
        if (!ok)
            return false;
        value = n;
    } else if (kind == kColor) {
        const auto n = v.Integer().value_or(0);
        // Unpacks the integer in the same byte order MetaProperties packs it.
        value = QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
    } else if (kind == kBool) {
        value = v.type == screens::vaTrue;
    } else if (kind == kInt) {
        value = qlonglong(*v.Integer());
    } else if (kind == kFloat) {
        value = *v.Number();
    } else {
        // Any other kind is written as the raw typed text.
        value = text;
    }
    // QMetaProperty::write reports whether the value was accepted; a false result makes
    // ValueListEditor1Validate show the stored value again.
    return p.write(&o, value);
}

// The font of a widget as its class table's rows under prefix ("Font.") give it.
TFontSpec FontOfRows(const QWidget& w, const std::string& prefix)
{
    const StoreEveryValue every;
    TFontSpec f;
    // A missing row leaves the TFontSpec default for that part in place.
    auto get = [&](const char* name) { return GetStoredProperty(w, prefix + name); };
    if (const auto v = get("Name"))
        f.name = QString::fromStdString(v->Text().value_or(""));
    if (const auto v = get("Height"))
        f.height = int(v->Integer().value_or(f.height));
    if (const auto v = get("Color"))
        f.color = rows::ToColor(*v).value_or(f.color);
    // The charset may be stored as a number or as a name; a name goes through CharsetOfName, and
    // any other value leaves the default.
    if (const auto v = get("Charset")) {
        if (const auto n = v->Integer())
            f.charset = int(*n);
        else if (v->type == screens::vaIdent)
            f.charset = CharsetOfName(v->bytes);
    }
    if (const auto v = get("Orientation"))
        f.orientation = int(v->Integer().value_or(0));
    // The stored identifier is matched against the pitch table; an unknown one stays fpDefault.
    if (const auto v = get("Pitch"))
        for (size_t i = 0; i < std::size(kFontPitchNames); ++i)
            if (v->bytes == kFontPitchNames[i].stored)
                f.pitch = static_cast<TFontPitch>(i);
    // Style, when present, sets all four flags, each true only when its member is in the set.
    if (const auto v = get("Style")) {
        auto has = [&](const char* s) { return std::find(v->set.begin(), v->set.end(), s) != v->set.end(); };
        f.bold = has("fsBold");
        f.italic = has("fsItalic");
        f.underline = has("fsUnderline");
        f.strikeOut = has("fsStrikeOut");
    }
    return f;
}

// Writes the parts of now that differ from was to the font rows under prefix.
void WriteChangedFontRows(QWidget& w, const std::string& prefix, const TFontSpec& was, const TFontSpec& now)
{
    // Each row is written only when its part differs, so accepting an unchanged font writes
    // nothing.
    if (now.charset != was.charset)
        SetPropertyByName(w, prefix + "Charset", StreamValue::Int(now.charset));
    if (now.color != was.color)
        SetPropertyByName(w, prefix + "Color", StreamValue::Int(now.color));
    if (now.height != was.height)
        SetPropertyByName(w, prefix + "Height", StreamValue::Int(now.height));
    if (now.name != was.name)
        SetPropertyByName(w, prefix + "Name", StreamValue::Str(now.name.toStdString()));
    if (now.orientation != was.orientation)
        SetPropertyByName(w, prefix + "Orientation", StreamValue::Int(now.orientation));
    if (now.pitch != was.pitch)
        SetPropertyByName(w, prefix + "Pitch", StreamValue::Ident(kFontPitchNames[now.pitch].stored));
    // The four style flags are one stored set, so a change to any of them rewrites the whole set,
    // in bold, italic, underline, strike-out order.
    if (now.bold != was.bold || now.italic != was.italic || now.underline != was.underline ||
        now.strikeOut != was.strikeOut) {
        std::vector<std::string> style;
        if (now.bold) style.push_back("fsBold");
        if (now.italic) style.push_back("fsItalic");
        if (now.underline) style.push_back("fsUnderline");
        if (now.strikeOut) style.push_back("fsStrikeOut");
        SetPropertyByName(w, prefix + "Style", StreamValue::Set(std::move(style)));
    }
}

// The value cell's editors: a pick list, an ellipsis button beside the text, or plain text.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(TFormInspector& inspector) : QStyledItemDelegate(&inspector), inspector_(inspector) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QModelIndex key = index.siblingAtColumn(0);
        const int style = key.data(StyleRole).toInt();
        // Pick lists are editable, so a value outside the list can still be typed; ToStreamValue
        // decides whether it converts.
        if (style == TFormInspector::esPickList) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(key.data(PicksRole).toStringList());
            return combo;
        }
        if (style == TFormInspector::esEllipsis) {
            auto* box = new QWidget(parent);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* edit = new QLineEdit(box);
            // A class-typed row can be changed only through its button, so its text is read-only.
            edit->setReadOnly(key.data(KindRole).toInt() == kClass);
            auto* button = new QToolButton(box);
            button->setText(QStringLiteral("..."));
            layout->addWidget(edit);
            layout->addWidget(button);
            // Focus given to the editor box goes on to its line edit.
            box->setFocusProxy(edit);
            // The row is captured when the editor is made, and the button opens the picker for
            // that row.
            const int row = index.row();
            connect(button, &QToolButton::clicked, &inspector_,
                    [this, row] { Guarded(&inspector_, [this, row] { inspector_.ValueListEditor1EditButtonClick(row); }); });
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(text);
        else if (auto* edit = editor->findChild<QLineEdit*>(); edit && !qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else if (auto* edit = editor->findChild<QLineEdit*>(); edit && !qobject_cast<QLineEdit*>(editor)) {
            // A read-only class row writes nothing back to the model.
            if (!edit->isReadOnly())
                model->setData(index, edit->text());
        } else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QModelIndex key = index.siblingAtColumn(0);
        const QString keyText = key.data().toString();
        // Sub-property keys: the property's own name, indented by its depth, in blue.
        const int depth = int(keyText.left(keyText.size() - 1).count(QLatin1Char('.')));
        if (index.column() == 0 && depth > 0) {
            // The cell's own background and state without its text. Never through an invalid
            // index: the delegate would fill it from the cell painted before (its value).
            QStyleOptionViewItem plain = option;
            initStyleOption(&plain, index);
            plain.text.clear();
            plain.features &= ~QStyleOptionViewItem::HasDisplay;
            const QWidget* view = option.widget;
            (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, p, view);
            p->save();
            p->setPen(Qt::blue);
            // The text is indented 10 pixels per level and shows the row's description, which for
            // sub-rows is the last part of the key.
            p->drawText(option.rect.adjusted(10 * depth, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        key.data(DescriptionRole).toString());
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        // A colour value cell gets a swatch over the whole cell; text that is not an integer shows
        // as red.
        if (index.column() == 1 && key.data(TypeRole).toString() == QLatin1String("TColor")) {
            bool ok = false;
            const int c = index.data().toString().toInt(&ok);
            p->fillRect(option.rect.adjusted(1, 1, -1, -1), ok ? ToQColor(c) : QColor(Qt::red));
        }
    }

private:
    TFormInspector& inspector_;
};

} // namespace

TFormInspector::TFormInspector(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Object Inspector"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("ComboBox1"));
    combo_->setPlaceholderText(QStringLiteral("<Wybierz komponent>"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("TabControl1"));
    tabs_->addTab(QStringLiteral("Właściwości"));
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("ValueListEditor1"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Wartość")});
    // Fixed column widths, from which the window width below is worked out.
    grid_->setColumnWidth(0, 146);
    grid_->setColumnWidth(1, 155);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(16);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setItemDelegate(new CellDelegate(*this));
    // Every trigger opens an editor, so a single click on a value starts editing.
    grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The viewport filter catches releases on the name column in order to open or close groups
    // (eventFilter).
    grid_->viewport()->installEventFilter(this);
    // Emptying a picture is a command of its own, never a side effect of a file's name.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(grid_);
    QAction* clear = menu->addAction(QStringLiteral("Wyczyść"));
    clear->setObjectName(QStringLiteral("ClearPicture1"));
    connect(clear, &QAction::triggered, this, [this] { Guarded(this, [this] { ClearPicture(grid_->currentRow()); }); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid_->viewport()->mapToGlobal(at)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(combo_);
    layout->addWidget(tabs_);
    layout->addWidget(grid_);
    // Both columns fit beside the scroll bar: a value being edited never scrolls the names
    // sideways out of sight.
    const QMargins m = layout->contentsMargins();
    const int columns = grid_->columnWidth(0) + grid_->columnWidth(1) + grid_->verticalScrollBar()->sizeHint().width() +
                        2 * grid_->frameWidth() + m.left() + m.right();
    resize(std::max(330, columns), 420);
    // Both a new component and a tab change rebuild the rows.
    connect(combo_, &QComboBox::currentIndexChanged, this, &TFormInspector::ComboBox1Change);
    connect(tabs_, &QTabBar::currentChanged, this, &TFormInspector::ComboBox1Change);
    // Only value-column edits are validated, and filling_ screens out the grid's own writes from
    // AddRow, SetCell and clearing.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == 1)
            Guarded(this, [this, item] { ValueListEditor1Validate(item->row()); });
    });
}

void TFormInspector::AddComponent(QObject* control)
{
    if (!control)
        return;
    // Widgets show their stored class name and other objects ClassNameOf, after the object name
    // and " :". The object is kept as the item's data for Current.
    const QString cls = qobject_cast<QWidget*>(control) ? QString::fromStdString(StoredClassName(*static_cast<QWidget*>(control)))
                                                          : ClassNameOf(*control);
    combo_->addItem(control->objectName() + QStringLiteral(" :") + cls, QVariant::fromValue(control));
}

void TFormInspector::Inspect(QObject* control)
{
    if (!control)
        return;
    // Signals are blocked while refilling, so the rows are rebuilt once, by the ComboBox1Change
    // call at the end.
    combo_->blockSignals(true);
    combo_->clear();
    AddComponent(control);
    // Only direct children that have a class table or are kept components are listed, after the
    // control itself at index 0.
    for (QObject* child : control->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && (TableOf(w) || qobject_cast<TKeptComponent*>(w)))
            AddComponent(w);
    combo_->setCurrentIndex(0);
    combo_->blockSignals(false);
    ComboBox1Change();
}

// Null when nothing is selected or the item's data holds no object.
QObject* TFormInspector::Current() const { return combo_->currentData().value<QObject*>(); }

void TFormInspector::AddRow(int at, const QString& key, const QString& value, int kind, const QStringList& picks,
                            const QString& description)
{
    // filling_ is set around the inserts so that itemChanged does not take them for edits.
    filling_ = true;
    grid_->insertRow(at);
    auto* k = new QTableWidgetItem(key);
    k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    k->setData(KindRole, kind);
    k->setData(PicksRole, picks);
    k->setData(DescriptionRole, description);
    const bool color = kind == kColor;
    k->setData(TypeRole, color ? QStringLiteral("TColor") : QString());
    // Classes and colours get the ellipsis button, rows with picks a pick list, and all others
    // plain text; an integer row has the 0/1 picks and so gets a pick list.
    const int style = kind == kClass || color ? esEllipsis : picks.isEmpty() ? esSimple : esPickList;
    k->setData(StyleRole, style);
    grid_->setItem(at, 0, k);
    grid_->setItem(at, 1, new QTableWidgetItem(value));
    filling_ = false;
}

void TFormInspector::SetCell(int row, const QString& text)
{
    filling_ = true;
    grid_->item(row, 1)->setText(text);
    filling_ = false;
}

void TFormInspector::ComboBox1Change()
{
    filling_ = true;
    // Clearing drops any sub-rows opened earlier, so only top-level rows come back.
    grid_->setRowCount(0);
    filling_ = false;
    QObject* o = Current();
    if (!o)
        return;
    const ElementClass* cls = TableOf(o);
    const std::vector<Listed> props = cls ? TableProperties(static_cast<QWidget&>(*o), *cls) : MetaProperties(*o);
    for (const Listed& l : props)
        AddRow(grid_->rowCount(), l.key, l.value, l.kind, l.picks, l.key);
}

void TFormInspector::ShowValues()
{
    QObject* o = Current();
    if (!o)
        return;
    const ElementClass* cls = TableOf(o);
    std::vector<Listed> props = cls ? TableProperties(static_cast<QWidget&>(*o), *cls) : MetaProperties(*o);
    // Every group with open sub-rows is listed as well, so that their cells refresh too.
    if (cls) {
        QStringList groups;
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (const QString key = grid_->item(r, 0)->text(); key.contains(QLatin1Char('.')))
                if (const QString group = key.section(QLatin1Char('.'), 0, 0); !groups.contains(group)) {
                    groups << group;
                    for (Listed& l : TableProperties(static_cast<QWidget&>(*o), *cls, group))
                        props.push_back(std::move(l));
                }
    }
    // Rows are matched by key. Only cells whose text differs are rewritten, and rows with no match
    // keep their text.
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (const Listed& l : props)
            if (l.key == grid_->item(r, 0)->text()) {
                if (grid_->item(r, 1)->text() != l.value)
                    SetCell(r, l.value);
                break;
            }
}

void TFormInspector::ValueListEditor1Validate(int row)
{
    QObject* o = Current();
    // Guards against an edit reported for a row that is gone or has an empty key.
    if (!o || row < 0 || row >= grid_->rowCount() || grid_->item(row, 0)->text().isEmpty())
        return;
    const QTableWidgetItem* key = grid_->item(row, 0);
    // A class-typed row is read-only: no text converts to it, so its class name comes back.
    const int kind = key->data(KindRole).toInt();
    const QString text = grid_->item(row, 1)->text();
    auto v = ToStreamValue(kind, key->data(PicksRole).toStringList(), text);
    // Windows and pages are found by name: a name they could not keep is refused.
    if (key->text() == QLatin1String("objectName"))
        if (const auto refused = RefusedComponentName(*o, text)) {
            Prompts().Error(this, *refused);
            // Dropping v sends a refused name down the refused path, which shows the stored name
            // again.
            v.reset();
        }
    if (v && Store(*o, key->text(), kind, *v, text)) {
        // The cell shows the value as stored (a colour typed by name as its number, as the
        // swatch reads it), and the rows that hang on it follow (a font's Height its Size).
        ShowValues();
        // The accepted text is kept in the value cell's UserRole. It is the fallback when a later
        // edit of this row is refused and the property is not listed again.
        grid_->item(row, 1)->setData(Qt::UserRole, grid_->item(row, 1)->text());
        return;
    }
    // Refused: the cell shows the property's value again.
    const QString was = grid_->item(row, 1)->data(Qt::UserRole).toString();
    const ElementClass* cls = TableOf(o);
    // For a sub-row the whole group is listed so that its dotted key can be found.
    const std::vector<Listed> props = cls ? TableProperties(static_cast<QWidget&>(*o), *cls,
                                                            key->text().contains(QLatin1Char('.'))
                                                                ? key->text().section(QLatin1Char('.'), 0, 0)
                                                                : QString())
                                          : MetaProperties(*o);
    for (const Listed& l : props)
        if (l.key == key->text()) {
            SetCell(row, l.value);
            return;
        }
    // Used only when the property no longer lists, so the last accepted text comes back.
    SetCell(row, was);
}

void TFormInspector::ValueListEditor1EditButtonClick(int row)
{
    QObject* o = Current();
    if (!o || row < 0 || row >= grid_->rowCount())
        return;
    const QString key = grid_->item(row, 0)->text();
    const int kind = grid_->item(row, 0)->data(KindRole).toInt();
    // For a class row the value text is its type name, which chooses the editor below.
    const QString type = grid_->item(row, 1)->text();
    auto* w = qobject_cast<QWidget*>(o);
    const ElementClass* cls = TableOf(o);
    if (kind == kColor) {
        bool ok = false;
        // The picker starts from the cell's integer; non-integer text is reported and the picker
        // is not opened.
        const int start = grid_->item(row, 1)->text().trimmed().toInt(&ok);
        if (!ok) {
            Prompts().Error(this, QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(grid_->item(row, 1)->text()));
            return;
        }
        TColor c = start;
        if (!Prompts().PickColor(this, c))
            return;
        SetCell(row, QString::number(c));
        // The cell is set under filling_, so no validation runs; the value goes straight to Store.
        Store(*o, key, kColor, StreamValue::Int(c), QString::number(c));
        return;
    }
    if (kind != kClass)
        return;
    if (type == QLatin1String("TFont") && cls) {
        // The dialog starts with a copy of the whole font; only what it changed is written back,
        // so OK with nothing changed leaves the element (and its stored form) as it was.
        const std::string prefix = key.toStdString() + ".";
        const TFontSpec was = FontOfRows(*w, prefix);
        TFontSpec f = was;
        if (!Prompts().PickFont(this, f))
            return;
        WriteChangedFontRows(*w, prefix, was, f);
        w->update();
        ShowValues();
        return;
    }
    if (type == QLatin1String("QFont")) {
        const QMetaProperty p = o->metaObject()->property(o->metaObject()->indexOfProperty(key.toLatin1().constData()));
        const QFont qf = p.read(o).value<QFont>();
        TFontSpec f;
        f.name = qf.family();
        // A QFont without a point size starts the picker at 10 points, which is Height -13 ((960 +
        // 36) / 72 = 13). Only the name, height and style are passed in.
        f.height = FontHeightOfSize(qf.pointSize() > 0 ? qf.pointSize() : 10);
        f.bold = qf.bold();
        f.italic = qf.italic();
        f.underline = qf.underline();
        f.strikeOut = qf.strikeOut();
        if (Prompts().PickFont(this, f))
            p.write(o, f.ToQFont());
        return;
    }
    if (type == QLatin1String("TPicture") || type == QLatin1String("TBitmap") || type == QLatin1String("QImage")) {
        const auto file = Prompts().PickPictureFile(this, QDir::currentPath(), QString());
        if (!file)
            return;
        // Any name loads its file; emptying a picture is its own command.
        QImageReader reader(*file);
        const QImage image = reader.read();
        if (image.isNull()) {
            Prompts().Error(this, QStringLiteral("Nie można wczytać obrazu %1: %2").arg(*file, reader.errorString()));
            return;
        }
        // The image is set on the property named by the row's key.
        o->setProperty(key.toLatin1().constData(), image);
        if (w)
            w->update();
        return;
    }
    if (type == QLatin1String("TStrings") && cls) {
        // The lines live in the row named after the group plus .Strings, as a list: each item's
        // text becomes one line, and a non-text item becomes an empty line.
        const std::string name = key.toStdString() + ".Strings";
        const StoreEveryValue every;
        QStringList lines;
        if (const auto v = GetStoredProperty(*w, name))
            for (const StreamValue& item : v->list)
                lines << QString::fromStdString(item.Text().value_or(""));
        if (!Prompts().EditLines(this, lines, false))
            return;
        std::vector<StreamValue> items;
        for (const QString& line : lines)
            items.push_back(StreamValue::Str(line.toStdString()));
        // The edited lines replace the whole list.
        SetPropertyByName(*w, name, StreamValue::List(std::move(items)));
        w->update();
    }
}

void TFormInspector::ClearPicture(int row)
{
    QObject* o = Current();
    if (!o || row < 0 || row >= grid_->rowCount())
        return;
    // The value text names the type, so only picture-typed class rows can be emptied.
    const QString type = grid_->item(row, 1)->text();
    if (type != QLatin1String("TPicture") && type != QLatin1String("TBitmap") && type != QLatin1String("QImage"))
        return;
    // An empty QImage clears the picture.
    o->setProperty(grid_->item(row, 0)->text().toLatin1().constData(), QImage());
    if (auto* w = qobject_cast<QWidget*>(o))
        w->update();
}

void TFormInspector::ValueListEditor1MouseDown(int row)
{
    QObject* o = Current();
    if (!o || row < 0 || row >= grid_->rowCount() || grid_->item(row, 0)->data(KindRole).toInt() != kClass)
        return;
    const QString key = grid_->item(row, 0)->text();
    const QString prefix = key + QLatin1Char('.');
    // When the next row already belongs to this group, the click closes it: each following row
    // whose key contains the key plus "." is removed.
    if (row + 1 < grid_->rowCount() && grid_->item(row + 1, 0)->text().contains(prefix)) {
        while (row + 1 < grid_->rowCount() && grid_->item(row + 1, 0)->text().contains(prefix))
            grid_->removeRow(row + 1);
        return;
    }
    const ElementClass* cls = TableOf(o);
    // Objects listed through Qt properties have no sub-rows to open.
    if (!cls)
        return;
    int at = row + 1;
    // Sub-rows go in right below the group row, in table order.
    for (const Listed& l : TableProperties(static_cast<QWidget&>(*o), *cls, key)) {
        // Sub-rows of enumerations keep their pick list; all others are typed.
        const QStringList picks = l.kind == kEnum ? l.picks : QStringList();
        AddRow(at++, l.key, l.value, l.kind, picks, l.key.section(QLatin1Char('.'), -1));
    }
}

bool TFormInspector::eventFilter(QObject* watched, QEvent* e)
{
    // Only mouse releases on the viewport's name column open or close a group; a release outside
    // any row gives row -1, which ValueListEditor1MouseDown ignores.
    if (watched == grid_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        if (grid_->columnAt(at.x()) == 0)
            Guarded(this, [this, at] { ValueListEditor1MouseDown(grid_->rowAt(at.y())); });
    }
    // The event is passed on to QDialog::eventFilter rather than consumed, so the grid still
    // handles the click.
    return QDialog::eventFilter(watched, e);
}

} // namespace kalvero
