// The element dialog offscreen: the page each class opens, the fill and write-back of each
// mode, refused fields that leave the element untouched, the row editor, the variable picker,
// the alignment and replace modes through the screen window, and the folder chooser.
#include <optional>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QValidator>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/elements/RowsPage.h"
#include "kalvero/screens/elements/image/PicturePage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/format/Format.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

// The page of a class that a test registers: one field, refused when empty.
class SeamPage : public TElementPageOf<QWidget> {
public:
    // The third argument is the index of the page the dialog shows for this class; the
    // registered-class test expects PageIndex() to report 7 once the element is set.
    SeamPage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Seam", 7, element) {}
    void Build(QWidget& page) override
    {
        // One line edit, found later by its object name, placed alone in the first cell of the
        // page's grid.
        field = NewEdit(&page, "SeamEdit");
        Grid(page).addWidget(field, 0, 0);
    }
    QLineEdit* field = nullptr;

protected:
    // Called when the dialog is shown: the field starts with the element's stored "Hint" text, so
    // a stored "$Exp.Moc" appears in the edit.
    void FillFrom(QWidget& el) override { field->setText(StoredText(el, "Hint")); }
    // A message here refuses the page: the dialog stays open, the message goes to the error prompt
    // and WriteTo is not reached, so the element keeps its old value.
    std::optional<QString> CheckFields(QWidget&) const override
    {
        // Only the empty text is refused; any other text, even one holding spaces only, passes
        // with no message.
        return field->text().isEmpty() ? std::optional<QString>(QStringLiteral("pusty")) : std::nullopt;
    }
    void WriteTo(QWidget& el) override
    {
        // Writing only a changed field means an OK with the edit untouched leaves the stored
        // "Hint" as it was.
        if (Changed(field))
            SetStoredText(el, "Hint", field->text());
    }
};

// Every test works on one window in the fixture's area with one page, and elements are created on
// that page.
class DialogObiektTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The area is sized and shown before the window is made, so the window and its pages get
        // real geometry for the tests that click or scroll.
        area.resize(900, 700);
        area.show();
        okno = new TOkno(area);
        // Obraz1Click adds a page to the window; Page(0) is the page it just made, and later calls
        // add further pages.
        okno->Obraz1Click();
        page = okno->Page(0);
    }

    // A component of a class kept as stored, placed on the page.
    QWidget* Stored(const char* cls, std::vector<screens::StreamProperty> props = {})
    {
        // Classes with no C++ type in this test, such as TPImage or TPChart, are made from a
        // stored component: a class name and its stored properties, created on the fixture's page.
        screens::StreamComponent c;
        c.className = cls;
        c.properties = std::move(props);
        return CreateComponent(c, page);
    }

    // findChild looks by object name among all descendants and gives null when no widget has it;
    // the callers dereference the result at once, so a renamed field fails the test with a crash
    // rather than a message.
    template <class T> static T* Field(QWidget& dlg, const char* name) { return dlg.findChild<T*>(name); }
    static QLineEdit* Edit(QWidget& dlg, const char* name) { return Field<QLineEdit>(dlg, name); }
    static void Radio(QWidget& dlg, const char* group, int index)
    {
        // The group box holds its radio buttons in a QButtonGroup; index is the button's id in
        // that group, and checking it unchecks the others.
        Field<QGroupBox>(dlg, group)->findChild<QButtonGroup*>()->button(index)->setChecked(true);
    }
    static std::string Text(const QWidget& w, const char* property)
    {
        // Reads the property from a fresh stored copy of the widget, so it sees what OK wrote, not
        // what the dialog shows.
        return StoreComponent(w, false).TextOf(property);
    }
    static int64_t Int(const QWidget& w, const char* property)
    {
        // An integer property absent from the stored form, or stored as no integer, is read as the
        // default that the element class declares.
        const screens::StreamComponent c = StoreComponent(w, false);
        const screens::StreamValue* v = c.Find(property);
        // Not stored: at the declared default.
        const std::string p = property;
        // Defaults: "count" is 3, "Min", "invert" and "Tag" are 0, and every other name is -1; so
        // a "Max" of 100 read back proves it was stored, while a "count" of 3 may mean it was
        // dropped.
        const int64_t declared = p == "count" ? 3 : p == "Min" || p == "invert" || p == "Tag" ? 0 : -1;
        return v && v->Integer() ? *v->Integer() : declared;
    }

    TOkno* okno = nullptr;
    TPTabSheet* page = nullptr;
};

TEST_F(DialogObiektTest, ExactClassPicksModeAndPage)
{
    // The panel is kept apart because it is also used after the loop to check that its dialog
    // writes nothing.
    auto* panel = new TPanel(page);
    struct Case {
        QWidget* element;
        int mode;
        int page;
    } cases[] = {
        {new TPLabel(page), 2, 2},          {new TPCLabel(page), 20, 12},   {new TPGauge(page), 4, 4},
        {page, 3, 3},                       {okno, 10, 3},                  {panel, 0, 0},
        {Stored("TPImage"), 1, 1},          {Stored("TPImgButton"), 6, 6},  {Stored("TPImgBox"), 9, 6},
        {Stored("TPStringGrid"), 7, 8},     {Stored("TPChart"), 8, 8},      {Stored("TPTrackBar"), 13, 10},
        {Stored("TPSpeedButton"), 11, 3},
    };
    // Each case gets a fresh dialog with the caller's mode set to 14; the class of the element
    // must win over it, e.g. TPImgBox gives mode 9 and shows page 6, the same page as TPImgButton
    // in mode 6.
    for (const Case& c : cases) {
        TDialogObiekt dlg;
        dlg.DialogMode = 14; // an element's class overrides the caller's mode
        dlg.Element = c.element;
        dlg.FormShow();
        // The stored class name is streamed with each failure so a wrong row of the table is
        // named.
        EXPECT_EQ(dlg.DialogMode, c.mode) << StoredClassName(*c.element);
        EXPECT_EQ(dlg.PageIndex(), c.page) << StoredClassName(*c.element);
    }
    // A panel's dialog writes nothing.
    panel->Caption = QStringLiteral("P");
    TDialogObiekt dlg;
    dlg.Element = panel;
    dlg.FormShow();
    // The panel's mode 0 has no fields to check, so OK accepts at once and its Caption stays "P".
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(panel->Caption, "P");
    // Without an element the caller's mode picks the page.
    for (const auto& [mode, shown] : {std::pair{5, 5}, {12, 9}, {14, 11}}) {
        TDialogObiekt d;
        d.DialogMode = mode;
        d.FormShow();
        EXPECT_EQ(d.PageIndex(), shown) << mode;
    }
}

TEST_F(DialogObiektTest, AClassGivesItsOwnPage)
{
    // A class registered at run time brings its own dialog mode and a maker for its page, so the
    // dialog needs no case of its own for it.
    ElementClass seam;
    seam.name = "TPSeam";
    seam.dialogMode = 77;
    seam.dialogPage = PageMaker<SeamPage>();
    RegisterElementClass(seam);
    // The element is made as a stored TPSeam whose "Hint" the SeamPage reads on show.
    QWidget* element = Stored("TPSeam", {{"Hint", screens::StreamValue::Str("$Exp.Moc")}});
    TDialogObiekt dlg;
    dlg.Element = element;
    dlg.FormShow();
    // Mode 77 comes from the registered class and page 7 from the page the maker built.
    EXPECT_EQ(dlg.DialogMode, 77);
    EXPECT_EQ(dlg.PageIndex(), 7);
    SeamPage* shown = dlg.Page<SeamPage>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->field->text(), "$Exp.Moc");
    // Emptying the field makes SeamPage's check refuse the OK that follows.
    shown->field->clear();
    dlg.OKBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // Exactly one error is reported, the page's own message, and nothing else is prompted.
    EXPECT_EQ(prompts.errors, std::vector<QString>{"pusty"});
    EXPECT_EQ(Text(*element, "Hint"), "$Exp.Moc") << "a refused page writes nothing";
    // A non-empty text now passes the check, and since it differs from the filled one WriteTo
    // stores it.
    shown->field->setText("$Dev.U1");
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Text(*element, "Hint"), "$Dev.U1");
}

// The page is made when the dialog learns its element: its fields still come before the
// buttons in the tab order, the first of them first.
TEST_F(DialogObiektTest, PageFieldsComeBeforeTheButtons)
{
    // For each class, the object name of the first field its page puts in the tab order.
    const struct {
        QWidget* element;
        const char* first;
    } cases[] = {{new TPLabel(page), "Edit1"},       {new TPGauge(page), "Edit3"},
                 {new TPCLabel(page), "Edit17"},     {page, "Edit2"},
                 {Stored("TPImage"), "FileListBox1"}, {Stored("TPImgBox"), "Edit7"},
                 {Stored("TPChart"), "ValueListEditor1"}, {Stored("TPTrackBar"), "Edit12"}};
    // Each element gets a fresh dialog, as the page is built once the dialog is shown with it.
    for (const auto& c : cases) {
        TDialogObiekt dlg;
        dlg.Element = c.element;
        dlg.FormShow();
        QStringList order;
        // The walk follows the dialog's focus chain round to the dialog itself and keeps only what
        // a Tab key would stop on: widgets with Tab focus, visible inside the dialog and not
        // passing focus on to a proxy.
        for (QWidget* w = dlg.nextInFocusChain(); w != &dlg; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dlg) && !w->focusProxy())
                order << w->objectName();
        // At least one field plus the three buttons must be in the order before front and tail are
        // compared.
        ASSERT_GE(order.size(), 4) << c.first;
        EXPECT_EQ(order.front(), c.first);
        // The last three entries must be the dialog's own buttons in this order, so Tab goes from
        // the page's last field to OK.
        EXPECT_EQ(order.mid(order.size() - 3), (QStringList{"OKBtn", "CancelBtn", "HelpBtn"})) << c.first;
    }
}

TEST_F(DialogObiektTest, LabelFillAndWriteBack)
{
    auto* label = new TPLabel(page);
    label->Hint = "$Exp.Moc";
    // In the first radio group right justify is button 1 and centre button 2; in the second,
    // bottom is button 2 and top button 0, as the fill and write-back below check.
    label->Alignment = taRightJustify;
    label->Layout = tlBottom;
    label->WordWrap = true;
    // The sample label shows the font's name, so the font can be checked without reading its
    // pixels.
    label->Font.name = "Courier New";
    TDialogObiekt dlg;
    dlg.Element = label;
    dlg.FormShow();
    EXPECT_EQ(Edit(dlg, "Edit1")->text(), "$Exp.Moc");
    EXPECT_EQ(Field<QLabel>(dlg, "Label4")->text(), "Courier New");
    EXPECT_TRUE(Field<QCheckBox>(dlg, "WordWrap1")->isChecked());
    EXPECT_TRUE(Field<QGroupBox>(dlg, "RadioGroup1")->findChild<QButtonGroup*>()->button(1)->isChecked());
    EXPECT_TRUE(Field<QGroupBox>(dlg, "RadioGroup2")->findChild<QButtonGroup*>()->button(2)->isChecked());

    // The font and colour buttons change the sample only, until OK.
    TFontSpec arial;
    arial.name = "Arial";
    arial.bold = true;
    // The prompts stand in for the font and colour dialogs: their answers are what a user would
    // pick in them.
    prompts.fontAnswer = arial;
    prompts.colorAnswer = 0x00FF00;
    // Buttons are found by caption, and only those whose parent widget is named "Tekst" are
    // pressed.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "Czcionka.." && b->parentWidget()->objectName() == "Tekst")
            b->click();
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "Kolor tła.." && b->parentWidget()->objectName() == "Tekst")
            b->click();
    EXPECT_EQ(Field<QLabel>(dlg, "Label4")->text(), "Arial");
    // The label's own font stays until OK, although the sample already shows the new one.
    EXPECT_EQ(label->Font.name, "Courier New");

    // The Hint edit also drives the label's caption, as the check of Caption() after OK shows.
    Edit(dlg, "Edit1")->setText("$Dev.U1");
    Radio(dlg, "RadioGroup1", 2);
    Radio(dlg, "RadioGroup2", 0);
    // CheckBox4 is the transparency box, written to Transparent.
    Field<QCheckBox>(dlg, "CheckBox4")->setChecked(true);
    Field<QCheckBox>(dlg, "WordWrap1")->setChecked(false);
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(label->Hint, "$Dev.U1");
    EXPECT_EQ(label->Caption(), "$Dev.U1");
    EXPECT_EQ(label->Alignment, taCenter);
    EXPECT_EQ(label->Layout, tlTop);
    EXPECT_TRUE(label->Transparent);
    EXPECT_FALSE(label->WordWrap);
    // Bold comes from the font answer and the green from the colour answer, both written only at
    // OK.
    EXPECT_TRUE(label->Font.bold);
    EXPECT_EQ(label->Color(), 0x00FF00);
}

TEST_F(DialogObiektTest, GaugeRangeInTheUsersNotationAndARefusedNumberWritesNothing)
{
    // The user's notation is switched to a comma decimal separator, so numbers are both shown and
    // parsed with a comma.
    const platform::FormatSettings saved = platform::defaultFormatSettings();
    platform::FormatSettings comma = saved;
    comma.decimalSeparator = ',';
    platform::setDefaultFormatSettings(comma);
    auto* gauge = new TPGauge(page);
    gauge->Hint = "$Exp.Moc";
    gauge->SetRange(0.5f, 100, 0.5f);
    gauge->SetKind(gkVerticalBar);
    {
        TDialogObiekt dlg;
        dlg.Element = gauge;
        dlg.FormShow();
        // The minimum 0.5 is shown as "0,5" in the comma notation, while the whole maximum shows
        // no decimals.
        EXPECT_EQ(Edit(dlg, "Edit4")->text(), "0,5");
        EXPECT_EQ(Edit(dlg, "Edit5")->text(), "100");
        // The kind combo's index is the gauge kind value itself.
        EXPECT_EQ(Field<QComboBox>(dlg, "ComboBox2")->currentIndex(), gkVerticalBar);
        Edit(dlg, "Edit3")->setText("$Dev.U1");
        Edit(dlg, "Edit4")->setText("200,25");
        // "abc" cannot be parsed as the maximum, so the whole OK is refused even though the other
        // fields are valid.
        Edit(dlg, "Edit5")->setText("abc");
        dlg.OKBtnClick();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "the dialog stays open";
        // One message only, for the bad field, though the hint and minimum were changed too.
        ASSERT_EQ(prompts.errors.size(), 1u);
        EXPECT_EQ(gauge->Hint, "$Exp.Moc") << "nothing is written before every field is checked";
        EXPECT_FLOAT_EQ(gauge->MinValue(), 0.5f);

        // With 300 as the maximum, 200,25 is a valid minimum below it, and the border style
        // combo's index is the style value.
        Edit(dlg, "Edit5")->setText("300");
        Field<QComboBox>(dlg, "ComboBox3")->setCurrentIndex(rsUp);
        dlg.OKBtnClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The notation is restored once the dialog is gone, before the checks that follow.
    platform::setDefaultFormatSettings(saved);
    EXPECT_EQ(gauge->Hint, "$Dev.U1");
    EXPECT_EQ(gauge->Text(), "$Dev.U1");
    // The old range was 0.5 to 100; the new minimum 200.25 is above the old maximum but below the
    // new 300, so both are taken together.
    EXPECT_FLOAT_EQ(gauge->MinValue(), 200.25f) << "a new minimum above the old maximum is taken with the new one";
    EXPECT_FLOAT_EQ(gauge->MaxValue(), 300);
    EXPECT_EQ(gauge->BorderStyle(), rsUp);
}

// The gauge draws its text in ForeColor, whatever its font's colour: so does the sample, and the
// text colour button starts from it. A font picked alone leaves the needle's colour.
TEST_F(DialogObiektTest, GaugeSampleInTheGaugesTextColour)
{
    auto* gauge = new TPGauge(page);
    // ForeColor and BackColor differ from the black font colour, so the sample shows which one it
    // follows.
    gauge->SetForeColor(0x800000);
    gauge->SetBackColor(0xC0C0C0);
    gauge->Font.color = 0x000000;
    TDialogObiekt dlg;
    dlg.Element = gauge;
    dlg.FormShow();
    const QPalette sample = Field<QLabel>(dlg, "Label5")->palette();
    // The sample's text colour is ForeColor 0x800000, not the font's black, and its background is
    // BackColor.
    EXPECT_EQ(sample.color(QPalette::WindowText), ToQColor(0x800000));
    EXPECT_EQ(sample.color(QPalette::Window), ToQColor(0xC0C0C0));
    auto press = [&](const char* caption) {
        // Every button with this caption is clicked; the captions pressed here appear once in the
        // gauge's dialog.
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                b->click();
    };
    press("Kolor tekstu/słupka..");
    // The colour prompt records the colour each colour dialog starts at.
    ASSERT_EQ(prompts.colorStarts.size(), 1u);
    EXPECT_EQ(prompts.colorStarts[0], 0x800000) << "the colour dialog starts at the shown colour";
    TFontSpec bigger = gauge->Font;
    // Only the height is changed in the font picked, so the colour check after it tells whether
    // the font answer touched the text colour.
    bigger.height = -20;
    prompts.fontAnswer = bigger;
    press("Czcionka..");
    // After the font is picked the sample still shows ForeColor.
    EXPECT_EQ(Field<QLabel>(dlg, "Label5")->palette().color(QPalette::WindowText), ToQColor(0x800000));
    dlg.OKBtnClick();
    EXPECT_EQ(gauge->Font.height, -20);
    // OK writes the new font height and leaves ForeColor as it was.
    EXPECT_EQ(gauge->ForeColor(), 0x800000);
}

TEST_F(DialogObiektTest, MessageLabelBitsAndLines)
{
    auto* msg = new TPCLabel(page);
    msg->Lines = {"zero", "jeden"};
    msg->BitNumber = 4;
    TDialogObiekt dlg;
    dlg.Element = msg;
    dlg.FormShow();
    // The bit number is shown as text, and the lines are joined with newlines in the memo.
    EXPECT_EQ(Edit(dlg, "Edit18")->text(), "4");
    EXPECT_EQ(Field<QPlainTextEdit>(dlg, "Memo2")->toPlainText(), "zero\njeden");
    Edit(dlg, "Edit17")->setText("$Exp.Stan");
    // An empty bit number refuses OK, and the hint typed above is not written either.
    Edit(dlg, "Edit18")->clear();
    dlg.OKBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(msg->Hint.isEmpty()) << "an empty bit number refuses the whole write";
    Edit(dlg, "Edit18")->setText("12");
    Edit(dlg, "Edit19")->setText("2");
    // CheckBox8 turns on the bit field, Edit18 is the bit number and Edit19 the count of bits.
    Field<QCheckBox>(dlg, "CheckBox8")->setChecked(true);
    // The mode combo's index is the mode value itself.
    Field<QComboBox>(dlg, "ComboBox1")->setCurrentIndex(mmStatus);
    Field<QPlainTextEdit>(dlg, "Memo2")->setPlainText("a\nb\nc");
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(msg->Hint, "$Exp.Stan");
    EXPECT_EQ(msg->Caption(), "$Exp.Stan");
    EXPECT_TRUE(msg->BitField);
    EXPECT_EQ(msg->BitNumber, 12);
    EXPECT_EQ(msg->BitsCount, 2);
    EXPECT_EQ(msg->Mode, mmStatus);
    // The memo's three lines are stored as three entries in Lines.
    EXPECT_EQ(msg->Lines, (QStringList{"a", "b", "c"}));
    // Edit19's validator refuses a four-digit entry and one with a letter outright, as Invalid
    // rather than Intermediate, so they cannot even be typed.
    for (QString typed : {QStringLiteral("1234"), QStringLiteral("1a")}) {
        int pos = 0;
        EXPECT_EQ(Edit(dlg, "Edit19")->validator()->validate(typed, pos), QValidator::Invalid) << typed.toStdString();
    }
}

TEST_F(DialogObiektTest, PictureButtonFramesAndPictureAnchor)
{
    struct Case {
        // Typed frame count and the count read back after OK: a non-number reads as the default 3,
        // and zero or a negative number is stored as 1.
        const char* typed;
        int64_t count;
    } cases[] = {{"5", 5}, {"abc", 3}, {"0", 1}, {"-4", 1}};
    for (const Case& c : cases) {
        // A fresh button for every case, each stored with its input "in" and a count of 2.
        QWidget* button = Stored("TPImgButton", {{"in", screens::StreamValue::Str("$Exp.Stan")},
                                                 {"count", screens::StreamValue::Int(2)}});
        TDialogObiekt dlg;
        dlg.Element = button;
        dlg.FormShow();
        // Edit7 shows the stored input and Edit11 the stored count.
        EXPECT_EQ(Edit(dlg, "Edit7")->text(), "$Exp.Stan");
        EXPECT_EQ(Edit(dlg, "Edit11")->text(), "2");
        Edit(dlg, "Edit8")->setText("$Exp.Moc");
        Edit(dlg, "Edit11")->setText(c.typed);
        // Edit8 is written to "out" and CheckBox6 to "invert" as 1.
        Field<QCheckBox>(dlg, "CheckBox6")->setChecked(true);
        dlg.OKBtnClick();
        EXPECT_EQ(Int(*button, "count"), c.count) << c.typed;
        EXPECT_EQ(Text(*button, "out"), "$Exp.Moc");
        EXPECT_EQ(Int(*button, "invert"), 1);
    }

    // "..." stores a picture chosen elsewhere by its name only.
    QWidget* box = Stored("TPImgBox");
    TDialogObiekt dlg;
    dlg.Element = box;
    dlg.FormShow();
    // The picture prompt answers with a full path outside the configuration; only the file name is
    // kept.
    prompts.pictureAnswer = QStringLiteral("/elsewhere/pompa.bmp");
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "...")
            b->click();
    // The name is shown without its folder and stored the same way under "plik".
    EXPECT_EQ(Edit(dlg, "Edit9")->text(), "pompa.bmp");
    dlg.OKBtnClick();
    EXPECT_EQ(Text(*box, "plik"), "pompa.bmp");

    // The hidden anchor box shows any Tag but 0 ticked and OK stores it as 1 or 0, touched or
    // not: the box and the designer's anchoring then agree.
    QWidget* image = Stored("TPImage");
    // For each stored Tag: the tick put on the anchor box, if any, and the Tag expected after OK.
    struct Anchor {
        int64_t was;
        std::optional<bool> tick; // nothing: left alone
        int64_t tag;
    } anchors[] = {{5, std::nullopt, 1}, {2, std::nullopt, 1}, {-1, std::nullopt, 1}, {0, std::nullopt, 0},
                   {1, std::nullopt, 1}, {5, false, 0},        {0, true, 1}};
    for (const Anchor& k : anchors) {
        // The Tag is set in the stored form before each dialog opens, so the fill reads it.
        ASSERT_TRUE(SetStoredProperty(*image, "Tag", screens::StreamValue::Int(k.was)));
        TDialogObiekt pic;
        pic.Element = image;
        pic.FormShow();
        EXPECT_EQ(Field<QCheckBox>(pic, "CheckBox1")->isChecked(), k.was != 0) << k.was;
        if (k.tick)
            Field<QCheckBox>(pic, "CheckBox1")->setChecked(*k.tick);
        // A file that does not exist leaves the preview with the "(brak)" text and does not stop
        // OK.
        pic.Page<TPicturePage>()->Choose(QStringLiteral("/no/such/file.bmp"));
        EXPECT_EQ(Field<QLabel>(pic, "Image1")->text(), "(brak)");
        pic.OKBtnClick();
        EXPECT_EQ(Int(*image, "Tag"), k.tag) << k.was;
        // The designer's anchoring must agree with the stored Tag after each OK.
        EXPECT_EQ(Anchored(*image), k.tag == 1) << k.was;
    }
}

TEST_F(DialogObiektTest, ParameterRowsOfTablesAndCharts)
{
    // The parameters are stored as key=value lines joined by CRLF; each line becomes one row.
    QWidget* chart = Stored("TPChart", {{"param", screens::StreamValue::Str("a=$Exp.Moc\r\nb=1")}});
    TDialogObiekt dlg;
    dlg.Element = chart;
    dlg.FormShow();
    auto* rows = Field<QTableWidget>(dlg, "ValueListEditor1");
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->item(0, 0)->text(), "a");
    EXPECT_EQ(rows->item(0, 1)->text(), "$Exp.Moc");
    // With no current cell there is no row to insert after, so InsertRow does nothing.
    rows->setCurrentCell(-1, -1);
    dlg.Page<TRowsPage>()->InsertRow();
    EXPECT_EQ(rows->rowCount(), 2) << "no data row selected: nothing inserted";
    rows->setCurrentCell(0, 1);
    // With a current cell a new row is added, and the check below finds it last, at row 2, holding
    // the placeholder key and value.
    dlg.Page<TRowsPage>()->InsertRow();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->item(2, 0)->text(), "klucz");
    EXPECT_EQ(rows->item(2, 1)->text(), "wartość");
    prompts.variableAnswer = QStringLiteral("$Dev.U1");
    // The variable picker starts at the current value of the selected row ("1" for b) and its
    // answer replaces that value.
    rows->setCurrentCell(1, 1);
    dlg.Page<TRowsPage>()->PickRowVariable();
    EXPECT_EQ(prompts.variableStarts.back(), "1");
    rows->setCurrentCell(0, 0);
    // Deleting with the current cell on row 0 removes the "a" row.
    dlg.Page<TRowsPage>()->DeleteRow();
    dlg.OKBtnClick();
    // The rows are written back in order, joined with CRLF: b with its picked variable, then the
    // added row.
    EXPECT_EQ(Text(*chart, "param"), "b=$Dev.U1\r\nklucz=wartość");
}

TEST_F(DialogObiektTest, PageAndWindowNamesAreCheckedBeforeAnythingIsWritten)
{
    // The first page gets a name so a second page can be given another one to clash with.
    page->setObjectName("Strona");
    okno->Obraz1Click();
    TPTabSheet* other = okno->Page(1);
    other->setObjectName("Druga");
    struct Case {
        QWidget* element;
        QString name;
        bool accepted;
        // Whether OK accepts, and the element's name after it; a refused name leaves the name and
        // the caption as they were.
        const char* nameAfter;
    } cases[] = {
        {page, "Druga", false, "Strona"},   // another page has it
        {page, "1zla", false, "Strona"},    // not a component name
        {page, "Glowna", true, "Glowna"},
        {okno, "", false, "Okno"},          // an empty window name keeps the dialog open
        {okno, "Synoptyka", true, "Synoptyka"},
    };
    for (const Case& c : cases) {
        // The caption is read before each dialog, as a page's caption is its Caption and the
        // window's its title.
        const QString captionBefore = c.element == okno ? okno->windowTitle() : page->Caption();
        TDialogObiekt dlg;
        dlg.Element = c.element;
        dlg.FormShow();
        Edit(dlg, "Edit2")->setText("Nowy tytuł");
        // The name is typed into the combo's edit, as a user would, not picked from its list.
        Field<QComboBox>(dlg, "ComboBox5")->setEditText(c.name);
        dlg.OKBtnClick();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.name.toStdString();
        // For the window the name stays "Okno" when an empty name is refused.
        EXPECT_EQ(c.element->objectName(), c.nameAfter);
        const QString caption = c.element == okno ? okno->windowTitle() : page->Caption();
        // The caption "Nowy tytuł" is written only when the name passes; a refused name leaves the
        // caption too.
        EXPECT_EQ(caption, c.accepted ? "Nowy tytuł" : captionBefore) << c.name.toStdString();
    }
}

TEST_F(DialogObiektTest, NavigationButtonAndSlider)
{
    page->setObjectName("Strona");
    // The second window is named "Okno_1" in the list below; of its two pages only the one given a
    // name is listed.
    auto* second = new TOkno(area);
    second->Obraz1Click();
    second->Obraz1Click(); // a page without a name is not offered
    second->Page(0)->setObjectName("Hala");
    // Another MDI child is offered by its own name.
    auto* tables = new QWidget;
    tables->setObjectName("Tabele");
    area.addSubWindow(tables)->show();
    // The button's stored Hint names its target as window.page.
    QWidget* button = Stored("TPSpeedButton", {{"Caption", screens::StreamValue::Str("Start")},
                                               {"Hint", screens::StreamValue::Str("Okno_1.Hala")}});
    TDialogObiekt dlg;
    dlg.Element = button;
    dlg.FormShow();
    // For a navigation button the name field's label reads "Nazwa okna".
    EXPECT_EQ(Field<QLabel>(dlg, "Label17")->text(), "Nazwa okna");
    EXPECT_EQ(Edit(dlg, "Edit2")->text(), "Start");
    QComboBox* names = Field<QComboBox>(dlg, "ComboBox5");
    QStringList listed;
    for (int i = 0; i < names->count(); ++i)
        listed << names->itemText(i);
    // Windows are listed each followed by its named pages as window.page, then other MDI children.
    EXPECT_EQ(listed, (QStringList{"Okno", "Okno.Strona", "Okno_1", "Okno_1.Hala", "Tabele"}));
    // The combo starts at the stored target.
    EXPECT_EQ(names->currentText(), "Okno_1.Hala");
    Edit(dlg, "Edit2")->setText("Do strony");
    names->setEditText("Okno.Strona");
    dlg.OKBtnClick();
    EXPECT_EQ(Text(*button, "Caption"), "Do strony");
    EXPECT_EQ(Text(*button, "Hint"), "Okno.Strona");

    // Slider bounds that are no whole numbers become 0 and 100.
    QWidget* slider = Stored("TPTrackBar", {{"Hint", screens::StreamValue::Str("$Exp.Moc")},
                                            {"Min", screens::StreamValue::Int(5)}});
    TDialogObiekt s;
    s.Element = slider;
    s.FormShow();
    EXPECT_EQ(Edit(s, "Edit12")->text(), "$Exp.Moc");
    EXPECT_EQ(Edit(s, "Edit13")->text(), "5");
    Edit(s, "Edit13")->setText("dół");
    Edit(s, "Edit14")->setText("góra");
    s.OKBtnClick();
    EXPECT_EQ(Int(*slider, "Min"), 0);
    // "Max" was never stored before, so 100 read back shows the default bound was written, not
    // left at the declared -1.
    EXPECT_EQ(Int(*slider, "Max"), 100);
}

TEST_F(DialogObiektTest, VariablePickerOnTheYellowFields)
{
    auto* label = new TPLabel(page);
    label->Hint = "$Exp.Moc";
    TDialogObiekt dlg;
    dlg.Element = label;
    dlg.FormShow();
    // Edit1 is one of the fields that open the variable picker on a double click.
    QLineEdit* edit = Edit(dlg, "Edit1");
    auto dbl = [&] {
        // The event carries the local point and its global position, as a real double click inside
        // the edit would.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(edit->mapToGlobal(QPoint(2, 2))),
                      Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(edit, &e);
    };
    dbl();
    // The picker starts at the edit's text.
    EXPECT_EQ(prompts.variableStarts.back(), "$Exp.Moc");
    // No answer set in the prompt means the picker was cancelled, and the text stays.
    EXPECT_EQ(edit->text(), "$Exp.Moc") << "Cancel keeps the text";
    prompts.variableAnswer = QStringLiteral("$Exp.Moc*2");
    dbl();
    // With an answer the edit takes it whole.
    EXPECT_EQ(edit->text(), "$Exp.Moc*2");
}

TEST_F(DialogObiektTest, AlignmentCodesThroughEditWithASelection)
{
    struct Case {
        int horizontal, vertical;
        int codeH, codeV;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 4}, {2, 2, 2, 5}, {3, 3, 3, 6}, {4, 4, 7, 8}};
    for (const Case& c : cases) {
        TDialogObiekt dlg;
        // Mode 12 with no element shows the alignment page, and OK only sets the two codes for the
        // caller.
        dlg.DialogMode = 12;
        dlg.FormShow();
        Radio(dlg, "RadioGroup3", c.horizontal);
        Radio(dlg, "RadioGroup4", c.vertical);
        dlg.OKBtnClick();
        EXPECT_EQ(dlg.AlignHorizontal, c.codeH);
        EXPECT_EQ(dlg.AlignVertical, c.codeV);
    }

    auto* a = new TPLabel(page);
    auto* b = new TPLabel(page);
    a->setGeometry(10, 10, 50, 20);
    // Two labels with different left edges and bottoms: a spans 10..59 across and 10..29 down, b
    // 101..130 across and 60..79 down.
    b->setGeometry(101, 60, 30, 20);
    // The window is shown in design mode, so its designer can hold a selection.
    okno->FormShow(true);
    TDesigner& d = okno->Designer();
    // Clicking a makes it the selection and SelectControl adds b to it.
    d.Panel1Click(a);
    d.SelectControl(d.Selection, b);
    // The prompt runs the modal dialog in place of its own event loop: this shows it, picks left
    // and bottom, and returns its result.
    prompts.runDialog = [&](QDialog& shown) {
        auto& dlg = static_cast<TDialogObiekt&>(shown);
        dlg.FormShow();
        EXPECT_EQ(dlg.PageIndex(), 9);
        Radio(dlg, "RadioGroup3", 1); // do lewej
        Radio(dlg, "RadioGroup4", 2); // do dołu
        dlg.OKBtnClick();
        return dlg.result();
    };
    // The window's edit action with a selection opens the dialog on the alignment page, page 9.
    okno->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
    EXPECT_EQ(a->geometry(), QRect(10, 60, 50, 20));
    // Both now start at the leftmost edge, 10, and end at the lowest bottom, 79, so a moves down
    // to top 60; the sizes are kept.
    EXPECT_EQ(b->geometry(), QRect(10, 60, 30, 20));
}

TEST_F(DialogObiektTest, ReplaceThroughTheWindowAndCancel)
{
    auto* label = new TPLabel(page);
    label->Hint = "$Exp.Moc";
    okno->FormShow(true);
    // The label is marked selected, so the replace through the window's menu applies to it.
    SetDesignInfo(*label, kMarksPainted | kSelected);
    auto scene = [&](const char* find, int result) {
        // Each scene types the text to find and "$Dev." to put in its place; only an accepted
        // scene presses OK.
        return [find, result](QDialog& shown) {
            auto& dlg = static_cast<TDialogObiekt&>(shown);
            dlg.FormShow();
            EXPECT_EQ(dlg.PageIndex(), 11);
            Edit(dlg, "Edit15")->setText(find);
            Edit(dlg, "Edit16")->setText("$Dev.");
            if (result == QDialog::Accepted)
                dlg.OKBtnClick();
            return result;
        };
    };
    // Cancelled: the label's hint stays "$Exp.Moc".
    prompts.runDialog = scene("$Exp.", QDialog::Rejected);
    okno->PopupMenu1()->findChild<QAction*>("Zamien1")->trigger();
    EXPECT_EQ(label->Hint, "$Exp.Moc");
    prompts.runDialog = scene("$Exp.", QDialog::Accepted);
    okno->PopupMenu1()->findChild<QAction*>("Zamien1")->trigger();
    // Accepted: "$Exp." in the hint is replaced by "$Dev.", giving "$Dev.Moc".
    EXPECT_EQ(label->Hint, "$Dev.Moc");
}

TEST_F(DialogObiektTest, DoubleClickOnAnElementEditsIt)
{
    auto* label = new TPLabel(page);
    label->setGeometry(10, 10, 50, 20);
    label->show();
    okno->FormShow(true);
    QWidget* edited = nullptr;
    // Records which element the dialog opened on, then cancels it.
    prompts.runDialog = [&](QDialog& shown) {
        auto& dlg = static_cast<TDialogObiekt&>(shown);
        dlg.FormShow();
        edited = dlg.Element;
        return int(QDialog::Rejected);
    };
    const QPoint at = label->mapToGlobal(QPoint(5, 5));
    // A press, a release and then a double click at one point, the order a real double click
    // arrives in.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent e(t, QPointF(5, 5), QPointF(at), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(label, &e);
    }
    EXPECT_EQ(edited, label);
    // After the dialog the designer has no action left from the press, so the mouse does not go on
    // to drag the label.
    EXPECT_EQ(okno->Designer().DesignAction, design::kNone);
}

TEST_F(DialogObiektTest, FolderChooserReturnsTheTypedFolder)
{
    // The temporary folder exists, so the dialog can open on it; the one under it does not.
    QTemporaryDir dir;
    const QString missing = dir.path() + "/nie-ma";
    TDialogObiekt dlg;
    // Mode 5 with no element shows the folder page, filled from ConfigFolder.
    dlg.DialogMode = 5;
    dlg.ConfigFolder = dir.path();
    dlg.FormShow();
    EXPECT_EQ(Edit(dlg, "Edit6")->text(), dir.path());
    Edit(dlg, "Edit6")->setText(missing);
    dlg.OKBtnClick();
    // The typed path is returned as typed, even though no such folder exists.
    EXPECT_EQ(dlg.ConfigFolder, missing) << "a folder that does not exist comes back unchanged";

    // The main window's chooser: the caption given, OK returns the folder, Cancel nothing.
    TObjectDialogFolders folders;
    // Once with OK and once with Cancel, on the same chooser.
    for (bool ok : {true, false}) {
        QString title;
        // Choose runs the dialog modally, so the timer fires inside its loop and reaches the
        // dialog as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TDialogObiekt*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            title = shown->windowTitle();
            if (ok)
                shown->OKBtnClick();
            else
                shown->reject();
        });
        // OK returns the start folder, untouched; Cancel returns no value.
        const auto chosen = folders.Choose(nullptr, "Otwórz", dir.path());
        EXPECT_EQ(title, "Otwórz");
        EXPECT_EQ(chosen.has_value(), ok);
        if (ok) {
            EXPECT_EQ(*chosen, dir.path());
        }
    }
}

// The chooser opens on the current configuration folder: the tree open down to it, the folder
// chosen and in sight, and every name shown whole however deep the folder lies.
TEST_F(DialogObiektTest, FolderChooserOpensAtTheCurrentFolder)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // Three long names nested under the temporary folder, so the folder lies deep and its name is
    // wide.
    for (const char* name : {"Zakłady produkcyjne w województwie", "Ciepłownia miejska nr 2", "Konfiguracja"})
        folder += QLatin1Char('/') + QString::fromUtf8(name);
    ASSERT_TRUE(QDir().mkpath(folder));
    // One empty file in the folder, the only name its file list should show.
    QFile cfg(folder + "/Vavizoz.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.close();

    QString current, typed;
    bool ancestorsOpen = false, inSight = false, namesWhole = false;
    QStringList files;
    // Runs inside the chooser's modal loop, reads what it shows, then cancels it.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<TDialogObiekt*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        auto* tree = shown->findChild<QTreeView*>("DirectoryListBox1");
        ASSERT_NE(tree, nullptr);
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        // The folders are read in the background: the tree opens as they come.
        test_support::WaitUntil([&] { return model->filePath(tree->currentIndex()) == folder; },
                                std::chrono::seconds(5), [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        // One more turn, so that expansion and scrolling queued with the last folder are done
        // before they are read.
        QCoreApplication::processEvents();
        const QModelIndex at = tree->currentIndex();
        current = model->filePath(at);
        ancestorsOpen = true;
        // Every folder above the current one, up to the top of the tree, must be expanded.
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            ancestorsOpen = ancestorsOpen && tree->isExpanded(up);
        // Its row in the viewport, its name starting in sight (a long one may run on).
        const QRect row = tree->visualRect(at);
        // The row must lie fully inside the viewport vertically, and its left edge must fall
        // within the viewport's width.
        inSight = row.top() >= 0 && row.bottom() < tree->viewport()->height() && row.left() >= 0 &&
                  row.left() < tree->viewport()->width();
        // Column 0 must be at least as wide as its widest shown name, so no name is cut short.
        namesWhole = tree->columnWidth(0) >= static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
        typed = Edit(*shown, "Edit6")->text();
        const auto* list = shown->findChild<QListWidget*>("FileListBox2");
        // FileListBox2 lists the files of the current folder; a missing list leaves files empty
        // and fails the check below.
        for (int i = 0; list && i < list->count(); ++i)
            files << list->item(i)->text();
        shown->reject();
    });
    TObjectDialogFolders folders;
    folders.Choose(nullptr, "Otwórz", folder);
    EXPECT_EQ(current, folder);
    EXPECT_TRUE(ancestorsOpen);
    EXPECT_TRUE(inSight);
    EXPECT_TRUE(namesWhole);
    EXPECT_EQ(typed, folder);
    EXPECT_EQ(files, QStringList{"Vavizoz.cfg"});
}

// The tree shows folders only, but its model lists the files beside them too: not one of them is
// opened on the way to the configuration folder (a pipe, or /proc/kmsg, would never answer).
TEST_F(DialogObiektTest, FolderChooserOpensNoFileBesideTheFolders)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Konfiguracja");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Another folder beside it, listed only once the folder's names came in.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Archiwum")));
    // Files under the temporary folder that must never be opened; the opened-files check reports
    // the names opened there.
    test_support::LayOutFilesNotToRead(dir.path().toStdString());
    test_support::OpenedFiles opened(dir.path().toStdString());
    // Whether the temporary folder's listing arrived in the tree's model before the wait ran out.
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<TDialogObiekt*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        auto* tree = shown->findChild<QTreeView*>("DirectoryListBox1");
        ASSERT_NE(tree, nullptr);
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        // The folder's names come in one batch, the files with the folders.
        listed = test_support::WaitUntil([&] { return model->rowCount(model->index(dir.path())) == 2; },
                                         std::chrono::seconds(5),
                                         [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        QCoreApplication::processEvents();
        shown->reject();
    });
    TObjectDialogFolders folders;
    folders.Choose(nullptr, "Otwórz", folder);
    EXPECT_TRUE(listed);
    // Not one name under the temporary folder was opened while the chooser showed it.
    EXPECT_EQ(opened.Names(), std::set<std::string>{});
}


// However the folders on the way come in (at once or in parts, and sorted after they came),
// the start folder is chosen and in sight every time the chooser opens, until the user moves.
// Here folders that sort before it appear beside it while the chooser is open, as another
// program (or a slow read of a folder's names) would bring them in.
TEST_F(DialogObiektTest, FolderChooserKeepsTheStartFolderInSightEveryTime)
{
    QTemporaryDir dir;
    const QString parent = dir.path() + QString::fromUtf8("/Zakłady");
    const QString folder = parent + "/zz-Konfiguracja";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A long name beside it makes the tree wider than its view.
    ASSERT_TRUE(QDir().mkpath(parent + "/" + QString(120, QLatin1Char('w'))));
    TObjectDialogFolders folders;
    // Three openings, each bringing in 60 new folders that sort before "zz-Konfiguracja"; they
    // stay on disk, so the third opening holds 2 + 180 folders in the parent.
    for (const char* batch : {"a", "b", "c"}) {
        SCOPED_TRACE(batch);
        bool active = false, settled = false;
        QString current;
        QRect row, viewport;
        int nameWidth = 0, sideways = -1;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TDialogObiekt*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            // The chooser must be the active window before its tree is read.
            active = QTest::qWaitForWindowActive(shown);
            auto* tree = shown->findChild<QTreeView*>("DirectoryListBox1");
            ASSERT_NE(tree, nullptr);
            auto* model = static_cast<QFileSystemModel*>(tree->model());
            const auto turn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
            // The folder's own list read first, so that what follows comes as a change.
            test_support::WaitUntil([&] { return model->rowCount(model->index(parent)) > 0; },
                                    std::chrono::seconds(5), turn);
            for (int i = 0; i < 60; ++i)
                ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("%1%2").arg(QLatin1String(batch)).arg(i, 2, 10, QLatin1Char('0'))));
            // The count on disk is what the model must reach.
            const int names = int(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
            // Every new folder listed, in order: the start folder last.
            settled = test_support::WaitUntil(
                [&] {
                    const QModelIndex p = model->index(parent);
                    // The start folder must be the last row of the parent once all names are in
                    // and sorted.
                    return model->rowCount(p) == names &&
                           model->filePath(model->index(names - 1, 0, p)) == folder;
                },
                std::chrono::seconds(5), turn);
            QCoreApplication::processEvents();
            current = model->filePath(tree->currentIndex());
            row = tree->visualRect(tree->currentIndex());
            viewport = tree->viewport()->rect();
            // The width the name needs, to check that it ends inside the viewport.
            nameWidth = tree->sizeHintForIndex(tree->currentIndex()).width();
            sideways = tree->horizontalScrollBar()->value();
            shown->reject();
        });
        folders.Choose(nullptr, "Otwórz", folder);
        EXPECT_TRUE(active);
        EXPECT_TRUE(settled);
        EXPECT_EQ(current, folder);
        // The row's top-left corner and its bottom must both lie inside the viewport.
        EXPECT_TRUE(viewport.contains(row.topLeft()) && row.bottom() <= viewport.bottom())
            << "row " << row.y() << ".." << row.bottom() << ", viewport height " << viewport.height();
        // Its whole name in sight, the tree scrolled sideways no further than that needs, so
        // that the folders above it stay readable.
        EXPECT_GE(row.left(), 0);
        EXPECT_LE(row.left() + nameWidth, viewport.width());
        // Either the tree is not scrolled sideways, or it is scrolled just far enough for the name
        // to end at the viewport's right edge, within one pixel.
        EXPECT_TRUE(sideways == 0 || row.left() + nameWidth >= viewport.width() - 1)
            << "scrolled " << sideways << " with the name ending at " << row.left() + nameWidth << " of "
            << viewport.width();
    }

    // Once the user scrolled, the tree stays where they put it while more folders come in.
    int scrolled = -1;
    // A fourth opening where the user scrolls to the top before 60 more folders arrive.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<TDialogObiekt*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        auto* tree = shown->findChild<QTreeView*>("DirectoryListBox1");
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        const auto turn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
        test_support::WaitUntil([&] { return model->rowCount(model->index(parent)) > 0; }, std::chrono::seconds(5),
                                turn);
        // The scroll to the top stands for the user's own move, after which the chooser must not
        // pull the start folder back into sight.
        tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'))));
        const int names = int(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        test_support::WaitUntil([&] { return model->rowCount(model->index(parent)) == names; },
                                std::chrono::seconds(5), turn);
        QCoreApplication::processEvents();
        scrolled = tree->verticalScrollBar()->value();
        shown->reject();
    });
    folders.Choose(nullptr, "Otwórz", folder);
    // The tree is still at the top after all new folders are listed.
    EXPECT_EQ(scrolled, 0);
}

} // namespace
} // namespace kalvero::test
