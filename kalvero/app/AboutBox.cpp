#include "kalvero/app/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"

namespace kalvero {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromUtf8("O programie"));
    SetWindowHelp(this, kHelpAboutBox);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // A standard style icon, drawn at 48 by 48 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* product = new QLabel(QStringLiteral("Tamsor Kalvero"), this);
    QFont f = product->font();
    f.setBold(true);
    // The product name is bold and 1.4 times the label's default point size, so a 9-point font
    // becomes 12.6 points.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    product->setFont(f);
    texts->addWidget(product);
    texts->addWidget(new QLabel(QString::fromUtf8(kVersionText), this));
    texts->addWidget(new QLabel(QString::fromUtf8("Copyright © Tamsor"), this));
    texts->addWidget(new QLabel(QString::fromUtf8("Tamsor, dział oprogramowania"), this));
    webLabel = new QLabel(QString::fromUtf8(kWebAddress), this);
    webLabel->setCursor(Qt::PointingHandCursor);
    // With no text interaction the label does not select text, and the release event reaches the
    // filter below.
    webLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    webLabel->installEventFilter(this);
    texts->addWidget(webLabel);
    row->addLayout(texts);
    top->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(ok, 0, Qt::AlignCenter);
    // While the dialog is open, the rest of the program takes no input.
    setWindowModality(Qt::ApplicationModal);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a button release over the address label is handled, and returning true consumes it;
    // every other event goes to the base class filter.
    if (watched == webLabel && event->type() == QEvent::MouseButtonRelease) {
        QDesktopServices::openUrl(QUrl(webLabel->text()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kalvero
