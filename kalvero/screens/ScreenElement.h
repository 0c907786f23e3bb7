#pragma once
// What every value element of a screen page shares: the binding path in its Hint, the bound
// variable in its Tag (run mode only), and a click handler that the screen window or the
// element itself sets.
#include <functional>

#include <QString>
#include <QWidget>

#include "kalvero/screens/ElementStyle.h"

namespace kalvero {

class TZmienna;

class TScreenElement : public QWidget {
    Q_OBJECT
public:
    explicit TScreenElement(QWidget* parent = nullptr);

    // The binding path ("$Dictionary.Variable") or, unbound, any text.
    QString Hint;
    // The variable found by the last bind pass; null when unbound or in edit mode.
    TZmienna* Tag = nullptr;
    // Runs on a click (release inside the element).
    std::function<void(TScreenElement*)> OnClick;
    // The Hint is shown when the mouse rests on the element.
    bool ShowHint = false;

    // The element's class as the screen file names it: the most derived class, so a class
    // derived from an element never passes for that element.
    QString ClassName() const;
    // True while the element paints nothing at all (a picture element without a picture): the
    // designer outlines it in edit mode so that it can be found, selected and moved.
    virtual bool DrawsNothing() const { return false; }

    // Where the element sits in its parent (the class library's Align; only the classes that
    // publish it set it). Setting it places the element and its aligned siblings at once, and
    // so does any later change of an aligned element's own bounds.
    TAlign Align() const { return align_; }
    void SetAlign(TAlign v);
    // Placed by its parent's size: not alNone and not alCustom.
    bool Aligned() const { return align_ != alNone && align_ != alCustom; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool pressed_ = false;
    TAlign align_ = alNone;
};

// Places the aligned elements placed directly on parent in its client area (contentsRect), as
// the class library aligns the controls of a parent: the alTop ones from the top down at full
// width keeping their heights, then alBottom from the bottom up, alLeft and alRight over the
// height that is left keeping their widths, alClient over what remains. Elements of one Align
// stack by their position, the one nearest its side first and the earlier sibling first among
// equals; `changed` (an element just aligned, moved or sized) goes first among equals, so that
// an element put where another one was takes its place. With less than no room left, an
// element keeps its own width or height. Visible or not, every aligned element takes its
// place: the bounds do not depend on the mode. The parent calls it when its size changes.
void AlignChildren(QWidget& parent, const QWidget* changed = nullptr);

// The class name of any widget without its namespace ("TPLabel", "QWidget").
QString ClassNameOf(const QObject& o);

} // namespace kalvero
