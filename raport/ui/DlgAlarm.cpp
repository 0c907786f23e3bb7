/*
 * Runs the non-modal events dialog. The user picks a start date and time, the event kinds and an
 * optional alarm filter. Znajdź finds the month's alarm file without regard to case, loads the
 * Alarm texts once per data folder, and reads the month's events into rows_ through
 * readEventMonth. It then fills the grid and selects the first event at or after the start. The
 * kind boxes and the filter box re-read the same month through applyCombined, and TDlgFiltr passes
 * its ids in through setAlarmFilter. The filter strings are kept next to the rows, button handlers
 * run inside host_.guarded, and closing emits closed(this).
 */
#include "raport/ui/DlgAlarm.h"
#include "raport/ui/QtText.h"

#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "platform/tables/Tables.h"
#include "raport/ui/ColumnFit.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgFiltr.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace raport::ui {

namespace {

// fromStdString reads the bytes as UTF-8.
QString q8(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TDlgAlarm::TDlgAlarm(RaportHost& host) : QDialog(host.hostWindow()), host_(host)
{
    setObjectName(QStringLiteral("DlgAlarm"));
    setWindowTitle(QStringLiteral("Zdarzenia"));
    setModal(false);
    resize(630, 362);
    auto* l = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* left = new QGridLayout;
    left->addWidget(new QLabel(QStringLiteral("Data i czas początkowy:")), 0, 0, 1, 2);
    DatePicker = new DateTimePicker(DateTimePicker::Kind::Date);
    TimePicker = new DateTimePicker(DateTimePicker::Kind::Time);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    left->addWidget(DatePicker, 1, 0);
    left->addWidget(TimePicker, 1, 1);
    CheckZal = new QCheckBox(QStringLiteral("załączone"));
    CheckWyl = new QCheckBox(QStringLiteral("wyłączone"));
    CheckPot = new QCheckBox(QStringLiteral("potwierdzone"));
    CheckFiltr = new QCheckBox(QStringLiteral("włącz filtr"));
    // All three kinds start checked, so the first search shows every kind of event.
    for (QCheckBox* c : {CheckZal, CheckWyl, CheckPot})
        c->setChecked(true);
    left->addWidget(CheckZal, 0, 2);
    left->addWidget(CheckWyl, 1, 2);
    left->addWidget(CheckPot, 0, 3);
    left->addWidget(CheckFiltr, 1, 3);
    top->addLayout(left, 1);
    auto* buttons = new QGridLayout;
    ButtonOtworz = new QPushButton(QStringLiteral("Znajdź"));
    ButtonZmk = new QPushButton(QStringLiteral("Zamknij"));
    ButtonFiltr = new QPushButton(QStringLiteral("Filtr..."));
    ButtonPomoc = new QPushButton(QStringLiteral("Pomoc"));
    ButtonZmk->setDefault(true);
    WireHelp(ButtonPomoc, host_.services(), hcEvents);
    SetHelpContext(this, hcEvents);
    buttons->addWidget(ButtonOtworz, 0, 0);
    buttons->addWidget(ButtonZmk, 0, 1);
    buttons->addWidget(ButtonFiltr, 1, 0);
    buttons->addWidget(ButtonPomoc, 1, 1);
    top->addLayout(buttons);
    l->addLayout(top);

    DBGrid1 = new QTableWidget(0, 6);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Zdarzenie"), QStringLiteral("Czas"), QStringLiteral("Grupa"),
                                        QStringLiteral("Priorytet"), QStringLiteral("Nazwa"), QStringLiteral("Opis")});
    // The set widths are the minimum; fitColumns only widens, and with no rows yet it fits the
    // header titles.
    static constexpr int widths[6] = {52, 108, 72, 43, 73, 215};
    for (int c = 0; c < 6; ++c)
        DBGrid1->setColumnWidth(c, widths[c]);
    fitColumns(DBGrid1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    l->addWidget(DBGrid1, 1);
    auto* nav = new QHBoxLayout;
    auto navButton = [nav](const QString& t) {
        auto* b = new QToolButton;
        b->setText(t);
        nav->addWidget(b);
        return b;
    };
    NavFirst = navButton(QStringLiteral("|<"));
    NavPrior = navButton(QStringLiteral("<"));
    NavNext = navButton(QStringLiteral(">"));
    NavLast = navButton(QStringLiteral(">|"));
    nav->addStretch(1);
    l->addLayout(nav);
    // Wraps a position rule into a slot and clamps its result to the rows that exist. With 5 rows
    // and row 4 current, ">" gives 5, which is clamped to 4. With no current row, currentRow is
    // -1, so ">" gives 0. An empty grid does nothing.
    auto go = [this](auto where) {
        return [this, where] {
            const int n = DBGrid1->rowCount();
            if (n > 0)
                DBGrid1->selectRow(std::clamp(where(DBGrid1->currentRow(), n), 0, n - 1));
        };
    };
    connect(NavFirst, &QToolButton::clicked, this, go([](int, int) { return 0; }));
    connect(NavPrior, &QToolButton::clicked, this, go([](int r, int) { return r - 1; }));
    connect(NavNext, &QToolButton::clicked, this, go([](int r, int) { return r + 1; }));
    connect(NavLast, &QToolButton::clicked, this, go([](int, int n) { return n - 1; }));

    connect(ButtonOtworz, &QPushButton::clicked, this, [this] { host_.guarded([this] { ButtonOtworzClick(); }); });
    connect(ButtonZmk, &QPushButton::clicked, this, &QDialog::close);
    connect(ButtonFiltr, &QPushButton::clicked, this, [this] { host_.guarded([this] { ButtonFiltrClick(); }); });
    for (QCheckBox* c : {CheckZal, CheckWyl, CheckPot})
        connect(c, &QCheckBox::clicked, this, [this] { host_.guarded([this] { CheckZalClick(); }); });
    connect(CheckFiltr, &QCheckBox::clicked, this, [this] { host_.guarded([this] { CheckFiltrClick(); }); });

    // 2.-3.
    DlgFiltr = new TDlgFiltr(*this, host_);
    // The services' clock is used when one is set, otherwise the system clock; only the date part
    // of "now" is kept.
    const platform::Clock& clock = host_.services().clock ? *host_.services().clock : platform::systemClock();
    DatePicker->setValue(platform::DateOf(clock.now()));
    // Only the time of day of a time picker is used, and 1.0 has a time of 00:00.
    TimePicker->setValue(1.0);
}

TDlgAlarm::~TDlgAlarm()
{
}

raport::EventKinds TDlgAlarm::boxes() const
{
    // The aggregate is filled in the order off, on, acknowledged, which is not the order the boxes
    // appear on screen.
    return {CheckWyl->isChecked(), CheckZal->isChecked(), CheckPot->isChecked()};
}

bool TDlgAlarm::openAlarmTexts()
{
    // Another report's folder brings its own Alarm table.
    if (textsOpen_ && textsFolder_ == host_.dataFolder())
        return true;
    // After a failure textsOpen_ stays false, so the next search tries again.
    textsOpen_ = texts_.load(host_.dataFolder().toStdString());
    if (!textsOpen_) {
        // The file name is appended straight to the folder, so the folder text has to end with a
        // separator; the month path below is built the same way.
        host_.message(QStringLiteral("Nie można otworzyć pliku opisu zdarzeń.\n") + host_.dataFolder() +
                          QStringLiteral("alarm.db"),
                      u(text::Blad), MsgIcon::Error);
        return false;
    }
    textsFolder_ = host_.dataFolder();
    return true;
}

void TDlgAlarm::ButtonOtworzClick()
{
    // 1.
    const double date = platform::DateOf(DatePicker->value());
    // The start combines the date part of the date picker with the time part of the time picker,
    // converted to milliseconds.
    const archive::TimeMs start = archive::daysToMs(date + platform::TimeOf(TimePicker->value()));
    // 2.
    const archive::YearMonth month = archive::YearMonth::of(archive::daysToMs(date));
    const QString name = q8(alarmMonthFileName(month));
    const QString path = host_.dataFolder() + name;
    // 3. The file is found without regard to case, as the original's file system did.
    const auto file = platform::tables::findFileNoCase(host_.dataFolder().toStdString(), name.toStdString());
    if (!file) {
        host_.message(QStringLiteral("Brak pliku alarmów.\n") + path, u(text::Blad), MsgIcon::Error);
        return;
    }
    // 4.
    if (!openAlarmTexts())
        return;
    // 5. The kind boxes and the alarm filter as shown.
    MonthPath = q8(file->string());
    // The alarm filter applies only when the box is checked and a filter has been set.
    const bool filterOn = CheckFiltr->isChecked() && alarmIds_;
    // From here on the file is named as it is on the disk.
    if (!showMonth(boxes(), filterOn ? alarmIds_ : std::nullopt, MonthPath))
        return;
    KindFilter = q8(kindFilterText(boxes()));
    // The filter texts are updated only after a successful read, so a failed read keeps the
    // previous ones.
    TableFilter = filterOn ? KindFilter + "AND" + AlarmFilter : KindFilter;
    // 6.
    if (const auto at = firstAtOrAfter(rows_, start))
        DBGrid1->selectRow(static_cast<int>(*at));
}

bool TDlgAlarm::showMonth(const raport::EventKinds& kinds, const std::optional<std::vector<int64_t>>& ids,
                          const QString& path)
{
    std::vector<raport::EventViewRow> rows;
    std::string error;
    const QString named = path; // `path` may be MonthPath itself, cleared below
    if (!readEventMonth(MonthPath.toStdString(), kinds, ids, texts_, rows, &error)) {
        // Nothing of a month that cannot be read whole is shown, not even what came before the fault.
        MonthPath.clear();
        // Rows and grid are emptied and MonthPath is cleared, so a later box click reads nothing
        // until the next search.
        rows_.clear();
        fillGrid();
        host_.message(QStringLiteral("Nie można otworzyć pliku alarmów.\n") + named + "\n" + q8(error), u(text::Blad),
                      MsgIcon::Error);
        return false;
    }
    // The event under the cursor stays under it when it is still shown.
    std::optional<std::pair<archive::TimeMs, int64_t>> current;
    // An event is identified by its time and count. When several shown rows match, the last of
    // them is selected.
    if (const int r = DBGrid1->currentRow(); r >= 0 && r < static_cast<int>(rows_.size()))
        current = std::pair{rows_[static_cast<size_t>(r)].Time, rows_[static_cast<size_t>(r)].Count};
    rows_ = std::move(rows);
    fillGrid();
    // Without a remembered event the first row is selected, and nothing is selected when the grid
    // is empty.
    int select = rows_.empty() ? -1 : 0;
    if (current)
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].Time == current->first && rows_[i].Count == current->second)
                select = static_cast<int>(i);
    if (select >= 0)
        DBGrid1->selectRow(select);
    return true;
}

void TDlgAlarm::fillGrid()
{
    // Resetting to zero rows first drops every old item before the new count is set.
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const raport::EventViewRow& e = rows_[static_cast<size_t>(r)];
        // A missing priority shows as an empty cell and not as 0.
        const QString cells[6] = {q8(e.Eve),
                                  q8(platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", archive::msToDays(e.Time))),
                                  q8(e.Group), e.Pr ? QString::number(*e.Pr) : QString(), q8(e.Name),
                                  q8(e.Descript)};
        for (int c = 0; c < 6; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // The event and priority columns are centred.
            if (c == 0 || c == 3)
                it->setTextAlignment(Qt::AlignCenter);
            DBGrid1->setItem(r, c, it);
        }
    }
    fitColumns(DBGrid1);
}

void TDlgAlarm::applyCombined(bool alarms)
{
    KindFilter = q8(kindFilterText(boxes()));
    const bool withAlarms = alarms && alarmIds_;
    TableFilter = withAlarms ? KindFilter + "AND" + AlarmFilter : KindFilter;
    // With no month shown, or after a failed read, only the filter texts change.
    if (!MonthPath.isEmpty())
        showMonth(boxes(), withAlarms ? alarmIds_ : std::nullopt, MonthPath);
}

void TDlgAlarm::CheckZalClick() { applyCombined(CheckFiltr->isChecked()); }

void TDlgAlarm::CheckFiltrClick()
{
    // Turned on without an alarm filter: nothing changes.
    if (CheckFiltr->isChecked() && !alarmIds_)
        return;
    applyCombined(CheckFiltr->isChecked());
}

// The filter dialog is run modally through the host.
void TDlgAlarm::ButtonFiltrClick() { host_.runModal(*DlgFiltr); }

void TDlgAlarm::setAlarmFilter(std::optional<std::vector<int64_t>> ids)
{
    alarmIds_ = std::move(ids);
    // The grid is not read again here; the new ids apply at the next search or box click.
    AlarmFilter = alarmIds_ ? q8(alarmFilterText(*alarmIds_)) : QString();
}

void TDlgAlarm::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
    // Emitted after the base handler, with the dialog itself so the receiver can tell which one
    // closed.
    emit closed(this);
}

} // namespace raport::ui
