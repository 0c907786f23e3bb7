#pragma once
// Pictures of the screen elements: what the screen file stores of a picture (the graphic's
// class name and its data), what Qt's image readers make of it, the built-in lamp strip "LED"
// and the drawing of one frame of a picture strip.
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QString>

class QPainter;
class QRect;

namespace kalvero {

struct TPicture {
    QImage image;          // null: no picture, or one that Qt cannot read (see Unreadable)
    std::string className; // the stored graphic class ("TBitmap", "TJPEGImage"...); empty: none
    std::string data;      // the graphic's stored bytes, written back unchanged

    bool Empty() const { return className.empty(); }
    // A stored graphic that no image reader knows: shown as a placeholder.
    bool Unreadable() const { return !className.empty() && image.isNull(); }
};

// The value of a picture's "Data" property: a short string with the graphic's class name, then
// the graphic's own data (bitmaps and JPEG pictures put a 4-byte length before it). Nothing
// for bytes that do not have that form.
std::optional<TPicture> DecodePictureData(std::string_view bytes);
std::string EncodePictureData(const TPicture& picture);

// A picture file (bmp, gif, jpg, ico, png, ...); nothing when it cannot be read.
std::optional<TPicture> LoadPictureFile(const QString& path);
// A picture made from an image, stored as a bitmap.
TPicture PictureFromImage(const QImage& image);

// The built-in strip: 96 x 32 pixels, three 32 x 32 lamps (blue, red, grey) on silver.
const TPicture& LedStrip();

// The image as drawn transparently: a bitmap's transparent colour is its bottom-left pixel;
// other graphics keep their own alpha.
QImage TransparentImage(const TPicture& picture);

// Frame `frame` of a strip of `count` frames stretched over target: the whole strip goes into
// (-w * frame, 0, (count - frame) * w, h) relative to target's top left.
void DrawStripFrame(QPainter& painter, const QRect& target, const TPicture& strip, int count, int frame,
                    bool transparent);
// A hatched frame where a picture cannot be shown.
void DrawPicturePlaceholder(QPainter& painter, const QRect& target);

} // namespace kalvero
