/*
 * Converts between the stored form of a picture (a one-byte class-name length, the name, then the
 * graphic bytes) and a TPicture. The graphic bytes are kept unchanged for writing back, and a
 * QImage is decoded from them with Qt's readers under an allocation limit. Images that have no
 * stored form of their own are saved as BMP behind a 4-byte little-endian length. Drawing shows
 * one frame of a strip by shifting the whole strip under a clip, and gives bitmaps colour-key
 * transparency.
 */
#include "kalvero/screens/Picture.h"

#include <algorithm>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace kalvero {

namespace {

uint32_t ReadLe32(std::string_view s)
{
    uint32_t v = 0;
    // Little-endian, byte 0 lowest: 10 00 00 00 gives 16. s must hold at least 4 bytes.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[static_cast<size_t>(i)]);
    return v;
}

std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The graphic classes whose data begins with its length.
bool SizePrefixed(std::string_view cls)
{
    return cls == "TBitmap" || cls == "TJPEGImage" || cls == "TMetafile";
}

QImage ImageFromBytes(std::string_view bytes)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Pictures come from files of any origin: keep a hostile header from asking for gigabytes.
    reader.setAllocationLimit(256);
    return reader.read();
}

} // namespace

std::optional<TPicture> DecodePictureData(std::string_view bytes)
{
    TPicture p;
    if (bytes.empty())
        return p;
    // Empty bytes give an empty picture, not a failure. Otherwise the first byte is the name's
    // length, 1 to 255.
    const size_t nameLen = static_cast<uint8_t>(bytes[0]);
    if (nameLen == 0 || bytes.size() < 1 + nameLen)
        return std::nullopt;
    p.className.assign(bytes.substr(1, nameLen));
    p.data.assign(bytes.substr(1 + nameLen));
    std::string_view graphic = p.data;
    // Other classes are also treated as length-prefixed when their first four bytes equal the
    // rest's length. For example, 14 bytes starting 0A 00 00 00 give 10 = 14 - 4, so the prefix is
    // stripped.
    if (SizePrefixed(p.className) || (graphic.size() >= 4 && ReadLe32(graphic) == graphic.size() - 4)) {
        // A length larger than what follows fails. A smaller one is accepted, and the bytes past
        // it are ignored.
        if (graphic.size() < 4 || ReadLe32(graphic) > graphic.size() - 4)
            return std::nullopt;
        graphic = graphic.substr(4, ReadLe32(graphic));
    }
    // A graphic that Qt cannot read still yields a picture, with a null image (Unreadable) and its
    // data kept.
    p.image = ImageFromBytes(graphic);
    return p;
}

std::string EncodePictureData(const TPicture& picture)
{
    if (picture.Empty())
        return {};
    // An empty picture encodes as an empty string, which DecodePictureData turns back into an
    // empty picture.
    std::string out(1, static_cast<char>(picture.className.size()));
    out += picture.className;
    out += picture.data;
    return out;
}

TPicture PictureFromImage(const QImage& image)
{
    TPicture p;
    if (image.isNull())
        return p;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    p.className = "TBitmap";
    // This is the same length-prefixed form that DecodePictureData strips for TBitmap.
    p.data = Le32(static_cast<uint32_t>(bmp.size())) + bmp.toStdString();
    p.image = image;
    return p;
}

std::optional<TPicture> LoadPictureFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(256);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // The file is read a second time so that the stored data holds its original bytes, not a
    // re-encoding.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    TPicture p;
    p.image = image;
    // BMP and JPEG keep the file's bytes behind a length prefix, and GIF, ICO and PNG keep them
    // raw. Any other format is re-encoded as a BMP through PictureFromImage.
    if (format == "bmp") {
        p.className = "TBitmap";
        p.data = Le32(static_cast<uint32_t>(bytes.size())) + bytes.toStdString();
    } else if (format == "jpeg" || format == "jpg") {
        p.className = "TJPEGImage";
        p.data = Le32(static_cast<uint32_t>(bytes.size())) + bytes.toStdString();
    } else {
        p.className = format == "gif" ? "TGIFImage" : format == "ico" ? "TIcon" : format == "png" ? "TPngImage"
                                                                                                  : "TBitmap";
        if (p.className == "TBitmap")
            return PictureFromImage(image);
        p.data = bytes.toStdString();
    }
    return p;
}

const TPicture& LedStrip()
{
    // Built once, on the first call.
    static const TPicture strip = [] {
        QImage img(96, 32, QImage::Format_RGB32);
        img.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor lamps[] = {QColor(0, 0, 0xFF), QColor(0xFF, 0, 0), QColor(0x80, 0x80, 0x80)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(lamps[i]);
            // Each lamp sits in its own 32-pixel cell, with a small lighter circle drawn over it
            // as a highlight.
            p.drawEllipse(QRectF(i * 32 + 4.5, 4.5, 23, 23));
            p.setPen(Qt::NoPen);
            p.setBrush(lamps[i].lighter(170));
            p.drawEllipse(QRectF(i * 32 + 10, 9, 6, 6));
        }
        p.end();
        // Sixteen colours, as the resource is.
        return PictureFromImage(img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                                    .convertToFormat(QImage::Format_RGB32));
    }();
    return strip;
}

QImage TransparentImage(const TPicture& picture)
{
    if (picture.image.isNull() || picture.className != "TBitmap")
        return picture.image;
    QImage img = picture.image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only the colour has to match.
    // Matching pixels become fully transparent.
    const QRgb key = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000u) == (key | 0xFF000000u))
                line[x] = 0;
    }
    return img;
}

void DrawStripFrame(QPainter& painter, const QRect& target, const TPicture& strip, int count, int frame,
                    bool transparent)
{
    if (strip.Empty())
        return;
    if (strip.Unreadable()) {
        DrawPicturePlaceholder(painter, target);
        return;
    }
    const int w = target.width();
    // For a target 20 wide at x = 100 with count 3 and frame 1, dest starts at 80 and is 60 wide,
    // so the clip shows its second third. A count below 1 counts as 1.
    const QRect dest(target.left() - w * frame, target.top(), std::max(count, 1) * w, target.height());
    // save and restore give the caller back its own clip.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.drawImage(dest, transparent ? TransparentImage(strip) : strip.image);
    painter.restore();
}

void DrawPicturePlaceholder(QPainter& painter, const QRect& target)
{
    painter.save();
    painter.setPen(Qt::gray);
    painter.setBrush(QBrush(Qt::lightGray, Qt::BDiagPattern));
    painter.drawRect(target.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace kalvero
