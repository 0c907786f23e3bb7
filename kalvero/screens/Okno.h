#pragma once
// TOkno: a screen window, an MDI child of the main window holding one page control whose
// pages carry the screen elements. In run mode it binds every element to its variable, shows
// the values once a second and lets the operator write a value by clicking an element; in
// edit mode the elements show their binding paths.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QScrollArea;

namespace platform {
class ByteReader;
class ByteWriter;
} // namespace platform

namespace kalvero {

class TDesigner;
class TElementRun;
class TPageControl;
class TPTabSheet;
class TScreenElement;

class TOkno : public QWidget {
    Q_OBJECT
public:
    // Caption of a new window.
    static constexpr const char* kDefaultCaption = "Obrazy synoptyczne";

    // Makes the window an MDI child of area, shows it and makes it the current screen window
    // (Okno). Its name is "Okno", or "Okno_1", "Okno_2"... when another window has that name.
    explicit TOkno(QMdiArea& area);
    ~TOkno() override;

    // Adds a page captioned "Obraz " and its index; the active page stays.
    void Obraz1Click();
    // A new screen window with one page, on the same MDI area.
    void NewOknoClick();
    // The bind pass: design state in edit mode; in run mode every element placed directly on a
    // page is bound to the variable its Hint names.
    void FormShow(bool editMode);
    // The refresh: every bound element of every page shows its variable's value (run mode).
    void Timer1Timer();
    // The value write of a bound label or gauge.
    void BnClick(TScreenElement* sender);
    // "Skaluj..": positions, sizes and fonts of the pages' elements by a percentage.
    void Skaluj1Click();
    // "Pokaż..": the scroll ranges of the window.
    void Poka1Click();
    // "Odczytaj": pages of "konfiguracja.ooo" in the configuration folder.
    void Odczytaj1Click();
    // The active page changed.
    void PageControl1Change();

    // Appends the window's screen record.
    void SaveToStream(platform::ByteWriter& out);
    // The window's screen record as saving would write it; none when it cannot be stored.
    std::optional<std::vector<uint8_t>> Record();
    // Tells the program (NoteScreenChange) when the record differs from `before`. A record that
    // cannot be stored counts as changed: asking once too often at the end loses nothing.
    void NoteChangeSince(const std::optional<std::vector<uint8_t>>& before);
    // Runs a command of the user and notes what it changed of the record, also when it throws.
    void Tracked(const std::function<void()>& command);
    // Reads one screen record into this new window; throws screens::ScreenStreamError on a
    // damaged record or a class that is not registered (the caller then frees the window).
    void LoadFromStream(platform::ByteReader& in);
    // Adds the pages of one page-control stream in the file (without their elements); throws
    // screens::ScreenStreamError or std::runtime_error when the file cannot be read.
    void LoadFromFile(const QString& path);

    // Frees the window with its MDI frame.
    void Free();

    bool EditMode() const { return editMode_; }
    bool DesignState() const { return design_; }
    QMdiSubWindow* SubWindow() const { return frame_; }
    TPageControl* PageControl1() const { return pages_; }
    int PageCount() const;
    TPTabSheet* Page(int index) const;
    QString PageCaption(int index) const;
    // The last page of that name; null when none.
    TPTabSheet* PageNamed(const QString& name) const;
    // Makes page the active one.
    void ShowPage(TPTabSheet& page);
    QMenu* PopupMenu1() const { return popup_; }
    // The design surface of edit mode.
    TDesigner& Designer() const { return *designer_; }

    // Designer commands of the popup menu.
    void AlignModeClick(int mode);
    void GoraClick();
    void DolClick();
    void Usun1Click();
    void SelectAllClick();
    void Kopiuj1Click();
    void Wklej1Click();
    // "&Edycja...": the element dialog on the anchored element, the popup target, or the
    // alignment of a multi-selection.
    void Edycja1Click();
    // "Właściwości": the property inspector on the anchored element, or on the active page with
    // the page control and the window.
    void Properties1Click();
    // "&Zamień..": replaces text in the bindings of the selected elements.
    void Zamien1Click();
    // "&Dodaj": a new element of the class on the active page, selected alone. Null without an
    // active page or for a class this program does not show.
    QWidget* AddElement(const char* className);
    QTimer& Timer1() { return timer1_; }
    // Scroll ranges; 0 lets the window follow its pages.
    int HorzRange() const { return horzRange_; }
    int VertRange() const { return vertRange_; }
    void SetScrollRanges(int horizontal, int vertical);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildPopupMenu();
    void BindPage(TPTabSheet& page);
    // True for a press at pos (in watched's coordinates) on the page control's tab strip.
    bool OnTabStrip(QObject* watched, QPoint pos) const;

    QMdiArea& area_;
    QMdiSubWindow* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TPageControl* pages_ = nullptr;
    QMenu* popup_ = nullptr;
    TDesigner* designer_ = nullptr;
    // What the elements' bind and refresh reach of this window.
    std::unique_ptr<TElementRun> run_;
    QTimer timer1_;
    bool editMode_ = false;
    bool design_ = false;
    int horzRange_ = 0;
    int vertRange_ = 0;
};

// The current screen window; cleared when it is freed.
extern QPointer<TOkno> Okno;

// The screen window inside an MDI frame, or null.
TOkno* ScreenWindowOf(QMdiSubWindow* frame);

// Why a screen window, page or element may not take this name (not a component name: a letter
// or "_", then letters, digits and "_"; or one that another window or sibling has), or nothing
// when it may. Navigation buttons and the web view find windows and pages by these names.
std::optional<QString> RefusedComponentName(const QObject& component, const QString& name);

// An operator's answer made fit for a number: the first comma becomes a point, then every
// character other than digits, "+", "-", ".", ":" and blank is removed.
std::string CleanValueText(std::string_view answer);

} // namespace kalvero
