#include "platform/qtlocale/FileTypes.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>

namespace platform {

namespace {

// The two programs' own files, which no desktop's list of types knows: their names in the words
// of the programs' own file dialogs. Matched without regard to case ("*.DEV", "RAPORT.DRZ").
struct OwnType {
    const char* suffix;
    const char* name;
};

constexpr OwnType kOwnTypes[] = {
    {"cfg", "Plik konfiguracyjny"},        // Vavizoz.cfg
    {"gfc", "Plik obrazów synoptycznych"}, // Obrazy.gfc
    {"dev", "Plik słownika"},              // a dictionary written from the editor
    {"rap", "Szablon raportu"},
    {"drz", "Drzewko raportów"},           // raport.drz
    {"zzz", "Plik użytkowników"},          // secure.zzz
};

QString OwnTypeName(const QFileInfo& info)
{
    const QString suffix = info.suffix();
    for (const OwnType& own : kOwnTypes)
        if (suffix.compare(QLatin1String(own.suffix), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(own.name);
    return {};
}

class TypesByName final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        // A folder's icon is the folder's: Qt reads nothing for it.
        if (info.isDir())
            return QFileIconProvider::icon(info);
        const QMimeType mime = ByName(info);
        const QIcon fallback = QFileIconProvider::icon(File);
        return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
    }

    QString type(const QFileInfo& info) const override
    {
        // Qt reads only a regular file's contents; a folder, a link or a device it names itself.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        if (QString own = OwnTypeName(info); !own.isEmpty())
            return own;
        const QMimeType mime = ByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    // A name that says nothing is "application/octet-stream", "Nieznany typ".
    QMimeType ByName(const QFileInfo& info) const { return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension); }

    QMimeDatabase mimes_;
};

// One for the whole program, never freed: a dialog may outlive whatever would own it.
TypesByName& Provider()
{
    static auto* provider = new TypesByName;
    return *provider;
}

void TypeDialogFiles(QFileDialog& dialog)
{
    for (QFileSystemModel* model : dialog.findChildren<QFileSystemModel*>(QString(), Qt::FindDirectChildrenOnly))
        typeFilesByName(*model);
}

class FileTypesByName final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The dialog's constructor makes its model and, before it returns, types the file the
        // dialog is to start on: the model is taken over as the next child comes, the layout
        // made right after it (while it is being made the model is no QFileSystemModel yet).
        // Again at the showing, for a dialog that makes its widgets late.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                TypeDialogFiles(*dialog);
        return false;
    }
};

} // namespace

void installFileTypesByName(QApplication& app) { app.installEventFilter(new FileTypesByName(&app)); }

void typeFilesByName(QFileSystemModel& model)
{
    if (model.iconProvider() != &Provider())
        model.setIconProvider(&Provider());
}

} // namespace platform
