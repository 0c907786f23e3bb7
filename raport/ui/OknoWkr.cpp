/*
 * Builds the chart view's two pages, each with a tool bar, two read-out labels and a chart widget,
 * and routes the tool-bar actions to the parameters dialog, the clipboard and an SVG file. The
 * constructor creates all actions before building the pages, because buildPage puts the same
 * action objects on both tool bars. Build then fills both charts and the view's State through
 * buildViewCharts and hides the page whose chart has no series. Mouse moves on either chart reach
 * mouseMoved with the page index captured when the page was built. Copy and save work on the chart
 * of the current tab.
 */
#include "raport/ui/OknoWkr.h"
#include "raport/ui/QtText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "platform/ansi/Cp1250.h"
#include "raport/ui/DlgParam.h"
#include "raport/ui/UiTexts.h"

namespace raport::ui {

namespace out = raport::output;

namespace {

constexpr std::string_view kCannotCreate = "Nie można utworzyć okna - Parametry wykresu."; // 50067
constexpr std::string_view kReplace = "Plik o tej nazwie już istnieje.\r%1\rCzy go zastąpić?";  // 50068

QString fmt(const char* pattern, double v, bool dateTime)
{
    try {
        const auto& fs = platform::defaultFormatSettings();
        return QString::fromStdString(platform::cp1250ToUtf8(dateTime ? platform::FormatDateTime(pattern, v, fs)
                                                                      : platform::FormatFloat(pattern, v, fs)));
    } catch (const platform::FormatError&) {
        return QStringLiteral("????");
    }
}

} // namespace

// The application palette's button colour; buildPage uses it as each chart's background, with a
// white wall.
QColor TOknoWkr::buttonFace() { return QApplication::palette().color(QPalette::Button); }

TOknoWkr::TOknoWkr(const RaportServices& services, QWidget* owner) : QDialog(owner), services_(services)
{
    setObjectName(QStringLiteral("OknoWkr"));
    SetHelpContext(this, hcReportType);
    resize(767, 559);

    // Each action shows its hint as text, tool tip and status tip, and carries a "category"
    // property. It is parented to the dialog and calls the given member function when triggered.
    auto action = [this](const char* name, const QString& hint, const QString& category, void (TOknoWkr::*h)()) {
        auto* a = new QAction(hint, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setProperty("category", category);
        connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
        return a;
    };
    const QString params = QStringLiteral("Parametry wykresu"), chart = QStringLiteral("Wykres");
    ParamX = action("ParamX", QStringLiteral("Oś X"), params, &TOknoWkr::ParamXExecute);
    ParamY = action("ParamY", QStringLiteral("Oś Y"), params, &TOknoWkr::ParamYExecute);
    ParamL = action("ParamL", QStringLiteral("Legenda"), params, &TOknoWkr::ParamLExecute);
    ParamSerie = action("ParamSerie", QStringLiteral("Serie"), params, &TOknoWkr::ParamSerieExecute);
    Poziom = action("Poziom", QStringLiteral("Poziomice"), params, &TOknoWkr::PoziomExecute);
    WykrCopy = action("WykrCopy", QStringLiteral("Kopiuj do schowka"), chart, &TOknoWkr::WykrCopyExecute);
    // The shortcut works only inside this dialog and its children. Adding the action to the dialog
    // itself lets Ctrl+C fire on whichever page is shown.
    WykrCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    WykrCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(WykrCopy);
    WykrSave = action("WykrSave", QStringLiteral("Zapisz do pliku"), chart, &TOknoWkr::WykrSaveExecute);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both pages are built only now, since each tool bar receives the action pointers assigned
    // above.
    TabSheet1 = buildPage(0);
    TabSheet2 = buildPage(1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Wykres A"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Wykres B"));
    PageControl1->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
}

TOknoWkr::~TOknoWkr()
{
}

QWidget* TOknoWkr::buildPage(int i)
{
    auto* page = new QWidget;
    page->setObjectName(i == 0 ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
    auto* bar = new QToolBar;
    bar->setObjectName(i == 0 ? QStringLiteral("ToolBar1") : QStringLiteral("ToolBar2"));
    bar->addActions({ParamX, ParamY, ParamL, ParamSerie, Poziom});
    bar->addSeparator();
    bar->addAction(WykrCopy);
    bar->addSeparator();
    bar->addAction(WykrSave);
    // The read-out sits beside the tool bar so that a narrow window does not fold it away.
    auto* top = new QHBoxLayout;
    // The Minimum horizontal policy keeps the bar at its natural width, leaving room for the
    // read-outs beside it.
    bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    top->addWidget(bar);
    top->addSpacing(20);
    // A positive width fixes the label's width (X, 160). Zero sets a 90-pixel minimum that may
    // grow (Y).
    auto readout = [top](const QString& name, const QString& text, int width) {
        auto* l = new QLabel(text);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (width > 0)
            l->setFixedWidth(width);
        else
            l->setMinimumWidth(90);
        top->addWidget(l);
        return l;
    };
    const QString letter = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
    QLabel* x = readout(QStringLiteral("LabelX") + letter, QStringLiteral("  X: "), 160);
    QLabel* y = readout(QStringLiteral("LabelY") + letter, QStringLiteral("  Y:"), 0);
    if (i == 0) {
        LabelXa = x;
        LabelYa = y;
        // On page A the level button also sets the background.
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(Poziom)))
            b->setToolTip(QStringLiteral("Poziomice i tło"));
    } else {
        LabelXb = x;
        LabelYb = y;
    }
    // Zoom and scroll are enabled, and the chart is drawn with the button-face background.
    auto* chart = new platform::chart::ChartWidget;
    chart->setObjectName(i == 0 ? QStringLiteral("DBChart1") : QStringLiteral("DBChart2"));
    chart->setZoomScroll(true);
    chart->chart().background = buttonFace();
    chart->chart().wall = Qt::white;
    (i == 0 ? DBChart1 : DBChart2) = chart;
    (i == 0 ? ToolBar1 : ToolBar2) = bar;
    // Capturing `i` lets both charts share mouseMoved while each updates only its own page's
    // labels.
    connect(chart, &platform::chart::ChartWidget::valueUnderMouse, this, [this, i](double vx, double vy) { mouseMoved(i, vx, vy); });
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    // The stretch comes after the read-outs, so extra width goes to their right.
    top->addStretch();
    v->addLayout(top);
    v->addWidget(chart, 1);
    return page;
}

// On a buildViewCharts failure this returns false with `error` set and leaves the tabs untouched.
// Otherwise only B having series hides tab A and selects B (hasA false, hasB true gives tab 0
// hidden, tab 1 shown, index 1). With no series at all, tab A alone stays visible.
bool TOknoWkr::Build(const QString& caption, const std::array<out::ChartSetup, 2>& setup, const out::ChartRows& rows,
                     std::string& error)
{
    setWindowTitle(caption);
    if (!out::buildViewCharts(DBChart1->chart(), DBChart2->chart(), State, setup, rows, error))
        return false;
    const bool hasA = DBChart1->chart().seriesCount() > 0, hasB = DBChart2->chart().seriesCount() > 0;
    PageControl1->setTabVisible(0, !(hasB && !hasA));
    PageControl1->setTabVisible(1, hasB);
    PageControl1->setCurrentIndex(hasB && !hasA ? 1 : 0);
    return true;
}

// Any index other than 1, including -1 when there is no current tab, counts as chart A.
int TOknoWkr::activeChart() const { return PageControl1->currentIndex() == 1 ? 1 : 0; }

// X is formatted as a date-time in two parts joined by a space; Y is formatted with two decimals.
void TOknoWkr::mouseMoved(int chart, double x, double y)
{
    (chart == 0 ? LabelXa : LabelXb)->setText(QStringLiteral(" X:  ") + fmt("ddddd", x, true) + ' ' + fmt("tt", x, true));
    (chart == 0 ? LabelYa : LabelYb)->setText(QStringLiteral(" Y:  ") + fmt("0.00", y, false));
}

// If constructing the dialog throws a std::exception, the user is told and nothing opens.
// Otherwise unique_ptr frees the dialog once its modal run ends, whether the runModal service or
// exec ran it.
void TOknoWkr::OpenParams(int page)
{
    TDlgParam* dlg = nullptr;
    try {
        dlg = new TDlgParam(services_, this);
    } catch (const std::exception&) {
        services_.messages->show(this, u(kCannotCreate), u(text::Blad), MsgIcon::None);
        return;
    }
    std::unique_ptr<TDlgParam> owned(dlg);
    dlg->PageControl->setCurrentIndex(page);
    if (services_.runModal)
        services_.runModal(*dlg);
    else
        dlg->exec();
}

// The clipboard receives an SVG rendering at the widget's current size and a raster picture of the
// widget. The clipboard takes ownership of the QMimeData.
void TOknoWkr::WykrCopyExecute()
{
    platform::chart::ChartWidget* w = chartWidget(activeChart());
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), out::chartSvg(w->chart(), w->size()));
    mime->setImageData(w->render());
    QApplication::clipboard()->setMimeData(mime);
}

void TOknoWkr::WykrSaveExecute()
{
    platform::chart::ChartWidget* w = chartWidget(activeChart());
    const QString file =
        services_.files->saveFile(this, WorkDir, QStringLiteral("pliki wykresu (*.svg)"), QStringLiteral("svg"));
    // An empty name from the save dialog means the user cancelled.
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        // The '\r' separators in the question become newlines, and No is the default answer.
        QString ask = u(kReplace).arg(file);
        ask.replace('\r', '\n');
        if (services_.messages->show(this, ask, u(text::Uwaga), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) !=
            MsgResult::Yes)
            return;
    }
    // Written whole or not at all: a failed write leaves an existing file as it was.
    QSaveFile out(file);
    // The SVG is built at the widget's size, as for the clipboard copy.
    const QByteArray svg = out::chartSvg(w->chart(), w->size());
    // A failed open, a short write or a failed commit each produce one error message with the file
    // name and the QSaveFile reason.
    if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size() || !out.commit())
        services_.messages->show(this, QString::fromUtf8("Nie można zapisać pliku %1:\n%2").arg(file, out.errorString()),
                                 u(text::Blad), MsgIcon::Error);
}

} // namespace raport::ui
