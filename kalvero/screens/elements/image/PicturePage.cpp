/*
 * Builds the "Grafika" page of the element dialog and moves a picture between the page and the
 * element. The list holds the picture folder's files, and the change, clear and paste buttons also
 * pick a picture. FillFrom reads the element's Tag, Stretch, file name and current picture into
 * the widgets and clears chosen_. Each pick, clear or paste sets picture_ and chosen_. WriteTo
 * stores the anchor as Tag 1 or 0 and the stretch flag when changed. It hands picture_ to a
 * TPImage only when chosen_ is set. Build must come first, since the other methods use the widgets
 * it creates.
 */
#include "kalvero/screens/elements/image/PicturePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/KeptComponent.h"

namespace kalvero {

using screens::StreamValue;

namespace {

int64_t StoredTag(const QWidget& el)
{
    // A TKeptComponent's Tag comes from its stored properties, defaulting to 0. Any other widget
    // gives its dynamic "Tag" property, which toInt reads as 0 when absent.
    return qobject_cast<const TKeptComponent*>(&el) ? StoredInt(el, "Tag", 0) : el.property("Tag").toInt();
}

} // namespace

void TPicturePage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    files_ = new QListWidget(p);
    files_->setObjectName(QStringLiteral("FileListBox1"));
    path_ = new QLabel(p);
    path_->setObjectName(QStringLiteral("Label2"));
    preview_ = new QLabel(QStringLiteral("(brak)"), p);
    preview_->setObjectName(QStringLiteral("Image1"));
    preview_->setMinimumSize(160, 120);
    preview_->setAlignment(Qt::AlignCenter);
    anchor_ = NewCheckBox(p, "CheckBox1", "Zakotwicz");
    // The box stays hidden, but FillFrom still ticks it from the Tag and WriteTo still writes it
    // back.
    anchor_->hide();
    stretch_ = NewCheckBox(p, "CheckBox3", "Rozciągnij");
    QPushButton* change = NewButton(p, "Zmień..");
    QPushButton* clear = NewButton(p, "Wyczyść");
    QPushButton* paste = NewButton(p, "Wklej");
    // The list spans rows 0 to 3 of the first column, and the path runs under both columns.
    g.addWidget(files_, 0, 0, 4, 1);
    g.addWidget(path_, 4, 0, 1, 2);
    g.addWidget(preview_, 0, 1);
    g.addWidget(stretch_, 1, 1);
    g.addWidget(change, 2, 1);
    g.addWidget(clear, 3, 1);
    g.addWidget(paste, 5, 1);
    g.addWidget(anchor_, 5, 0);
    // Only a row the user picks (a click, Enter, a double click) loads its file: the row the
    // list makes current when it takes the focus is nobody's choice.
    auto pick = [this](QListWidgetItem* item) {
        // The list holds bare names, so each is joined to the picture folder before loading.
        if (item)
            Choose(QDir(dialog_.PictureFolder).filePath(item->text()));
    };
    // Choose sets the same state each time, so a row that fires both signals ends the same way.
    QObject::connect(files_, &QListWidget::itemClicked, files_, pick);
    QObject::connect(files_, &QListWidget::itemActivated, files_, pick);
    QObject::connect(change, &QPushButton::clicked, change, [this] {
        // Cancelling the file prompt leaves the page as it was.
        if (const auto chosen = Prompts().PickPictureFile(&dialog_, dialog_.PictureFolder, picturePath_))
            Choose(*chosen);
    });
    QObject::connect(clear, &QPushButton::clicked, clear, [this] {
        // An empty picture marked as chosen makes WriteTo clear the element's picture. The path
        // label and picturePath_ keep their old values.
        picture_ = TPicture{};
        chosen_ = true;
        ShowPicture(preview_, picture_);
    });
    QObject::connect(paste, &QPushButton::clicked, paste, [this] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        // A clipboard without an image changes nothing. A pasted image has no file, so
        // picturePath_ keeps the last path.
        if (mime && mime->hasImage()) {
            picture_ = PictureFromImage(qvariant_cast<QImage>(mime->imageData()));
            chosen_ = true;
            ShowPicture(preview_, picture_);
        }
    });
}

void TPicturePage::Choose(const QString& path)
{
    picturePath_ = path;
    path_->setText(path);
    // The file's own bytes are kept (a JPEG stays a JPEG).
    picture_ = LoadPictureFile(path).value_or(TPicture{});
    chosen_ = true;
    ShowPicture(preview_, picture_);
}

void TPicturePage::FillFrom(QWidget& el)
{
    const QString& folder = dialog_.PictureFolder;
    anchor_->setChecked(StoredTag(el) != 0);
    stretch_->setChecked(StoredBool(el, "Stretch"));
    // Signals stay blocked while the list is rebuilt and its row set, so these programmatic
    // changes emit nothing.
    files_->blockSignals(true);
    files_->clear();
    // Only files matching the seven extensions are listed, sorted by name. A folder that doesn't
    // exist gives an empty list.
    files_->addItems(QDir(folder).entryList({QStringLiteral("*.gif"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                             QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.emf"),
                                             QStringLiteral("*.png")},
                                            QDir::Files, QDir::Name));
    const QString file = StoredText(el, "plik");
    // The element's own file, when listed, is the current row rather than the first one.
    if (const QList<QListWidgetItem*> own = files_->findItems(file, Qt::MatchFixedString); !file.isEmpty() && !own.isEmpty())
        files_->setCurrentItem(own.front());
    files_->blockSignals(false);
    // The label shows the folder until the user picks a file.
    path_->setText(folder);
    // This path is the starting point for the change prompt, and it stays empty when no file is
    // stored.
    picturePath_ = file.isEmpty() ? QString() : QDir(folder).filePath(file);
    auto* image = qobject_cast<TPImage*>(&el);
    // The picture comes from the element itself, not reread from disk. A widget that isn't a
    // TPImage gives an empty picture.
    picture_ = image ? image->Picture() : TPicture{};
    ShowPicture(preview_, picture_);
    // Cleared last, so filling never counts as a choice and WriteTo leaves the stored picture
    // alone.
    chosen_ = false;
}

void TPicturePage::WriteTo(QWidget& el)
{
    // The hidden box is the anchor flag: OK stores it as 1 or 0 even untouched, so a Tag such
    // as 5 or 2 (shown ticked) becomes 1 and the box and the anchoring agree. 0 and 1 stay.
    const int tag = anchor_->isChecked() ? 1 : 0;
    // Written only on a difference. Both the dynamic property and the stored property are set, so
    // StoredTag reads the new value for either kind of widget.
    if (StoredTag(el) != tag) {
        el.setProperty("Tag", tag);
        SetStoredProperty(el, "Tag", StreamValue::Int(tag));
    }
    // Stretch is stored only when Changed reports the box as altered.
    if (Changed(stretch_))
        SetStoredProperty(el, "Stretch", StreamValue::Bool(stretch_->isChecked()));
    if (auto* image = qobject_cast<TPImage*>(&el); image && chosen_)
        image->SetPicture(picture_);
    el.update();
}

} // namespace kalvero
