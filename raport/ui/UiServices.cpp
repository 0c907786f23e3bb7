/*
 * Implements the Qt side of the message and file dialog services, hands documents to the desktop,
 * and wires help to buttons and actions. Both dialog services check their ending_ flag first, and
 * once it is set they answer at once without showing a window. A message box maps the standard
 * button pressed back to a MsgResult. Any answer other than Yes or No becomes what a box closed
 * unanswered means for the buttons it offered. Help wiring copies services.showHelp into each
 * connection, or disables the control when there is no help.
 */
#include "raport/ui/UiServices.h"

#include "platform/help/HelpContext.h"
#include "raport/ui/UiTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace raport::ui {

namespace {

// What a box closed without a button press answers.
MsgResult unanswered(MsgButtons buttons)
{
    // A YesNo box closed without an answer is No, a YesNoCancel box is Cancel, and an Ok box is
    // Ok.
    switch (buttons) {
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::YesNoCancel:
        return MsgResult::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return MsgResult::Ok;
}

} // namespace

MsgResult QtMessageService::show(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                                 MsgButtons buttons, MsgResult defaultButton)
{
    if (ending_)
        return unanswered(buttons);
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // An Ok box gets no default button; otherwise No and Cancel pick their own buttons, and every
    // other value, Ok included, makes Yes the default.
    if (buttons != MsgButtons::Ok)
        box.setDefaultButton(defaultButton == MsgResult::No       ? QMessageBox::No
                             : defaultButton == MsgResult::Cancel ? QMessageBox::Cancel
                                                                  : QMessageBox::Yes);
    // exec returns the standard button pressed; Ok, Cancel and Esc all fall through to unanswered,
    // so Esc on a YesNo box yields No.
    const int r = box.exec();
    if (r == QMessageBox::Yes)
        return MsgResult::Yes;
    if (r == QMessageBox::No)
        return MsgResult::No;
    return unanswered(buttons);
}

QString QtFileDialogs::openFile(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix,
                               const QString& title)
{
    if (ending_)
        return {};
    QFileDialog d(parent, title, dir, filter);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(defaultSuffix);
    // A rejected dialog or an empty selection gives an empty text; otherwise the first selected
    // file is returned.
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

QString QtFileDialogs::saveFile(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix,
                               const QString& title)
{
    if (ending_)
        return {};
    QFileDialog d(parent, title, dir, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setDefaultSuffix(defaultSuffix);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

bool openWithDesktopProgram(const QString& file)
{
    // xdg-open starts, and so reports success, also when no program takes the type; it only
    // logs that. The desktop's default program for the type is asked first.
    const QString type = QMimeDatabase().mimeTypeForFile(file).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    // The result is false only when xdg-mime starts within 3 s, exits normally within 10 s and
    // prints no program; if it cannot start, times out or crashes, the file still goes to openUrl.
    if (query.waitForStarted(3000) && query.waitForFinished(10000) && query.exitStatus() == QProcess::NormalExit &&
        query.readAllStandardOutput().trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void SetHelpContext(QWidget* widget, int context) { platform::help::SetHelpContext(widget, context); }

namespace {

template <class Control, class Signal>
void Wire(Control* c, const RaportServices& services, int context, Signal signal)
{
    // An empty showHelp leaves the control disabled, with the NotAvailable text as its tooltip and
    // nothing connected.
    if (!services.showHelp) {
        c->setEnabled(false);
        c->setToolTip(QString::fromUtf8(text::NotAvailable.data(), qsizetype(text::NotAvailable.size())));
        return;
    }
    // The std::function is copied into the lambda, so the RaportServices passed in need not
    // outlive the connection, which ends when c, its context object, is destroyed.
    QObject::connect(c, signal, c, [show = services.showHelp, context] { show(context); });
}

} // namespace

void WireHelp(QAbstractButton* button, const RaportServices& services, int context)
{
    // A click on the button opens the help context.
    Wire(button, services, context, &QAbstractButton::clicked);
}

void WireHelp(QAction* action, const RaportServices& services, int context)
{
    // Triggering the action opens the help context.
    Wire(action, services, context, &QAction::triggered);
}

} // namespace raport::ui
