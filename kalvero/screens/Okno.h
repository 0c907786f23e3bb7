#pragma once
// TOkno: a screen window, an MDI child of the main window holding one page control whose
// pages carry the screen elements. In run mode it binds every element to its variable, shows
// the values once a second and lets the operator write a value by clicking an element; in
// edit mode the elements show their binding paths.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kalvero/screens/DesignedWindow.h"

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

class TOkno : public QWidget, public TDesignedWindow {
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
    std::optional<std::vector<uint8_t>> Record() override;
    void NoteChangeSince(const std::optional<std::vector<uint8_t>>& before) override;
    // Reads one screen record into this new window; throws screens::ScreenStreamError on a
    // damaged record or a class that is not registered (the caller then frees the window).
    void LoadFromStream(platform::ByteReader& in);
    // Adds the pages of one page-control stream in the file (without their elements); throws
    // screens::ScreenStreamError or std::runtime_error when the file cannot be read.
    void LoadFromFile(const QString& path);

    // Frees the window with its MDI frame.
    void Free();

    QWidget& Surface() override { return *this; }
    bool EditMode() const override { return editMode_; }
    bool DesignState() const override { return design_; }
    QMdiSubWindow* SubWindow() const override { return frame_; }
    TPageControl* PageControl1() const override { return pages_; }
    int PageCount() const;
    TPTabSheet* Page(int index) const;
    QString PageCaption(int index) const;
    // The popup menu of edit mode (the designer's).
    QMenu* PopupMenu1() const;
    // The design surface of edit mode, with the popup's commands.
    TDesigner& Designer() const { return *designer_; }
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
    void BindPage(TPTabSheet& page);
    // True for a press at pos (in watched's coordinates) on the page control's tab strip.
    bool OnTabStrip(QObject* watched, QPoint pos) const;

    QMdiArea& area_;
    QMdiSubWindow* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TPageControl* pages_ = nullptr;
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

// An operator's answer made fit for a number: the first comma becomes a point, then every
// character other than digits, "+", "-", ".", ":" and blank is removed.
std::string CleanValueText(std::string_view answer);

} // namespace kalvero
