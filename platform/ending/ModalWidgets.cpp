#include "platform/ending/ModalWidgets.h"

#include <QApplication>
#include <QDialog>

namespace platform {

void closeModalWidgets()
{
    // Each close uncovers the box below it; a widget that refuses to close ends the walk.
    QWidget* last = nullptr;
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (w == last)
            break;
        last = w;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
}

} // namespace platform
