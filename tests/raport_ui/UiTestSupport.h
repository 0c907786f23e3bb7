#pragma once
// The report program's windows under test: a Qt application for the whole binary, message boxes
// and file dialogs answered by the test, a program folder with its configuration and data
// folders, report nodes in the tree, and the work table read back.
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "raport/core/Template.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/OknoGl.h"
#include "raport/ui/OknoTab.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/RaportApp.h"
#include "tests/raport_core/TestSupport.h"
#include "tests/raport_ui/RaportWidgets.h"

#include "raport/ui/DateTimePicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QMouseEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <fstream>
#include <optional>
#include <set>

namespace uitest {

namespace fs = std::filesystem;
using namespace raport;
using namespace raport::ui;

// One QApplication for the test binary.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "raport_ui_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

struct Shown {
    QString text, caption;
    MsgIcon icon;
    MsgButtons buttons;
};

// Records every message box; questions take the queued answers, then `answer`.
class FakeMessages : public MessageService {
public:
    MsgResult show(QWidget*, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                   MsgResult) override
    {
        shown.push_back({text, caption, icon, buttons});
        if (buttons == MsgButtons::Ok)
            return MsgResult::Ok;
        if (!answers.empty()) {
            const MsgResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return answer;
    }
    std::vector<Shown> shown;
    std::deque<MsgResult> answers;
    MsgResult answer = MsgResult::No;
};

class FakeFiles : public FileDialogService {
public:
    QString openFile(QWidget*, const QString& dir, const QString&, const QString&, const QString& title) override
    {
        dirs.push_back(dir);
        titles.push_back(title);
        return next;
    }
    QString saveFile(QWidget*, const QString& dir, const QString&, const QString&, const QString& title) override
    {
        dirs.push_back(dir);
        titles.push_back(title);
        return next;
    }
    QString next;
    std::vector<QString> dirs;
    std::vector<QString> titles;
};

inline QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
inline QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// A grid row with Windows-1250 cells; the cells not given are " ", as the editor saves them.
inline TemplateRow cells(const std::string& id, std::string_view kindUtf8, const std::string& min = " ",
                         const std::string& max = " ", const std::string& a = " ", const std::string& b = " ")
{
    TemplateRow r;
    for (auto& c : r)
        c = " ";
    r[gcId] = id;
    r[gcWartosc] = platform::utf8ToCp1250(kindUtf8);
    r[gcFormat] = "###0.###";
    r[gcMin] = min;
    r[gcMax] = max;
    r[gcA] = a;
    r[gcB] = b;
    return r;
}

// Every shown column of a table is as wide as its title and each text it holds, so nothing is
// cut or elided.
inline void expectColumnsFit(const QTableView* table)
{
    const QAbstractItemModel* m = table->model();
    ASSERT_NE(m, nullptr);
    const QHeaderView* header = table->horizontalHeader();
    const QFontMetrics body(table->font());
    for (int c = 0; c < m->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        EXPECT_GE(table->columnWidth(c), header->sectionSizeHint(c))
            << "title of column " << c << ": " << m->headerData(c, Qt::Horizontal).toString().toStdString();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->data(m->index(r, c)).toString();
            EXPECT_GT(table->columnWidth(c), body.horizontalAdvance(text)) << "row " << r << ": " << text.toStdString();
        }
    }
}

// A window's picture for people to look at, saved in the test's folder and under screenshots/
// of the build tree; checks that something was drawn.
inline void savePicture(QWidget* window, const fs::path& testDir, const std::string& name, int minWidth = 800)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_GE(image.width(), minWidth);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << "an empty picture";
    const fs::path shots = fs::path(KALVERO_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    for (const fs::path& p : {testDir / name, shots / name}) {
        ASSERT_TRUE(image.save(q(p), "PNG")) << p;
        const QImage back(q(p));
        EXPECT_EQ(back.size(), image.size()) << p;
    }
}

struct WorkTable {
    std::vector<std::string> columns;
    std::vector<archive::TimeMs> times;                   // column 0, for layouts that start with Time
    std::vector<std::vector<std::optional<double>>> values; // the other columns
};

// The work table "~temp.db" of a folder, rows in the order written.
inline WorkTable readWorkTable(const fs::path& workDir, const platform::tables::TableLayout& layout)
{
    WorkTable w;
    for (const auto& c : layout.columns)
        w.columns.push_back(c.name);
    platform::tables::Database db;
    EXPECT_TRUE(db.open(workDir / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) << db.error();
    platform::tables::Statement st;
    EXPECT_TRUE(db.prepare("SELECT * FROM " + platform::tables::quoteIdentifier(kWorkTableName) + " ORDER BY rowid", st))
        << db.error();
    while (st.valid() && st.step() == platform::tables::Statement::Step::Row) {
        EXPECT_EQ(st.columnCount(), static_cast<int>(layout.columns.size()));
        w.times.push_back(st.int64At(0));
        std::vector<std::optional<double>> v;
        for (int c = 1; c < st.columnCount(); ++c)
            v.push_back(st.isNull(c) ? std::nullopt : std::optional<double>(st.realAt(c)));
        w.values.push_back(std::move(v));
    }
    return w;
}

struct AlarmRow {
    int64_t id, pr;
    std::string group, name, descript; // UTF-8
};

// An Alarm table with these rows in a folder.
inline void writeAlarmRows(const fs::path& folder, const std::vector<AlarmRow>& rows, const std::string& file = "Alarm.DB")
{
    platform::tables::Database db;
    const auto layout = archive::alarmLayout();
    ASSERT_TRUE(platform::tables::openTableFile(db, folder / file, platform::tables::Database::Mode::Create, &layout))
        << db.error();
    platform::tables::Appender a;
    ASSERT_TRUE(a.open(db, layout));
    for (const AlarmRow& r : rows) {
        const platform::tables::Value v[] = {r.id, r.pr, std::string_view(r.group), std::string_view(r.name),
                                             std::string_view(r.descript)};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
}

struct VariableRow {
    int64_t id;
    std::string name, unit, descript; // UTF-8
};

// A Variable table with these rows in a folder.
inline void writeVariableRows(const fs::path& folder, const std::vector<VariableRow>& rows)
{
    platform::tables::Database db;
    const auto layout = archive::variableLayout();
    ASSERT_TRUE(platform::tables::openTableFile(db, folder / "Variable.DB", platform::tables::Database::Mode::Create,
                                                &layout))
        << db.error();
    platform::tables::Appender a;
    ASSERT_TRUE(a.open(db, layout));
    for (const VariableRow& r : rows) {
        const platform::tables::Value v[] = {r.id, std::string_view(r.name), std::string_view(r.unit),
                                             std::string_view(r.descript)};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
}

// The program folder, its RAPORT.INI naming the configuration folder, and a data folder.
class RaportUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir.path() / "Program";
        config = dir.path() / "Konfiguracja";
        data = dir.path() / "Dane";
        fs::create_directories(program);
        fs::create_directories(config);
        fs::create_directories(data);
        std::ofstream(program / "RAPORT.INI") << "[Raport]\r\nDir=" << config.string() << "\r\n";
        platform::FormatSettings fs;
        fs.decimalSeparator = ',';
        fs.shortDateFormat = "yyyy-mm-dd";
        fs.dateSeparator = '-';
        platform::setDefaultFormatSettings(fs);
        services.messages = &messages;
        services.files = &files;
        services.clock = &clock;
        services.programFolder = program;
        // Modal dialogs are shown without a modal loop and answered by `onModal`; unanswered
        // ones are cancelled.
        services.runModal = [this](QDialog& d) {
            modalShown.push_back(d.objectName());
            d.show();
            QCoreApplication::processEvents();
            int r = QDialog::Rejected;
            if (onModal)
                r = onModal(d);
            d.hide();
            return r;
        };
        services.selectFolder = [this](QWidget*, const QString& initial, const QString& pattern, const QString& title) {
            folderAsks.push_back({initial, pattern, title});
            return nextFolder;
        };
    }

    void TearDown() override { windows = RaportWindows(); }

    void start(bool show = true)
    {
        windows = createRaportWindows(services);
        w = windows.main.get();
        if (show) {
            w->resize(1000, 700);
            w->show();
            QCoreApplication::processEvents();
        }
    }

    // A report node under one group; the tree reader makes these.
    QTreeWidgetItem* addReport(const QString& name, const QString& templateFile, const fs::path& dataDir)
    {
        if (!group) {
            group = new QTreeWidgetItem(uiOf(w).RapTree, QStringList{QStringLiteral("Grupa")});
        }
        return TOknoGl::addReportNode(group, name, templateFile, q(dataDir));
    }

    void select(QTreeWidgetItem* node) { uiOf(w).RapTree->setCurrentItem(node); }

    fs::path writeTemplate(const std::string& file, const ReportTemplate& t)
    {
        const fs::path p = config / file;
        EXPECT_TRUE(saveTemplateFile(p, t).ok());
        return p;
    }

    // The time range on the pickers (end-time mode), as the user sets it.
    void setRange(double startDays, double endDays)
    {
        uiOf(w).FDatePicker->setValue(platform::DateOf(startDays));
        uiOf(w).FTimePicker->setValue(1.0 + platform::TimeOf(startDays));
        uiOf(w).LDatePicker->setValue(platform::DateOf(endDays));
        uiOf(w).LTimePicker->setValue(1.0 + platform::TimeOf(endDays));
    }

    // Podgląd/Drukuj with the print options answered by `destination` ("Podgląd", "Plik"), from
    // the tool button or from the menu entry.
    enum class From { ToolBar, Menu };
    void printTo(const QString& destination, const std::function<void(QDialog&)>& preview = {},
                 From from = From::ToolBar)
    {
        onModal = [=](QDialog& d) {
            if (d.objectName() == QStringLiteral("OpcjeWydruku")) {
                for (QRadioButton* r : d.findChildren<QRadioButton*>())
                    if (r->text() == destination)
                        r->setChecked(true);
                return int(QDialog::Accepted);
            }
            if (preview)
                preview(d);
            return int(QDialog::Rejected);
        };
        if (from == From::Menu)
            uiOf(w).mPodglad->trigger();
        else
            uiOf(w).BtnPodglad->click();
        onModal = nullptr;
    }

    // The report views a command opens, each as "Tabela: " or "Wykres: " and its caption, closed
    // at once.
    std::vector<QString> viewsOpenedBy(const std::function<void()>& command)
    {
        std::vector<QString> opened;
        onModal = [&opened](QDialog& d) {
            if (qobject_cast<TOknoWkr*>(&d))
                opened.push_back(QStringLiteral("Wykres: ") + d.windowTitle());
            return int(QDialog::Rejected);
        };
        // The table view runs its own modal loop.
        QTimer::singleShot(0, [&opened] {
            if (TOknoTab* v = liveWindow<TOknoTab>("OknoTab"); v && v->isVisible()) {
                opened.push_back(QStringLiteral("Tabela: ") + v->windowTitle());
                v->reject();
            }
        });
        command();
        QCoreApplication::processEvents();
        onModal = nullptr;
        return opened;
    }

    std::vector<QString> captions() const
    {
        std::vector<QString> c;
        for (const Shown& s : messages.shown)
            c.push_back(s.caption);
        return c;
    }

    testsupport::TempFolder dir;
    fs::path program, config, data;
    FakeMessages messages;
    FakeFiles files;
    platform::ManualClock clock{platform::EncodeDateTime(2026, 3, 15, 13, 45, 0, 0)};
    RaportServices services;
    std::function<int(QDialog&)> onModal;
    std::vector<QString> modalShown;
    struct FolderAsk {
        QString initial, pattern, title;
    };
    std::vector<FolderAsk> folderAsks;
    QString nextFolder;
    RaportWindows windows;
    TOknoGl* w = nullptr;
    QTreeWidgetItem* group = nullptr;
};

} // namespace uitest
