#pragma once
// What the designer sees of the screen window it works on: the window as a widget (its
// handles, dialogs and mouse capture live there), its pages, the active page, the mode and the
// design state, and the window's record, so that a command that changed the window is told to
// the program. The elements reach their window through it as well: a navigation button finds a
// window by name, brings its MDI frame forward and shows one of its pages.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

class QMdiSubWindow;
class QWidget;

namespace kalvero {

class TPageControl;
class TPTabSheet;

class TDesignedWindow {
public:
    virtual ~TDesignedWindow() = default;

    virtual QWidget& Surface() = 0;
    virtual TPageControl* PageControl1() const = 0;
    // The MDI frame of the window; null outside an MDI area.
    virtual QMdiSubWindow* SubWindow() const = 0;
    // The page shown; null without pages.
    QWidget* ActivePage() const;
    // The last page of that name; null when none.
    TPTabSheet* PageNamed(const QString& name) const;
    // Makes page the active one.
    void ShowPage(TPTabSheet& page);
    virtual bool EditMode() const = 0;
    // True while the window is the design surface: edit mode and the active screen window.
    virtual bool DesignState() const = 0;

    // The window's screen record as saving would write it; none when it cannot be stored.
    virtual std::optional<std::vector<uint8_t>> Record() = 0;
    // Tells the program (NoteScreenChange) when the record differs from `before`. A record that
    // cannot be stored counts as changed: asking once too often at the end loses nothing.
    virtual void NoteChangeSince(const std::optional<std::vector<uint8_t>>& before) = 0;
    // Runs a command of the user and notes what it changed of the record, also when it throws.
    void Tracked(const std::function<void()>& command) { TrackedSince(Record(), command); }
    // The same against a record taken earlier (a drag: when the button went down).
    void TrackedSince(std::optional<std::vector<uint8_t>> before, const std::function<void()>& command);
};

// The screen window that widget is, or null.
TDesignedWindow* DesignedWindowOf(QWidget* widget);
// A screen window by its name; null when none.
TDesignedWindow* FindScreenWindow(const QString& name, Qt::CaseSensitivity cs);

} // namespace kalvero
