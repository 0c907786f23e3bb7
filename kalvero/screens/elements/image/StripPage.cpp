/*
 * Serves the "Button" page shared by the two picture strip elements: variables, frame count,
 * transparency and decrement flags, and the strip file with a preview. FillFrom reads the stored
 * properties and the strip from ShownStrip, then clears stripChosen_. The "..." button loads a new
 * file and sets stripChosen_. WriteTo stores the changed fields and then calls WriteStrip, where
 * each subclass passes the strip on. The button page invokes the element's LoadPicture with the
 * full path, and the box page hands the loaded picture to SetBmpAll. The subclass constructor
 * supplies the name of the transparency property.
 */
#include "kalvero/screens/elements/image/StripPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/image/PImage.h"

namespace kalvero {

using screens::StreamValue;

void TStripPage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Wejście"), 0, 0);
    g.addWidget(in_ = NewVariableEdit(p, "Edit7"), 0, 1, 1, 2);
    g.addWidget(NewCaption(p, "Wyjście"), 1, 0);
    g.addWidget(out_ = NewVariableEdit(p, "Edit8"), 1, 1, 1, 2);
    g.addWidget(transparent_ = NewCheckBox(p, "CheckBox5", "Przeźroczyste tło"), 2, 0);
    g.addWidget(invert_ = NewCheckBox(p, "CheckBox6", "Dekrementacja"), 2, 1);
    g.addWidget(NewCaption(p, "Liczba klatek"), 3, 0);
    g.addWidget(count_ = NewEdit(p, "Edit11"), 3, 1, 1, 2);
    g.addWidget(NewCaption(p, "Obrazek"), 4, 0);
    file_ = NewEdit(p, "Edit9");
    // The name can be set only through the "..." button.
    file_->setReadOnly(true);
    g.addWidget(file_, 4, 1);
    QPushButton* browse = NewButton(p, "...");
    g.addWidget(browse, 4, 2);
    preview_ = new QLabel(p);
    preview_->setObjectName(QStringLiteral("Image2"));
    preview_->setMinimumSize(160, 60);
    g.addWidget(preview_, 5, 0, 1, 3);
    QObject::connect(browse, &QPushButton::clicked, browse, [this] {
        // The current name is offered as the start, and cancelling leaves the page unchanged.
        const auto chosen = Prompts().PickPictureFile(&dialog_, dialog_.PictureFolder, file_->text());
        if (!chosen)
            return;
        // Stored by name only: the element looks for it in the picture folder.
        file_->setText(QFileInfo(*chosen).fileName());
        // An unreadable file gives an empty strip but is still marked as chosen.
        strip_ = LoadPictureFile(*chosen).value_or(TPicture{});
        stripChosen_ = true;
        ShowPicture(preview_, strip_);
        // An empty strip leaves the preview blank rather than showing whatever ShowPicture draws
        // for it.
        if (strip_.Empty())
            preview_->clear();
    });
}

void TStripPage::FillFrom(QWidget& el)
{
    in_->setText(StoredText(el, "in"));
    out_->setText(StoredText(el, "out"));
    file_->setText(StoredText(el, "plik"));
    // The frame count defaults to 3 when none is stored.
    count_->setText(QString::number(StoredInt(el, "count", 3)));
    transparent_->setChecked(StoredBool(el, transparentProperty_));
    // Invert is stored as an integer, and any nonzero value ticks the box.
    invert_->setChecked(StoredInt(el, "invert", 0) != 0);
    // The button page's ShownStrip is empty, so its preview stays blank until a pick.
    strip_ = ShownStrip(el);
    ShowPicture(preview_, strip_);
    if (strip_.Empty())
        preview_->clear();
    // Cleared after filling, so WriteStrip acts only on a pick made on this page.
    stripChosen_ = false;
}

void TStripPage::WriteTo(QWidget& el)
{
    if (Changed(in_))
        SetStoredText(el, "in", in_->text());
    if (Changed(out_))
        SetStoredText(el, "out", out_->text());
    if (Changed(file_))
        SetStoredText(el, "plik", file_->text());
    if (Changed(count_)) {
        // Fewer than one frame would leave nothing to show.
        const int count = std::max(1, ParseWhole(count_->text()).value_or(3));
        SetStoredProperty(el, "count", StreamValue::Int(count));
    }
    if (Changed(invert_))
        SetStoredProperty(el, "invert", StreamValue::Int(invert_->isChecked() ? 1 : 0));
    if (Changed(transparent_))
        SetStoredProperty(el, transparentProperty_, StreamValue::Bool(transparent_->isChecked()));
    // Runs after the stored fields, in the subclass's own way.
    WriteStrip(el);
    el.update();
}

// A new name or a pick makes the element reload through LoadPicture, when it has that method.
// Otherwise, changed variables rewrite the Hint. For example, in "A1" and out "B2" give "We(A1)
// Wy(B2)". When a new file is loaded, the Hint is not rewritten in the same call.
void TImgButtonPage::WriteStrip(QWidget& el)
{
    // The strip is read again only for another file: the stored one stays otherwise.
    if ((Changed(file_) || stripChosen_) && el.metaObject()->indexOfMethod("LoadPicture(QString)") >= 0)
        QMetaObject::invokeMethod(&el, "LoadPicture", Q_ARG(QString, QDir(dialog_.PictureFolder).filePath(file_->text())));
    else if (Changed(in_) || Changed(out_))
        SetStoredText(el, "Hint", QStringLiteral("We(%1) Wy(%2)").arg(in_->text(), out_->text()));
}

// Shows the box's current full strip, and an empty picture for any other widget.
TPicture TImgBoxPage::ShownStrip(QWidget& el) const
{
    auto* box = qobject_cast<TPImgBox*>(&el);
    return box ? box->BmpAll() : TPicture{};
}

void TImgBoxPage::WriteStrip(QWidget& el)
{
    // Only a strip picked on this page replaces the box's picture. The "plik" name was already
    // stored by WriteTo.
    if (auto* box = qobject_cast<TPImgBox*>(&el); box && stripChosen_)
        box->SetBmpAll(strip_);
}

} // namespace kalvero
