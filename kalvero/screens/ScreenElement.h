#pragma once
// What every value element of a screen page shares: the binding path in its Hint, the bound
// variable in its Tag (run mode only), and a click handler that the screen window or the
// element itself sets.
#include <functional>

#include <QString>
#include <QWidget>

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

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

// The class name of any widget without its namespace ("TPLabel", "QWidget").
QString ClassNameOf(const QObject& o);

} // namespace kalvero
