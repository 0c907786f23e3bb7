/*
 * Keeps at most one splash window through a file-local pointer. ShowSplash creates, shows and
 * paints it, QtSplash::exists tells whether it is up, and CloseSplash deletes it and clears the
 * pointer.
 */
#include "raport/ui/Splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace raport::ui {

namespace {

// The splash window while it is shown.
TDlgCzolowka* DlgCzolowka = nullptr;

} // namespace

TDlgCzolowka::TDlgCzolowka() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DlgCzolowka"));
    setFixedSize(200, 200);
    // Centred on the primary screen's free area; with no primary screen the window keeps its
    // default position.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TDlgCzolowka::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(20, 40, 120));
    g.setColorAt(1, QColor(70, 120, 200));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Raport"));
}

void ShowSplash()
{
    // A second call while the window is shown keeps the first one.
    if (DlgCzolowka)
        return;
    DlgCzolowka = new TDlgCzolowka;
    DlgCzolowka->show();
    // repaint paints at once and processEvents lets the window appear before start-up goes on.
    DlgCzolowka->repaint();
    QCoreApplication::processEvents();
}

bool QtSplash::exists() const { return DlgCzolowka != nullptr; }

void CloseSplash()
{
    // Deleting a null pointer does nothing, so a second call is harmless.
    delete DlgCzolowka;
    DlgCzolowka = nullptr;
}

} // namespace raport::ui
