/*
 * Implements the speed button, the slider and the window lookup they share. A button click splits
 * its Hint at the first dot into a window name and a page, finds the window through FindForm,
 * brings it to the front and then shows the named page of its page control. The slider runs its
 * handler on every value change: a Hint starting with '$' updates that variable in the system,
 * otherwise "name.property" sets that property of a sibling element to the position.
 */
#include "kalvero/screens/elements/navigation/PNavigation.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPainter>

#include "kalvero/frame/WindowFront.h"
#include "kalvero/model/System.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/DesignedWindow.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ScreenServices.h"

namespace kalvero {

namespace {

// The longest property name taken from a slider's Hint; the part after the dot is cut to this many
// characters.
constexpr int kMaxPropertyName = 20;

} // namespace

// --- TPSpeedButton ---------------------------------------------------------------------------------

TPSpeedButton::TPSpeedButton(QWidget* parent) : TScreenElement(parent)
{
    resize(23, 22);
    Font.height = -11;
    Font.name = QStringLiteral("MS Sans Serif");
    setCursor(Qt::PointingHandCursor);
    // Clicks reach the button through its OnClick handler, which runs BnClick.
    OnClick = [this](TScreenElement*) { BnClick(); };
}

void TPSpeedButton::BnClick()
{
    if (Hint.isEmpty())
        return;
    QString formName = Hint;
    QString rest;
    // Only the first dot splits: "Okno2.Strona1" gives the window "Okno2" and the rest "Strona1";
    // with no dot the whole Hint names the window and no page is chosen.
    if (const qsizetype dot = Hint.indexOf(QLatin1Char('.')); dot >= 0) {
        formName = Hint.left(dot);
        rest = Hint.mid(dot + 1);
    }
    QWidget* form = FindForm(formName);
    if (!form)
        return;
    TPTabSheet* page = nullptr;
    TDesignedWindow* window = DesignedWindowOf(form);
    if (window && !rest.isEmpty()) {
        const QString prefix = QStringLiteral("PageControl1.");
        // A bare page name gets the prefix, so "Strona1" becomes "PageControl1.Strona1"; that is
        // the object name every TPageControl gives itself.
        if (!rest.contains(prefix))
            rest = prefix + rest;
        // Only the window's own page control, and then one of its pages by name.
        if (rest.startsWith(prefix))
            page = window->PageNamed(rest.mid(prefix.size()));
    }
    // Shown as the "Okno" menu shows it: a minimised window is restored, or the user sees nothing.
    RestoreWindowToFront(form);
    // The page is shown only after the window is in front, and only when PageNamed found one.
    if (page)
        window->ShowPage(*page);
}

void TPSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A fixed light grey face; unless Flat, a raised bevel with white top and left edges and grey
    // right and bottom edges.
    const QColor face(0xF0, 0xF0, 0xF0);
    p.fillRect(rect(), face);
    if (!Flat) {
        p.setPen(Qt::white);
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
    p.setFont(Font.ToQFont());
    p.setPen(ToQColor(Font.color));
    QString text = Caption;
    // Ampersands are read as in a menu caption: "&&" survives as one '&' through a placeholder
    // character and single '&' markers are dropped, so "A&&B &Start" draws "A&B Start".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    p.drawText(rect(), Qt::AlignCenter, text);
}

// --- TPTrackBar --------------------------------------------------------------------------------------

TPTrackBar::TPTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 10);
    resize(150, 45);
    setTickPosition(QSlider::TicksBelow);
    setCursor(Qt::PointingHandCursor);
    // Every change of value runs the handler, whether it comes from the user or from setValue;
    // that is why SetPositionQuietly and the loaded hook block signals.
    connect(this, &QSlider::valueChanged, this, [this] { BnClick(); });
}

void TPTrackBar::SetPositionQuietly(int position)
{
    const bool was = blockSignals(true);
    setValue(position);
    blockSignals(was);
}

void TPTrackBar::BnClick()
{
    QString h = Hint;
    if (h.isEmpty())
        return;
    // A '$' Hint is a variable path; with no system or no such variable nothing happens, and no
    // property is set either way.
    if (h.startsWith(QLatin1Char('$'))) {
        if (TSystem* system = ScreenServices().system)
            if (TZmienna* v = system->FindByPath(h.toStdString(), 0))
                v->Update(value());
        return;
    }
    QString property;
    if (const qsizetype dot = h.indexOf(QLatin1Char('.')); dot >= 0) {
        // For "Panel1.Width" the target name is "Panel1" and the property "Width"; a Hint without
        // a dot has no property and does nothing.
        property = h.mid(dot + 1).left(kMaxPropertyName);
        h = h.left(dot);
    }
    if (property.isEmpty() || !parentWidget())
        return;
    QWidget* target = nullptr;
    // Only direct children of the slider's own parent are searched; when several share the name,
    // the last one wins.
    for (QObject* o : parentWidget()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != this && w->objectName() == h)
            target = w;
    if (target)
        SetPropertyByName(*target, property.toStdString(), screens::StreamValue::Int(value()));
}

// --- Lookup and painting -------------------------------------------------------------------------------

QWidget* FindForm(const QString& name)
{
    // Screen windows come first, matched by case-sensitive name; their surface widget is returned,
    // not the window itself.
    if (TDesignedWindow* window = FindScreenWindow(name, Qt::CaseSensitive))
        return &window->Surface();
    // An empty name matches no other window.
    if (name.isEmpty())
        return nullptr;
    // The other windows: top-level ones and the contents of MDI frames.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget())))
            return w;
    return nullptr;
}

} // namespace kalvero
