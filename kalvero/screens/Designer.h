#pragma once
// The design surface of a screen window in edit mode: presses on the active page and its
// elements select instead of acting, selected elements show corner marks, the selection moves
// and resizes with the mouse or the four handles, a rubber band selects by area, and the last
// move or resize can be undone; its popup menu carries the commands on the selection. Marks, the drag frame and the band are painted on an overlay
// above the page, so drawing and erasing leave no traces.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "kalvero/screens/DesignGeometry.h"
#include "kalvero/screens/DesignedWindow.h"

class QMenu;

namespace kalvero {

class TDesignOverlay;

// Selection marks kept on each element: 2 paints the corner marks, 4 marks it selected.
inline constexpr int kMarksPainted = 2;
inline constexpr int kSelected = 4;
int DesignInfo(const QWidget& w);
void SetDesignInfo(QWidget& w, int info);
// Anchored elements (odd Tag) stay put when the selection moves or resizes, and so do those
// that fill their parent (alClient). Other aligned elements take the move or resize, and their
// parent puts back what their Align decides (an alTop one keeps only its new height).
bool Anchored(const QWidget& w);
// The designer's own widgets on a page (handles, the marks layer): never part of a picture.
bool IsDesignAid(const QWidget& w);

// The align, size and stacking modes of the popup menu (design::AlignMode) on a list of
// controls, against the reference control or, without one, the list's bounding rectangle. The
// spacing and sizing modes sort the list itself.
void AlignControls(int mode, QList<QWidget*>& list, QWidget* reference);

// Replaces every occurrence of from by to (case-sensitive) in the bindings of the selected
// elements placed directly on page: labels' and gauges' paths (shown at once), the parameters of
// charts and tables, the inputs and outputs of picture boxes. An empty from changes nothing.
void ReplaceInBindings(QWidget& page, const QString& from, const QString& to);

class TDesigner : public QObject {
    Q_OBJECT
public:
    // The window's own items of the designer's popup menu.
    struct WindowCommands {
        std::function<void()> Obraz1Click;    // "&Obraz" in "&Dodaj": a new page
        std::function<void()> Skaluj1Click;   // "Skaluj.."
        std::function<void()> Poka1Click;     // "Pokaż.."
        std::function<void()> NewOknoClick;   // "Nowe Okno"
        std::function<void()> Odczytaj1Click; // "Odczytaj" (hidden)
    };

    TDesigner(TDesignedWindow& window, const WindowCommands& commands);
    ~TDesigner() override;

    // The popup menu of edit mode: the designer's commands and the window's.
    QMenu* PopupMenu1() const { return popup_; }
    // A right press on the tab strip: nothing selected, and "Edycja..." edits the window itself.
    void PopupOnWindow(QPoint globalPos);

    // Commands of the popup menu on the selection of the active page.
    void AlignModeClick(int mode);
    // "Na górę", "Na dół": the selection stacked above or below the rest; without an anchored
    // element the active page moves one place in the page order.
    void GoraClick();
    void DolClick();
    // "&Usuń": the selection, or without one the active page (after a question) when it is not
    // the last.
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

    // Selects one element alone with its handles, or (null) nothing.
    void Panel1Click(QWidget* control);
    // Mouse of the window, pages and elements; positions in window client coordinates.
    void MouseDown(QWidget* under, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);
    // "Cofnij przesuń": puts the selection back where the last move or resize took it.
    void UndoMove1Click();
    bool CanUndo() const;
    // Ends a drag without completing it (the window activated or left, a double click): the
    // frame or band goes and the window gives the mouse back.
    void CancelDrag();

    void ShowHandles(const design::DRect& r);
    void HideHandles();
    void UpdateHandles();

    // Operations on a list of controls and a page.
    int SelectControl(QList<QWidget*>& list, QWidget* control);
    void DeselectList(QList<QWidget*>& list);
    int SelectAllOnPage(QWidget* page, QList<QWidget*>& list, bool select);
    int CollectSelection(QWidget* page, QList<QWidget*>& list);
    int SelectInRect(QWidget* page, QList<QWidget*>& list, const design::DRect& r);
    static design::DRect SelectionBounds(const QList<QWidget*>& list);
    static void RepaintList(const QList<QWidget*>& list);
    void FreeListControls(QList<QWidget*>& list);
    // Takes the marks off the elements of every page of the window.
    void ClearAllMarks();
    // The handles (when shown) and the marks go where the selected elements of the active page
    // are now, after something other than a drag moved or sized them.
    void FollowSelection();
    // Maps the list from its bounding rectangle onto r; anchored elements stay.
    static void ScaleSelection(const QList<QWidget*>& list, const design::DRect& r);
    // The elements placed on a page, in stacking order (handles and overlay left out).
    QList<QWidget*> PageControls(QWidget* page) const;

    QWidget* Panel(int i) const { return panels_[i]; } // 0..3: Panel1..Panel4
    QWidget* ActivePage() const;
    // The marks, frame and band layer of the active page (null outside the design state).
    QWidget* Overlay() const;
    // Shows the overlay on the active page above its elements and paints it again.
    void Repaint();

    QPointer<QWidget> AnchorControl;
    QPointer<QWidget> ControlUnderMouse;
    QPointer<QWidget> PopupTarget;
    int DesignAction = design::kNone;
    QPoint LastMouse;
    bool SnapToGrid = false;
    design::DRect DragRect; // page coordinates between drags, window client during a drag
    design::DRect BandRect; // window client coordinates
    design::DRect UndoRect; // page coordinates
    QList<QWidget*> Selection;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class TDesignOverlay;
    void BuildPopupMenu(const WindowCommands& commands);
    // The work of MouseUp: the band's selection, the popup, or the move or resize applied.
    void EndDrag(Qt::MouseButton button, QPoint pos);
    QPoint PageOffset(const QWidget* page) const;
    // The window holds the mouse from a press that starts a drag to its release, so the moves
    // and the release reach it even after the pressed handle has been hidden.
    void CaptureMouse(bool on);
    // A selected element of the active page moved or changed size (the inspector, an align
    // command): the handles and marks go with it.
    void FollowSelection(QWidget& moved);

    TDesignedWindow& window_;
    QWidget& surface_;
    QMenu* popup_ = nullptr;
    // The window's screen record when the button went down: a drag that changed it, by the
    // time the button is released, is a change of the configuration.
    std::optional<std::vector<uint8_t>> pressRecord_;
    QWidget* panels_[4] = {};
    QPointer<TDesignOverlay> overlay_;
    // Each element of the last moved or resized selection with its bounds before and after the
    // drag: undo puts them back exactly while they are where the drag left them (mapping the
    // selection back onto UndoRect would round a resize of several elements).
    struct UndoItem {
        QPointer<QWidget> element;
        design::DRect before;
        design::DRect after;
    };
    std::vector<UndoItem> undoItems_;
    bool UndoExactly() const;
};

} // namespace kalvero
