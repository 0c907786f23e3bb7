#include "raport/ui/OknoTab.h"
#include "raport/ui/QtText.h"

#include <algorithm>

#include "platform/ansi/Cp1250.h"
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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace raport::ui {

TOknoTab::TOknoTab(const RaportServices& services, QWidget* owner) : QDialog(owner), services_(services)
{
    setObjectName(QStringLiteral("OknoTab"));
    SetHelpContext(this, hcReportType);
    setWindowTitle(QStringLiteral("Tabela"));
    resize(662, 468);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(113);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 4, 420, 16);
    Label11 = new QLabel(Panel1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setGeometry(8, 24, 300, 16);
    for (int p = 0; p < 8; ++p) {
        QLabel* l = new QLabel(QString(QChar('A' + p)) + QLatin1Char(':'), Panel1);
        l->setObjectName(QStringLiteral("Label%1").arg(3 + p));
        l->setGeometry(p < 4 ? 8 : 320, 48 + (p % 4) * 16, 300, 16);
        Legend[static_cast<size_t>(p)] = l;
    }
    ToFileBtn = new QPushButton(QStringLiteral("Do Pliku.."), Panel1);
    ToFileBtn->setObjectName(QStringLiteral("ToFileBtn"));
    ToFileBtn->setGeometry(440, 4, 100, 24);
    Button1 = new QPushButton(QStringLiteral("Do Excela"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(550, 4, 100, 24);
    BtnPodsumowanie = new QPushButton(QStringLiteral("Podsumowanie.."), Panel1);
    BtnPodsumowanie->setObjectName(QStringLiteral("BtnPodsumowanie"));
    BtnPodsumowanie->setGeometry(440, 20 + 4 + 4, 100, 24);
    // The buttons are as wide as the widest of their texts needs in the program's font.
    int buttonWidth = 100;
    for (QPushButton* b : {ToFileBtn, Button1, BtnPodsumowanie})
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    ToFileBtn->setGeometry(440, 4, buttonWidth, 24);
    Button1->setGeometry(440 + buttonWidth + 10, 4, buttonWidth, 24);
    BtnPodsumowanie->setGeometry(440, 20 + 4 + 4, buttonWidth, 24);
    resize(std::max(width(), Button1->geometry().right() + 8), height());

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
    if (!spec.legend) {
        // The top of the panel alone, the summary button below the export buttons whole.
        Panel1->setFixedHeight(std::max(48, BtnPodsumowanie->geometry().bottom() + 5));
        for (QLabel* l : Legend)
            l->hide();
    }
    for (size_t p = 0; p < Legend.size(); ++p)
        if (!spec.legendTexts[p].empty())
            Legend[p]->setText(u(spec.legendTexts[p]));
    BtnPodsumowanie->setVisible(spec.summaryButton);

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
    // A new workbook in a file of its own, handed to the desktop's spreadsheet program.
    QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/raport-XXXXXX.xlsx"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        message(QString::fromUtf8("Nie można utworzyć pliku arkusza w katalogu %1:\n%2")
                    .arg(QDir::toNativeSeparators(QDir::tempPath()), tmp.errorString()),
                u(text::Blad), MsgIcon::Error);
        return;
    }
    const QString file = tmp.fileName();
    tmp.close();
    std::string error;
    if (!raport::WriteXlsxFile(std::filesystem::path(file.toStdString()), db_, model_->spec(), error)) {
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
        QFile::remove(target);
        if (QFile::copy(file, target))
            message(QStringLiteral("Brak programu, który otworzyłby arkusz. Arkusz zapisano w pliku:\n") +
                        QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
                    u(text::Informacja), MsgIcon::Information);
        else
            message(u(raport::text::CannotCreate) + QLatin1Char('\n') + target, u(text::Blad), MsgIcon::Error);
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
