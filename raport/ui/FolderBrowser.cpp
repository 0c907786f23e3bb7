/*
 * Lets the user pick a folder and accepts it only when it holds a file matching a wildcard
 * pattern. The dialog's OK button follows folderHoldsMatch as the selection moves, and the chosen
 * path is checked once more after the dialog closes.
 */
#include "raport/ui/FolderBrowser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace raport::ui {

bool folderHoldsMatch(const QString& folder, const QString& pattern)
{
    // For example, a 250-character folder with "Variable.DB" (11 characters) gives 261, which is
    // not below 258, so it is refused without reading the disk.
    if (folder.isEmpty() || folder.size() + pattern.size() >= 258)
        return false;
    QDir dir(folder);
    dir.setNameFilters({pattern});
    // Only files count (hidden and system ones included), so a subfolder whose name matches the
    // pattern is not enough.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // QDir matches name filters without regard to case unless told otherwise.
    return !dir.entryList().isEmpty();
}

int SelectFolderWithFile(QWidget* owner, const QString& initial, const QString& pattern, QString* result,
                         const QString& title, int maxLength)
{
    // A null result buffer is refused before any dialog is shown.
    if (!result)
        return -1;
    QFileDialog d(owner, title, initial);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    // The non-native dialog lets us switch its OK button as the selection moves.
    d.setOption(QFileDialog::DontUseNativeDialog);
    auto update = [&d, pattern](const QString& path) {
        if (auto* box = d.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Open))
                ok->setEnabled(folderHoldsMatch(path, pattern));
    };
    QObject::connect(&d, &QFileDialog::currentChanged, &d, update);
    QObject::connect(&d, &QFileDialog::directoryEntered, &d, update);
    // Sets the OK button for the starting folder, before any selection signal arrives.
    update(initial);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return 1;
    QString path = QDir::cleanPath(d.selectedFiles().first());
    // Checked again after the dialog, because the accepted path need not be one the button state
    // was computed for.
    if (!folderHoldsMatch(path, pattern))
        return 1;
    *result = path.left(maxLength);
    return 0;
}

} // namespace raport::ui
