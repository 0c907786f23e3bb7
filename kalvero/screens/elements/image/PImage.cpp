/*
 * Implements the picture elements. TPImage paints its picture either stretched to the element or
 * at its top left, optionally made transparent. The two strip elements pick one frame of a strip
 * from the input variable and, on a click, write to the output variable. The button asks the
 * operator first and writes 1 or 0; the box writes the next frame number straight to the
 * variable's dictionary. The button renders its frame into a cached image that is redrawn only
 * when the frame changes, while the box draws from the strip on every paint.
 */
#include "kalvero/screens/elements/image/PImage.h"

#include <cmath>

#include <QFileInfo>
#include <QPainter>

#include "kalvero/model/Flags.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

constexpr int kMaxFileName = 128;

// A variable counts only when it is present and flagged valid; otherwise each refresh keeps its
// fallback frame.
bool Valid(TZmienna* v) { return v && v->TestFlags(zfValid); }

} // namespace

// --- TPImage -------------------------------------------------------------------------------------

TPImage::TPImage(QWidget* parent) : TScreenElement(parent) { resize(105, 105); }

void TPImage::SetPicture(TPicture picture)
{
    picture_ = std::move(picture);
    update();
}

void TPImage::paintEvent(QPaintEvent*)
{
    if (picture_.Empty())
        return;
    QPainter p(this);
    // A picture that cannot be read draws a placeholder over the whole element instead of nothing.
    if (picture_.Unreadable()) {
        DrawPicturePlaceholder(p, rect());
        return;
    }
    const QImage img = Transparent ? TransparentImage(picture_) : picture_.image;
    if (Stretch)
        p.drawImage(rect(), img);
    else
        p.drawImage(0, 0, img);
}

// --- Strips ----------------------------------------------------------------------------------------

TStripElement::TStripElement(QWidget* parent) : TScreenElement(parent) { setCursor(Qt::PointingHandCursor); }

double TStripElement::Clamp(double v) const
{
    // Only a negative value, or one at or past the frame count, is replaced, and a fraction in
    // range passes unchanged. With 3 frames, 1.7 stays 1.7, while 3 and -1 both become 2.
    return v < 0 || v >= Frames() ? Frames() - 1 : v;
}

bool TStripElement::LoadStrip(const QString& path)
{
    // An empty or missing path gives the built-in LED strip and counts as success. Only a file
    // that exists but fails to load returns false.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        strip_ = LedStrip();
        return true;
    }
    auto loaded = LoadPictureFile(path);
    if (!loaded)
        return false;
    strip_ = std::move(*loaded);
    return true;
}

void TStripElement::SetHintFromPaths() { Hint = QStringLiteral("We(%1) Wy(%2)").arg(in, out); }

// --- TPImgButton -----------------------------------------------------------------------------------

TPImgButton::TPImgButton(QWidget* parent) : TStripElement(parent)
{
    FrameIndex = 2;
    resize(105, 105);
    OnClick = [this](TScreenElement*) { ImgClick(); };
}

void TPImgButton::LoadPicture(const QString& path)
{
    // The element dialog builds the path with a backslash; a slash separates as well here.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (sep >= 0)
        plik = path.mid(sep + 1).left(kMaxFileName);
    SetHintFromPaths();
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // After a failed load the strip and the shown frame are cleared, so paintEvent draws nothing.
    if (!LoadStrip(file)) {
        strip_ = TPicture{};
        shown_ = QImage();
        FrameIndex = 2;
        update();
        return;
    }
    // -1 never equals a clamped value, so the refresh below always redraws the frame.
    FrameIndex = -1;
    RefreshValue();
}

void TPImgButton::RefreshValue()
{
    // Without a valid input the button shows frame 2, or the last frame when there are fewer than
    // 3.
    double v = 2;
    if (Valid(InVariable))
        v = InVariable->GetValue(nullptr);
    v = Clamp(v);
    if (v == FrameIndex)
        return;
    FrameIndex = static_cast<int>(std::trunc(v));
    // The frame is drawn onto a white image the size of the element (at least 1x1) and cached in
    // shown_ for paintEvent.
    shown_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    shown_.fill(Qt::white);
    QPainter p(&shown_);
    DrawStripFrame(p, shown_.rect(), strip_, Frames(), FrameIndex, false);
    p.end();
    update();
}

void TPImgButton::ImgClick()
{
    if (!OutVariable)
        return;
    const char* on = "Czy Załączyć %1?";
    const char* off = "Czy Wyłączyć %1?";
    // invert swaps only the questions: frame 0 still writes 1 and frame 1 writes 0, and any other
    // frame ignores the click.
    if (invert)
        std::swap(on, off);
    QString question;
    const char* value = nullptr;
    if (FrameIndex == 0) {
        question = QString::fromUtf8(on);
        value = "1";
    } else if (FrameIndex == 1) {
        question = QString::fromUtf8(off);
        value = "0";
    } else {
        return;
    }
    const QString description =
        QString::fromStdString(platform::cp1250ToUtf8(std::string(OutVariable->Description()).substr(0, 39)));
    if (!Prompts().AskYesNo(this, QStringLiteral("Zmiana stanu"), question.arg(description)))
        return;
    if (!OutVariable->Parent())
        return;
    if (parentWidget())
        parentWidget()->repaint();
    WriteToParent(this, *OutVariable, value);
}

void TPImgButton::paintEvent(QPaintEvent*)
{
    if (shown_.isNull())
        return;
    QPainter p(this);
    const QImage img = Transparent ? TransparentImage(PictureFromImage(shown_)) : shown_;
    if (Stretch)
        p.drawImage(rect(), img);
    else
        p.drawImage(0, 0, img);
}

// --- TPImgBox ----------------------------------------------------------------------------------------

TPImgBox::TPImgBox(QWidget* parent) : TStripElement(parent)
{
    resize(100, 100);
    OnClick = [this](TScreenElement*) { ImgClick(); };
}

void TPImgBox::SetBmpAll(const TPicture& strip)
{
    strip_ = strip;
    update();
}

void TPImgBox::SetCount(int n)
{
    count_ = n;
    FrameIndex = 0;
    update();
}

void TPImgBox::SetTransparent(bool on)
{
    if (on == transparent_)
        return;
    transparent_ = on;
    update();
}

void TPImgBox::SetRotation(int r)
{
    rotation_ = r;
    update();
}

void TPImgBox::LoadPicture(const QString& path)
{
    const QString folder = QStringLiteral("\\Grafika\\");
    if (const qsizetype at = path.indexOf(folder); at >= 0)
        plik = path.mid(at + folder.size()).left(kMaxFileName);
    SetHintFromPaths();
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!LoadStrip(file))
        strip_ = TPicture{};
    FrameIndex = -1;
    RefreshValue();
}

void TPImgBox::RefreshValue()
{
    // Without a valid input the current frame is kept but still clamped, so after LoadPicture sets
    // -1 the box shows the last frame.
    double v = FrameIndex;
    if (Valid(InVariable))
        v = InVariable->GetValue(nullptr);
    v = Clamp(v);
    if (v != FrameIndex) {
        FrameIndex = static_cast<int>(std::trunc(v));
        update();
    }
}

void TPImgBox::ImgClick()
{
    if (!OutVariable)
        return;
    const int n = Frames();
    // Steps forward, or backward with invert, and wraps around: with 3 frames, 2 goes to 0 forward
    // and 0 goes to 2 backward.
    const int next = invert ? (FrameIndex + n - 1) % n : (FrameIndex + 1) % n;
    TSlownik* dict = OutVariable->Parent();
    if (!dict)
        return;
    std::string message;
    // The variable's id is passed negated. Only a result of 1 moves the shown frame, so a refused
    // write leaves the frame unchanged.
    if (dict->WriteParam(-OutVariable->id, std::to_string(next).c_str(), message) == 1) {
        FrameIndex = next;
        update();
    }
}

void TPImgBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawStripFrame(p, rect(), strip_, Frames(), FrameIndex, transparent_);
}

} // namespace kalvero
