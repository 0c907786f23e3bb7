#pragma once
// The picture elements: TPImage shows a stored picture; TPImgButton and TPImgBox show one
// frame of a picture strip chosen by an input variable. A click on the button asks the
// operator and switches the output variable on or off; a click on the box writes the next
// frame's number without asking.
#include <QImage>
#include <QString>

#include "kalvero/screens/Picture.h"
#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/KeptProperties.h"

namespace kalvero {

class TZmienna;

class TPImage : public TScreenElement, public TKeptProperties {
    Q_OBJECT
    // For the element dialog: the picture as an image (stored as a bitmap) and the anchor flag.
    Q_PROPERTY(QImage Picture READ PictureImage WRITE SetPictureImage)
    Q_PROPERTY(int Tag READ AnchorTag WRITE SetAnchorTag)
public:
    explicit TPImage(QWidget* parent = nullptr);

    const TPicture& Picture() const { return picture_; }
    void SetPicture(TPicture picture);
    QImage PictureImage() const { return picture_.image; }
    void SetPictureImage(const QImage& image) { SetPicture(PictureFromImage(image)); }
    int AnchorTag() const { return Anchor; }
    void SetAnchorTag(int tag) { Anchor = tag; }

    QString plik;
    bool Stretch = false;
    bool Transparent = false;
    int Anchor = 0; // the stored Tag: bit 0 keeps the element in place in the designer

    bool DrawsNothing() const override { return picture_.Empty(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TPicture picture_;
};

// What the two strip elements share: the strip, its frame count, the two paths and the
// variables the screen window resolves from them in run mode.
class TStripElement : public TScreenElement, public TKeptProperties {
    Q_OBJECT
    // For the element dialog: the strip as an image (stored as a bitmap).
    Q_PROPERTY(QImage BmpAll READ BmpAllImage WRITE SetBmpAllImage)
public:
    explicit TStripElement(QWidget* parent = nullptr);

    QString plik;
    QString in;
    QString out;
    int invert = 0;
    int FrameIndex = 0;
    TZmienna* InVariable = nullptr;
    TZmienna* OutVariable = nullptr;

    const TPicture& BmpAll() const { return strip_; }
    QImage BmpAllImage() const { return strip_.image; }
    void SetBmpAllImage(const QImage& image)
    {
        strip_ = PictureFromImage(image);
        update();
    }
    int count() const { return count_; }

protected:
    // count for arithmetic: never below 1.
    int Frames() const { return count_ < 1 ? 1 : count_; }
    // A value below 0 or beyond the last frame selects the last frame.
    double Clamp(double v) const;
    // The strip from the file, else the built-in one; false when the file cannot be read.
    bool LoadStrip(const QString& path);
    void SetHintFromPaths();

    TPicture strip_;
    int count_ = 3;
};

class TPImgButton : public TStripElement {
    Q_OBJECT
    // For the inspector: the frame shown, until the next refresh draws one from the strip.
    Q_PROPERTY(QImage Picture READ Shown WRITE SetShown)
public:
    explicit TPImgButton(QWidget* parent = nullptr);

    void SetBmpAll(const TPicture& strip) { strip_ = strip; }
    void SetCount(int n) { count_ = n; }
    bool Transparent = false;
    bool Stretch = true;

    // Called by the element dialog with the picture folder and the file name.
    Q_INVOKABLE void LoadPicture(const QString& path);
    void RefreshValue();
    void ImgClick();

    // The frame shown, rebuilt from the strip (null before the first refresh).
    const QImage& Shown() const { return shown_; }
    void SetShown(const QImage& image)
    {
        shown_ = image;
        update();
    }
    bool DrawsNothing() const override { return shown_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage shown_;
};

class TPImgBox : public TStripElement {
    Q_OBJECT
public:
    explicit TPImgBox(QWidget* parent = nullptr);

    void SetBmpAll(const TPicture& strip);
    void SetCount(int n);
    bool transparent() const { return transparent_; }
    void SetTransparent(bool on);
    int rotation() const { return rotation_; }
    void SetRotation(int r);

    // Called for a new box with an empty path: the built-in strip.
    Q_INVOKABLE void LoadPicture(const QString& path);
    void RefreshValue();
    void ImgClick();
    bool DrawsNothing() const override { return strip_.Empty(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool transparent_ = false;
    int rotation_ = 0;
};

} // namespace kalvero
