#pragma once
// The report program's windows and widgets as the tests reach them: by object name, since the
// program keeps them to the windows and parts that own them.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLatin1String>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <array>
#include <stdexcept>
#include <string>

#include "raport/ui/OknoGl.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace uitest {

// The window of that type and object name that exists now, or null.
template <class T>
T* liveWindow(const char* name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && w->objectName() == QLatin1String(name))
            return t;
    return nullptr;
}

// True when `o` belongs to `root` itself, not to a dialog or window opened over it.
inline bool ownedBy(const QObject* o, const QObject* root)
{
    for (const QObject* p = o->parent(); p; p = p->parent()) {
        if (p == root)
            return true;
        if (qobject_cast<const QDialog*>(p) || qobject_cast<const QMainWindow*>(p))
            return false;
    }
    return false;
}

// The one object of that type and name that `root` holds; a missing one ends the test loudly.
template <class T>
T* need(QObject* root, const char* name)
{
    T* found = nullptr;
    for (T* c : root->findChildren<T*>(QLatin1String(name)))
        if (ownedBy(c, root)) {
            if (found)
                throw std::logic_error(std::string("two objects named ") + name);
            found = c;
        }
    if (!found)
        throw std::logic_error(std::string("no object named ") + name);
    return found;
}

// The controls of one chart set-up (letter A or B in their names).
struct ChartUi {
    QCheckBox *WysT, *WysX, *WysY, *Log, *Auto, *AutoMax, *AutoMin, *CMin, *CMax;
    QLineEdit *Title, *FormatX, *Max, *Min, *Inc, *Format, *DMax, *DMin;
    QComboBox* IncX;
};

// One event filter of the page "Zdarzenia" (letter A, P or G).
struct FilterUi {
    QRadioButton *Wszy, *Wyb;
    QListWidget* List;
};

// The main window's widgets under the names the form gives them.
struct RaportUi {
    explicit RaportUi(raport::ui::TOknoGl* w);

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabTyp, *TabSheet3, *TabWykres, *TabZdarzenia, *TabOkresy;
    QTreeWidget* RapTree;
    QLabel *LabErrTree, *LabMode;
    raport::ui::DateTimePicker *FDatePicker, *FTimePicker, *LDatePicker, *LTimePicker;
    QPlainTextEdit* Memo2;
    QLineEdit* EditTitle;
    QPlainTextEdit* Memo1;
    QComboBox* ComboTyp;
    QRadioButton *RadioCzas, *RadioOkres;
    QLineEdit* MaskOkres;
    raport::ui::DateTimePicker* DateTimeOkres;
    QCheckBox *CheckN1, *CheckN2, *CheckN3, *CheckSummary;
    QLabel* Label10;
    QTableWidget* StringGridPkt;
    QComboBox* ComboOkres;
    QLineEdit* EditFormat;
    QComboBox *ComboWart, *ComboWykres, *ComboColor;
    QTabWidget* PageControl2;
    ChartUi ChartA, ChartB;
    FilterUi FilterA, FilterP, FilterG;
    QCheckBox *CheckZal, *CheckWyl, *CheckPot;
    // DatePLato1, DatePLato2, TimeLato1..4, DatePZima1, DatePZima2, TimeZima1..4.
    std::array<raport::ui::DateTimePicker*, 12> PeakPickers;
    QToolBar *ToolBar1, *ToolBar2;
    QToolButton *BtnRaport, *BtnTabela, *BtnWykres, *BtnPodglad, *BtnAlarm, *BtnCfgDir;
    QToolButton *BtnKonfiguracja, *BtnEdit, *BtnNowy, *BtnOtworz, *BtnZapisz, *BtnZapiszJako;
    QAction *mSciezka, *mZmienne, *mNowy, *mOtworz, *mZapisz, *mZapiszJako, *mKoniec;
    QAction *mTrybRaport, *mTrybKonfig, *mPokaz;
    QAction *mGenerujrap, *mTabela, *mWykres, *mZdarzenia, *mPodglad;
    QAction *mOprogramie, *mPomoc, *mPodpowiedz, *mShowHidden;
    QMenu* RapTreeMnu;
    QAction *NodeGrAddm, *NodeAddm, *NodeEditm, *TemplEditm, *NodeDelm;
    QMenu* PopupMenu;
    QAction *pmDodaj, *pmKopiuj, *pmUsun, *pmUsunWszy, *pmZmienne;
    QToolButton* Image1;
};

// The widgets of a main window, looked up again for each new window.
const RaportUi& uiOf(raport::ui::TOknoGl* w);

} // namespace uitest
