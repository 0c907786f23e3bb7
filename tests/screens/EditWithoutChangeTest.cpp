// "Edycja..." and "Właściwości" opened and closed with OK and nothing touched, on every class
// the element dialog edits, read from a screens file with values away from the defaults: the
// screens saved again are the same bytes. The picture folder holds other pictures, so that no
// file that the user did not pick can creep in.
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QTimer>
#include <QApplication>
#include <QImage>
#include <functional>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/elements/image/PicturePage.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/FormInspector.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/grid/PGrid.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/screens/Picture.h"
#include "platform/binio/ByteStream.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using screens::StreamValue;

std::vector<uint8_t> Save(TOkno& w)
{
    platform::ByteWriter out;
    w.SaveToStream(out);
    return out.data();
}

// A picture file of the format as the program reads it (the file's own bytes kept).
TPicture PictureFile(const QString& path, const char* format, QColor color)
{
    QImage img(24, 12, QImage::Format_RGB32);
    img.fill(color);
    QPainter(&img).fillRect(0, 0, 8, 12, Qt::black);
    EXPECT_TRUE(img.save(path, format));
    const auto p = LoadPictureFile(path);
    EXPECT_TRUE(p.has_value()) << format;
    return p.value_or(TPicture{});
}

class EditWithoutChangeTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        area.resize(900, 700);
        area.show();
        // "Grafika" of the program folder: other pictures, and one named like the stored JPEG's
        // file but no longer holding its bytes.
        ScreenServices().programFolder = folder.path();
        ASSERT_TRUE(QDir(folder.path()).mkdir("Grafika"));
        const QString pictures = folder.path() + "/Grafika/";
        PictureFile(pictures + "foto.jpg", "JPG", Qt::magenta);
        PictureFile(pictures + "logo.jpg", "JPG", Qt::darkBlue);
        PictureFile(pictures + "rysunek.png", "PNG", Qt::gray);
    }

    // One window whose page holds each edited class with values away from its defaults; the
    // JPEG picture's Tag is pictureTag, the dial fills the page unless told otherwise.
    std::vector<uint8_t> ScreensFile(int pictureTag = 5, TAlign dialAlign = alClient)
    {
        auto* w = new TOkno(area);
        w->setObjectName("Hala");
        w->setWindowTitle("Hala główna");
        w->Obraz1Click();
        TPTabSheet* page = w->Page(0);
        page->setObjectName("Strona");
        page->SetCaption("Kotłownia");

        auto* label = new TPLabel(page);
        label->setGeometry(10, 10, 90, 22);
        label->Hint = "$Exp.Moc";
        label->Font = {QStringLiteral("Tahoma"), -13, 0x0000FF, 238, true, false, true, false, 450, fpFixed};
        label->SetColor(0x00FFFF);
        label->Alignment = TAlignment(1);
        label->Layout = TTextLayout(2);
        label->Transparent = true;
        label->WordWrap = true;
        label->setProperty("Tag", 6);
        label->ShowHint = true;

        auto* msg = new TPCLabel(page);
        msg->setGeometry(10, 40, 90, 22);
        msg->Hint = "$Exp.Stan";
        msg->Lines = {"stop", "praca", "awaria"};
        msg->Mode = TMsgMode(2);
        msg->BitField = true;
        msg->BitNumber = 3;
        msg->BitsCount = 2;
        msg->Font.color = 0x008000;
        msg->SetColor(0xC0C0C0);
        msg->setProperty("Tag", 8);

        // The demo's dial: its needle navy, its font black.
        auto* dial = new TPGauge(page);
        dial->setGeometry(120, 10, 150, 90);
        dial->Hint = "$Exp.Moc";
        dial->SetKind(gkNeedle);
        dial->SetForeColor(0x800000);
        dial->SetBackColor(0xC0C0C0);
        dial->SetBorderStyle(TBStyle(3));
        dial->SetGradient(true);
        dial->SetRange(0.12345f, 250.5f, 0.12345f);
        dial->Font.name = QStringLiteral("Verdana");
        dial->setProperty("Tag", 2);
        dial->SetAlign(dialAlign);
        dial->ShowHint = true;

        const QString dir = folder.path();
        auto* jpeg = new TPImage(page);
        jpeg->setGeometry(300, 10, 60, 30);
        jpeg->SetPicture(PictureFile(dir + "/logo.jpg", "JPG", Qt::yellow));
        jpeg->plik = "logo.jpg";
        jpeg->Anchor = pictureTag;
        jpeg->Stretch = true;
        auto* metafile = new TPImage(page);
        metafile->setGeometry(300, 50, 60, 30);
        TPicture emf;
        emf.className = "TMetafile";
        emf.data = std::string("\x06\x00\x00\x00" "EMF!\x01\x02", 10);
        metafile->SetPicture(emf);
        metafile->plik = "schemat.emf";
        auto* bitmap = new TPImage(page);
        bitmap->setGeometry(300, 90, 60, 30);
        bitmap->SetPicture(PictureFile(dir + "/tlo.bmp", "BMP", Qt::cyan));
        bitmap->Transparent = true;

        auto* button = new TPImgButton(page);
        button->setGeometry(380, 10, 40, 40);
        button->SetBmpAll(PictureFile(dir + "/strip.png", "PNG", Qt::red));
        button->SetCount(4);
        button->plik = "strip.png";
        button->in = "$Exp.Stan";
        button->out = "$Dev.U1";
        button->invert = 1;
        button->Transparent = true;
        button->Hint = "We($Exp.Stan) Wy($Dev.U1)";

        auto* box = new TPImgBox(page);
        box->setGeometry(380, 60, 40, 40);
        box->SetBmpAll(PictureFile(dir + "/lampa.jpg", "JPG", Qt::green));
        box->SetCount(2);
        box->plik = "lampa.jpg";
        box->in = "$Exp.Stan";
        box->out = "$Dev.U1";
        box->invert = 1;
        box->SetTransparent(true);
        box->SetRotation(90);

        // A new table's lines end in a lone CR, a chart from elsewhere in CR LF.
        auto* grid = new TPStringGrid(page);
        grid->setGeometry(10, 120, 200, 80);
        grid->SetParam("Font.Size=12\rHRowDef=18\rLCol=3\rLRow=2\rWCol=50,,80\rw0k0=$Exp.Moc\rw1k2=tekst");
        grid->setProperty("Tag", 10);
        auto* chart = new TPChart(page);
        chart->setGeometry(220, 120, 200, 120);
        chart->param = "zY=0,100\r\nzX=1:30\r\nk0=$Exp.Moc\r\nk0typ=point\r\ntitle=Moc";
        chart->Bind();

        for (const auto& [cls, props] :
             std::vector<std::pair<const char*, std::vector<std::pair<const char*, StreamValue>>>>{
                 {"TPTrackBar", {{"Hint", StreamValue::Str("$Exp.Moc")}, {"Min", StreamValue::Int(5)},
                                 {"Max", StreamValue::Int(50)}}},
                 {"TPSpeedButton", {{"Caption", StreamValue::Str("Dalej")}, {"Hint", StreamValue::Str("Hala.Strona")}}},
             }) {
            QWidget* e = FindElementClass(cls)->create(page);
            e->setGeometry(440, 10, 80, 30);
            for (const auto& [name, value] : props)
                EXPECT_TRUE(SetStoredProperty(*e, name, value)) << cls << " " << name;
        }
        // A picture element that holds no picture yet.
        auto* empty = new TPImage(page);
        empty->setGeometry(300, 130, 60, 30);
        // Saved as "Zapisz" saves: in edit mode, labels and gauges showing their paths.
        w->FormShow(true);
        const std::vector<uint8_t> bytes = Save(*w);
        w->Free();
        return bytes;
    }

    TOkno* Load(const std::vector<uint8_t>& bytes)
    {
        auto* w = new TOkno(area);
        platform::ByteReader in(bytes.data(), bytes.size());
        w->LoadFromStream(in);
        w->FormShow(true);
        return w;
    }

    QTemporaryDir folder;
};

// Save one: a picture's Tag of 5 is stored as 1, as its hidden anchor box shows it.
TEST_F(EditWithoutChangeTest, ElementDialogOkChangesNothing)
{
    const std::vector<uint8_t> file = ScreensFile();
    const std::vector<uint8_t> anchored = ScreensFile(1);
    ASSERT_NE(file, anchored);
    TOkno* w = Load(file);
    ASSERT_EQ(Save(*w), file) << "read and written again unchanged";
    TDesigner& d = w->Designer();
    std::vector<int> modes;
    prompts.runDialog = [&](QDialog& shown) {
        auto& dlg = static_cast<TDialogObiekt&>(shown);
        // Shown and active as the user gets it: its first field takes the focus.
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        modes.push_back(dlg.DialogMode);
        if (dlg.DialogMode == 1) {
            auto* files = dlg.findChild<QListWidget*>("FileListBox1");
            EXPECT_EQ(files->count(), 3);
            EXPECT_TRUE(files->hasFocus()) << "the file list holds the focus, as it did for the user";
        }
        dlg.OKBtnClick();
        return dlg.result();
    };
    QAction* edit = w->PopupMenu1()->findChild<QAction*>("Edycja1");
    const std::vector<uint8_t>* expected = &file;
    for (QWidget* e : d.PageControls(w->Page(0))) {
        auto* picture = qobject_cast<TPImage*>(e);
        const bool tag5 = picture && picture->Anchor == 5;
        d.Panel1Click(e);
        edit->trigger();
        if (tag5) {
            EXPECT_EQ(picture->Anchor, 1);
            expected = &anchored;
        }
        EXPECT_EQ(Save(*w), *expected) << "after OK on " << StoredClassName(*e);
    }
    EXPECT_EQ(expected, &anchored) << "the picture with Tag 5 was among them";
    // The page, then the window itself.
    d.Panel1Click(nullptr);
    for (QWidget* target : std::initializer_list<QWidget*>{w->Page(0), w}) {
        d.PopupTarget = target;
        edit->trigger();
        EXPECT_EQ(Save(*w), anchored) << "after OK on " << StoredClassName(*target);
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 20, 4, 1, 1, 1, 6, 9, 7, 8, 13, 11, 1, 3, 10}));
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(EditWithoutChangeTest, InspectorOpenedAndClosedChangesNothing)
{
    const std::vector<uint8_t> file = ScreensFile();
    TOkno* w = Load(file);
    TDesigner& d = w->Designer();
    int listed = 0;
    prompts.runDialog = [&](QDialog& shown) {
        auto& in = static_cast<TFormInspector&>(shown);
        for (int i = 0; i < in.ComboBox1()->count(); ++i) {
            in.ComboBox1()->setCurrentIndex(i);
            ++listed;
        }
        return 0;
    };
    QAction* properties = w->PopupMenu1()->findChild<QAction*>("Properties1");
    for (QWidget* e : d.PageControls(w->Page(0))) {
        d.Panel1Click(e);
        properties->trigger();
        EXPECT_EQ(Save(*w), file) << "after the inspector on " << StoredClassName(*e);
    }
    d.Panel1Click(nullptr);
    properties->trigger();
    EXPECT_EQ(Save(*w), file) << "after the inspector on the page, the page control and the window";
    EXPECT_GT(listed, 14);
}

// Only aligned gauges follow their window's size. A file without one saves the same bytes
// whatever the size; with them, it saves the same bytes at the size it was laid out for (the
// window as opened, its page not shown included) and the gauges follow a resize.
TEST_F(EditWithoutChangeTest, OnlyAlignedGaugesFollowTheWindowsSize)
{
    const std::vector<uint8_t> plain = ScreensFile(5, alNone);
    for (const QSize size : {QSize(400, 300), QSize(1000, 650)}) {
        TOkno* w = Load(plain);
        w->SubWindow()->resize(size);
        EXPECT_EQ(Save(*w), plain) << size.width() << "x" << size.height();
        w->Free();
    }

    // Laid out on the second page while it was shown, then saved with the first one shown.
    auto* made = new TOkno(area);
    made->Obraz1Click();
    made->Obraz1Click();
    auto gauge = [](TPTabSheet* page, const char* name, const char* align) {
        auto* g = new TPGauge(page);
        g->setObjectName(name);
        g->setGeometry(30, 30, 120, 50);
        g->show();
        EXPECT_TRUE(SetStoredProperty(*g, "Align", StreamValue::Ident(align)));
    };
    gauge(made->Page(0), "Prawy", "alRight");
    made->PageControl1()->setCurrentIndex(1);
    gauge(made->Page(1), "Gorny", "alTop");
    made->PageControl1()->setCurrentIndex(0);
    const QSize opened = made->SubWindow()->size();
    const std::vector<uint8_t> aligned = Save(*made);
    made->Free();

    TOkno* w = Load(aligned);
    ASSERT_FALSE(w->Page(1)->isVisible());
    EXPECT_EQ(Save(*w), aligned) << "read and written again at the size it was laid out for";
    auto* right = w->Page(0)->findChild<TPGauge*>("Prawy");
    auto* top = w->Page(1)->findChild<TPGauge*>("Gorny");
    ASSERT_TRUE(right && top);
    w->SubWindow()->resize(500, 350);
    const QRect page = w->Page(0)->rect();
    EXPECT_EQ(right->geometry(), QRect(page.width() - 120, 0, 120, page.height()));
    EXPECT_EQ(top->geometry(), QRect(0, 0, page.width(), 50)) << "on the page not shown as well";
    EXPECT_NE(Save(*w), aligned);
    w->SubWindow()->resize(opened);
    EXPECT_EQ(Save(*w), aligned) << "back at its size";
}

// The inspector's font dialog (the program's own) closed with OK and nothing touched, on every
// element with a font: a family this desktop lacks, a Height between two point sizes, the
// colour, charset, pitch and orientation all stay, and the screens saved again are the same.
TEST_F(EditWithoutChangeTest, InspectorFontDialogOkChangesNothing)
{
    const std::vector<uint8_t> file = ScreensFile();
    TOkno* w = Load(file);
    TDesigner& d = w->Designer();
    prompts.fontDialog = true;
    int accepted = 0;
    prompts.runDialog = [&](QDialog& shown) {
        auto& in = static_cast<TFormInspector&>(shown);
        const QList<QTableWidgetItem*> font = in.ValueListEditor1()->findItems("Font", Qt::MatchExactly);
        if (font.isEmpty())
            return 0;
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                ++accepted;
                dialog->accept();
            }
        });
        accept.start(20);
        in.ValueListEditor1EditButtonClick(font.front()->row());
        return 0;
    };
    QAction* properties = w->PopupMenu1()->findChild<QAction*>("Properties1");
    int fonts = 0;
    for (QWidget* e : d.PageControls(w->Page(0))) {
        if (!GetStoredProperty(*e, "Font.Name"))
            continue;
        ++fonts;
        d.Panel1Click(e);
        properties->trigger();
        EXPECT_EQ(accepted, fonts) << "the dialog was shown and accepted on " << StoredClassName(*e);
        EXPECT_EQ(Save(*w), file) << "after the font dialog's OK on " << StoredClassName(*e);
    }
    EXPECT_GE(fonts, 3);
}

// A row of the picture list loads its file only when the user picks it (a click, Enter or a
// double click); moving along the rows with the keys picks nothing.
TEST_F(EditWithoutChangeTest, OnlyAPickedRowLoadsItsPicture)
{
    TOkno* w = Load(ScreensFile());
    TDesigner& d = w->Designer();
    auto* jpeg = qobject_cast<TPImage*>(d.PageControls(w->Page(0))[3]);
    ASSERT_TRUE(jpeg);
    const TPicture stored = jpeg->Picture();
    const QString pictures = folder.path() + "/Grafika/";
    struct Case {
        const char* how;
        std::function<void(QListWidget&)> pick;
        const char* file; // nothing: the stored picture stays
    } cases[] = {
        {"the keys alone", [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Down); }, nullptr},
        {"a click", [](QListWidget& l) {
             QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, l.visualItemRect(l.item(2)).center());
         }, "rysunek.png"},
        {"Enter", [](QListWidget& l) {
             QTest::keyClick(&l, Qt::Key_Home);
             QTest::keyClick(&l, Qt::Key_Return);
         }, "foto.jpg"},
    };
    TPicture expected = stored;
    for (const Case& c : cases) {
        prompts.runDialog = [&](QDialog& shown) {
            auto& dlg = static_cast<TDialogObiekt&>(shown);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            c.pick(*dlg.findChild<QListWidget*>("FileListBox1"));
            dlg.OKBtnClick();
            return dlg.result();
        };
        d.Panel1Click(jpeg);
        w->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
        if (c.file)
            expected = *LoadPictureFile(pictures + c.file);
        EXPECT_EQ(jpeg->Picture().data, expected.data) << c.how;
    }
}

// What OK does write when a field did change: the picked colour, a new picture's own bytes,
// and param lines in the element's own line breaks.
TEST_F(EditWithoutChangeTest, OnlyTheChangedFieldIsWrittenBack)
{
    TOkno* w = Load(ScreensFile());
    TDesigner& d = w->Designer();
    const QList<QWidget*> elements = d.PageControls(w->Page(0));
    auto* dial = qobject_cast<TPGauge*>(elements[2]);
    auto* jpeg = qobject_cast<TPImage*>(elements[3]);
    auto* grid = qobject_cast<TPStringGrid*>(elements[8]);
    ASSERT_TRUE(dial && jpeg && grid);

    std::function<void(TDialogObiekt&)> user;
    prompts.runDialog = [&](QDialog& shown) {
        auto& dlg = static_cast<TDialogObiekt&>(shown);
        dlg.FormShow();
        user(dlg);
        dlg.OKBtnClick();
        return dlg.result();
    };
    QAction* edit = w->PopupMenu1()->findChild<QAction*>("Edycja1");

    // A new text keeps the needle's colour; a picked text colour becomes it.
    d.Panel1Click(dial);
    user = [](TDialogObiekt& dlg) { dlg.findChild<QLineEdit*>("Edit3")->setText("$Dev.U1"); };
    edit->trigger();
    EXPECT_EQ(dial->Hint, "$Dev.U1");
    EXPECT_EQ(dial->ForeColor(), 0x800000);
    EXPECT_FLOAT_EQ(dial->MinValue(), 0.12345f) << "a field left alone is not rounded through its text";
    prompts.colorAnswer = 0x0000FF;
    user = [](TDialogObiekt& dlg) {
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("Kolor tekstu/słupka.."))
                b->click();
    };
    edit->trigger();
    EXPECT_EQ(dial->ForeColor(), 0x0000FF);
    EXPECT_EQ(dial->Font.color, 0x0000FF);

    // A JPEG picked for the picture stays the file's JPEG bytes.
    const TPicture chosen = PictureFile(folder.path() + "/nowy.jpg", "JPG", Qt::blue);
    d.Panel1Click(jpeg);
    user = [&](TDialogObiekt& dlg) { dlg.Page<TPicturePage>()->Choose(folder.path() + "/nowy.jpg"); };
    edit->trigger();
    EXPECT_EQ(jpeg->Picture().className, "TJPEGImage");
    EXPECT_EQ(jpeg->Picture().data, chosen.data);
    EXPECT_EQ(jpeg->Anchor, 1) << "the untouched anchor box stores Tag 5 as it shows it";

    // The table opens as rows whatever its line breaks, and a changed row is written with the
    // table's own lone CR.
    d.Panel1Click(grid);
    user = [](TDialogObiekt& dlg) {
        auto* rows = dlg.findChild<QTableWidget*>("ValueListEditor1");
        ASSERT_EQ(rows->rowCount(), 7);
        EXPECT_EQ(rows->item(2, 0)->text(), "LCol");
        EXPECT_EQ(rows->item(2, 1)->text(), "3");
        rows->item(2, 1)->setText("4");
    };
    edit->trigger();
    EXPECT_EQ(grid->param(), "Font.Size=12\rHRowDef=18\rLCol=4\rLRow=2\rWCol=50,,80\rw0k0=$Exp.Moc\rw1k2=tekst");
    EXPECT_EQ(grid->ColCount(), 4);
}

} // namespace
} // namespace kalvero::test
