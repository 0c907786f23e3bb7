/*
 * Builds the about dialog in code: a raised panel with a drawn logo, the program name and version,
 * two lines of maker data, and a corner where a small logo and a build-date label are stacked. The
 * dialog filters mouse events on both corner labels and swaps them on press and release. showEvent
 * resets the corner, fills in the build date from the host, and centres the dialog over the host
 * window.
 */
#include "raport/ui/DlgAbout.h"

#include "raport/ui/RaportParts.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#ifndef RAPORT_PRODUCT_VERSION
// With no version defined by the build, productVersion returns an empty string.
#define RAPORT_PRODUCT_VERSION ""
#endif

namespace raport::ui {

QString productVersion() { return QStringLiteral(RAPORT_PRODUCT_VERSION); }

namespace {

// Drawn at run time: a square of the given side in dark blue with a white bold letter centred on
// it. The pixel size is 60 % of the side, so logo(64) uses 64 * 6 / 10 = 38 px.
QPixmap logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(QColor(20, 40, 120));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size * 6 / 10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return pm;
}

} // namespace

TDlgAbout::TDlgAbout(RaportHost& host, const QString& version) : QDialog(host.hostWindow()), host_(host)
{
    setObjectName(QStringLiteral("DlgAbout"));
    setWindowTitle(QStringLiteral("O programie..."));
    // CustomizeWindowHint drops the default decorations, which leaves only the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    auto* g = new QGridLayout(panel);
    auto* picture = new QLabel;
    picture->setPixmap(logo(64));
    // The big logo spans rows 0 to 2 of column 0, beside the name and maker lines.
    g->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    auto* name = new QLabel(QStringLiteral("Raport"));
    name->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: 14pt"));
    Version = new QLabel(version);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: 14pt"));
    auto* title = new QHBoxLayout;
    title->addWidget(name);
    title->addWidget(Version);
    title->addStretch(1);
    g->addLayout(title, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Tamsor")), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Systemy pomiarowe i wizualizacja")), 2, 1);
    auto* corner = new QWidget;
    auto* stack = new QStackedLayout(corner);
    // StackAll keeps every page visible at once, so which label shows is controlled only by hide
    // and show, not by the current index.
    stack->setStackingMode(QStackedLayout::StackAll);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logo(32));
    Label5 = new QLabel;
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->hide();
    stack->addWidget(Label5);
    stack->addWidget(Image1);
    g->addWidget(corner, 3, 1, Qt::AlignRight);
    // Both labels are filtered so that a release over either one brings the logo back.
    Image1->installEventFilter(this);
    Label5->installEventFilter(this);
    l->addWidget(panel);
    BtnOK = new QPushButton(QStringLiteral("OK"));
    BtnOK->setDefault(true);
    l->addWidget(BtnOK, 0, Qt::AlignCenter);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlgAbout::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The build date is read on every show, and the corner starts with the logo.
    Label5->setText(host_.buildDate());
    Label5->hide();
    Image1->show();
    // Runs after the base showEvent, so rect() has the dialog's size; centre of host minus own
    // centre gives the top-left corner.
    move(host_.hostWindow()->geometry().center() - rect().center());
}

bool TDlgAbout::eventFilter(QObject* o, QEvent* e)
{
    // While the logo is pressed, the build date stands in its place.
    if (o == Image1 && e->type() == QEvent::MouseButtonPress) {
        Image1->hide();
        Label5->show();
        // Returning true consumes the press, so the label does not handle it itself.
        return true;
    }
    if ((o == Image1 || o == Label5) && e->type() == QEvent::MouseButtonRelease) {
        Label5->hide();
        Image1->show();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace raport::ui
