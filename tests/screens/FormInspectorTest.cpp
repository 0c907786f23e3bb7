// The property inspector offscreen: what "Właściwości" lists, the order of a label's
// properties, expanding "Font", writing typed values (refused ones put back), the ellipsis
// editors, the Qt-property listing of a window without a class table, and the gauge's Align
// placing it in its page or panel.
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/FormInspector.h"

#include <QScrollBar>
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/binio/ByteStream.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using screens::StreamValue;

class FormInspectorTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        area.resize(900, 700);
        area.show();
        okno = new TOkno(area);
        okno->Obraz1Click();
        page = okno->Page(0);
        page->setObjectName("Strona");
        label = new TPLabel(page);
        label->setObjectName("Etykieta1");
        label->setGeometry(10, 10, 80, 20);
        gauge = new TPGauge(page);
        gauge->setObjectName("Pole1");
    }

    static QStringList Keys(const TFormInspector& in)
    {
        QStringList keys;
        for (int r = 0; r < in.ValueListEditor1()->rowCount(); ++r)
            keys << in.ValueListEditor1()->item(r, 0)->text();
        return keys;
    }
    static int Row(const TFormInspector& in, const QString& key) { return int(Keys(in).indexOf(key)); }
    static QString Value(const TFormInspector& in, const QString& key)
    {
        return in.ValueListEditor1()->item(Row(in, key), 1)->text();
    }
    // Types text into a value cell, as leaving its editor does.
    static void Type(TFormInspector& in, const QString& key, const QString& text)
    {
        in.ValueListEditor1()->item(Row(in, key), 1)->setText(text);
    }

    // What the screens file keeps of one element, and of a whole window.
    static std::vector<uint8_t> StoredBytes(const QWidget& element)
    {
        platform::ByteWriter out;
        screens::WriteComponentStream(out, StoreComponent(element, false));
        return out.data();
    }
    static std::vector<uint8_t> SaveWindow(TOkno& w)
    {
        platform::ByteWriter out;
        w.SaveToStream(out);
        return out.data();
    }

    TOkno* okno = nullptr;
    TPTabSheet* page = nullptr;
    TPLabel* label = nullptr;
    TPGauge* gauge = nullptr;
};

// The Properties command of the window's popup menu opens the inspector as a dialog; the check
// runs inside the fixture's runDialog hook, while that dialog is shown, and returning 0 closes it.
TEST_F(FormInspectorTest, WindowCommandListsThePageItsElementsThePageControlAndTheWindow)
{
    // The window is shown in design mode before the command, so the designer and its popup menu
    // take part.
    okno->FormShow(true);
    QStringList entries;
    // Each run of the hook clears the list first, so after the second trigger it holds only what
    // the second dialog offered.
    prompts.runDialog = [&](QDialog& shown) {
        auto& in = static_cast<TFormInspector&>(shown);
        entries.clear();
        for (int i = 0; i < in.ComboBox1()->count(); ++i)
            entries << in.ComboBox1()->itemText(i);
        // Whatever the list holds, the first entry is the one inspected at first.
        EXPECT_EQ(in.ComboBox1()->currentIndex(), 0);
        return 0;
    };
    okno->PopupMenu1()->findChild<QAction*>("Properties1")->trigger();
    // Entries read "name :class", in this order: the page first, then its elements in the order
    // they were created, then the page control, then the window itself.
    EXPECT_EQ(entries, (QStringList{"Strona :TPTabSheet", "Etykieta1 :TPLabel", "Pole1 :TPGauge",
                                    okno->PageControl1()->objectName() + " :TPageControl", "Okno :TOkno"}));
    // Selecting the gauge in the designer changes what the same command offers: the selected
    // element alone.
    okno->Designer().Panel1Click(gauge);
    okno->PopupMenu1()->findChild<QAction*>("Properties1")->trigger();
    EXPECT_EQ(entries, QStringList{"Pole1 :TPGauge"}) << "an anchored element alone";
}

// Row order is the class's: the component's Tag, the control's bounds and Hint, then the class's
// own properties; event handlers are never rows.
TEST_F(FormInspectorTest, LabelPropertiesInTableOrderAndFontExpands)
{
    TFormInspector in;
    // Inspect fills ValueListEditor1 with one row per property: column 0 the key, column 1 the
    // value as text.
    in.Inspect(label);
    const QStringList keys = Keys(in);
    const QStringList head{"Tag",     "Left",     "Top",     "Width", "Height", "Hint",
                           "Alignment", "AutoSize", "Caption", "Color", "Font",   "Layout"};
    // The head is compared only after the size check, so a short list fails here rather than in
    // mid().
    ASSERT_GE(keys.size(), head.size());
    EXPECT_EQ(keys.mid(0, head.size()), head);
    EXPECT_FALSE(keys.contains("OnShow")) << "handlers are never listed";
    // A class-typed property shows its class name, not a value.
    EXPECT_EQ(Value(in, "Font"), "TFont");
    EXPECT_EQ(Value(in, "Alignment"), "taCenter") << "defaults are shown too";
    EXPECT_EQ(Value(in, "Left"), "10");
    // Item data on the key cell drives the editor: UserRole + 3 holds the edit style, UserRole + 1
    // the pick list, UserRole + 2 the sub-property's own name.
    auto* fontValue = in.ValueListEditor1()->item(Row(in, "Font"), 0);
    EXPECT_EQ(fontValue->data(Qt::UserRole + 3).toInt(), TFormInspector::esEllipsis);
    // Left carries the pick list {"0", "1"} on its key cell, as the grid stores it.
    EXPECT_EQ(in.ValueListEditor1()->item(Row(in, "Left"), 0)->data(Qt::UserRole + 1).toStringList(),
              (QStringList{"0", "1"}));

    // A release over the key "Font" expands it below itself; again collapses it.
    in.show();
    QTableWidget* grid = in.ValueListEditor1();
    // The row is taken before expanding; the rows inserted below it do not move the Font row
    // itself.
    const int fontRow = Row(in, "Font");
    // The release is sent by hand at the key cell's centre, after scrolling the row into view so
    // the point falls inside the viewport.
    auto release = [&] {
        grid->scrollToItem(grid->item(fontRow, 0));
        const QPoint at = grid->visualItemRect(grid->item(fontRow, 0)).center();
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(grid->viewport(), &e);
    };
    // The first release opens the font's eight sub-rows right under Font, each keyed "Font." plus
    // its name in alphabetical order.
    release();
    EXPECT_EQ(Keys(in).mid(fontRow, 9),
              (QStringList{"Font", "Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Orientation",
                           "Font.Pitch", "Font.Size", "Font.Style"}));
    // Worked through the offsets: Font plus eight sub-rows fill fontRow to fontRow + 8, so the old
    // row fontRow + 1 now stands at fontRow + 9.
    EXPECT_EQ(Keys(in).mid(fontRow + 9), keys.mid(fontRow + 1)) << "the rows below follow the font's";
    EXPECT_EQ(Value(in, "Font.Name"), "Arial");
    // fontRow + 4 is the fourth sub-row, Font.Name, whose bare name sits in UserRole + 2.
    EXPECT_EQ(grid->item(fontRow + 4, 0)->data(Qt::UserRole + 2).toString(), "Name");
    // A second release on the same key removes the sub-rows and gives back the list as first
    // inspected.
    release();
    EXPECT_EQ(Keys(in), keys);
}

// Each expanded row is named by its own property, in its item and in what the grid paints: the
// blue indented name alone, never another cell's text beside it.
TEST_F(FormInspectorTest, ExpandedFontRowsPaintTheirOwnNames)
{
    TFormInspector in;
    in.Inspect(label);
    in.show();
    QTableWidget* grid = in.ValueListEditor1();
    const int fontRow = Row(in, "Font");
    grid->scrollToItem(grid->item(fontRow, 0));
    const QPoint at = grid->visualItemRect(grid->item(fontRow, 0)).center();
    // A full click (press and release) on the key cell expands Font, as a release alone does
    // above.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    const QStringList names{"Charset", "Color", "Height", "Name", "Orientation", "Pitch", "Size", "Style"};
    QStringList keys;
    for (const QString& name : names)
        keys << "Font." + name;
    ASSERT_EQ(Keys(in).mid(fontRow + 1, names.size()), keys);
    // Scrolling to the last sub-row brings every expanded row into the grabbed viewport.
    grid->scrollToItem(grid->item(fontRow + int(names.size()), 0));
    const QImage painted = grid->viewport()->grab().toImage();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QTableWidgetItem* key = grid->item(fontRow + 1 + int(i), 0);
        EXPECT_EQ(key->data(Qt::UserRole + 2).toString(), names[i]);
        // The rectangle is shrunk by a pixel or two on each side, so grid lines at the cell's
        // edges are not counted as text.
        const QRect cell = grid->visualItemRect(key).adjusted(1, 1, -2, -2);
        ASSERT_TRUE(painted.rect().contains(cell)) << names[i].toStdString();
        // A pixel counts as blue when its blue channel exceeds red and green by more than 60; as
        // plain when all three channels lie within 24 of each other and below 160, which is dark
        // grey or black text.
        int blue = 0, plain = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = painted.pixelColor(x, y);
                if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60)
                    ++blue;
                else if (std::abs(c.red() - c.blue()) < 24 && std::abs(c.green() - c.blue()) < 24 && c.blue() < 160)
                    ++plain; // text in the ordinary colour
            }
        // At least one blue pixel shows the name was painted in the sub-row colour.
        EXPECT_GT(blue, 0) << names[i].toStdString() << ": its name in blue";
        // Not one plain pixel may appear, so no ordinary-coloured text from any other cell is
        // painted over the name.
        EXPECT_EQ(plain, 0) << names[i].toStdString() << ": no other text in its name cell";
    }
}

// Each font row is edited as its type says, for every class with a font: the pitch (an
// enumeration) from a pick list of its names, the colour with its ellipsis, integers, texts and
// the style set typed.
TEST_F(FormInspectorTest, FontRowsAreEditedAsTheirTypesSay)
{
    // Each entry gives a sub-row key, the edit style it must carry and its pick list; only
    // Font.Pitch, an enumeration, has one.
    struct FontRow {
        const char* key;
        int style;
        QStringList picks;
    } const rows[] = {
        {"Font.Charset", TFormInspector::esSimple, {}},
        {"Font.Color", TFormInspector::esEllipsis, {}},
        {"Font.Height", TFormInspector::esSimple, {}},
        {"Font.Name", TFormInspector::esSimple, {}},
        {"Font.Orientation", TFormInspector::esSimple, {}},
        {"Font.Pitch", TFormInspector::esPickList, {"fpDefault", "fpVariable", "fpFixed"}},
        {"Font.Size", TFormInspector::esSimple, {}},
        {"Font.Style", TFormInspector::esSimple, {}},
    };
    // Every class listed has a Font row, so the same checks run for each.
    for (const char* cls : {"TPLabel", "TPCLabel", "TPGauge", "TPSpeedButton", "TPStringGrid"}) {
        QWidget* element = FindElementClass(cls)->create(page);
        TFormInspector in;
        in.Inspect(element);
        ASSERT_GE(Row(in, "Font"), 0) << cls;
        // ValueListEditor1MouseDown on the Font row expands it directly, without a mouse event.
        in.ValueListEditor1MouseDown(Row(in, "Font"));
        for (const FontRow& r : rows) {
            ASSERT_GE(Row(in, r.key), 0) << cls << " " << r.key;
            const QTableWidgetItem* key = in.ValueListEditor1()->item(Row(in, r.key), 0);
            EXPECT_EQ(key->data(Qt::UserRole + 3).toInt(), r.style) << cls << " " << r.key;
            EXPECT_EQ(key->data(Qt::UserRole + 1).toStringList(), r.picks) << cls << " " << r.key;
        }
        // Pitch is shown by its identifier and Orientation as a number at their defaults.
        EXPECT_EQ(Value(in, "Font.Pitch"), "fpDefault") << cls;
        EXPECT_EQ(Value(in, "Font.Orientation"), "0") << cls;
        // A pick-list value typed in is stored at once as an identifier under the path
        // "Font.Pitch".
        Type(in, "Font.Pitch", "fpFixed");
        EXPECT_EQ(GetStoredProperty(*element, "Font.Pitch").value_or(StreamValue::Int(0)).bytes, "fpFixed") << cls;
        // "fpSlanted" is no value of the enumeration, so the cell goes back to the last stored
        // value.
        Type(in, "Font.Pitch", "fpSlanted");
        EXPECT_EQ(Value(in, "Font.Pitch"), "fpFixed") << cls << ": no value of the type, put back";
    }
}

// Class-typed rows show their class, keep it, and are changed only through their ellipsis:
// the editor's text cannot be typed into and a text put in the cell is taken back.
TEST_F(FormInspectorTest, ClassRowsAreReadOnlyWithTheirEllipsis)
{
    // Each case names an element class, its class-typed property and the class name the cell must
    // show.
    struct Case {
        const char* cls;
        const char* key;
        const char* type;
    } const cases[] = {
        {"TPLabel", "Font", "TFont"},
        {"TPGauge", "Font", "TFont"},
        {"TPImage", "Picture", "TPicture"},
        {"TPCLabel", "Lines", "TStrings"},
    };
    for (const Case& c : cases) {
        QWidget* element = FindElementClass(c.cls)->create(page);
        // The element's stored bytes before any edit, compared at the end to prove nothing was
        // written.
        const std::vector<uint8_t> before = StoredBytes(*element);
        TFormInspector in;
        in.Inspect(element);
        in.show();
        const int row = Row(in, c.key);
        ASSERT_GE(row, 0) << c.cls << " " << c.key;
        QTableWidget* grid = in.ValueListEditor1();
        EXPECT_EQ(Value(in, c.key), c.type);
        EXPECT_EQ(grid->item(row, 0)->data(Qt::UserRole + 3).toInt(), TFormInspector::esEllipsis) << c.cls;

        grid->setCurrentCell(row, 1); // the editor opens on the current cell
        // The editor is an index widget on the value cell, holding a read-only line edit and a
        // "..." tool button.
        QWidget* editor = grid->indexWidget(grid->model()->index(row, 1));
        ASSERT_TRUE(editor) << c.cls;
        auto* edit = editor->findChild<QLineEdit*>();
        ASSERT_TRUE(edit) << c.cls;
        EXPECT_TRUE(edit->isReadOnly()) << c.cls;
        auto* button = editor->findChild<QToolButton*>();
        ASSERT_TRUE(button) << c.cls;
        EXPECT_EQ(button->text(), "...");
        // Keys typed into the read-only line edit leave its text at the class name.
        QTest::keyClicks(edit, "abc");
        EXPECT_EQ(edit->text(), c.type) << c.cls;
        // Moving the current cell elsewhere closes the editor before the cell's text is set
        // directly.
        grid->setCurrentCell(0, 0);

        // Setting the cell text, as leaving an editor does, is refused for a class row and the
        // class name is written back.
        Type(in, c.key, "abc");
        EXPECT_EQ(Value(in, c.key), c.type) << c.cls << ": the class name comes back";
        EXPECT_EQ(StoredBytes(*element), before) << c.cls;
    }
}

// Size is Height in points at 96 pixels per inch, as the class library keeps the two; the
// screens file stores Height alone, and a window saved and read again shows the same font.
TEST_F(FormInspectorTest, SizeAndHeightFollowEachOtherAndSurviveSavingAndReading)
{
    // Each case types into Size or Height and gives the label's Font.height and the Size shown
    // afterwards.
    struct Case {
        const char* key;
        const char* typed;
        int height; // the label's Font.height afterwards
        const char* size;
    } const cases[] = {
        {"Font.Size", "10", -13, "10"},
        {"Font.Size", "8", -11, "8"},
        {"Font.Height", "-20", -20, "15"},
        {"Font.Height", "-15", -15, "11"}, // 11.25 points
        {"Font.Height", "16", 16, "-12"}, // a height with the internal leading
        {"Font.Size", "x", 16, "-12"},
        {"Font.Size", "24", -32, "24"},
    };
    // The rows stay the same inspector throughout, so every case starts from what the previous one
    // left.
    TFormInspector in;
    in.Inspect(label);
    in.ValueListEditor1MouseDown(Row(in, "Font"));
    // Worked: a new label's height -16 is 16 × 72 / 96 = 12 points.
    EXPECT_EQ(Value(in, "Font.Size"), "12") << "a new label's -16";
    // Traced through the cases: size 10 gives 10 × 96 / 72 = 13.3, height -13; height -13 shows
    // 9.75, rounded to "10"; size 8 gives -11 (10.7 rounded) and shows 8.25 as "8"; a positive
    // height 16 shows as size -12; "x" is refused and changes nothing; size 24 gives exactly -32.
    for (const Case& c : cases) {
        Type(in, c.key, c.typed);
        EXPECT_EQ(label->Font.height, c.height) << c.key << "=" << c.typed;
        EXPECT_EQ(Value(in, "Font.Height"), QString::number(c.height)) << c.key << "=" << c.typed;
        EXPECT_EQ(Value(in, "Font.Size"), c.size) << c.key << "=" << c.typed;
    }
    // Orientation and Pitch are set too, so the round trip below covers more than the height.
    Type(in, "Font.Orientation", "900");
    Type(in, "Font.Pitch", "fpVariable");
    EXPECT_EQ(label->Font.orientation, 900);
    EXPECT_EQ(label->Font.pitch, fpVariable);

    // The stored component keeps Font.Height and no Font.Size; Size is always derived from the
    // height when shown.
    const screens::StreamComponent stored = StoreComponent(*label, false);
    EXPECT_EQ(stored.Find("Font.Size"), nullptr) << "Height holds the size";
    ASSERT_NE(stored.Find("Font.Height"), nullptr);
    EXPECT_EQ(stored.Find("Font.Height")->Integer(), -32);

    // The window is saved to bytes and read into a second window, where the label is found again
    // by name.
    const std::vector<uint8_t> saved = SaveWindow(*okno);
    auto* again = new TOkno(area);
    platform::ByteReader reader(saved.data(), saved.size());
    again->LoadFromStream(reader);
    auto* read = again->Page(0)->findChild<TPLabel*>("Etykieta1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Font.height, -32);
    EXPECT_EQ(read->Font.orientation, 900);
    EXPECT_EQ(read->Font.pitch, fpVariable);
    TFormInspector shown;
    shown.Inspect(read);
    shown.ValueListEditor1MouseDown(Row(shown, "Font"));
    EXPECT_EQ(Value(shown, "Font.Size"), "24");
    EXPECT_EQ(Value(shown, "Font.Pitch"), "fpVariable");
    // Storing the label read back gives the same bytes as storing the one it was saved from.
    EXPECT_EQ(StoredBytes(*read), StoredBytes(*label)) << "read and stored again unchanged";
}

// The font dialog behind the ellipsis starts with a copy of the whole font and writes back what
// it changed; the expanded rows show the new font.
TEST_F(FormInspectorTest, FontDialogStartsWithTheWholeFont)
{
    // Positional fields, as the checks below read them: name, height, colour, charset, style flags
    // (bold and underline set, italic clear), orientation 450 and pitch fpFixed.
    label->Font = {QStringLiteral("Tahoma"), -13, 0x0000FF, 238, true, false, true, false, 450, fpFixed};
    TFormInspector in;
    in.Inspect(label);
    in.ValueListEditor1MouseDown(Row(in, "Font"));
    // The answer is the label's font with only height and italic changed, so the write-back must
    // keep every other field.
    TFontSpec chosen = label->Font;
    chosen.height = -21;
    chosen.italic = true;
    prompts.fontAnswer = chosen;
    // The ellipsis on Font opens the font dialog through the fixture's prompts, which records each
    // starting font in fontStarts and answers with fontAnswer.
    in.ValueListEditor1EditButtonClick(Row(in, "Font"));
    // Exactly one dialog was opened, and it started from the whole font, not a default one.
    ASSERT_EQ(prompts.fontStarts.size(), 1u);
    const TFontSpec& start = prompts.fontStarts.back();
    EXPECT_EQ(start.name, "Tahoma");
    EXPECT_EQ(start.height, -13);
    EXPECT_EQ(start.color, 0x0000FF);
    EXPECT_EQ(start.charset, 238);
    EXPECT_EQ(start.orientation, 450);
    EXPECT_EQ(start.pitch, fpFixed);
    EXPECT_TRUE(start.bold && start.underline && !start.italic);
    // The whole chosen font is written back, so the comparison takes every field at once.
    EXPECT_TRUE(label->Font == chosen);
    EXPECT_EQ(Value(in, "Font.Height"), "-21");
    // Worked: height -21 is 21 × 72 / 96 = 15.75 points, shown as "16".
    EXPECT_EQ(Value(in, "Font.Size"), "16");
    // The style set is listed as comma-joined flag names with no spaces: fsBold, then fsItalic,
    // then fsUnderline.
    EXPECT_EQ(Value(in, "Font.Style"), "fsBold,fsItalic,fsUnderline");
}

// A picture element lists the file and the paths it adds, empty ones too, and takes them typed.
TEST_F(FormInspectorTest, PictureElementsListTheirFileAndPaths)
{
    // The paths each class adds after its own properties, listed even when empty.
    struct Case {
        const char* cls;
        QStringList added;
    } const cases[] = {
        {"TPImage", {"plik"}},
        {"TPImgButton", {"plik", "in", "out"}},
        {"TPImgBox", {"plik", "in", "out"}},
    };
    for (const Case& c : cases) {
        QWidget* element = FindElementClass(c.cls)->create(page);
        TFormInspector in;
        in.Inspect(element);
        // Each added path is a simple text row with an empty value at first.
        for (const QString& key : c.added) {
            ASSERT_GE(Row(in, key), 0) << c.cls << " " << key.toStdString();
            EXPECT_EQ(Value(in, key), "") << c.cls << " " << key.toStdString();
            EXPECT_EQ(in.ValueListEditor1()->item(Row(in, key), 0)->data(Qt::UserRole + 3).toInt(),
                      TFormInspector::esSimple);
        }
        // A typed file name reaches the stored component as text at once.
        Type(in, "plik", "pompa.bmp");
        EXPECT_EQ(StoreComponent(*element, false).TextOf("plik"), "pompa.bmp") << c.cls;
    }
}

// The inspector opens with both columns beside its scroll bar: a value taken for editing does
// not scroll the names sideways ("Left" shown as "eft").
TEST_F(FormInspectorTest, BothColumnsShowWholeAndEditingAValueKeepsTheNames)
{
    TFormInspector in;
    in.Inspect(label);
    in.show();
    QTableWidget* grid = in.ValueListEditor1();
    // The viewport is at least as wide as the two columns together, so no sideways scroll is
    // needed to show them.
    EXPECT_GE(grid->viewport()->width(), grid->columnWidth(0) + grid->columnWidth(1));
    grid->setCurrentCell(Row(in, "Left"), 1);
    // Opening the value editor and letting pending events run gives the grid the chance to scroll
    // to the editor.
    grid->editItem(grid->currentItem());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    // The key column still starts at the viewport's left edge, so "Left" is shown whole.
    EXPECT_EQ(grid->visualItemRect(grid->item(Row(in, "Left"), 0)).left(), 0);
}

TEST_F(FormInspectorTest, TypedValuesAreWrittenAtOnceAndRefusedOnesPutBack)
{
    TFormInspector in;
    in.Inspect(label);
    // Cases run in order on the same inspector; a refused one must show the value the one before
    // it wrote.
    struct Case {
        const char* key;
        const char* typed;
        const char* shown; // what the cell shows afterwards
    } cases[] = {
        {"Alignment", "taLeftJustify", "taLeftJustify"},
        {"Alignment", "taNowhere", "taLeftJustify"},
        {"Left", "37", "37"},
        {"Left", "x", "37"},
        {"Transparent", "True", "True"},
        {"Caption", "Napis", "Napis"},
        {"Font.Height", "-20", "-20"}, // a sub-property of the font, by its path
    };
    for (const Case& c : cases) {
        // Row gives -1 for a key not listed, so a sub-property missing from the list opens the
        // font's rows first.
        if (Row(in, c.key) < 0)
            in.ValueListEditor1MouseDown(Row(in, "Font"));
        Type(in, c.key, c.typed);
        EXPECT_EQ(Value(in, c.key), c.shown) << c.key << "=" << c.typed;
    }
    EXPECT_EQ(label->Alignment, taLeftJustify);
    EXPECT_EQ(label->x(), 37);
    EXPECT_TRUE(label->Transparent);
    EXPECT_EQ(label->Caption(), "Napis");
    EXPECT_EQ(label->Font.height, -20);
    // Refused values only put the cell back; no error prompt is recorded for them.
    EXPECT_TRUE(prompts.errors.empty()) << "refusals are silent";
}

// The inspector changes the selected element's bounds at once; its handles and marks go with
// it, and so do those of a selection of several.
TEST_F(FormInspectorTest, HandlesFollowTheBoundsTypedIn)
{
    label->show();
    gauge->show();
    okno->FormShow(true);
    TDesigner& d = okno->Designer();
    // Selecting the label in the designer shows its handles; Panel(0) is checked for visibility
    // before any edit.
    d.Panel1Click(label);
    ASSERT_TRUE(d.Panel(0)->isVisible());
    struct Case {
        const char* key;
        const char* typed;
        QRect bounds;
    } const cases[] = {
        {"Width", "120", QRect(10, 10, 120, 20)},
        {"Height", "45", QRect(10, 10, 120, 45)},
        {"Left", "30", QRect(30, 10, 120, 45)},
        {"Top", "25", QRect(30, 25, 120, 45)},
    };
    // Each typed bound changes the label's geometry at once, checked case by case inside the open
    // dialog.
    prompts.runDialog = [&](QDialog& shown) {
        auto& in = static_cast<TFormInspector&>(shown);
        for (const Case& c : cases) {
            Type(in, c.key, c.typed);
            EXPECT_EQ(label->geometry(), c.bounds) << c.key;
            // Panel(0) stands 12 pixels above and left of the bounds' top-left; worked for the
            // first case: (10, 10) − (12, 12) = (−2, −2).
            EXPECT_EQ(d.Panel(0)->pos(), c.bounds.topLeft() - QPoint(12, 12)) << c.key;
            // Panel(2) stands just past the bottom-right pixel; for (10, 10, 120, 20), bottomRight
            // is (129, 29), so the handle is at (130, 30).
            EXPECT_EQ(d.Panel(2)->pos(), c.bounds.bottomRight() + QPoint(1, 1)) << c.key;
        }
        return 0;
    };
    okno->PopupMenu1()->findChild<QAction*>("Properties1")->trigger();

    // Two selected: the handles frame both.
    gauge->setGeometry(200, 100, 100, 40);
    // Marking the gauge selected by hand and calling UpdateHandles makes a selection of two with
    // the label.
    SetDesignInfo(*gauge, kMarksPainted | kSelected);
    d.UpdateHandles();
    TFormInspector in;
    in.Inspect(gauge);
    // A standalone inspector on the gauge still moves the designer's handles.
    Type(in, "Width", "150");
    // Worked: the gauge at (200, 100) is 150 × 40 after the edit, bottom-right (349, 139), so
    // Panel(2) is at (350, 140).
    EXPECT_EQ(d.Panel(2)->pos(), QPoint(350, 140));
    // Panel(0) still frames the label, now at (30, 25): (30, 25) − (12, 12) = (18, 13), so the
    // handles span the whole selection.
    EXPECT_EQ(d.Panel(0)->pos(), QPoint(18, 13));
}

TEST_F(FormInspectorTest, EllipsisEditors)
{
    TFormInspector in;
    in.Inspect(label);
    // The colour dialog is answered through prompts.colorAnswer; its starting colours are recorded
    // in colorStarts.
    prompts.colorAnswer = 0x0000FF;
    in.ValueListEditor1EditButtonClick(Row(in, "Color"));
    EXPECT_EQ(label->Color(), 0x0000FF);
    // The colour is shown as a decimal number: 0x0000FF is "255".
    EXPECT_EQ(Value(in, "Color"), QString::number(0x0000FF));
    Type(in, "Color", "clRed");
    // clRed names the same value, so the cell shows "255" and the colour is unchanged.
    EXPECT_EQ(Value(in, "Color"), "255") << "a colour typed by name";
    EXPECT_EQ(label->Color(), 0x0000FF);
    // An unknown colour name is refused and the cell keeps "255".
    Type(in, "Color", "zielony");
    EXPECT_EQ(Value(in, "Color"), "255");
    // With no answer the dialog is treated as cancelled, and the check looks only at the colour it
    // started from.
    prompts.colorAnswer.reset();
    in.ValueListEditor1EditButtonClick(Row(in, "Color"));
    EXPECT_EQ(prompts.colorStarts.back(), 0x0000FF) << "the dialog starts at the cell's colour";

    // A font answer with only the name and italic set; both reach the label.
    TFontSpec courier;
    courier.name = "Courier New";
    courier.italic = true;
    prompts.fontAnswer = courier;
    in.ValueListEditor1EditButtonClick(Row(in, "Font"));
    EXPECT_EQ(label->Font.name, "Courier New");
    EXPECT_TRUE(label->Font.italic);

    // TPCLabel keeps its text as Lines, a string list edited by its own dialog.
    auto* msg = new TPCLabel(page);
    msg->Lines = {"a", "b"};
    TFormInspector lines;
    lines.Inspect(msg);
    prompts.linesAnswer = QStringList{"x", "y", "z"};
    lines.ValueListEditor1EditButtonClick(Row(lines, "Lines"));
    // The lines dialog is shown the element's current lines before its answer replaces them.
    EXPECT_EQ(prompts.linesShown.back(), (QStringList{"a", "b"}));
    EXPECT_EQ(msg->Lines, (QStringList{"x", "y", "z"}));
}

// TOkno has no class table in the inspector, so its rows are its Qt properties under their Qt
// names.
TEST_F(FormInspectorTest, WindowWithoutAClassTableListsItsQtProperties)
{
    TFormInspector in;
    in.Inspect(okno);
    EXPECT_EQ(in.ComboBox1()->itemText(0), "Okno :TOkno");
    // The window's listing includes windowTitle, which a typed value changes at once.
    ASSERT_GE(Row(in, "windowTitle"), 0);
    Type(in, "windowTitle", "Hala");
    EXPECT_EQ(okno->windowTitle(), "Hala");
    // "Nie" is no boolean the inspector reads, so the cell goes back to "True" and the window
    // stays enabled.
    Type(in, "enabled", "Nie");
    EXPECT_EQ(Value(in, "enabled"), "True");
    EXPECT_TRUE(okno->isEnabled());

    // Windows are found by name: one they could not keep is refused with a message.
    auto* other = new TOkno(area);
    // A second window takes "Zajete", so that name is in use when typed below.
    other->setObjectName("Zajete");
    struct Case {
        QString name;
        bool taken;
    } cases[] = {{"1zla", false}, {"", false}, {QString::fromUtf8("Hala_główna"), false}, {"Zajete", false},
                 {"Hala", true}};
    // Each case types an object name and counts the error prompts it raises.
    for (const Case& c : cases) {
        const QString before = okno->objectName();
        const size_t errors = prompts.errors.size();
        Type(in, "objectName", c.name);
        // Only an accepted name changes objectName; a refused one leaves the name as it was, and
        // the cell always shows the window's actual name.
        EXPECT_EQ(okno->objectName(), c.taken ? c.name : before) << c.name.toStdString();
        EXPECT_EQ(Value(in, "objectName"), okno->objectName());
        // Each refused name adds exactly one error; the accepted one adds none.
        EXPECT_EQ(prompts.errors.size(), errors + (c.taken ? 0 : 1)) << c.name.toStdString();
    }
}

// A component with a picture among its Qt properties.
class PictureHolder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QImage picture MEMBER picture)
public:
    // The MEMBER property exposes this field directly to the Qt property system, so the inspector
    // reads and writes it without accessors.
    QImage picture;
};

// Every class a page holds lists each of its published properties once, in its class's order:
// the component's Tag, the control's bounds and hint, then the class's own (a class-typed one as
// one row, an event never). Defaults are listed as well as stored values.
TEST_F(FormInspectorTest, EveryElementClassListsItsPropertiesInClassOrder)
{
    // The limit colours and values that gauges and plain labels list after ChangeColor.
    const QStringList limits{"HiHiColor", "HiLoColor", "LoHiColor", "LoLoColor", "NormalColor",
                             "HiHiLimit", "HiLoLimit", "LoHiLimit", "LoLoLimit"};
    // The rows shared by TPLabel and TPCLabel, before each class's own additions.
    const QStringList labelBase{"Tag",    "Left",        "Top",        "Width",      "Height",   "Hint",
                                "Alignment", "AutoSize", "Caption",    "Color",      "Font",     "Layout",
                                "ParentColor", "ParentFont", "ShowHint", "Transparent", "Visible", "WordWrap"};
    struct Case {
        const char* cls;
        QStringList keys;
    } const cases[] = {
        {"TPGauge", QStringList{"Tag",        "Left",      "Top",       "Width",     "Height",    "Hint",
                                "Align",      "Color",     "Enabled",   "Kind",      "ShowText",  "Font",
                                "BorderStyle", "ForeColor", "BackColor", "ForeIndex", "BackIndex", "MinValue",
                                "MaxValue",   "Progress",  "Text",      "Transparent", "Gradient", "ShowHint",
                                "Visible",    "Alignment", "ChangeColor"} +
                        limits},
        {"TPLabel", labelBase + QStringList{"ChangeColor"} + limits},
        {"TPCLabel", labelBase + QStringList{"Mode", "BitField", "BitNumber", "BitsCount", "Lines"}},
        {"TPImage", {"Tag", "Left", "Top", "Width", "Height", "Hint", "Picture", "Stretch", "Transparent", "Visible",
                     "plik"}},
        {"TPImgButton", {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "Picture", "Stretch",
                         "Transparent", "Visible", "plik", "in", "out", "invert", "count", "BmpAll"}},
        {"TPImgBox", {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "Visible", "plik", "in", "out",
                      "transparent", "invert", "count", "BmpAll", "rotation"}},
        {"TPStringGrid", {"Tag", "Left", "Top", "Width", "Height", "ColCount", "DefaultColWidth", "DefaultRowHeight",
                          "FixedCols", "RowCount", "Font", "Hint", "Visible", "param"}},
        {"TPChart", {"Tag", "Left", "Top", "Width", "Height", "Title", "LeftAxis", "RightAxis", "View3D", "Hint",
                     "Visible", "param", "Period"}},
        {"TLineSeries", {"ParentChart", "Title", "SeriesColor", "VertAxis", "XValues", "YValues"}},
        {"TPSpeedButton", {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "Caption", "Flat", "Font",
                           "ParentFont", "Visible"}},
        {"TPTrackBar", {"Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "Max", "Min", "Position",
                        "Orientation", "Visible"}},
        {"TPanel", {"Tag", "Left", "Top", "Width", "Height", "Hint", "Caption", "Color", "Visible"}},
    };
    // The chart is the parent for series classes, which are created inside it rather than on the
    // page.
    auto* chart = new TPChart(page);
    chart->setObjectName("Trend1");
    for (const Case& c : cases) {
        QWidget* element = FindElementClass(c.cls)->create(std::string_view(c.cls) == "TLineSeries" ? static_cast<QWidget*>(chart) : page);
        // Every element gets the same name, since the keys and not the name are compared.
        element->setObjectName("Element");
        TFormInspector in;
        in.Inspect(element);
        // The listed keys must equal the class's list exactly: nothing missing, repeated or out of
        // order.
        EXPECT_EQ(Keys(in), c.keys) << c.cls;
    }
    // A slider and a series at their defaults show them by name.
    TFormInspector slider;
    // A slider and a series at their defaults show enumeration values by name.
    slider.Inspect(FindElementClass("TPTrackBar")->create(page));
    EXPECT_EQ(Value(slider, "Orientation"), "trHorizontal");
    TFormInspector series;
    series.Inspect(FindElementClass("TPointSeries")->create(chart));
    EXPECT_EQ(Value(series, "VertAxis"), "aLeftAxis");
}

// Tag, Align and ShowHint typed into the inspector reach the element (an odd Tag anchors it,
// ShowHint shows the Hint over it) and come back from the screens file; at their defaults they
// are not stored. Tag is every element's.
TEST_F(FormInspectorTest, TagAlignAndShowHintReachTheElementAndSurviveSaving)
{
    // Hints are set directly, so only ShowHint decides whether they appear.
    gauge->Hint = "$Exp.Moc";
    label->Hint = "$Exp.Stan";
    for (QWidget* e : {static_cast<QWidget*>(gauge), static_cast<QWidget*>(label)}) {
        // A freshly created element stores none of Tag, Align or ShowHint.
        const screens::StreamComponent fresh = StoreComponent(*e, false);
        for (const char* p : {"Tag", "Align", "ShowHint"})
            EXPECT_EQ(fresh.Find(p), nullptr) << p << " at its default";
    }
    // Sends a tool-tip help event at (2, 2) inside the element and returns the tip shown, or an
    // empty string when none appears.
    auto rests = [](QWidget* e) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(e, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    label->show();
    // With ShowHint off the label shows no tip even though its Hint is set.
    EXPECT_EQ(rests(label), "") << "no hint unless asked";

    // Each edit opens its own inspector on the element; the Align case "alUp" is refused and alTop
    // kept.
    struct Edit {
        QWidget* element;
        const char* key;
        const char* typed;
        const char* shown;
    } const edits[] = {
        {gauge, "Tag", "7", "7"},
        {gauge, "Align", "alTop", "alTop"},
        {gauge, "Align", "alUp", "alTop"},
        {gauge, "ShowHint", "True", "True"},
        {label, "Tag", "4", "4"},
        {label, "ShowHint", "True", "True"},
    };
    for (const Edit& e : edits) {
        TFormInspector in;
        in.Inspect(e.element);
        ASSERT_GE(Row(in, e.key), 0) << e.key;
        Type(in, e.key, e.typed);
        EXPECT_EQ(Value(in, e.key), e.shown) << e.key << "=" << e.typed;
    }
    EXPECT_EQ(gauge->property("Tag").toInt(), 7);
    // Tag 7 is odd, so the gauge is anchored; the label's 4 is even, so it is not.
    EXPECT_TRUE(Anchored(*gauge));
    EXPECT_FALSE(Anchored(*label)) << "an even Tag";
    EXPECT_EQ(gauge->Align(), alTop);
    EXPECT_TRUE(gauge->ShowHint && label->ShowHint);
    gauge->show();
    EXPECT_EQ(rests(gauge), "$Exp.Moc");
    EXPECT_EQ(rests(label), "$Exp.Stan");
    // The last tip is hidden so it does not reach the tests that follow.
    QToolTip::hideText();

    // Tag of every other element on the page, through the inspector.
    const char* others[] = {"TPCLabel",      "TPImage",    "TPImgButton", "TPImgBox", "TPStringGrid",
                            "TPChart",       "TPSpeedButton", "TPTrackBar", "TPanel"};
    // Tag 3, odd, typed into each other class, anchors every one of them.
    for (const char* cls : others) {
        QWidget* e = FindElementClass(cls)->create(page);
        // The name drops the leading T and adds "1", for example "PCLabel1", so each element can
        // be found after reading.
        e->setObjectName(QString::fromLatin1(cls).mid(1) + "1");
        TFormInspector in;
        in.Inspect(e);
        ASSERT_GE(Row(in, "Tag"), 0) << cls;
        Type(in, "Tag", "3");
        EXPECT_TRUE(Anchored(*e)) << cls;
    }

    // The window is saved and read into a new one, and each element is found again by its name.
    const std::vector<uint8_t> saved = SaveWindow(*okno);
    auto* again = new TOkno(area);
    platform::ByteReader reader(saved.data(), saved.size());
    again->LoadFromStream(reader);
    auto* readGauge = again->Page(0)->findChild<TPGauge*>("Pole1");
    auto* readLabel = again->Page(0)->findChild<TPLabel*>("Etykieta1");
    ASSERT_TRUE(readGauge && readLabel);
    EXPECT_EQ(readGauge->property("Tag").toInt(), 7);
    EXPECT_EQ(readGauge->Align(), alTop);
    EXPECT_TRUE(readGauge->ShowHint);
    EXPECT_EQ(readLabel->property("Tag").toInt(), 4);
    EXPECT_TRUE(readLabel->ShowHint);
    TFormInspector shown;
    shown.Inspect(readGauge);
    EXPECT_EQ(Value(shown, "Tag"), "7");
    EXPECT_EQ(Value(shown, "Align"), "alTop");
    EXPECT_EQ(Value(shown, "ShowHint"), "True");
    // The elements read back store the same bytes as those they were saved from.
    EXPECT_EQ(StoredBytes(*readGauge), StoredBytes(*gauge));
    EXPECT_EQ(StoredBytes(*readLabel), StoredBytes(*label));
    for (const char* cls : others) {
        const QString name = QString::fromLatin1(cls).mid(1) + "1";
        QWidget* e = again->Page(0)->findChild<QWidget*>(name);
        ASSERT_TRUE(e) << cls;
        EXPECT_EQ(StoredClassName(*e), cls);
        // A missing Tag falls back to 0 and a non-integer one to -1, so both fail against 3.
        EXPECT_EQ(GetStoredProperty(*e, "Tag").value_or(StreamValue::Int(0)).Integer().value_or(-1), 3) << cls;
        EXPECT_TRUE(Anchored(*e)) << cls;
    }
}

// The picture button's Picture is the frame it shows: its ellipsis puts a picture there until the
// strip draws the next frame, and it is never stored.
TEST_F(FormInspectorTest, PictureButtonsPictureIsTheFrameShown)
{
    // A 6 × 4 green image saved in a temporary directory serves as the picture file chosen.
    QTemporaryDir dir;
    const QString file = dir.filePath("ramka.png");
    QImage green(6, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(file));
    auto* button = static_cast<TPImgButton*>(FindElementClass("TPImgButton")->create(page));
    // Bytes before the edit, compared below to show the shown frame never reaches the stored
    // component.
    const std::vector<uint8_t> before = StoredBytes(*button);
    TFormInspector in;
    in.Inspect(button);
    ASSERT_GE(Row(in, "Picture"), 0);
    EXPECT_EQ(Value(in, "Picture"), "TPicture");
    prompts.pictureAnswer = file;
    // The ellipsis asks for a file through prompts.pictureAnswer and loads it as the frame shown.
    in.ValueListEditor1EditButtonClick(Row(in, "Picture"));
    EXPECT_EQ(button->Shown().size(), QSize(6, 4));
    EXPECT_EQ(button->Shown().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(StoredBytes(*button), before) << "the frame shown is not stored";
    // The clear command acts on the current cell, so the Picture row is made current first.
    in.ValueListEditor1()->setCurrentCell(Row(in, "Picture"), 0);
    in.findChild<QAction*>("ClearPicture1")->trigger();
    EXPECT_TRUE(button->Shown().isNull());
}

TEST_F(FormInspectorTest, APictureFileNamedNullIsLoadedAndEmptyingIsItsOwnCommand)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("null.png");
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    // The holder is a plain widget, so its picture row comes from the Qt property, listed by its
    // type name QImage.
    PictureHolder holder;
    holder.setObjectName("Obrazek");
    TFormInspector in;
    in.Inspect(&holder);
    const int row = Row(in, "picture");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Value(in, "picture"), "QImage");
    prompts.pictureAnswer = file;
    // The file's name contains "null" and is still loaded as a picture.
    in.ValueListEditor1EditButtonClick(row);
    EXPECT_EQ(holder.picture.size(), QSize(4, 3)) << "a name holding \"null\" is a file like any other";
    // A file that does not exist raises one error and leaves the loaded picture in place.
    prompts.pictureAnswer = dir.filePath("brak.png");
    in.ValueListEditor1EditButtonClick(row);
    EXPECT_EQ(prompts.errors.size(), 1u) << "a file that cannot be read is reported";
    EXPECT_FALSE(holder.picture.isNull()) << "and the picture kept";
    // Emptying the picture needs the ClearPicture1 command on the current row.
    in.ValueListEditor1()->setCurrentCell(row, 0);
    in.findChild<QAction*>("ClearPicture1")->trigger();
    EXPECT_TRUE(holder.picture.isNull());
}

// Align as the class library places a control: against the client area of the page or panel
// holding the gauge, whatever that area's size; alNone and alCustom leave the bounds alone.
TEST_F(FormInspectorTest, AlignPlacesTheGaugeAgainstItsParent)
{
    // The panel is shown so the gauges placed in it are laid out against a visible parent.
    auto* panel = static_cast<TPanel*>(FindElementClass("TPanel")->create(page));
    panel->show();
    // Each parent case sizes its widget first; an empty client means the page's own rect.
    struct Parent {
        const char* what;
        QWidget* widget;
        std::function<void()> size;
        QRect client; // the area the gauge is placed in; empty: the whole page
    } const parents[] = {
        {"the page as opened", page, [] {}, {}},
        {"the page of a smaller window", page, [this] { okno->SubWindow()->resize(430, 310); }, {}},
        {"a panel, inside its bevel", panel, [panel] { panel->setGeometry(300, 200, 200, 120); }, {1, 1, 198, 118}},
        {"a panel smaller than the gauge", panel, [panel] { panel->setGeometry(300, 200, 60, 30); }, {1, 1, 58, 28}},
    };
    // The gauge stands at 30, 20 and is 100 x 40 when aligned.
    struct Case {
        // Each case gives the bounds the gauge must take from the client area it is placed in.
        const char* align;
        std::function<QRect(QRect)> expected;
    } const cases[] = {
        {"alNone", [](QRect) { return QRect(30, 20, 100, 40); }},
        {"alTop", [](QRect c) { return QRect(c.left(), c.top(), c.width(), 40); }},
        {"alBottom", [](QRect c) { return QRect(c.left(), c.bottom() - 39, c.width(), 40); }},
        {"alLeft", [](QRect c) { return QRect(c.left(), c.top(), 100, c.height()); }},
        {"alRight", [](QRect c) { return QRect(c.right() - 99, c.top(), 100, c.height()); }},
        {"alClient", [](QRect c) { return c; }},
        {"alCustom", [](QRect) { return QRect(30, 20, 100, 40); }},
    };
    // Each parent is sized before its cases; the gauge bounds are rebuilt for every align.
    for (const Parent& parent : parents) {
        parent.size();
        // For the panel the client is inset by one pixel each side: 200 × 120 gives (1, 1, 198,
        // 118), and 60 × 30 gives (1, 1, 58, 28).
        const QRect client = parent.client.isEmpty() ? page->rect() : parent.client;
        // The page stays wider than 300 pixels, so the panel at x 300 still fits inside it.
        ASSERT_GT(page->width(), 300) << parent.what;
        for (const Case& c : cases) {
            // A new gauge for each case, so no earlier alignment affects it.
            auto* g = new TPGauge(parent.widget);
            g->setGeometry(30, 20, 100, 40);
            g->show();
            // Setting Align through the stored property places the gauge at once. Worked for
            // alBottom in the 198 × 118 panel client: bottom row 118, so the top is 118 − 39 = 79.
            ASSERT_TRUE(SetStoredProperty(*g, "Align", StreamValue::Ident(c.align)));
            EXPECT_EQ(g->geometry(), c.expected(client)) << parent.what << ", " << c.align;
            // Given up, Align leaves the gauge where it was put.
            ASSERT_TRUE(SetStoredProperty(*g, "Align", StreamValue::Ident("alNone")));
            // alNone keeps the bounds Align last gave, not the 30, 20 set before it.
            EXPECT_EQ(g->geometry(), c.expected(client)) << parent.what << ", " << c.align << " then alNone";
            delete g;
        }
    }
}

// Aligned siblings share their page: alTop ones stack from the top in their order at the full
// width, alBottom from the bottom, alLeft and alRight take the height those leave and alClient
// the rest. An aligned gauge put where another one stands takes its place; any other move or
// size typed in comes back to what its Align gives.
TEST_F(FormInspectorTest, AlignedGaugesShareTheirPage)
{
    // Creates a shown gauge on the page, sets its bounds and then its Align, and checks the Align
    // was accepted.
    auto make = [this](const char* name, QRect bounds, const char* align) {
        auto* g = new TPGauge(page);
        g->setObjectName(name);
        g->setGeometry(bounds);
        g->show();
        EXPECT_TRUE(SetStoredProperty(*g, "Align", StreamValue::Ident(align))) << name;
        return g;
    };
    // The page size is taken once; the aligned gauges are placed against it.
    const int w = page->width(), h = page->height();
    TPGauge* first = make("Pierwszy", {10, 100, 100, 30}, "alTop");
    EXPECT_EQ(first->geometry(), QRect(0, 0, w, 30));
    // Placed at y 10, the second alTop gauge stacks below the first, since the first already holds
    // the top.
    TPGauge* second = make("Drugi", {10, 10, 100, 50}, "alTop");
    EXPECT_EQ(first->geometry(), QRect(0, 0, w, 30)) << "the first stays highest";
    EXPECT_EQ(second->geometry(), QRect(0, 30, w, 50)) << "the second below it, at its own height";
    // alClient fills below the two alTop gauges: 30 + 50 = 80, so its height is h − 80.
    TPGauge* fill = make("Reszta", {40, 40, 20, 20}, "alClient");
    EXPECT_EQ(fill->geometry(), QRect(0, 80, w, h - 80)) << "alClient below the alTop ones";
    TPGauge* foot = make("Stopka", {0, 0, 100, 40}, "alBottom");
    TPGauge* left = make("Lewy", {0, 0, 60, 10}, "alLeft");
    TPGauge* right = make("Prawy", {0, 0, 70, 10}, "alRight");
    EXPECT_EQ(foot->geometry(), QRect(0, h - 40, w, 40));
    // alLeft and alRight take the height between the alTop gauges and the 40-pixel alBottom one: h
    // − 80 − 40 = h − 120.
    EXPECT_EQ(left->geometry(), QRect(0, 80, 60, h - 120));
    EXPECT_EQ(right->geometry(), QRect(w - 70, 80, 70, h - 120));
    // alClient is left the middle: x from 60, width w − 60 − 70 = w − 130.
    EXPECT_EQ(fill->geometry(), QRect(60, 80, w - 130, h - 120));
    EXPECT_EQ(first->geometry(), QRect(0, 0, w, 30)) << "the others kept their places";
    EXPECT_EQ(second->geometry(), QRect(0, 30, w, 50));
    EXPECT_EQ(label->geometry(), QRect(10, 10, 80, 20)) << "an element without Align takes no part";

    // Typed in the inspector: a new height is kept, a top on the other's place takes it.
    TFormInspector in;
    in.Inspect(second);
    // A new height keeps its place in the stack; the fill moves up to 30 + 45 = 75.
    Type(in, "Height", "45");
    EXPECT_EQ(second->geometry(), QRect(0, 30, w, 45));
    EXPECT_EQ(fill->geometry(), QRect(60, 75, w - 130, h - 115));
    Type(in, "Width", "30");
    // Width and Left on an alTop gauge are refused by its Align: it keeps the full width at x 0.
    Type(in, "Left", "200");
    EXPECT_EQ(second->geometry(), QRect(0, 30, w, 45)) << "an alTop gauge keeps the full width";
    EXPECT_EQ(Value(in, "Left"), "0") << "and the inspector shows where it stays";
    // Top 0 lands on the first gauge's place, so the second goes first and the first moves below
    // it to 45.
    Type(in, "Top", "0");
    EXPECT_EQ(second->geometry(), QRect(0, 0, w, 45)) << "put on the first one's top, it goes first";
    EXPECT_EQ(first->geometry(), QRect(0, 45, w, 30));
    // A new alTop gauge at the top edge takes the first place and pushes the others down: 20, then
    // 20 + 45 = 65.
    TPGauge* third = make("Trzeci", {300, 0, 100, 20}, "alTop");
    EXPECT_EQ(third->geometry(), QRect(0, 0, w, 20)) << "aligned at the top edge, it takes the first place";
    EXPECT_EQ(second->geometry(), QRect(0, 20, w, 45));
    EXPECT_EQ(first->geometry(), QRect(0, 65, w, 30));
    // Re-inspecting in the same inspector switches the rows to the fill gauge.
    in.Inspect(fill);
    Type(in, "Top", "300");
    Type(in, "Width", "10");
    // Whatever is typed, the fill gauge takes the space left: top 20 + 45 + 30 = 95, height h − 95
    // − 40 = h − 135.
    EXPECT_EQ(fill->geometry(), QRect(60, 95, w - 130, h - 135)) << "alClient fills what is left, whatever is typed";
}

// The page's size places its aligned gauges, on a hidden page too: saving must not find them
// where a size they never had would put them.
TEST_F(FormInspectorTest, AWindowResizedPlacesItsAlignedGaugesAgain)
{
    // A second call adds Page(1), which is not the shown page.
    okno->Obraz1Click();
    TPTabSheet* hidden = okno->Page(1);
    ASSERT_TRUE(hidden && !hidden->isVisible());
    gauge->show();
    // The fixture's gauge, on the visible page, is aligned at the bottom; another gauge on the
    // hidden page fills it.
    ASSERT_TRUE(SetStoredProperty(*gauge, "Align", StreamValue::Ident("alBottom")));
    auto* other = new TPGauge(hidden);
    other->show();
    ASSERT_TRUE(SetStoredProperty(*other, "Align", StreamValue::Ident("alClient")));
    // The window is resized to each of these sizes and both gauges are checked against the visible
    // page's new rect.
    const QSize sizes[] = {{500, 420}, {760, 300}, {720, 591}};
    for (const QSize size : sizes) {
        okno->SubWindow()->resize(size);
        const QRect shown = page->rect();
        // The page is always less tall than the window holding it.
        ASSERT_LT(shown.height(), size.height()) << size.width() << "x" << size.height();
        EXPECT_EQ(gauge->geometry(), QRect(0, shown.height() - 40, shown.width(), 40)) << size.width();
        // The hidden page is laid out at the visible page's size, so its gauge fills that rect
        // too.
        EXPECT_EQ(other->geometry(), shown) << "on the hidden page, " << size.width();
    }
    // Showing the hidden page does not move its gauge, since its rect already matches.
    okno->PageControl1()->setCurrentIndex(1);
    EXPECT_EQ(other->geometry(), hidden->rect());
    EXPECT_EQ(hidden->rect(), page->rect());
}

// Align typed into the inspector places the gauge at once, and a window read from the saved
// screens has it where it was, and saves the same bytes again.
TEST_F(FormInspectorTest, AlignTypedInTheInspectorPlacesTheGaugeAtOnceAndSurvivesSaving)
{
    // The gauge starts away from the edges so an alTop placement is plainly seen to move it.
    gauge->setGeometry(50, 60, 100, 40);
    gauge->show();
    label->show();
    okno->FormShow(true);
    TDesigner& d = okno->Designer();
    // The gauge is selected so its handles are the ones the inspector moves.
    d.Panel1Click(gauge);
    prompts.runDialog = [&](QDialog& shown) {
        auto& in = static_cast<TFormInspector&>(shown);
        Type(in, "Align", "alTop");
        EXPECT_EQ(gauge->geometry(), QRect(0, 0, page->width(), 40));
        EXPECT_EQ(Value(in, "Top"), "0") << "the bounds listed are those it has";
        // After alTop the gauge's bottom-right pixel is (width − 1, 39), so Panel(2) stands at
        // (width, 40).
        EXPECT_EQ(d.Panel(2)->pos(), QPoint(page->width(), 40)) << "the handles go with it";
        Type(in, "Align", "alClient");
        EXPECT_EQ(gauge->geometry(), page->rect());
        return 0;
    };
    okno->PopupMenu1()->findChild<QAction*>("Properties1")->trigger();
    EXPECT_EQ(label->geometry(), QRect(10, 10, 80, 20)) << "an element without Align stays";

    // Saved after the dialog closed, with the gauge at alClient.
    const std::vector<uint8_t> saved = SaveWindow(*okno);
    okno->Free(); // its name is free for the window read
    okno = nullptr;
    auto* again = new TOkno(area);
    platform::ByteReader reader(saved.data(), saved.size());
    again->LoadFromStream(reader);
    // The window read back is shown in design mode before its gauge is checked.
    again->FormShow(true);
    auto* read = again->Page(0)->findChild<TPGauge*>("Pole1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Align(), alClient);
    EXPECT_EQ(read->geometry(), again->Page(0)->rect());
    // Saving the window read back gives the same bytes as before.
    EXPECT_EQ(SaveWindow(*again), saved);
    // Resizing the window read back places its gauge again against the page's new rect.
    again->SubWindow()->resize(400, 300);
    EXPECT_EQ(read->geometry(), again->Page(0)->rect()) << "read from the file, it follows its page";
}

} // namespace
} // namespace kalvero::test

#include "FormInspectorTest.moc"
