/*
 * The alarm list window: a five-column grid over the current rows of TAlarmTables, two acknowledge
 * buttons and a count label. AlarmEvent and AppendHistory apply events to the tables, and each
 * result goes through Report. Report passes tables moved aside and history errors on to the
 * Services callbacks. The model keeps no rows of its own and is reset whenever the tables change.
 * A set alarm shows the window without taking focus and, when the settings allow, fills the pop-up
 * with the alarm's texts and the sound for its priority.
 */
#include "kalvero/alarms/WAlarms.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/EscKeyState.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/WindowFront.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

Q_LOGGING_CATEGORY(lcAlarms, "kalvero.alarms")

namespace kalvero {

namespace {

QString Text(std::string_view ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }

// A time whose text is as wide as any: two-digit day, month and hours.
const double kWidestTime = platform::EncodeDateTime(2028, 12, 28, 23, 58, 58, 0);

QString TimeText(archive::TimeMs t)
{
    try {
        // The time is kept in milliseconds and converted to days for the date-time format; the
        // result is CP1250 text turned into UTF-8.
        return Text(platform::FormatDateTime(platform::kDateTimeField, archive::msToDays(t)));
    } catch (const platform::FormatError&) {
        return QStringLiteral("????");
    }
}

enum Column { ColTime, ColGroup, ColName, ColPr, ColDescript, ColumnCount };

} // namespace

// The grid's view of the current list; texts of unknown sources stay empty.
class TAlarmListModel : public QAbstractTableModel {
public:
    explicit TAlarmListModel(const TAlarmTables& tables, QObject* parent)
        : QAbstractTableModel(parent), tables_(tables)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows, so no row ever has children.
        return parent.isValid() ? 0 : static_cast<int>(tables_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against a view asking for a row after the tables shrank but before the model was
        // reset.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TCurrentAlarm& row = tables_.Rows()[static_cast<size_t>(index.row())];
        if (role == Qt::ForegroundRole) {
            // The text colour comes from the row's event: red for set, blue for cleared, black for
            // any other.
            if (row.event == kEventSet)
                return QColor(Qt::red);
            if (row.event == kEventCleared)
                return QColor(Qt::blue);
            return QColor(Qt::black);
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColTime:
            return TimeText(row.time);
        case ColGroup:
            return Text(row.group);
        case ColName:
            return Text(row.name);
        case ColPr:
            // A row whose source is unknown shows an empty priority rather than a number.
            return row.known ? QString::number(row.pr) : QString();
        default:
            return Text(row.descript);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[ColumnCount] = {"Czas", "Grupa", "Nazwa", "Pr", "Opis"};
        // A section outside the five columns gets an empty title.
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
    }

    // Nothing changes between the two calls. The rows live in the tables, so the reset only tells
    // the views to read them again after the tables changed underneath.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const TAlarmTables& tables_;
};

namespace {

// White text on the selected row, whatever colour the event gives.
class SelectedWhiteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the selected row is changed; other rows keep the event colour from ForegroundRole.
        if (option->state & QStyle::State_Selected) {
            option->palette.setColor(QPalette::HighlightedText, Qt::white);
            option->palette.setColor(QPalette::Text, Qt::white);
        }
    }
};

} // namespace

TWAlarms::TWAlarms(const platform::Clock& clock, const std::filesystem::path& dataFolder,
                   const platform::IniFile* settings, const std::filesystem::path& programFolder,
                   Services services)
    : QWidget(nullptr, Qt::Window), tables_(clock), services_(std::move(services)), clock_(clock)
{
    setObjectName("WAlarms");
    setWindowTitle(QStringLiteral("Lista alarmów"));
    // Opened by an alarm, the window must not take the keyboard from the window the user types
    // in (a dialog blocks it: a key sent to it is lost). The command "Alarmy" still activates it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetWindowHelp(this, kHelpAlarmWindow);
    // Without an Esc check from the caller, the window makes its own TEscKeyState as a child and
    // hands its Held() to Button3Click through the same service.
    if (!services_.escHeld) {
        escKey_ = new TEscKeyState(this);
        services_.escHeld = [key = escKey_] { return key->Held(); };
    }

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    button1_ = new QPushButton(QStringLiteral("Potwierdź"), panel);
    button1_->setObjectName("Button1");
    button3_ = new QPushButton(QStringLiteral("Potwierdź wszystkie"), panel);
    button3_->setObjectName("Button3");
    auto* caption = new QLabel(QStringLiteral("Alarmy:"), panel);
    label1_ = new QLabel(panel);
    label1_->setObjectName("Label1");
    auto* row = new QHBoxLayout(panel);
    row->addWidget(button1_);
    row->addWidget(button3_);
    row->addSpacing(16);
    row->addWidget(caption);
    row->addWidget(label1_);
    row->addStretch();

    model_ = new TAlarmListModel(tables_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName("DBGrid1");
    grid_->setModel(model_);
    grid_->setItemDelegate(new SelectedWhiteDelegate(grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // A row is one line: the time is never broken between its date and its clock.
    grid_->setWordWrap(false);
    // Tab leaves the grid for the buttons: the arrows move between the rows.
    grid_->setTabKeyNavigation(false);
    // Start widths of the first four columns; the description column takes the rest because the
    // last section stretches.
    int widths[] = {125, 84, 74, 32};
    // The time's column holds a whole date and time in the grid's font (125 pixels held it in
    // the 8-point font the window was drawn for); the window grows by what it gains.
    const int timeText = grid_->fontMetrics().horizontalAdvance(TimeText(archive::daysToMs(kWidestTime)));
    const int timeMargins = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 2;
    // Only growth counts: a font whose widest time fits in 125 pixels leaves the column as it is.
    // For example, a time 130 pixels wide plus 6 pixels of margins gives grown = 11, a 136-pixel
    // column and a window 531 wide.
    const int grown = std::max(0, timeText + timeMargins - widths[0]);
    widths[0] += grown;
    for (int c = 0; c < 4; ++c)
        grid_->setColumnWidth(c, widths[c]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(grid_);
    resize(520 + grown, 260);

    setTabOrder(button1_, button3_);
    setTabOrder(button3_, grid_);

    connect(button1_, &QPushButton::clicked, this, &TWAlarms::Button1Click);
    connect(button3_, &QPushButton::clicked, this, &TWAlarms::Button3Click);

    // Tables are opened before the settings are read; opening reports its own errors and fills the
    // grid.
    OpenTables(dataFolder);
    settings_ = ReadAlarmSettings(settings, programFolder);
}

// The model holds a reference to tables_ and the grid reads the model, so both are deleted before
// the tables close.
TWAlarms::~TWAlarms()
{
    // The grid and its model read the tables: they go first.
    delete grid_;
    delete model_;
    tables_.CloseTables();
}

void TWAlarms::ReportSetAside()
{
    // Taking the list empties it, so each moved-aside file is logged and passed on only once.
    const std::vector<TArchiveWriter::SetAside> moved = tables_.TakeSetAside();
    if (moved.empty())
        return;
    for (const auto& m : moved)
        qCWarning(lcAlarms).noquote() << QString::fromStdString(setAsideText(m, {}));
    if (services_.tablesSetAside)
        services_.tablesSetAside(moved);
}

void TWAlarms::Report(bool ok)
{
    ReportSetAside();
    if (ok) {
        // A success forgets the last error, so the same error is shown again if it comes back
        // later.
        reported_.clear();
        return;
    }
    const QString text = QString::fromStdString(tables_.error());
    qCWarning(lcAlarms) << "alarm history:" << text;
    // The same error repeated on every call is logged each time but reaches reportError only once.
    if (text == reported_)
        return;
    reported_ = text;
    if (services_.reportError)
        services_.reportError(text);
}

void TWAlarms::Refresh()
{
    model_->Reset();
    UpdateCount();
}

void TWAlarms::OpenTables(const std::filesystem::path& dataFolder)
{
    // Without a configuration there is no data folder: the list stays empty, nothing is written.
    if (dataFolder.empty()) {
        Refresh();
        return;
    }
    std::vector<TAlarmRow> rows;
    if (services_.alarmRows)
        rows = services_.alarmRows();
    // Rows from the configuration are passed only when the service exists; otherwise the tables
    // get null.
    Report(tables_.OpenTables(dataFolder, services_.alarmRows ? &rows : nullptr));
    Refresh();
}

void TWAlarms::AppendHistory(int32_t id, int32_t value, double t) { Report(tables_.AppendHistory(id, value, t)); }

void TWAlarms::PollTables()
{
    // History is polled only while the tables say it is being checked.
    if (tables_.HistoryChecking())
        Report(tables_.PollHistory());
}

TAlarmBox* TWAlarms::PopUp()
{
    // When the service gives the pop-up, it is asked on every call. Otherwise the window makes its
    // own once and keeps it in ownPopup_.
    if (services_.alarmBox) {
        popup_ = services_.alarmBox();
    } else if (!popup_) {
        ownPopup_ = std::make_unique<TAlarmBox>();
        popup_ = ownPopup_.get();
    }
    return popup_;
}

QString TWAlarms::AlarmText(const TCurrentAlarm& row) const
{
    // Five lines in the order of the pop-up's captions: time, group, name, priority (empty when
    // unknown) and description.
    return TimeText(row.time) + '\n' + Text(row.group) + '\n' + Text(row.name) + '\n' +
           (row.known ? QString::number(row.pr) : QString()) + '\n' + Text(row.descript);
}

void TWAlarms::AlarmEvent(int32_t id, int32_t state, double t)
{
    const TAlarmTables::EventResult r = tables_.AlarmEvent(id, state, t);
    Report(r.historyOk);
    // The history result is reported first. With no current table open, the list, the count and
    // the pop-up are left alone.
    if (!tables_.CurrentOpen())
        return;
    if (r.listChanged)
        model_->Reset();
    UpdateCount();
    // The window before the pop-up: a window manager puts the window mapped last next in its
    // focus order, so a single Alt+Tab from the window typed in reaches the pop-up.
    if (!isVisible())
        ShowWithoutFocus(this);
    // setRow is the index of the row that was just set, or negative when none was. The pop-up is
    // used only when the settings switch it on, and the sound is chosen by the row's priority.
    if (r.setRow >= 0 && settings_.alarmBoxOn) {
        const TCurrentAlarm& row = tables_.Rows()[static_cast<size_t>(r.setRow)];
        if (TAlarmBox* box = PopUp())
            box->ShowAlarm(AlarmText(row), settings_.SoundFor(row.pr), settings_.soundsOn);
    }
}

bool TWAlarms::RebuildAlarmTable(TSystem& system)
{
    // The Alarm table is rebuilt from the given system's configuration; failure is returned to the
    // caller, not sent through Report.
    const bool ok = tables_.RebuildAlarmTable(BuildAlarmRows(system));
    ReportSetAside();
    Refresh();
    return ok;
}

bool TWAlarms::AddAlarmRow(int32_t id, int32_t pr, std::string_view descript, std::string_view name,
                           std::string_view group)
{
    return tables_.AddAlarmRow(id, pr, descript, name, group);
}

QString TWAlarms::CountLabel() const { return label1_->text(); }

void TWAlarms::UpdateCount() { label1_->setText(QString::fromStdString(tables_.CountText())); }

void TWAlarms::Button1Click()
{
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid()) {
        const int row = current.row();
        Report(tables_.Acknowledge(static_cast<size_t>(row)));
        model_->Reset();
        // Acknowledging can remove the row, so the selection stays at the same index only while a
        // row still exists there.
        if (row < model_->rowCount())
            grid_->setCurrentIndex(model_->index(row, 0));
    }
    UpdateCount();
}

void TWAlarms::Button3Click()
{
    // AcknowledgeAll gets the Esc check, which is the window's own TEscKeyState unless the
    // services gave one.
    Report(tables_.AcknowledgeAll(services_.escHeld));
    Refresh();
}

void TWAlarms::showEvent(QShowEvent* event)
{
    // The count is refreshed on each show, since rows may have changed while the window was
    // hidden.
    UpdateCount();
    QWidget::showEvent(event);
}

} // namespace kalvero
