/*
 * Shows the progress of a generation. startGeneration resets the cancel flag and shows the window,
 * the walk calls start and then update repeatedly, and endGeneration hides the window. Because
 * update processes pending events, Esc (caught by an application-wide event filter), the close box
 * and reject can each set cancel_, which the walk reads through cancelFlag or cancelled.
 * listening_ records whether the filter is installed, so it is added once and removed once.
 */
#include "raport/ui/DlgWykonuje.h"

#include "common/archive/Archive.h"
#include "platform/ansi/Cp1250.h"
#include "platform/format/Format.h"
#include "raport/ui/UiTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace raport::ui {

TDlgWykonuje::TDlgWykonuje(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("DlgWykonuje"));
    setWindowTitle(QString::fromUtf8(text::ProgressStoredCaption.data(), text::ProgressStoredCaption.size()));
    setModal(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 4, 8, 4);
    l->setSpacing(2);
    l->addWidget(Label1);
    l->addWidget(ProgressBar1);
    setFixedSize(359, 46);
}

TDlgWykonuje::~TDlgWykonuje()
{
    endGeneration();
}

void TDlgWykonuje::startGeneration(const QString& caption, QWidget* over)
{
    cancel_.store(false, std::memory_order_relaxed);
    setWindowTitle(caption);
    Label1->clear();
    // A range of 0..0 shows the bar as busy, with no position, until start gives a maximum.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    if (over) {
        QRect r = geometry();
        r.moveCenter(over->frameGeometry().center());
        setGeometry(r);
    }
    // Repeated starts do not install the filter twice; endGeneration, which the destructor also
    // calls, removes it.
    if (!listening_) {
        qApp->installEventFilter(this);
        listening_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TDlgWykonuje::endGeneration()
{
    if (listening_) {
        qApp->removeEventFilter(this);
        listening_ = false;
    }
    hide();
}

void TDlgWykonuje::start(int64_t maximum)
{
    // The bar takes an int, so a negative maximum becomes 0 and anything above INT_MAX is cut to
    // INT_MAX.
    ProgressBar1->setRange(0, static_cast<int>(std::clamp<int64_t>(maximum, 0, INT_MAX)));
}

void TDlgWykonuje::update(int64_t position, TimeMs t)
{
    // The position is clamped to the range that start set, so a value outside it shows as an empty
    // or a full bar.
    ProgressBar1->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, ProgressBar1->maximum())));
    // If formatting throws FormatError, question marks are shown instead, and the walk goes on.
    try {
        Label1->setText(QString::fromStdString(
            platform::cp1250ToUtf8(platform::FormatDateTime("ddddd", archive::msToDays(t)))));
    } catch (const platform::FormatError&) {
        Label1->setText(QStringLiteral("????"));
    }
    // Without this, the window would not repaint and Esc or the close box would go unseen until
    // the walk ends.
    QCoreApplication::processEvents();
    emit progressed(position, t);
}

void TDlgWykonuje::closeEvent(QCloseEvent* e)
{
    cancel_.store(true, std::memory_order_relaxed);
    QDialog::closeEvent(e);
}

void TDlgWykonuje::reject()
{
    cancel_.store(true, std::memory_order_relaxed);
    QDialog::reject();
}

bool TDlgWykonuje::eventFilter(QObject* watched, QEvent* e)
{
    // While listening, Esc sent to any object in the application is consumed here: it only sets
    // the cancel flag and never reaches the focused widget.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        cancel_.store(true, std::memory_order_relaxed);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace raport::ui
