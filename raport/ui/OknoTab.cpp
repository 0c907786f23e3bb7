#include "raport/ui/OknoTab.h"
#include "raport/ui/QtText.h"

#include <algorithm>

#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"
#include "raport/core/ReportTypes.h"
#include "raport/core/TableExport.h"
#include "raport/core/TableFailure.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/ColumnFit.h"
#include "raport/ui/UiTexts.h"
#include "raport/ui/WorkTableModel.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace raport::ui {

TOknoTab::TOknoTab(const RaportServices& services, QWidget* owner) : QDialog(owner), services_(services)
{
    setObjectName(QStringLiteral("OknoTab"));
    SetHelpContext(this, hcReportType);
    setWindowTitle(QStringLiteral("Tabela"));
    resize(662, 468);

    // The header: the range and the record count at the left, the three buttons in one row at
    // the right, and below them the legend in two columns of four (E to H from x = 320). Rows
    // take the font's height, so no button reaches into the legend whatever the font.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label11 = new QLabel(Panel1);
    Label11->setObjectName(QStringLiteral("Label11"));
    ToFileBtn = new QPushButton(QStringLiteral("Do Pliku.."), Panel1);
    ToFileBtn->setObjectName(QStringLiteral("ToFileBtn"));
    Button1 = new QPushButton(QStringLiteral("Do Excela"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    BtnPodsumowanie = new QPushButton(QStringLiteral("Podsumowanie.."), Panel1);
    BtnPodsumowanie->setObjectName(QStringLiteral("BtnPodsumowanie"));
    // The buttons are as wide as the widest of their texts needs in the program's font.
    int buttonWidth = 100;
    for (QPushButton* b : {ToFileBtn, Button1, BtnPodsumowanie})
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    for (QPushButton* b : {ToFileBtn, Button1, BtnPodsumowanie})
        b->setFixedWidth(buttonWidth);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(Label2);
    texts->addWidget(Label11);
    texts->addStretch();
    header_ = new QHBoxLayout;
    header_->setSpacing(10);
    header_->addStrut(40); // the legend starts at y = 48, as designed, or lower for a larger font
    header_->addLayout(texts, 1);
    for (QPushButton* b : {ToFileBtn, Button1, BtnPodsumowanie})
        header_->addWidget(b, 0, Qt::AlignTop);

    auto* legend = new QGridLayout;
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setHorizontalSpacing(8);
    legend->setVerticalSpacing(0);
    legend->setColumnMinimumWidth(0, 320 - 8 - 8);
    legend->setColumnStretch(1, 1);
    for (int p = 0; p < 8; ++p) {
        QLabel* l = new QLabel(QString(QChar('A' + p)) + QLatin1Char(':'), Panel1);
        l->setObjectName(QStringLiteral("Label%1").arg(3 + p));
        // A long legend widens the window (see Fill), yet never holds it wider than the screen.
        l->setMinimumWidth(1);
        legend->addWidget(l, p % 4, p / 4);
        Legend[static_cast<size_t>(p)] = l;
    }
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(8, 4, 8, 1);
    panel->setSpacing(4);
    panel->addLayout(header_);
    panel->addLayout(legend);
    panel->addStretch();
    Panel1->setFixedHeight(panelHeight(true));
    resize(std::max(width(), Panel1->sizeHint().width()), height());

    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 4);
    DBGrid->verticalHeader()->setFixedWidth(12);

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    const std::array<std::pair<const char*, const char*>, 4> buttons = {
        {{"|<", "Pierwszy rekord"}, {"<", "Poprzedni rekord"}, {">", "Następny rekord"}, {">|", "Ostatni rekord"}}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(QString::fromLatin1(buttons[i].first));
        b->setToolTip(u(buttons[i].second));
        nav->addWidget(b);
        NavButtons[i] = b;
    }
    nav->addStretch();
    connect(NavButtons[0], &QToolButton::clicked, this, [this] { moveTo(0); });
    connect(NavButtons[1], &QToolButton::clicked, this,
            [this] { moveTo(std::max(0, DBGrid->currentIndex().row() - 1)); });
    connect(NavButtons[2], &QToolButton::clicked, this, [this] { moveTo(DBGrid->currentIndex().row() + 1); });
    connect(NavButtons[3], &QToolButton::clicked, this, [this] {
        if (model_)
            moveTo(model_->rowCount() - 1);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(DBNavigator1);

    connect(ToFileBtn, &QPushButton::clicked, this, [this] { ToFileBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnPodsumowanie, &QPushButton::clicked, this, [this] { BtnPodsumowanieClick(); });
}

TOknoTab::~TOknoTab()
{
    DBGrid->setModel(nullptr);
    delete model_;
    db_.close();
}

bool TOknoTab::Fill(const TableViewInput& in, std::string& error)
{
    setWindowTitle(in.title);
    Label2->setText(u(raport::timeRangeText(in.StartTime, in.EndTime)));
    const std::filesystem::path file = std::filesystem::path(in.WorkDir.toStdString()) / raport::kWorkTableFile;
    db_.close();
    if (!platform::tables::openTableFile(db_, file, platform::tables::Database::Mode::ReadOnly)) {
        error = raport::tableFailureReason(file, db_.errorCode());
        return false;
    }
    const raport::ViewSpec spec = raport::tableViewSpec(in.reportType, in.grid, in.rowRecords, in.editFormat);
    const int64_t rows = raport::workTableRows(db_, error);
    if (rows < 0)
        return false;
    // The work table of another report type lacks this type's fields.
    if (!raport::workTableFits(db_, spec, error))
        return false;
    for (size_t p = 0; p < Legend.size(); ++p) {
        Legend[p]->setVisible(spec.legend);
        if (!spec.legendTexts[p].empty())
            Legend[p]->setText(u(spec.legendTexts[p]));
    }
    BtnPodsumowanie->setVisible(spec.summaryButton);
    Panel1->setFixedHeight(panelHeight(spec.legend));
    // Wide enough for the whole legend, as far as the screen allows.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().width() : width();
    resize(std::clamp(Panel1->layout()->sizeHint().width(), width(), std::max(width(), most)), height());

    DBGrid->setModel(nullptr);
    delete model_;
    model_ = new WorkTableModel(db_, spec, rows, this);
    DBGrid->setModel(model_);
    for (size_t i = 0; i < spec.columns.size(); ++i)
        DBGrid->setColumnHidden(static_cast<int>(i), !spec.columns[i].visible);
    fitColumns(DBGrid);
    Label11->setText(u(raport::recordCountText(rows)));
    SummaryText = in.summary;
    return true;
}

int TOknoTab::panelHeight(bool legend) const
{
    // The design's heights (113 with the legend, 48 without), or more when the font needs it.
    Panel1->layout()->activate();
    if (legend)
        return std::max(113, Panel1->layout()->sizeHint().height());
    return std::max(48, Panel1->layout()->contentsMargins().top() + header_->sizeHint().height() + 4);
}

void TOknoTab::moveTo(int row)
{
    if (!model_ || model_->rowCount() == 0)
        return;
    row = std::clamp(row, 0, model_->rowCount() - 1);
    const int column = std::max(0, DBGrid->currentIndex().column());
    DBGrid->setCurrentIndex(model_->index(row, column));
}

void TOknoTab::message(const QString& text, const QString& caption, MsgIcon icon)
{
    if (services_.messages)
        services_.messages->show(this, text, caption, icon);
}

void TOknoTab::BtnPodsumowanieClick()
{
    // A plain box with the application's title.
    message(SummaryText, u(text::AppTitle), MsgIcon::None);
}

bool TOknoTab::WriteCsvFile(const QString& path)
{
    if (!model_)
        return false;
    std::string error;
    if (!raport::WriteCsvFile(std::filesystem::path(path.toStdString()), db_, model_->spec(), error)) {
        message(u(error), u(text::Blad), MsgIcon::Error);
        return false;
    }
    return true;
}

void TOknoTab::ToFileBtnClick()
{
    if (!services_.files)
        return;
    const QString path = services_.files->saveFile(this, QStringLiteral("."),
                                                   QStringLiteral("pliki (*.csv);;wszystkie (*.*)"), QStringLiteral("csv"));
    if (path.isEmpty() || !mayReplace(path))
        return;
    WriteCsvFile(path);
}

bool TOknoTab::mayReplace(const QString& path)
{
    return !QFileInfo::exists(path) || !services_.messages ||
           services_.messages->show(this, u(raport::text::FileExists) + QLatin1Char('\n') + u(raport::text::Replace),
                                    u(raport::text::Uwaga), MsgIcon::Question, MsgButtons::YesNo,
                                    MsgResult::No) == MsgResult::Yes;
}

void TOknoTab::ExportToExcel()
{
    if (!model_)
        return;
    // A new workbook in a file of its own, handed to the desktop's spreadsheet program. It is
    // made with the mode of any new file (the umask decides), as the CSV export is.
    std::string why;
    const std::string made = platform::createUniqueFile(QDir::tempPath().toStdString(), "raport-", ".xlsx", &why);
    if (made.empty()) {
        message(QString::fromUtf8("Nie można utworzyć pliku arkusza w katalogu %1:\n%2")
                    .arg(QDir::toNativeSeparators(QDir::tempPath()), QString::fromStdString(why)),
                u(text::Blad), MsgIcon::Error);
        return;
    }
    const QString file = QString::fromStdString(made);
    std::string error;
    if (!raport::WriteXlsxFile(std::filesystem::path(made), db_, model_->spec(), error)) {
        QFile::remove(file);
        message(u(error), u(text::Blad), MsgIcon::Error);
        return;
    }
    const bool opened = services_.openDocument ? services_.openDocument(file) : openWithDesktopProgram(file);
    if (opened)
        return;
    // No program opens it here: the user keeps the workbook where he chooses.
    const QString target = services_.files ? services_.files->saveFile(this, QStringLiteral("."),
                                                                       QStringLiteral("arkusz (*.xlsx)"),
                                                                       QStringLiteral("xlsx"))
                                           : QString();
    if (!target.isEmpty() && mayReplace(target)) {
        // Written whole and renamed into place: a new file gets the mode of any new file, a
        // replaced one keeps its own, and a failure leaves the old file as it was. (A copy
        // would take the temporary file's mode along.)
        const auto bytes = platform::readFile(made);
        why.clear();
        if (bytes && platform::writeFileAtomic(target.toStdString(), *bytes, &why))
            message(QStringLiteral("Brak programu, który otworzyłby arkusz. Arkusz zapisano w pliku:\n") +
                        QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
                    u(text::Informacja), MsgIcon::Information);
        else
            message(u(raport::text::CannotCreate) + QLatin1Char('\n') + target +
                        (why.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(why)),
                    u(text::Blad), MsgIcon::Error);
    }
    QFile::remove(file);
}

void TOknoTab::FormClose() { db_.close(); }

void TOknoTab::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
    if (e->isAccepted())
        FormClose();
}

} // namespace raport::ui
