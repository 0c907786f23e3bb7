/*
 * Shows a device's parameters group by group and lets one be set, all through TProgramPresenter:
 * the widgets only carry its lists and rows, converting texts between the model's Windows-1250 and
 * Qt. Each showing rebuilds the device and group boxes. Choosing a group fills the list with "name
 * TAB value  unit" lines, which a delegate draws in two columns, and clicking a line fills the
 * editable value box with the value and its pick list. "Zastosuj" writes the value, or, with no
 * line chosen, runs the file command the value box names, saving the group to a text file or
 * writing one back. File dialogs and the import summary go through replaceable function members.
 */
#include "kalvero/devdialogs/DialogProgram.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// The model's texts are Windows-1250.
QString U(const std::string& s) { return QString::fromStdString(platform::cp1250ToUtf8(s)); }
// Back from Qt to the model's Windows-1250, for texts handed to the presenter.
std::string Ansi(const QString& s) { return platform::utf8ToCp1250(s.toStdString()); }
// Literals in this source are UTF-8, so they are taken as they stand, not converted.
QString U(const char* s) { return QString::fromUtf8(s); }

// Both file dialogs offer only this filter; a saved name without a suffix gets ".txt" below.
const char* const kFilter = "Text files (*.txt *.TXT)";

// A line "name TAB value, two blanks, unit" drawn in two columns: the name, and from a tab stop
// on the value with its unit, as the line reads them together. The tab stop follows the widest
// name but leaves room for the widest value and unit (ParamTabStop), so that these show whole
// within the list's width; a name longer than its column is cut with "…" and the row's tooltip
// shows the whole line.
class TParamColumnsDelegate : public QStyledItemDelegate {
public:
    explicit TParamColumnsDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list)
    {
        // Measured again when next asked; every change of the lines lays the list out anew.
        QAbstractItemModel* m = list->model();
        // Only a flag is cleared here; Widths recounts every row on its next call, so a burst of
        // insertions leads to one measurement.
        auto stale = [this] { measured_ = false; };
        connect(m, &QAbstractItemModel::rowsInserted, this, stale);
        connect(m, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(m, &QAbstractItemModel::dataChanged, this, stale);
        connect(m, &QAbstractItemModel::modelReset, this, stale);
    }

    // {name, "value  unit"}.
    static std::array<QString, 2> Split(const QString& line)
    {
        // Only the first tab splits: "Baud\t9600  bd" gives {"Baud", "9600  bd"}; with no tab the
        // whole line is the name and the value is empty.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            return {line, QString()};
        // Trimming drops the two trailing blanks a line gets when its unit is empty, so "X\t5  "
        // measures and draws as "5".
        return {line.left(tab), line.mid(tab + 1).trimmed()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto texts = Split(opt.text);
        opt.text.clear();
        // The item's background and focus only: the base paint would fill the text in again.
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Both rectangles come from the row's own rect and the shared widths, so every row puts
        // its value at the same tab stop.
        const Columns c = ColumnsIn(opt.rect);
        const QFontMetrics fm(opt.font);
        painter->save();
        painter->setFont(opt.font);
        // Selected rows take the palette's highlighted text colour, to match the background the
        // style drew.
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                            : opt.palette.text().color());
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
        // Each part is cut with an ellipsis to its own column, so a long name never runs into the
        // value.
        painter->drawText(c.name, flags, fm.elidedText(texts[0], Qt::ElideRight, c.name.width()));
        painter->drawText(c.value, flags, fm.elidedText(texts[1], Qt::ElideRight, c.value.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // As wide as the list: the columns share its width, nothing scrolls sideways.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(list_->viewport()->width());
        return size;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Other help events, and positions off any item, keep the base handling.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const auto texts = Split(index.data(Qt::DisplayRole).toString());
        const Columns c = ColumnsIn(view->visualRect(index));
        const QFontMetrics fm(list_->font());
        // The tooltip appears only when either part is cut in its column, and then shows both
        // parts joined by ": ".
        if (fm.horizontalAdvance(texts[0]) > c.name.width() || fm.horizontalAdvance(texts[1]) > c.value.width())
            QToolTip::showText(event->globalPos(), texts[0] + QStringLiteral(": ") + texts[1], view->viewport());
        else
            QToolTip::hideText();
        // The event counts as handled both when a tooltip is shown and when it is hidden.
        return true;
    }

private:
    // Space left clear at each side of the row.
    static constexpr int kMargin = 3;
    static constexpr int kGap = 20; // well apart from the two blanks between a value and its unit

    struct Columns {
        QRect name, value;
    };

    // Example: a 606-pixel row gives width 600; a widest name of 250 and widest value of 250 give
    // ParamTabStop(600, 270, 250) = 270, so the name column is 250 wide and the value column
    // starts at left + 270 and is 330 wide.
    Columns ColumnsIn(const QRect& row) const
    {
        const auto& widths = Widths();
        const int width = row.width() - 2 * kMargin;
        const int tab = ParamTabStop(width, widths[0] + kGap, widths[1]);
        const int left = row.left() + kMargin;
        // std::max keeps both widths at zero or more when the row is narrower than the margins or
        // the gap.
        return {QRect(left, row.top(), std::max(0, tab - kGap), row.height()),
                QRect(left + tab, row.top(), std::max(0, width - tab), row.height())};
    }

    // The widest name and the widest "value  unit" over every line.
    const std::array<int, 2>& Widths() const
    {
        // Measured once per change of the lines, with the list's font, over every row and not just
        // the visible ones.
        if (!measured_) {
            const QFontMetrics fm(list_->font());
            // Zeroed first so that widths of removed lines do not linger.
            widths_ = {};
            for (int row = 0; row < list_->count(); ++row) {
                const auto texts = Split(list_->item(row)->text());
                for (size_t c = 0; c < texts.size(); ++c)
                    widths_[c] = std::max(widths_[c], fm.horizontalAdvance(texts[c]));
            }
            measured_ = true;
        }
        return widths_;
    }

    QListWidget* list_;
    // Mutable because the cache fills inside the const painting and tooltip paths.
    mutable std::array<int, 2> widths_{};
    mutable bool measured_ = false;
};

} // namespace

// Example: width 600, name column 300, widest value 200: room 400, min 300, floor 240, tab 300. A
// name column of 450 gives 400, where the value still fits; a widest value of 500 leaves room 100,
// and the floor 240 wins.
int ParamTabStop(int width, int nameColumn, int widestValue)
{
    const int roomForValue = width - widestValue;
    return std::max(std::min(nameColumn, roomForValue), width * 2 / 5);
}

// Builds the widgets and their wiring only; nothing is read from the presenter until the dialog is
// shown.
TDialogProgram::TDialogProgram(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DialogProgram"));
    setWindowTitle(U("Parametry"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Wider than the 430 pixels the form once had, so that most names show whole beside their
    // values; it may be made wider still.
    resize(560, 451);
    setMinimumSize(430, 427);

    deviceBox = new QComboBox(this);
    deviceBox->setObjectName(QStringLiteral("ComboBox2"));
    groupBox = new QComboBox(this);
    groupBox->setObjectName(QStringLiteral("ComboBox3"));
    groupBox->setMaxVisibleItems(30);
    paramList = new QListWidget(this);
    paramList->setObjectName(QStringLiteral("ListBox2"));
    // The delegate is parented to the list and watches its model for changes of the lines.
    paramList->setItemDelegate(new TParamColumnsDelegate(paramList));
    // With sideways scrolling off and items following the viewport, the delegate's sizeHint can
    // take the viewport's width as the row width.
    paramList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paramList->setResizeMode(QListView::Adjust);
    valueBox = new QComboBox(this);
    valueBox->setObjectName(QStringLiteral("ComboBox1"));
    // Editable so any value can be typed; NoInsert keeps typed texts out of the pick list that
    // Enter would otherwise grow.
    valueBox->setEditable(true);
    valueBox->setInsertPolicy(QComboBox::NoInsert);
    valueBox->setMaxVisibleItems(10);
    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("Label5"));

    auto* apply = new QPushButton(U("Zastosuj"), this);
    apply->setObjectName(QStringLiteral("Button1"));
    // As the default button, "Zastosuj" is pressed by Enter in the dialog.
    apply->setDefault(true);
    auto* close = new QPushButton(U("Zamknij"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    auto* help = new QPushButton(U("Pomoc"), this);
    help->setObjectName(QStringLiteral("Button2"));
    EnableHelp(help);
    SetWindowHelp(this, kHelpTopic);
    auto* refresh = new QPushButton(U("Odśwież"), this);
    refresh->setObjectName(QStringLiteral("Button3"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(U("Słownik"), this), 0, 0);
    top->addWidget(deviceBox, 0, 1);
    top->addWidget(new QLabel(U("Menu"), this), 1, 0);
    top->addWidget(groupBox, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel(U("Parametr/Wartość"), this));
    layout->addWidget(paramList, 1);
    auto* value = new QHBoxLayout;
    value->addWidget(new QLabel(U("Wartość"), this));
    value->addWidget(valueBox, 1);
    layout->addLayout(value);
    layout->addWidget(statusLine);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // activated fires only on the user's choice, so the setCurrentIndex calls in FormShow and
    // ComboBox2Change do not re-enter these handlers.
    connect(deviceBox, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(groupBox, &QComboBox::activated, this, [this] { ComboBox3Click(); });
    connect(paramList, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
    connect(apply, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(refresh, &QPushButton::clicked, this, [this] { ComboBox3Click(true); });
    // Closing only rejects; every write has already happened when "Zastosuj" was pressed.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });

    askSaveName = [this] {
        QString name = QFileDialog::getSaveFileName(this, QString(), QString(), U(kFilter));
        // A name typed without a suffix, such as "params", is saved as "params.txt"; a cancelled
        // dialog stays empty.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".txt");
        return name;
    };
    askOpenName = [this] { return QFileDialog::getOpenFileName(this, QString(), QString(), U(kFilter)); };
    // The program's boxes carry its title, the dialog's caption is no box's.
    showMessage = [this](const QString& text) { QMessageBox::information(this, QString::fromUtf8(kAppTitle), text); };
}

void TDialogProgram::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs after the base show on every showing, so reopening the dialog rebuilds its lists from
    // the current objects.
    FormShow();
}

void TDialogProgram::FormShow()
{
    // Show picks the device and its groups first; the widgets below only copy its lists.
    presenter_.Show();
    valueBox->clear();
    valueBox->setEditText(QString());
    statusLine->clear();
    deviceBox->clear();
    for (const auto& d : presenter_.Devices())
        deviceBox->addItem(U(d.text));
    // When the presenter found no device its row is -1 and the box shows nothing.
    deviceBox->setCurrentIndex(presenter_.DeviceRow());
    groupBox->clear();
    for (const auto& g : presenter_.Groups())
        groupBox->addItem(U(g.text), g.index);
    // No group is selected after a show, so the list stays empty until one is chosen.
    groupBox->setCurrentIndex(-1);
    paramList->clear();
}

void TDialogProgram::ComboBox2Change()
{
    // An empty device box has nothing to choose.
    if (deviceBox->currentIndex() < 0)
        return;
    presenter_.ChooseDevice(deviceBox->currentIndex());
    // The chosen device's groups replace the old ones; its parameters wait until a group is
    // chosen.
    groupBox->clear();
    for (const auto& g : presenter_.Groups())
        groupBox->addItem(U(g.text), g.index);
    groupBox->setCurrentIndex(-1);
    paramList->clear();
}

void TDialogProgram::ComboBox3Click(bool refresh)
{
    // Taken before the list is refilled, since clearing it scrolls back to the top.
    const int firstVisible = paramList->verticalScrollBar()->value();
    // Without a group or a current device the presenter has nothing to read.
    if (groupBox->currentIndex() < 0 || !presenter_.CurrentDevice())
        return;
    // ChooseGroup reads every parameter of the group from the device, which may take a while; the
    // cursor is restored before the list is drawn.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    presenter_.ChooseGroup(groupBox->currentIndex());
    QApplication::restoreOverrideCursor();
    ShowLines();
    ShowValue();
    // Only a refresh restores the scroll; a newly chosen group starts at its top.
    if (refresh)
        paramList->verticalScrollBar()->setValue(firstVisible);
}

void TDialogProgram::ShowLines()
{
    paramList->clear();
    for (const auto& line : presenter_.Lines()) {
        auto* item = new QListWidgetItem(U(line.text), paramList);
        // Each item carries the parameter's index under Qt::UserRole.
        item->setData(Qt::UserRole, line.index);
    }
    // The presenter's chosen row is selected again, as after an import; after a group change it is
    // -1 and nothing is selected.
    if (presenter_.LineRow() >= 0)
        paramList->setCurrentRow(presenter_.LineRow());
}

void TDialogProgram::ShowValue()
{
    // The pick list and the edit text are set apart: setEditText shows the current value even when
    // it is none of the entries.
    valueBox->clear();
    for (const std::string& entry : presenter_.ValueItems())
        valueBox->addItem(U(entry));
    valueBox->setEditText(U(presenter_.ValueText()));
    statusLine->setText(U(presenter_.Status()));
}

void TDialogProgram::ListBox2Click()
{
    const int row = paramList->currentRow();
    if (row < 0)
        return;
    // The list's rows match the presenter's lines one to one, so the row is passed as it stands.
    presenter_.ChooseParam(row);
    ShowValue();
}

void TDialogProgram::Button1Click()
{
    // Taken before Apply, which may change the presenter's lines.
    const int row = presenter_.LineRow();
    const auto result = presenter_.Apply(Ansi(valueBox->currentText()));
    switch (result) {
    case TProgramPresenter::TApply::Written:
        // Only the written line is redrawn, from the text the presenter read back after the write;
        // the rest of the list keeps its scroll and selection.
        if (auto* item = paramList->item(row))
            item->setText(U(presenter_.Lines()[size_t(row)].text));
        // A written value shows its status too.
        [[fallthrough]];
    case TProgramPresenter::TApply::Refused:
        statusLine->setText(U(presenter_.Status()));
        break;
    case TProgramPresenter::TApply::SaveFile:
    case TProgramPresenter::TApply::LoadFile:
        // The presenter only recognised the command; the dialog asks for the file and does the
        // reading or writing.
        FileCommand();
        break;
    case TProgramPresenter::TApply::Nothing: break;
    }
}

void TDialogProgram::FileCommand()
{
    // The value box still holds the command text Apply just recognised, so it tells saving from
    // loading again.
    const bool save = valueBox->currentText() == QStringLiteral("DoPliku");
    if (save) {
        // Gathered before asking for a name, reading each saved value of the group from the
        // device.
        const std::string bytes = presenter_.SaveFileBytes();
        const QString name = askSaveName();
        if (name.isEmpty())
            return;
        QFile f(name);
        // A failed open and a short write both end in the same error box, with Qt's error text.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            QMessageBox::critical(this, QString::fromUtf8(kAppTitle),
                                  QString::fromUtf8("Nie można zapisać pliku %1: %2").arg(name, f.errorString()));
        return;
    }
    const QString name = askOpenName();
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, QString::fromUtf8(kAppTitle),
                              QString::fromUtf8("Nie można odczytać pliku %1: %2").arg(name, f.errorString()));
        return;
    }
    const QByteArray bytes = f.readAll();
    // The callback shows each line's status at once; repaint paints the label immediately because
    // the import runs without returning to the event loop.
    const std::string summary = presenter_.LoadFile(std::string_view(bytes.constData(), size_t(bytes.size())),
                                                    [this](const std::string& status) {
                                                        statusLine->setText(U(status));
                                                        statusLine->repaint();
                                                    });
    // Relisted so the lines written by the import show with their leading "*" marks.
    ShowLines();
    showMessage(U(summary));
}

} // namespace kalvero
