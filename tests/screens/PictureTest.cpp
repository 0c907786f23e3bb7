// Picture elements: the frame an input value selects, what a click asks and writes, the
// file-name rules of LoadPicture, the built-in strip, picture files of every format Qt reads,
// and pictures through the screen file (one Qt cannot read kept byte for byte).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Picture.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

class PictureTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Pompa is the name the button's confirmation questions use.
        u1->SetDescription("Pompa");
    }
};

QImage Grab(QWidget& w)
{
    // Renders without the window background over magenta, so every pixel the widget leaves
    // unpainted stays magenta.
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// A strip of `count` frames of 10 x 10, frame i filled with colors[i].
TPicture Strip(const std::vector<QColor>& colors)
{
    QImage img(10 * static_cast<int>(colors.size()), 10, QImage::Format_RGB32);
    QPainter p(&img);
    // Frame i covers x from 10i to 10i + 9, so three colours give a 30 x 10 strip.
    for (size_t i = 0; i < colors.size(); ++i)
        p.fillRect(static_cast<int>(i) * 10, 0, 10, 10, colors[i]);
    p.end();
    return PictureFromImage(img);
}

TEST_F(PictureTest, InputValueSelectsTheFrame)
{
    // With no picture set the count is 3. 1.7 truncates to frame 1, while 5, -1 and an invalid
    // input give the button the last frame, 2.
    struct Case {
        const char* what;
        double value;
        bool valid;
        int frame;
    } cases[] = {
        {"0", 0, true, 0},      {"1.7 truncates", 1.7, true, 1}, {"5 is beyond count 3", 5, true, 2},
        {"-1 is below 0", -1, true, 2}, {"invalid", 0, false, 2},
    };
    // Each case builds fresh elements, so no frame carries over from the case before.
    for (const Case& c : cases) {
        TPImgButton button;
        TPImgBox box;
        // The box starts on frame 1 so that keeping its frame can be told apart from moving to 0
        // or 2.
        box.FrameIndex = 1;
        moc->Update(c.value);
        moc->SetFlags(zfValid, c.valid ? 1 : 0);
        button.InVariable = box.InVariable = moc;
        button.RefreshValue();
        box.RefreshValue();
        EXPECT_EQ(button.FrameIndex, c.frame) << c.what;
        EXPECT_EQ(box.FrameIndex, c.valid ? c.frame : 1) << c.what << ": an invalid input keeps the box's frame";
    }
    TPImgButton unbound;
    unbound.SetCount(2);
    unbound.RefreshValue();
    EXPECT_EQ(unbound.FrameIndex, 1) << "no input with count 2: the last frame";
    TPImgBox zero;
    zero.SetCount(0);
    zero.InVariable = moc;
    moc->SetFlags(zfValid, 1);
    zero.RefreshValue();
    // A count of 0 acts as 1, so the box's cyclic step from frame 0 wraps back to 0.
    zero.ImgClick();
    EXPECT_EQ(zero.FrameIndex, 0) << "a count of 0 is taken as one frame";
}

TEST_F(PictureTest, ButtonClickAsksAndWrites)
{
    // Frame 0 asks to switch on and frame 1 to switch off. Invert swaps only the question; the
    // written text stays 1 for frame 0 and 0 for frame 1. Frame 2 does nothing.
    struct Case {
        int frame;
        int invert;
        const char* question; // null: the click does nothing
        const char* written;
    } cases[] = {
        {0, 0, "Czy Załączyć Pompa?", "1"},
        {1, 0, "Czy Wyłączyć Pompa?", "0"},
        {0, 1, "Czy Wyłączyć Pompa?", "1"},
        {1, 1, "Czy Załączyć Pompa?", "0"},
        {2, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The recorders and the answer are reset on each pass, so the counts hold per case.
        prompts.confirms.clear();
        device->writes.clear();
        prompts.confirmAnswer = true;
        TPImgButton b;
        b.OutVariable = u1;
        b.FrameIndex = c.frame;
        b.invert = c.invert;
        b.ImgClick();
        if (!c.question) {
            EXPECT_TRUE(prompts.confirms.empty()) << c.frame;
            EXPECT_TRUE(device->writes.empty()) << c.frame;
            continue;
        }
        ASSERT_EQ(prompts.confirms.size(), 1u);
        EXPECT_EQ(prompts.confirms[0].caption, "Zmiana stanu");
        EXPECT_EQ(prompts.confirms[0].text, QString::fromUtf8(c.question));
        ASSERT_EQ(device->writes.size(), 1u);
        EXPECT_EQ(device->writes[0].index, -7);
        EXPECT_EQ(device->writes[0].text, c.written);
        EXPECT_EQ(b.FrameIndex, c.frame) << "the next refresh shows the new state";
    }
    // No: nothing written. A refusal: its message in the "Komunikat" box.
    TPImgButton b;
    b.OutVariable = u1;
    b.FrameIndex = 0;
    device->writes.clear();
    prompts.confirmAnswer = false;
    b.ImgClick();
    EXPECT_TRUE(device->writes.empty());
    prompts.confirmAnswer = true;
    device->answerStatus = 0;
    device->answerMessage = "Brak połączenia";
    b.ImgClick();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Komunikat");
}

TEST_F(PictureTest, BoxClickStepsCyclically)
{
    // A click steps one frame forward, or back when invert is set, modulo count, then writes the
    // new frame: 3 + 1 wraps to 0 of 4, 0 - 1 wraps to 3, and 1 + 1 gives 2 of 3.
    struct Case {
        int count, frame, invert;
        const char* written;
    } cases[] = {{4, 3, 0, "0"}, {4, 0, 1, "3"}, {3, 1, 0, "2"}};
    for (const Case& c : cases) {
        device->writes.clear();
        TPImgBox box;
        box.SetCount(c.count);
        box.FrameIndex = c.frame;
        box.invert = c.invert;
        box.OutVariable = u1;
        box.ImgClick();
        ASSERT_EQ(device->writes.size(), 1u);
        EXPECT_EQ(device->writes[0].text, c.written);
        // The box takes the written frame at once, without waiting for a refresh.
        EXPECT_EQ(box.FrameIndex, std::stoi(c.written));
    }
    TPImgBox refused;
    refused.OutVariable = u1;
    // answerStatus 0 makes the write fail; unlike the button, the box shows no message for it.
    device->answerStatus = 0;
    refused.ImgClick();
    EXPECT_EQ(refused.FrameIndex, 0) << "a refused write keeps the frame";
    EXPECT_TRUE(prompts.messages.empty()) << "and says nothing";
}

TEST_F(PictureTest, LoadPictureFileNames)
{
    TPImgButton button;
    button.in = "$Exp.Stan";
    button.out = "$Dev.U1";
    // plik keeps the part of the path after the "\Grafika\" folder, here only the file name.
    button.LoadPicture("C:\\Prog\\Grafika\\lampa.bmp");
    EXPECT_EQ(button.plik, "lampa.bmp");
    // The hint is rebuilt from in and out.
    EXPECT_EQ(button.Hint, "We($Exp.Stan) Wy($Dev.U1)");
    EXPECT_FALSE(button.BmpAll().Empty()) << "a missing file gives the built-in strip";

    TPImgBox box;
    box.plik = "stary.bmp";
    box.LoadPicture("D:\\Inne\\nowy.bmp");
    EXPECT_EQ(box.plik, "stary.bmp") << "outside a Grafika folder plik stays";
    box.LoadPicture("C:\\Prog\\grafika\\nowy.bmp");
    EXPECT_EQ(box.plik, "stary.bmp") << "the folder name is matched with its case";
    // A subfolder below Grafika stays in plik together with its backslash.
    box.LoadPicture("C:\\Prog\\Grafika\\pompy\\p1.bmp");
    EXPECT_EQ(box.plik, "pompy\\p1.bmp");
    box.LoadPicture("");
    EXPECT_EQ(box.FrameIndex, 2) << "the built-in strip, no input: the last frame";

    // The file has a .png name but text content.
    const QString bad = QDir::temp().filePath("kalvero_picture_bad.png");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // A file Qt cannot read as a picture leaves the picture empty instead of falling back to the
    // built-in strip.
    button.LoadPicture(bad);
    EXPECT_TRUE(button.BmpAll().Empty());
    EXPECT_EQ(button.FrameIndex, 2);
    EXPECT_TRUE(button.Shown().isNull()) << "the button shows nothing";
    QFile::remove(bad);
}

TEST_F(PictureTest, FramesCoverTheElement)
{
    // The built-in lamps: blue, red, grey at the centre of frames 0, 1, 2 on silver.
    const QImage led = LedStrip().image;
    // The built-in strip holds three 32 x 32 frames, so the frame centres lie at x = 16, 48 and
    // 80.
    ASSERT_EQ(led.size(), QSize(96, 32));
    EXPECT_EQ(QColor(led.pixel(16, 16)).blue(), 255);
    EXPECT_EQ(QColor(led.pixel(48, 16)).red(), 255);
    EXPECT_EQ(QColor(led.pixel(80, 16)), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(QColor(led.pixel(1, 1)), QColor(0xC0, 0xC0, 0xC0));

    // A 30-pixel strip of three frames on a 50 x 20 box: frame 1 fills the whole box.
    TPImgBox box;
    box.resize(50, 20);
    // Frame 1 of this 30-pixel strip is x 10 to 19, and it fills the whole 50 x 20 box.
    box.SetBmpAll(Strip({Qt::red, Qt::green, Qt::blue}));
    box.FrameIndex = 1;
    const QImage img = Grab(box);
    // Both corners and the centre are green, so no border is left unpainted.
    for (QPoint at : {QPoint(0, 0), QPoint(49, 19), QPoint(25, 10)})
        EXPECT_EQ(QColor(img.pixel(at)), QColor(Qt::green)) << at.x() << "," << at.y();

    // A button read from a file is blank until a refresh picks a frame other than 2.
    TPImgButton button;
    button.resize(40, 40);
    button.SetBmpAll(Strip({Qt::red, Qt::green, Qt::blue}));
    button.InVariable = moc;
    moc->Update(2);
    moc->SetFlags(zfValid, 1);
    button.RefreshValue();
    // Value 2 selects frame 2, which the button draws as nothing, so the magenta shows through.
    EXPECT_EQ(QColor(Grab(button).pixel(20, 20)), QColor(Qt::magenta));
    moc->Update(1);
    button.RefreshValue();
    // Frame 1 is stretched over the whole 40 x 40 button, reaching its last pixel.
    EXPECT_EQ(QColor(Grab(button).pixel(39, 39)), QColor(Qt::green));

    // A transparent box lets the page show through where the strip has its corner colour.
    QImage spot(30, 10, QImage::Format_RGB32);
    spot.fill(Qt::white);
    // White is the strip's corner colour, so the white pixel at (0, 0) lets the magenta through.
    spot.setPixel(15, 5, qRgb(255, 0, 0));
    TPImgBox clear;
    clear.resize(10, 10);
    clear.SetBmpAll(PictureFromImage(spot));
    clear.SetTransparent(true);
    const QImage seen = Grab(clear);
    EXPECT_EQ(QColor(seen.pixel(0, 0)), QColor(Qt::magenta));
}

TEST_F(PictureTest, FilesOfEveryFormat)
{
    QImage source(12, 8, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 255));
    const QString dir = QDir::temp().filePath("kalvero_picture_formats");
    QDir().mkpath(dir);
    // jpg compression alters colours, so blue is checked above 200 rather than at 255.
    for (const char* fmt : {"bmp", "png", "jpg", "ico"}) {
        const QString path = dir + "/p." + fmt;
        ASSERT_TRUE(source.save(path, fmt)) << fmt;
        const auto pic = LoadPictureFile(path);
        ASSERT_TRUE(pic) << fmt;
        EXPECT_EQ(pic->image.size(), QSize(12, 8)) << fmt;
        EXPECT_GT(QColor(pic->image.pixel(6, 4)).blue(), 200) << fmt;
        // Through the stored form and back.
        const auto again = DecodePictureData(EncodePictureData(*pic));
        ASSERT_TRUE(again) << fmt;
        EXPECT_EQ(again->image.size(), QSize(12, 8)) << fmt;
    }
    // A 1 x 1 GIF (Qt reads GIF but does not write it).
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                 0x44, 0x01, 0x00, 0x3B};
    QFile f(dir + "/p.gif");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    f.close();
    const auto g = LoadPictureFile(dir + "/p.gif");
    ASSERT_TRUE(g);
    // A GIF is reported under the class name TGIFImage.
    EXPECT_EQ(g->className, "TGIFImage");
    EXPECT_EQ(QColor(g->image.pixel(0, 0)), QColor(Qt::red));
    QDir(dir).removeRecursively();

    EXPECT_FALSE(DecodePictureData(std::string("\x07TBitmap\xFF\xFF\x00\x00", 12))) << "length beyond the data";
}

TEST_F(PictureTest, PicturesThroughTheScreenFile)
{
    // page has no parent and is deleted at the end, taking box and image with it.
    auto* page = new QWidget;
    auto* box = new TPImgBox(page);
    box->setObjectName("Box");
    box->SetBmpAll(Strip({Qt::red, Qt::green}));
    box->SetCount(2);
    box->in = "$Exp.Stan";
    auto* image = new TPImage(page);
    image->setObjectName("Logo");
    // A graphic class Qt has no reader for: kept byte for byte, shown as a placeholder.
    TPicture emf;
    emf.className = "TMetafile";
    emf.data = std::string("\x04\x00\x00\x00" "EMF!", 8);
    image->SetPicture(emf);
    image->plik = "logo.emf";

    // Each element is stored, then recreated under a new parent, as the screen file does.
    const auto storedBox = StoreComponent(*box, false);
    const auto storedImage = StoreComponent(*image, false);
    QWidget target;
    // qobject_cast gives null if CreateComponent built another class, and the ASSERTs below catch
    // that.
    auto* box2 = qobject_cast<TPImgBox*>(CreateComponent(storedBox, &target));
    auto* image2 = qobject_cast<TPImage*>(CreateComponent(storedImage, &target));
    ASSERT_NE(box2, nullptr);
    ASSERT_NE(image2, nullptr);
    EXPECT_EQ(box2->count(), 2);
    EXPECT_EQ(box2->in, "$Exp.Stan");
    // (15, 5) lies in frame 1 of the two-frame strip, which is green.
    EXPECT_EQ(box2->BmpAll().image.pixel(15, 5), QColor(Qt::green).rgb());
    EXPECT_EQ(image2->plik, "logo.emf");
    EXPECT_TRUE(image2->Picture().Unreadable());
    EXPECT_EQ(image2->Picture().data, emf.data);
    image2->resize(20, 20);
    EXPECT_NE(QColor(Grab(*image2).pixel(0, 0)), QColor(Qt::magenta)) << "the placeholder is drawn";
    delete page;
}

} // namespace
} // namespace kalvero::test
