/*
 * Collects, once per main window, pointers to the widgets, menus and actions the tests touch, each
 * found by its object name through need, which throws when the name is missing or held twice under
 * the window. chartUi and filterUi build the repeated chart and filter groups by joining a letter
 * to fixed prefixes and suffixes. RaportUi's constructor runs every lookup while its members are
 * initialized, so the first absent name stops the whole construction. uiOf keeps one RaportUi and
 * builds it again whenever its window is gone or a different window is asked for.
 */
#include "tests/raport_ui/RaportWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

#include "raport/ui/DateTimePicker.h"

namespace uitest {

using raport::ui::DateTimePicker;

namespace {

// Builds a chart group's names as prefix, letter, suffix: for letter 'A', n("Check", "WysT") gives
// "CheckAWysT" and n("Combo", "IncX") gives "ComboAIncX".
ChartUi chartUi(QObject* w, char letter)
{
    // The returned pointer points into one per-thread string, so each call overwrites the text of
    // the one before. This works here because each need call finishes with its name before the
    // next statement calls n again.
    auto n = [letter](const char* prefix, const char* suffix) {
        static thread_local std::string name;
        name = std::string(prefix) + letter + suffix;
        return name.c_str();
    };
    ChartUi c{};
    c.WysT = need<QCheckBox>(w, n("Check", "WysT"));
    c.WysX = need<QCheckBox>(w, n("Check", "WysX"));
    c.WysY = need<QCheckBox>(w, n("Check", "WysY"));
    c.Log = need<QCheckBox>(w, n("Check", "Log"));
    c.Auto = need<QCheckBox>(w, n("Check", "Auto"));
    c.AutoMax = need<QCheckBox>(w, n("Check", "AutoMax"));
    c.AutoMin = need<QCheckBox>(w, n("Check", "AutoMin"));
    // The check boxes are named with the suffixes "Min" and "Max", so CMin and CMax read CheckAMin
    // and CheckAMax. Their line-edit counterparts, Min and Max, read EditAMin and EditAMax.
    c.CMin = need<QCheckBox>(w, n("Check", "Min"));
    c.CMax = need<QCheckBox>(w, n("Check", "Max"));
    c.Title = need<QLineEdit>(w, n("Edit", "Title"));
    c.FormatX = need<QLineEdit>(w, n("Edit", "FormatX"));
    c.Max = need<QLineEdit>(w, n("Edit", "Max"));
    c.Min = need<QLineEdit>(w, n("Edit", "Min"));
    c.Inc = need<QLineEdit>(w, n("Edit", "Inc"));
    c.Format = need<QLineEdit>(w, n("Edit", "Format"));
    c.DMax = need<QLineEdit>(w, n("Edit", "DMax"));
    c.DMin = need<QLineEdit>(w, n("Edit", "DMin"));
    // IncX is the group's only combo box; the startup test expects it to show "1 godz" for both
    // charts.
    c.IncX = need<QComboBox>(w, n("Combo", "IncX"));
    return c;
}

// For letter "P" this looks up RadioWszyP, RadioWybP and CheckListP, in the order of FilterUi's
// fields Wszy, Wyb and List.
FilterUi filterUi(QObject* w, const char* letter)
{
    const std::string l(letter);
    // Each concatenated std::string is a temporary that lives until the end of the full
    // expression, so its c_str stays valid while need runs. Braced initializers are evaluated left
    // to right, so the lookups also run in field order.
    return {need<QRadioButton>(w, ("RadioWszy" + l).c_str()), need<QRadioButton>(w, ("RadioWyb" + l).c_str()),
            need<QListWidget>(w, ("CheckList" + l).c_str())};
}

} // namespace

// Members are initialized in their declaration order, so a missing or duplicated name throws
// std::logic_error from the first bad lookup and no RaportUi exists. ChartA and ChartB take the
// letters 'A' and 'B'; the filters take "A", "P" and "G". PeakPickers fills its twelve slots in
// the order the header's comment lists.
RaportUi::RaportUi(raport::ui::TOknoGl* w)
    : PageControl1(need<QTabWidget>(w, "PageControl1")),
      TabSheet1(need<QWidget>(w, "TabSheet1")),
      TabTyp(need<QWidget>(w, "TabTyp")),
      TabSheet3(need<QWidget>(w, "TabSheet3")),
      TabWykres(need<QWidget>(w, "TabWykres")),
      TabZdarzenia(need<QWidget>(w, "TabZdarzenia")),
      TabOkresy(need<QWidget>(w, "TabOkresy")),
      RapTree(need<QTreeWidget>(w, "RapTree")),
      LabErrTree(need<QLabel>(w, "LabErrTree")),
      LabMode(need<QLabel>(w, "LabMode")),
      FDatePicker(need<DateTimePicker>(w, "FDatePicker")),
      FTimePicker(need<DateTimePicker>(w, "FTimePicker")),
      LDatePicker(need<DateTimePicker>(w, "LDatePicker")),
      LTimePicker(need<DateTimePicker>(w, "LTimePicker")),
      Memo2(need<QPlainTextEdit>(w, "Memo2")),
      EditTitle(need<QLineEdit>(w, "EditTitle")),
      Memo1(need<QPlainTextEdit>(w, "Memo1")),
      ComboTyp(need<QComboBox>(w, "ComboTyp")),
      RadioCzas(need<QRadioButton>(w, "RadioCzas")),
      RadioOkres(need<QRadioButton>(w, "RadioOkres")),
      MaskOkres(need<QLineEdit>(w, "MaskOkres")),
      DateTimeOkres(need<DateTimePicker>(w, "DateTimeOkres")),
      CheckN1(need<QCheckBox>(w, "CheckN1")),
      CheckN2(need<QCheckBox>(w, "CheckN2")),
      CheckN3(need<QCheckBox>(w, "CheckN3")),
      CheckSummary(need<QCheckBox>(w, "CheckSummary")),
      Label10(need<QLabel>(w, "Label10")),
      StringGridPkt(need<QTableWidget>(w, "StringGridPkt")),
      ComboOkres(need<QComboBox>(w, "ComboOkres")),
      EditFormat(need<QLineEdit>(w, "EditFormat")),
      ComboWart(need<QComboBox>(w, "ComboWart")),
      ComboWykres(need<QComboBox>(w, "ComboWykres")),
      ComboColor(need<QComboBox>(w, "ComboColor")),
      PageControl2(need<QTabWidget>(w, "PageControl2")),
      ChartA(chartUi(w, 'A')),
      ChartB(chartUi(w, 'B')),
      FilterA(filterUi(w, "A")),
      FilterP(filterUi(w, "P")),
      FilterG(filterUi(w, "G")),
      CheckZal(need<QCheckBox>(w, "CheckZal")),
      CheckWyl(need<QCheckBox>(w, "CheckWyl")),
      CheckPot(need<QCheckBox>(w, "CheckPot")),
      PeakPickers{need<DateTimePicker>(w, "DatePLato1"), need<DateTimePicker>(w, "DatePLato2"),
                  need<DateTimePicker>(w, "TimeLato1"),  need<DateTimePicker>(w, "TimeLato2"),
                  need<DateTimePicker>(w, "TimeLato3"),  need<DateTimePicker>(w, "TimeLato4"),
                  need<DateTimePicker>(w, "DatePZima1"), need<DateTimePicker>(w, "DatePZima2"),
                  need<DateTimePicker>(w, "TimeZima1"),  need<DateTimePicker>(w, "TimeZima2"),
                  need<DateTimePicker>(w, "TimeZima3"),  need<DateTimePicker>(w, "TimeZima4")},
      ToolBar1(need<QToolBar>(w, "ToolBar1")),
      ToolBar2(need<QToolBar>(w, "ToolBar2")),
      BtnRaport(need<QToolButton>(w, "BtnRaport")),
      BtnTabela(need<QToolButton>(w, "BtnTabela")),
      BtnWykres(need<QToolButton>(w, "BtnWykres")),
      BtnPodglad(need<QToolButton>(w, "BtnPodglad")),
      BtnAlarm(need<QToolButton>(w, "BtnAlarm")),
      BtnCfgDir(need<QToolButton>(w, "BtnCfgDir")),
      BtnKonfiguracja(need<QToolButton>(w, "BtnKonfiguracja")),
      BtnEdit(need<QToolButton>(w, "BtnEdit")),
      BtnNowy(need<QToolButton>(w, "BtnNowy")),
      BtnOtworz(need<QToolButton>(w, "BtnOtworz")),
      BtnZapisz(need<QToolButton>(w, "BtnZapisz")),
      BtnZapiszJako(need<QToolButton>(w, "BtnZapiszJako")),
      mSciezka(need<QAction>(w, "PlikSciezka")),
      mZmienne(need<QAction>(w, "PlikZmienne")),
      mNowy(need<QAction>(w, "PlikNowy")),
      mOtworz(need<QAction>(w, "PlikOtworz")),
      mZapisz(need<QAction>(w, "PlikZapisz")),
      mZapiszJako(need<QAction>(w, "PlikZapiszjako")),
      mKoniec(need<QAction>(w, "PlikKoniec")),
      mTrybRaport(need<QAction>(w, "OpcjeRaport")),
      mTrybKonfig(need<QAction>(w, "OpcjeKonfig")),
      mPokaz(need<QAction>(w, "mPokaz")),
      mGenerujrap(need<QAction>(w, "mGenerujrap")),
      mTabela(need<QAction>(w, "mTabela")),
      mWykres(need<QAction>(w, "mWykres")),
      mZdarzenia(need<QAction>(w, "mZdarzenia")),
      mPodglad(need<QAction>(w, "RaportPodglad")),
      mOprogramie(need<QAction>(w, "PomocOprog")),
      mPomoc(need<QAction>(w, "PomocRaport")),
      mPodpowiedz(need<QAction>(w, "mPodpowiedz")),
      mShowHidden(need<QAction>(w, "OpcjeShow")),
      RapTreeMnu(need<QMenu>(w, "RapTreeMnu")),
      NodeGrAddm(need<QAction>(w, "NodeGrAddm")),
      NodeAddm(need<QAction>(w, "NodeAddm")),
      NodeEditm(need<QAction>(w, "NodeEditm")),
      TemplEditm(need<QAction>(w, "TemplEditm")),
      NodeDelm(need<QAction>(w, "NodeDelm")),
      PopupMenu(need<QMenu>(w, "PopupMenu")),
      pmDodaj(need<QAction>(w, "Dodaj")),
      pmKopiuj(need<QAction>(w, "Kopiuj")),
      pmUsun(need<QAction>(w, "Usun")),
      pmUsunWszy(need<QAction>(w, "UsunWszy")),
      pmZmienne(need<QAction>(w, "Tabela")),
      Image1(need<QToolButton>(w, "Image1"))
{
}

// The QPointer drops to null when its window is destroyed, so a rebuild happens after a restart
// even if the new window's address is equal.
const RaportUi& uiOf(raport::ui::TOknoGl* w)
{
    // A new window may take a freed one's address: the guard tells them apart.
    static QPointer<raport::ui::TOknoGl> last;
    static std::optional<RaportUi> widgets;
    // Rebuilds in any of three cases: the last window is gone, a different window is asked for, or
    // there are no stored widgets yet. The last case also covers a previous build that threw. In
    // that case the optional was left empty and last was not updated, so the next call tries
    // again.
    if (!last || last != w || !widgets) {
        widgets.reset();
        widgets.emplace(w);
        last = w;
    }
    // Every call hands back a reference to the same static storage, and a rebuild for another
    // window replaces what that reference refers to.
    return *widgets;
}

} // namespace uitest
