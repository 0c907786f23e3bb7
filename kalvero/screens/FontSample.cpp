/*
 * Builds and drives a font sample. Build makes the sample label and the font-name label,
 * AddButtons adds three picker buttons, and Show records the starting values as both the working
 * and the shown copies. Each accepted pick updates a working copy and calls Refresh to repaint the
 * label. Build must run before Show or any button click, because Refresh writes to both labels.
 */
#include "kalvero/screens/FontSample.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/ScreenServices.h"

namespace kalvero {

QGroupBox* TFontSample::Build(QWidget* page, const char* labelName, const char* text, const char* fontName)
{
    auto* box = new QGroupBox(QStringLiteral("Przykład"), page);
    auto* l = new QVBoxLayout(box);
    label_ = new QLabel(QString::fromUtf8(text), box);
    label_->setObjectName(QString::fromLatin1(labelName));
    l->addWidget(label_);
    // The font-name label is parented to page but added to no layout; the caller places it.
    fontName_ = new QLabel(page);
    fontName_->setObjectName(QString::fromLatin1(fontName));
    return box;
}

void TFontSample::AddButtons(QWidget* page, const char* fontCaption, const char* backCaption,
                             const char* foreCaption)
{
    QGridLayout& layout = Grid(*page);
    // The buttons go below the rows already in the grid: font and background side by side, and the
    // text colour button spanning both columns on the next row.
    const int row = layout.rowCount();
    QPushButton* font = NewButton(page, fontCaption);
    QPushButton* back = NewButton(page, backCaption);
    QPushButton* fore = NewButton(page, foreCaption);
    layout.addWidget(font, row, 0);
    layout.addWidget(back, row, 1);
    layout.addWidget(fore, row + 1, 0, 1, 2);
    QObject::connect(font, &QPushButton::clicked, font, [this, font] {
        if (Prompts().PickFont(font->window(), font_))
            Refresh();
    });
    QObject::connect(back, &QPushButton::clicked, back, [this, back] {
        if (Prompts().PickColor(back->window(), back_))
            Refresh();
    });
    QObject::connect(fore, &QPushButton::clicked, fore, [this, fore] {
        // The pick works on a copy, so a cancelled dialog leaves the text colour untouched. A
        // confirmed one sets both text_ and the font's colour, so FontChanged may report it as
        // well.
        TColor picked = text_;
        if (!Prompts().PickColor(fore->window(), picked))
            return;
        text_ = font_.color = picked;
        Refresh();
    });
}

void TFontSample::Show(const TFontSpec& font, TColor back, TColor text)
{
    // The working and shown copies start equal, so every Changed query is false until a pick is
    // made.
    font_ = shownFont_ = font;
    back_ = shownBack_ = back;
    text_ = shownText_ = text;
    Refresh();
}

void TFontSample::Refresh()
{
    label_->setFont(font_.ToQFont());
    QPalette pal = label_->palette();
    pal.setColor(QPalette::Window, ToQColor(back_));
    pal.setColor(QPalette::WindowText, ToQColor(text_));
    label_->setPalette(pal);
    // Without auto-fill the label would not paint its Window colour, and the background pick would
    // not show.
    label_->setAutoFillBackground(true);
    fontName_->setText(font_.name);
}

} // namespace kalvero
