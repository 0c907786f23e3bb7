/*
 * Builds the template editor's controls in pieces that the frame places, fills them from a
 * ReportTemplate and reads them back into one. Each user signal goes through host_.guarded to one
 * of the Events callbacks, or to the axis, limit or summer-date handlers that keep dependent
 * controls in step. flagBoxes pairs each template flag with its check box, so applyFields and
 * readFields treat all flags in one loop. That list and every later method use the control
 * pointers, so the build functions must run first. The report page's limit edits (DMax/DMin)
 * follow the chart page's Max/Min through takeLimits, limitsSaved and chartSetups.
 */
#include "raport/ui/TemplateEditorPart.h"
#include "raport/ui/QtText.h"

#include "platform/ansi/Cp1250.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "raport/core/Generation.h"
#include "raport/output/NamedReports.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace raport::ui {

namespace out = raport::output;

namespace {

// An index outside the list clears the selection instead of picking an item. With 5 items, index 7
// or -1 both give -1.
void setIndex(QComboBox* c, int32_t index) { c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1); }

// The general number format of the user's locale.
QString numberText(double v)
{
    try {
        return fromAnsi(platform::FormatFloat("", v));
    } catch (const platform::FormatError&) {
        return QStringLiteral("????");
    }
}

void reportTimeLimits(ChartControls& c)
{
    // The report page's limit edits are enabled only while their offer boxes are checked.
    c.DMax->setEnabled(c.CMax->isChecked());
    c.DMin->setEnabled(c.CMin->isChecked());
}

} // namespace

// Each check box of the template's flag word; the radio buttons are the frame's.
struct TemplateEditorPart::FlagBox {
    TemplateFlag flag;
    QCheckBox* box;
};

TemplateEditorPart::TemplateEditorPart(RaportHost& host, Events events) : host_(host), events_(std::move(events)) {}

TemplateEditorPart::~TemplateEditorPart() = default;

std::vector<TemplateEditorPart::FlagBox> TemplateEditorPart::flagBoxes() const
{
    // Built anew on each call from the current pointers, so before the build functions it holds
    // null boxes.
    return {{tfCheckAWysT, ChartA.WysT},      {tfCheckBWysT, ChartB.WysT},
            {tfCheckAWysX, ChartA.WysX},      {tfCheckBWysX, ChartB.WysX},
            {tfCheckAWysY, ChartA.WysY},      {tfCheckBWysY, ChartB.WysY},
            {tfCheckALog, ChartA.Log},        {tfCheckBLog, ChartB.Log},
            {tfCheckAAuto, ChartA.Auto},      {tfCheckBAuto, ChartB.Auto},
            {tfCheckAAutoMax, ChartA.AutoMax}, {tfCheckBAutoMax, ChartB.AutoMax},
            {tfCheckAAutoMin, ChartA.AutoMin}, {tfCheckBAutoMin, ChartB.AutoMin},
            {tfCheckAMax, ChartA.CMax},       {tfCheckBMax, ChartB.CMax},
            {tfCheckAMin, ChartA.CMin},       {tfCheckBMin, ChartB.CMin},
            {tfCheckZal, CheckZal},           {tfCheckWyl, CheckWyl},
            {tfCheckPot, CheckPot},           {tfCheckN1, CheckN1},
            {tfCheckN2, CheckN2},             {tfCheckN3, CheckN3},
            {tfCheckSummary, CheckSummary}};
}

// ---- the form ----

void TemplateEditorPart::buildTypeFields(QGridLayout* g)
{
    EditTitle = new QLineEdit;
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    // The name comes from the report node through setTitle, so the user cannot edit it here.
    EditTitle->setEnabled(false);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    ComboTyp = new QComboBox;
    ComboTyp->setObjectName(QStringLiteral("ComboTyp"));
    // Items follow reportKinds in order, so a combo index is a report type index.
    for (const ReportKind& k : reportKinds())
        ComboTyp->addItem(QString::fromUtf8(k.name.data(), static_cast<qsizetype>(k.name.size())));
    g->addWidget(new QLabel(QStringLiteral("Nazwa:")), 0, 0);
    g->addWidget(EditTitle, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Typ raportu:")), 1, 0);
    g->addWidget(ComboTyp, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Nagłówek raportu:")), 2, 0, Qt::AlignTop);
    g->addWidget(Memo1, 2, 1);
    // F1 by the control under the focus.
    SetHelpContext(ComboTyp, hcReportType);
    // activated fires only on a user's choice, so setIndex and setReportType do not reach
    // typeChosen. textChanged fires on setPlainText too, so applyFields also reaches edited.
    connect(ComboTyp, &QComboBox::activated, this, [this] { host_.guarded([this] { events_.typeChosen(); }); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { host_.guarded([this] { events_.edited(); }); });
}

QGroupBox* TemplateEditorPart::buildDataBox()
{
    auto* data = new QGroupBox(QStringLiteral("Parametry danych"));
    auto* dl = new QHBoxLayout(data);
    ComboOkres = new QComboBox;
    ComboOkres->setObjectName(QStringLiteral("ComboOkres"));
    // The period combo's index is the template's period value.
    ComboOkres->addItems(itemsOf(kAggregationPeriodNames));
    connect(ComboOkres, &QComboBox::activated, this, [this] { host_.guarded([this] { events_.periodChosen(); }); });
    EditFormat = new QLineEdit(QStringLiteral("###0.###"));
    EditFormat->setObjectName(QStringLiteral("EditFormat"));
    dl->addWidget(new QLabel(QStringLiteral("okres:")));
    dl->addWidget(ComboOkres);
    dl->addWidget(new QLabel(QStringLiteral("format danych:")));
    dl->addWidget(EditFormat);
    dl->addStretch(1);
    // textEdited, unlike textChanged, ignores setText, so filling the form does not report an
    // edit.
    connect(EditFormat, &QLineEdit::textEdited, this, [this] { host_.guarded([this] { events_.edited(); }); });
    return data;
}

QHBoxLayout* TemplateEditorPart::buildChartLimits()
{
    auto* charts = new QHBoxLayout;
    for (auto [c, letter] : {std::pair{&ChartA, 'A'}, std::pair{&ChartB, 'B'}}) {
        auto* box = new QGroupBox(QStringLiteral("Wykres %1").arg(QChar(letter)));
        auto* g = new QGridLayout(box);
        // Both limits start at "0" and disabled. reportTimeLimits and takeLimits enable them when
        // their offer boxes are checked.
        c->DMax = new QLineEdit(QStringLiteral("0"));
        c->DMin = new QLineEdit(QStringLiteral("0"));
        // For example, chart B's maximum is named "EditBDMax".
        c->DMax->setObjectName(QStringLiteral("Edit%1DMax").arg(QChar(letter)));
        c->DMin->setObjectName(QStringLiteral("Edit%1DMin").arg(QChar(letter)));
        c->DMax->setEnabled(false);
        c->DMin->setEnabled(false);
        g->addWidget(new QLabel(QStringLiteral("Maksimum:")), 0, 0);
        g->addWidget(c->DMax, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Minimum:")), 1, 0);
        g->addWidget(c->DMin, 1, 1);
        charts->addWidget(box);
    }
    return charts;
}

QGroupBox* TemplateEditorPart::buildPrintBox()
{
    auto* print = new QGroupBox(QStringLiteral("Wydruk"));
    auto* pl = new QVBoxLayout(print);
    CheckN1 = new QCheckBox(QStringLiteral("nagłówek na pierwszej stronie"));
    CheckN2 = new QCheckBox(QStringLiteral("nagłówek na pozostałych stronach"));
    CheckN3 = new QCheckBox(QStringLiteral("stopka"));
    CheckSummary = new QCheckBox(QStringLiteral("Podsumowanie"));
    CheckN1->setObjectName(QStringLiteral("CheckN1"));
    CheckN2->setObjectName(QStringLiteral("CheckN2"));
    CheckN3->setObjectName(QStringLiteral("CheckN3"));
    CheckSummary->setObjectName(QStringLiteral("CheckSummary"));
    // The three header and footer options start checked; the summary does not.
    for (QCheckBox* c : {CheckN1, CheckN2, CheckN3}) {
        c->setChecked(true);
        pl->addWidget(c);
    }
    pl->addWidget(CheckSummary);
    for (QCheckBox* c : {CheckN1, CheckN2, CheckN3, CheckSummary})
        connect(c, &QCheckBox::clicked, this, [this] { host_.guarded([this] { events_.edited(); }); });
    return print;
}

QWidget* TemplateEditorPart::buildChartPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabWykres"));
    auto* l = new QVBoxLayout(page);
    const auto edited = [this] { host_.guarded([this] { events_.edited(); }); };
    PageControl2 = new QTabWidget;
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    l->addWidget(PageControl2);
    for (auto [c, letter] : {std::pair{&ChartA, 'A'}, std::pair{&ChartB, 'B'}}) {
        const QString L(QChar{letter});
        // Names are prefix + letter + suffix: "Check", 'A', "WysT" gives "CheckAWysT". The
        // "dostępne" boxes therefore become CheckAMin/CheckAMax beside the edits
        // EditAMin/EditAMax.
        auto named = [&L](auto* w, const char* prefix, const char* suffix) {
            w->setObjectName(QString::fromLatin1(prefix) + L + QString::fromLatin1(suffix));
            return w;
        };
        auto* tab = new QWidget;
        auto* g = new QGridLayout(tab);
        auto* title = new QGroupBox(QStringLiteral("Nazwa wykresu"));
        auto* tl = new QHBoxLayout(title);
        c->WysT = named(new QCheckBox(QStringLiteral("wyświetl")), "Check", "WysT");
        c->Title = named(new QLineEdit(u(raport::text::Wykres)), "Edit", "Title");
        tl->addWidget(c->WysT);
        tl->addWidget(c->Title);
        g->addWidget(title, 0, 0, 1, 2);

        auto* x = new QGroupBox(QStringLiteral("Oś X"));
        auto* xl = new QGridLayout(x);
        c->WysX = named(new QCheckBox(QStringLiteral("wyświetl")), "Check", "WysX");
        c->IncX = named(new QComboBox, "Combo", "IncX");
        c->IncX->addItems(itemsOf(text::XAxisSteps));
        c->FormatX = named(new QLineEdit(QStringLiteral("yy-MM-dd hh:mm:ss")), "Edit", "FormatX");
        // Only chart A's x-axis format is held to 19 characters; its default "yy-MM-dd hh:mm:ss"
        // has 17.
        if (letter == 'A')
            c->FormatX->setMaxLength(19);
        xl->addWidget(c->WysX, 0, 0);
        xl->addWidget(new QLabel(QStringLiteral("inkrementacja:")), 1, 0);
        xl->addWidget(c->IncX, 1, 1);
        xl->addWidget(new QLabel(QStringLiteral("format:")), 2, 0);
        xl->addWidget(c->FormatX, 2, 1);
        // Beside the taller Y box the X box keeps its own height.
        g->addWidget(x, 1, 0, Qt::AlignTop);

        auto* y = new QGroupBox(QStringLiteral("Oś Y"));
        auto* yl = new QGridLayout(y);
        c->WysY = named(new QCheckBox(QStringLiteral("wyświetl")), "Check", "WysY");
        c->Log = named(new QCheckBox(QStringLiteral("skala logarytmiczna")), "Check", "Log");
        c->Auto = named(new QCheckBox(QStringLiteral("automatyczna skala")), "Check", "Auto");
        c->AutoMax = named(new QCheckBox(QStringLiteral("auto maks")), "Check", "AutoMax");
        c->AutoMin = named(new QCheckBox(QStringLiteral("auto min")), "Check", "AutoMin");
        c->Max = named(new QLineEdit(QStringLiteral("0")), "Edit", "Max");
        c->Min = named(new QLineEdit(QStringLiteral("0")), "Edit", "Min");
        c->CMin = named(new QCheckBox(QStringLiteral("dostępne min")), "Check", "Min");
        c->CMax = named(new QCheckBox(QStringLiteral("dostępne maks")), "Check", "Max");
        c->Inc = named(new QLineEdit(QStringLiteral("0")), "Edit", "Inc");
        c->Format = named(new QLineEdit(QStringLiteral("###0.###")), "Edit", "Format");
        // The defaults show both axes with an automatic scale and "auto min" on, while "auto maks"
        // stays off.
        c->WysY->setChecked(true);
        c->WysX->setChecked(true);
        c->Auto->setChecked(true);
        c->AutoMin->setChecked(true);
        yl->addWidget(c->WysY, 0, 0);
        yl->addWidget(c->Log, 0, 1);
        yl->addWidget(c->Auto, 1, 0);
        yl->addWidget(c->AutoMax, 1, 1);
        yl->addWidget(c->AutoMin, 1, 2);
        yl->addWidget(new QLabel(QStringLiteral("maks:")), 2, 0);
        yl->addWidget(c->Max, 2, 1);
        yl->addWidget(c->CMax, 2, 2);
        yl->addWidget(new QLabel(QStringLiteral("min:")), 3, 0);
        yl->addWidget(c->Min, 3, 1);
        yl->addWidget(c->CMin, 3, 2);
        yl->addWidget(new QLabel(QStringLiteral("inkrementacja:")), 4, 0);
        yl->addWidget(c->Inc, 4, 1);
        yl->addWidget(new QLabel(QStringLiteral("format:")), 5, 0);
        yl->addWidget(c->Format, 5, 1);
        g->addWidget(y, 1, 1);
        // The room the boxes do not need stays below them, so the title box keeps to its line.
        g->setRowStretch(2, 1);
        PageControl2->addTab(tab, QStringLiteral("Wykres ") + L);

        for (QCheckBox* b : {c->WysT, c->WysX})
            connect(b, &QCheckBox::clicked, this, edited);
        connect(c->IncX, &QComboBox::activated, this, edited);
        for (QLineEdit* e : {c->Title, c->FormatX, c->Max, c->Inc, c->Format})
            connect(e, &QLineEdit::textEdited, this, edited);
        // The chart index (0 for A, 1 for B) is captured, so handlers need not compare pointers.
        const int chart = c == &ChartA ? 0 : 1;
        for (QCheckBox* b : {c->Auto, c->AutoMax, c->AutoMin})
            connect(b, &QCheckBox::clicked, this, [this, chart, b] { host_.guarded([&] { autoClicked(chart, b); }); });
        for (QCheckBox* b : {c->CMin, c->CMax})
            connect(b, &QCheckBox::clicked, this, [this, chart] { host_.guarded([&] { limitOfferClicked(chart); }); });
    }
    return page;
}

QGroupBox* TemplateEditorPart::buildEventKindsBox()
{
    auto* kinds = new QGroupBox(QStringLiteral("Zdarzenia"));
    auto* kl = new QVBoxLayout(kinds);
    CheckZal = new QCheckBox(QStringLiteral("załączenie"));
    CheckWyl = new QCheckBox(QStringLiteral("wyłączenie"));
    CheckPot = new QCheckBox(QStringLiteral("potwierdzenie"));
    CheckZal->setObjectName(QStringLiteral("CheckZal"));
    CheckWyl->setObjectName(QStringLiteral("CheckWyl"));
    CheckPot->setObjectName(QStringLiteral("CheckPot"));
    // Every kind of event until a template says otherwise.
    for (QCheckBox* c : {CheckZal, CheckWyl, CheckPot})
        c->setChecked(true);
    kl->addWidget(CheckZal);
    kl->addWidget(CheckWyl);
    kl->addWidget(CheckPot);
    kl->addStretch(1);
    for (QCheckBox* c : {CheckZal, CheckWyl, CheckPot})
        connect(c, &QCheckBox::clicked, this, [this] { host_.guarded([this] { events_.edited(); }); });
    return kinds;
}

QWidget* TemplateEditorPart::buildPeaksPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabOkresy"));
    auto* l = new QHBoxLayout(page);
    static const char* const names[12] = {"DatePLato1", "DatePLato2", "TimeLato1", "TimeLato2",
                                          "TimeLato3",  "TimeLato4",  "DatePZima1", "DatePZima2",
                                          "TimeZima1",  "TimeZima2",  "TimeZima3", "TimeZima4"};
    static const char* const labels[4] = {"Data rozpoczęcia", "Data zakończenia", "Szczyt przedpołudniowy",
                                          "Szczyt popołudniowy"};
    for (int season = 0; season < 2; ++season) {
        auto* box = new QGroupBox(season == 0 ? QStringLiteral("Okres letni") : QStringLiteral("Okres zimowy"));
        auto* g = new QGridLayout(box);
        for (int i = 0; i < 6; ++i) {
            const int k = season * 6 + i;
            // The first two pickers of each season are dates, the other four times.
            auto* p = new DateTimePicker(i < 2 ? DateTimePicker::Kind::Date : DateTimePicker::Kind::Time);
            p->setObjectName(QString::fromLatin1(names[k]));
            PeakPickers[static_cast<size_t>(k)] = p;
            // Dates one to a row; each peak's start and end side by side with a dash between.
            const int row = i < 2 ? i : 2 + (i - 2) / 2;
            if (i < 2 || i % 2 == 0)
                g->addWidget(new QLabel(QString::fromUtf8(labels[row])), row, 0);
            if (i >= 2 && i % 2 == 1)
                g->addWidget(new QLabel(QStringLiteral("-")), row, 2);
            g->addWidget(p, row, i < 2 || i % 2 == 0 ? 1 : 3);
        }
        // The stretch column and row past the pickers keep them packed at the top left.
        g->setColumnStretch(4, 1);
        g->setRowStretch(4, 1);
        l->addWidget(box);
    }
    for (size_t k : {size_t(6), size_t(7)}) {
        // Indexes 6 and 7 are the winter dates, which summerDateChanged sets from the summer
        // dates.
        PeakPickers[k]->setEnabled(false);
        PeakPickers[k]->setToolTip(QStringLiteral("Okres zimowy to reszta roku: jego daty wynikają z dat okresu letniego."));
    }
    for (size_t k : {size_t(0), size_t(1)})
        connect(PeakPickers[k], &DateTimePicker::valueEdited, this, [this] { host_.guarded([this] { summerDateChanged(); }); });
    // Any peak time marks the template.
    for (size_t k : {size_t(2), size_t(3), size_t(4), size_t(5), size_t(8), size_t(9), size_t(10), size_t(11)})
        connect(PeakPickers[k], &DateTimePicker::valueEdited, this, [this] { host_.guarded([this] { events_.marked(); }); });
    return page;
}

// ---- the template in and out ----

void TemplateEditorPart::applyFields(const ReportTemplate& t)
{
    const TemplateHeader& h = t.head;
    for (const FlagBox& f : flagBoxes())
        f.box->setChecked(t.has(f.flag));
    // setIndex turns a stored index the combo does not have into no selection.
    setIndex(ComboTyp, h.reportType);
    setIndex(ComboOkres, h.period);
    setIndex(ChartA.IncX, h.aIncX);
    setIndex(ChartB.IncX, h.bIncX);
    // The numbers are shown in the locale's general format, the form readFields parses back with
    // the locale's decimal separator.
    ChartA.Max->setText(numberText(h.aMax));
    ChartA.Min->setText(numberText(h.aMin));
    ChartB.Max->setText(numberText(h.bMax));
    ChartB.Min->setText(numberText(h.bMin));
    ChartA.Inc->setText(numberText(h.aInc));
    ChartB.Inc->setText(numberText(h.bInc));
    ChartA.Title->setText(fromAnsi(t.lines[tlATitle]));
    ChartB.Title->setText(fromAnsi(t.lines[tlBTitle]));
    ChartA.FormatX->setText(fromAnsi(t.lines[tlAFormatX]));
    ChartB.FormatX->setText(fromAnsi(t.lines[tlBFormatX]));
    ChartA.Format->setText(fromAnsi(t.lines[tlAFormat]));
    ChartB.Format->setText(fromAnsi(t.lines[tlBFormat]));
    EditFormat->setText(fromAnsi(t.lines[tlFormat]));
    QStringList header;
    for (const std::string& l : t.header)
        header << fromAnsi(l);
    // Each stored header line becomes one line of the memo.
    Memo1->setPlainText(header.join('\n'));
    // The same rules as a click on the Y-axis options.
    for (ChartControls* c : {&ChartA, &ChartB})
        applyAxisOptions(*c, nullptr);
}

bool TemplateEditorPart::readFields(ReportTemplate& t, bool strict) const
{
    TemplateHeader& h = t.head;
    for (const FlagBox& f : flagBoxes())
        t.set(f.flag, f.box->isChecked());
    // A combo with no selection stores -1.
    h.reportType = ComboTyp->currentIndex();
    h.period = ComboOkres->currentIndex();
    h.aIncX = ChartA.IncX->currentIndex();
    h.bIncX = ChartB.IncX->currentIndex();
    // The chart numbers in the user's number format.
    const char separator = platform::defaultFormatSettings().decimalSeparator;
    auto number = [separator](const QLineEdit* e, double& v) {
        return parseUserNumber(e->text().toStdString(), separator, v);
    };
    struct ChartNumbers {
        const ChartControls* c;
        double *max, *min, *inc;
        std::string_view error;
    };
    for (const ChartNumbers& n : {ChartNumbers{&ChartA, &h.aMax, &h.aMin, &h.aInc, text::BadChartA},
                                  ChartNumbers{&ChartB, &h.bMax, &h.bMin, &h.bInc, text::BadChartB}}) {
        // The && stops at the first number that does not convert, so the later fields of that
        // chart are not parsed. For example, a bad Max leaves Min and Inc unread.
        if (!(number(n.c->Max, *n.max) && number(n.c->Min, *n.min) && number(n.c->Inc, *n.inc))) {
            if (strict) {
                host_.message(u(n.error), u(text::Blad), MsgIcon::Error);
                // By then `t` already holds the flags and combo indexes, but not the text lines
                // and header.
                return false;
            }
        }
    }
    t.lines[tlATitle] = toAnsi(ChartA.Title->text());
    t.lines[tlBTitle] = toAnsi(ChartB.Title->text());
    t.lines[tlAFormatX] = toAnsi(ChartA.FormatX->text());
    t.lines[tlBFormatX] = toAnsi(ChartB.FormatX->text());
    t.lines[tlAFormat] = toAnsi(ChartA.Format->text());
    t.lines[tlBFormat] = toAnsi(ChartB.Format->text());
    // The name line is taken from EditTitle, which setTitle filled from the report node.
    t.lines[tlTitle] = toAnsi(EditTitle->text());
    t.lines[tlFormat] = toAnsi(EditFormat->text());
    t.header.clear();
    const QString memo = Memo1->toPlainText();
    // Without this check an empty memo would split into one empty string and store one blank
    // header line.
    if (!memo.isEmpty())
        for (const QString& l : memo.split('\n'))
            t.header.push_back(toAnsi(l));
    return true;
}

StatementPeriods TemplateEditorPart::peakPeriods() const
{
    StatementPeriods p;
    // Picker k goes to p.values[k], in the order of the names in buildPeaksPage.
    for (size_t i = 0; i < PeakPickers.size(); ++i)
        p.values[i] = PeakPickers[i]->value();
    return p;
}

void TemplateEditorPart::setPeakPeriods(const StatementPeriods& p)
{
    for (size_t i = 0; i < PeakPickers.size(); ++i)
        PeakPickers[i]->setValue(p.values[i]);
}

void TemplateEditorPart::takeLimits()
{
    for (ChartControls* c : {&ChartA, &ChartB}) {
        // The offered limits become editable, and both edits take the template's values whether
        // offered or not.
        c->DMax->setEnabled(c->CMax->isChecked());
        c->DMin->setEnabled(c->CMin->isChecked());
        c->DMax->setText(c->Max->text());
        c->DMin->setText(c->Min->text());
    }
}

void TemplateEditorPart::resetLimits()
{
    for (ChartControls* c : {&ChartA, &ChartB})
        for (QLineEdit* e : {c->DMax, c->DMin}) {
            // Each limit goes back to "0" and is locked until an offer is checked again.
            e->setText(QStringLiteral("0"));
            e->setEnabled(false);
        }
}

void TemplateEditorPart::limitsSaved()
{
    for (ChartControls* c : {&ChartA, &ChartB}) {
        // Only offered limits follow the saved template; the others keep what the report page
        // shows.
        if (c->CMax->isChecked())
            c->DMax->setText(c->Max->text());
        if (c->CMin->isChecked())
            c->DMin->setText(c->Min->text());
    }
}

std::array<out::ChartSetup, 2> TemplateEditorPart::chartSetups() const
{
    std::array<out::ChartSetup, 2> s;
    const ChartControls* controls[2] = {&ChartA, &ChartB};
    for (size_t i = 0; i < 2; ++i) {
        const ChartControls& c = *controls[i];
        out::ChartSetup& o = s[i];
        o.showTitle = c.WysT->isChecked();
        o.title = c.Title->text();
        o.showX = c.WysX->isChecked();
        o.stepIndex = c.IncX->currentIndex();
        o.formatX = c.FormatX->text();
        o.showY = c.WysY->isChecked();
        o.log = c.Log->isChecked();
        o.autoScale = c.Auto->isChecked();
        o.autoMax = c.AutoMax->isChecked();
        o.autoMin = c.AutoMin->isChecked();
        // An offered limit comes from the report page, otherwise from the chart page. The text is
        // passed on unparsed.
        o.max = c.CMax->isChecked() ? c.DMax->text() : c.Max->text();
        o.min = c.CMin->isChecked() ? c.DMin->text() : c.Min->text();
        o.inc = c.Inc->text();
        o.format = c.Format->text();
    }
    return s;
}

void TemplateEditorPart::setLayoutFields(uint8_t fields)
{
    // Each bit test turns into a bool, so any set bit enables its control. For example, feFormat |
    // fePeriod enables the data format and period and disables the whole chart page.
    EditFormat->setEnabled(fields & feFormat);
    PageControl2->setEnabled(fields & feChartAxes);
    ComboOkres->setEnabled(fields & fePeriod);
}

int TemplateEditorPart::reportType() const { return ComboTyp->currentIndex(); }

void TemplateEditorPart::setReportType(int type) { ComboTyp->setCurrentIndex(type); }

int TemplateEditorPart::period() const { return ComboOkres->currentIndex(); }

void TemplateEditorPart::setPeriod(int period) { ComboOkres->setCurrentIndex(period); }

void TemplateEditorPart::setTypeEnabled(bool on) { ComboTyp->setEnabled(on); }

void TemplateEditorPart::setTitle(const QString& title) { EditTitle->setText(title); }

QString TemplateEditorPart::title() const { return EditTitle->text(); }

QString TemplateEditorPart::dataFormat() const { return EditFormat->text(); }

QString TemplateEditorPart::headerText() const { return Memo1->toPlainText(); }

void TemplateEditorPart::clearHeader() { Memo1->clear(); }

void TemplateEditorPart::setStartSteps()
{
    // Both charts start on the same x-axis step entry.
    ChartA.IncX->setCurrentIndex(10);
    ChartB.IncX->setCurrentIndex(10);
}

// ---- handlers ----

void TemplateEditorPart::applyAxisOptions(ChartControls& c, const QObject* sender)
{
    const bool automatic = c.Auto->isChecked();
    // Turning "automatyczna skala" on forces both "auto" boxes on and drops both offers. Turning
    // it off checks nothing; the auto boxes keep their state and become clickable again.
    if (sender == c.Auto && automatic) {
        c.AutoMax->setChecked(true);
        c.AutoMin->setChecked(true);
        c.CMin->setChecked(false);
        c.CMax->setChecked(false);
    }
    // An automatic maximum cannot also be offered, and the same holds for the minimum below.
    if (sender == c.AutoMax && c.AutoMax->isChecked())
        c.CMax->setChecked(false);
    if (sender == c.AutoMin && c.AutoMin->isChecked())
        c.CMin->setChecked(false);
    // A limit can be edited or offered only when neither the whole scale nor that end is
    // automatic. With "automatyczna skala" off and "auto maks" on, Max and its offer stay disabled
    // while Min is free.
    const bool maxFree = !automatic && !c.AutoMax->isChecked();
    const bool minFree = !automatic && !c.AutoMin->isChecked();
    c.Max->setEnabled(maxFree);
    c.CMax->setEnabled(maxFree);
    c.Min->setEnabled(minFree);
    c.CMin->setEnabled(minFree);
    c.AutoMax->setEnabled(!automatic);
    c.AutoMin->setEnabled(!automatic);
}

void TemplateEditorPart::autoClicked(int chart, QObject* sender)
{
    // The template is marked changed before the dependent controls are updated.
    events_.marked();
    applyAxisOptions(chart == 0 ? ChartA : ChartB, sender);
}

void TemplateEditorPart::limitOfferClicked(int chart)
{
    events_.marked();
    // The offer box's new state enables or disables the matching limit edit on the report page.
    reportTimeLimits(chart == 0 ? ChartA : ChartB);
}

void TemplateEditorPart::summerDateChanged()
{
    // Winter is the rest of the year: it ends the day before summer starts and starts the day after.
    auto date = [this](size_t k) { return platform::DateOf(PeakPickers[k]->value()); };
    auto setDate = [this](size_t k, double d) {
        PeakPickers[k]->setValue(platform::ComposeDateTime(d, platform::TimeOf(PeakPickers[k]->value())));
    };
    // For example, if summer runs from day 100 to day 250, winter ends on day 99 and starts on day
    // 251.
    setDate(7, date(0) - 1);
    setDate(6, date(1) + 1);
    events_.marked();
}

} // namespace raport::ui
