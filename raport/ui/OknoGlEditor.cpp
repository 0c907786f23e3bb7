// The template editor's handlers: the report type switch, the time mode, the change mark,
// the chart axis options, the variable grid's menu and the variable browser.
#include "raport/ui/OknoGl.h"

#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgBaza.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>


namespace raport::ui {

namespace {
QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

void TOknoGl::connectEditor()
{
    auto run = [this](auto f) { return [this, f] { guarded([this, f] { (this->*f)(); }); }; };
    connect(ComboTyp, &QComboBox::activated, this, run(&TOknoGl::ComboTypChange));
    for (QRadioButton* r : {RadioCzas, RadioOkres})
        connect(r, &QRadioButton::clicked, this, run(&TOknoGl::RadioCzasClick));
    connect(Memo1, &QPlainTextEdit::textChanged, this, run(&TOknoGl::ModifyTempl));
    for (QCheckBox* c : {CheckN1, CheckN2, CheckN3, CheckSummary, CheckZal, CheckWyl, CheckPot})
        connect(c, &QCheckBox::clicked, this, run(&TOknoGl::ModifyTempl));
    connect(EditFormat, &QLineEdit::textEdited, this, run(&TOknoGl::ModifyTempl));
    for (EventFilterControls* f : {&FilterA, &FilterP, &FilterG})
        connect(f->List, &QListWidget::itemChanged, this, run(&TOknoGl::ModifyTempl));
    for (ChartControls* c : {&ChartA, &ChartB}) {
        for (QCheckBox* b : {c->WysT, c->WysX})
            connect(b, &QCheckBox::clicked, this, run(&TOknoGl::ModifyTempl));
        connect(c->IncX, &QComboBox::activated, this, run(&TOknoGl::ModifyTempl));
        for (QLineEdit* e : {c->Title, c->FormatX, c->Max, c->Inc, c->Format})
            connect(e, &QLineEdit::textEdited, this, run(&TOknoGl::ModifyTempl));
        const bool a = c == &ChartA;
        for (QCheckBox* b : {c->Auto, c->AutoMax, c->AutoMin})
            connect(b, &QCheckBox::clicked, this, [this, a, b] {
                guarded([this, a, b] { a ? CheckAAutoClick(b) : CheckBAutoClick(b); });
            });
        for (QCheckBox* b : {c->CMin, c->CMax})
            connect(b, &QCheckBox::clicked, this, a ? run(&TOknoGl::CheckAMinMaxClick) : run(&TOknoGl::CheckBMinMaxClick));
    }
}

void TOknoGl::buildGridMenu()
{
    // The grid's row commands; the grid part carries all but the variable browser.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    pmDodaj = item("Dodaj", QStringLiteral("&Dodaj wiersz"));
    pmKopiuj = item("Kopiuj", QStringLiteral("&Kopiuj wiersz"));
    PopupMenu->addSeparator();
    pmUsun = item("Usun", QStringLiteral("&Usuń wiersz"));
    pmUsunWszy = item("UsunWszy", QStringLiteral("U&suń wszystkie"));
    PopupMenu->addSeparator();
    pmZmienne = item("Tabela", QStringLiteral("&Zmienne..."));
    connect(pmZmienne, &QAction::triggered, this, [this] { guarded([this] { TabelaClick(); }); });
}

void TOknoGl::ModifyTempl()
{
    if (loading_ == 0)
        TemplateModified = true;
}

void TOknoGl::ComboTypChange()
{
    TemplateModified = true;
    for (QWidget* p : {TabSheet3, TabWykres, TabZdarzenia, TabOkresy})
        showTab(p, false);
    TabSheet3Hide();
    const int type = ComboTyp->currentIndex();
    applyTypeLayout(type);
    showTypeTabs(type);
    if (reportKind(type).peakPeriods) {
        const StatementPeriods d = defaultPeakPeriods();
        for (size_t i = 0; i < PeakPickers.size(); ++i)
            PeakPickers[i]->setValue(d.values[i]);
    }
}

void TOknoGl::DatePLato1Change()
{
    // Winter is the rest of the year: it ends the day before summer starts and starts the day after.
    auto date = [this](size_t k) { return platform::DateOf(PeakPickers[k]->value()); };
    auto setDate = [this](size_t k, double d) {
        PeakPickers[k]->setValue(platform::ComposeDateTime(d, platform::TimeOf(PeakPickers[k]->value())));
    };
    setDate(7, date(0) - 1);
    setDate(6, date(1) + 1);
    TemplateModified = true;
}

void TOknoGl::TimeLato1Change() { TemplateModified = true; }

void TOknoGl::RadioCzasClick()
{
    TemplateModified = true;
    applyTimeMode(false);
}

void TOknoGl::applyAxisOptions(ChartControls& c, const QObject* sender)
{
    const bool automatic = c.Auto->isChecked();
    if (sender == c.Auto && automatic) {
        c.AutoMax->setChecked(true);
        c.AutoMin->setChecked(true);
        c.CMin->setChecked(false);
        c.CMax->setChecked(false);
    }
    if (sender == c.AutoMax && c.AutoMax->isChecked())
        c.CMax->setChecked(false);
    if (sender == c.AutoMin && c.AutoMin->isChecked())
        c.CMin->setChecked(false);
    const bool maxFree = !automatic && !c.AutoMax->isChecked();
    const bool minFree = !automatic && !c.AutoMin->isChecked();
    c.Max->setEnabled(maxFree);
    c.CMax->setEnabled(maxFree);
    c.Min->setEnabled(minFree);
    c.CMin->setEnabled(minFree);
    c.AutoMax->setEnabled(!automatic);
    c.AutoMin->setEnabled(!automatic);
}

namespace {

void reportTimeLimits(ChartControls& c)
{
    c.DMax->setEnabled(c.CMax->isChecked());
    c.DMin->setEnabled(c.CMin->isChecked());
}

} // namespace

void TOknoGl::CheckAAutoClick(QObject* sender)
{
    TemplateModified = true;
    applyAxisOptions(ChartA, sender);
}

void TOknoGl::CheckBAutoClick(QObject* sender)
{
    TemplateModified = true;
    applyAxisOptions(ChartB, sender);
}

void TOknoGl::CheckAMinMaxClick()
{
    TemplateModified = true;
    reportTimeLimits(ChartA);
}

void TOknoGl::CheckBMinMaxClick()
{
    TemplateModified = true;
    reportTimeLimits(ChartB);
}

void TOknoGl::TabelaClick()
{
    if (!dm_)
        return;
    DmTable& t = dm_->TableVariable;
    t.close();
    t.setFolder(DataDir);
    if (!t.open()) {
        message(u(text::VariableTableMissing) + '\n' + DataDir + QStringLiteral("variable.db") + '\n' +
                    QString::fromStdString(t.reason()),
                u(text::Blad), MsgIcon::Error);
        return;
    }
    TDlgBaza d(*this, t);
    if (!d.load()) {
        message(u(text::VariableTableMissing) + '\n' + QString::fromStdString(t.database().path().string()) + '\n' +
                    d.error,
                u(text::Blad), MsgIcon::Error);
        t.close();
        return;
    }
    runModal(d);
    t.close();
}

} // namespace raport::ui
