// The screen window offscreen: the bind pass, the refresh, value writes and the window's own
// commands, on a tree with a fake device.
#include <functional>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>

#include "kalvero/model/NoValue.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero {

// A class derived from a label: the bind pass matches exact class names only.
class TMyLabel : public TPLabel {
    Q_OBJECT
public:
    using TPLabel::TPLabel;
};

namespace test {
namespace {

// Creates an element of type T as a child of parent and sets its Hint, which is the path the bind
// pass reads. The element is owned through its Qt parent, so no test deletes it.
template <class T> T* Add(QWidget* parent, const QString& hint)
{
    auto* e = new T(parent);
    e->Hint = hint;
    return e;
}

using ScreenWindowTest = ScreenFixture;

// Run mode (FormShow(false)) binds, then edit mode (FormShow(true)) unbinds. The bind pass visits
// only direct children of the page whose class name matches exactly, so the panel's child and the
// derived label are the controls that must be left alone.
TEST_F(ScreenWindowTest, BindPassByExactClassAndMode)
{
    auto* w = new TOkno(area);
    // Obraz1Click adds the page that Page(0) then returns. A new window has no page to put
    // elements on.
    w->Obraz1Click();
    QWidget* page = w->Page(0);
    auto* writable = Add<TPLabel>(page, "$Exp.Moc");
    auto* readOnly = Add<TPLabel>(page, "$Exp.Stan");
    auto* noDollar = Add<TPLabel>(page, "Exp.Moc");
    auto* missing = Add<TPLabel>(page, "$Exp.Brak");
    auto* empty = Add<TPLabel>(page, "");
    auto* gauge = Add<TPGauge>(page, "$Dev.U1");
    auto* indexLabel = Add<TPCLabel>(page, "$Dev.U1");
    // Same path as indexLabel, but key mode: the table expects it bound and yet given no
    // pointing-hand cursor.
    auto* keyLabel = Add<TPCLabel>(page, "$Dev.U1");
    keyLabel->Mode = mmKey;
    auto* unboundList = Add<TPCLabel>(page, "$Nic.Nic");
    // Elements inside the panel are one level below the page, and the bind pass does not reach
    // them.
    auto* panel = new TPanel(page);
    auto* inPanel = Add<TPLabel>(panel, "$Exp.Moc");
    auto* derived = Add<TMyLabel>(page, "$Exp.Moc");

    struct Case {
        const char* what;
        TScreenElement* element;
        TZmienna* tag;
        Qt::CursorShape cursor;
        QString shown; // caption or gauge text after binding; null: left as it was
    };
    // Only gauges show text through Text(). Every other element in the table is cast to
    // TLabelBase, so each non-gauge case must be a label kind.
    auto shown = [](TScreenElement* e) {
        if (auto* g = qobject_cast<TPGauge*>(e))
            return g->Text();
        return static_cast<TLabelBase*>(e)->Caption();
    };

    w->FormShow(false);
    // Visited elements that fail to bind show their path as the caption. Bound elements keep
    // "Tekst" until a refresh. Elements that are never visited keep "Tekst" as well.
    const Case run[] = {
        {"writable label", writable, moc, Qt::PointingHandCursor, "Tekst"},
        {"read-only label", readOnly, stan, Qt::ArrowCursor, "Tekst"},
        {"path without $", noDollar, nullptr, Qt::ArrowCursor, "Exp.Moc"},
        {"unknown variable", missing, nullptr, Qt::ArrowCursor, "$Exp.Brak"},
        {"empty path", empty, nullptr, Qt::ArrowCursor, ""},
        {"gauge on a device", gauge, u1, Qt::PointingHandCursor, "Pole"},
        {"list label in index mode", indexLabel, u1, Qt::PointingHandCursor, "***"},
        {"list label in key mode", keyLabel, u1, Qt::ArrowCursor, "***"},
        {"list label unbound", unboundList, nullptr, Qt::ArrowCursor, "$Nic.Nic"},
        {"label inside a panel", inPanel, nullptr, Qt::ArrowCursor, "Tekst"},
        {"derived class", derived, nullptr, Qt::ArrowCursor, "Tekst"},
    };
    for (const Case& c : run) {
        EXPECT_EQ(c.element->Tag, c.tag) << c.what;
        EXPECT_EQ(c.element->cursor().shape(), c.cursor) << c.what;
        EXPECT_EQ(shown(c.element), c.shown) << c.what;
    }
    // The click handler marks a visited label even when its path found nothing. Unvisited elements
    // get none.
    EXPECT_TRUE(writable->OnClick);
    EXPECT_TRUE(missing->OnClick) << "the click handler is set also without a variable";
    EXPECT_FALSE(inPanel->OnClick);
    EXPECT_FALSE(derived->OnClick);

    // Edit mode clears each element's Tag and shows its Hint in place of the value.
    w->FormShow(true);
    for (TScreenElement* e : {static_cast<TScreenElement*>(writable), static_cast<TScreenElement*>(gauge),
                              static_cast<TScreenElement*>(indexLabel)}) {
        EXPECT_EQ(e->Tag, nullptr);
        EXPECT_EQ(shown(e), e->Hint);
    }
    EXPECT_EQ(derived->Caption(), "Tekst") << "edit mode does not visit other classes either";
}

// Two Obraz1Click calls give pages 0 and 1, and page 0 stays current. Everything below is added to
// the hidden page 1, so the refresh is shown not to depend on visibility.
TEST_F(ScreenWindowTest, RefreshReachesHiddenPagesAndStopsInEditMode)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    w->Obraz1Click();
    ASSERT_EQ(w->PageControl1()->currentIndex(), 0);
    auto* hiddenLabel = Add<TPLabel>(w->Page(1), "$Exp.Moc");
    auto* hiddenGauge = Add<TPGauge>(w->Page(1), "$Dev.U1");
    // The third value is the progress the gauge shows outside run mode. The record test below
    // reads 10 back after returning to edit mode.
    hiddenGauge->SetRange(0, 400, 0);
    auto* list = Add<TPCLabel>(w->Page(1), "$Exp.Stan");
    // The fixture's value of stan selects the fourth line, "trzy". The line index comes from the
    // variable's value.
    list->Lines = {"zero", "jeden", "dwa", "trzy"};
    w->FormShow(false);
    w->Timer1Timer();
    EXPECT_EQ(hiddenLabel->Caption(), ValueText(*moc));
    EXPECT_TRUE(hiddenLabel->Caption().startsWith("12"));
    EXPECT_EQ(hiddenGauge->Text(), ValueText(*u1));
    // Progress follows u1's value, 230, which lies inside the 0..400 range set above.
    EXPECT_FLOAT_EQ(hiddenGauge->Progress(), 230.f);
    EXPECT_EQ(list->Caption(), "trzy");

    // Edit mode: paths shown, and the refresh leaves them.
    w->FormShow(true);
    // After a change to moc, a refresh in edit mode must still leave the paths in place.
    moc->Update(99);
    w->Timer1Timer();
    EXPECT_EQ(hiddenLabel->Caption(), "$Exp.Moc");
    EXPECT_EQ(hiddenGauge->Text(), "$Dev.U1");
}

// What the running window shows (values, the limits' colours, a gauge's progress) and where
// its window is on screen are not what the screens file keeps: the window's record after a
// refresh, in run mode and in edit mode, after the window was resized, is the record as it was
// read. Edit mode shows the design again.
TEST_F(ScreenWindowTest, RunningValuesAndWindowSizeAreNotWhatTheFileKeeps)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    QWidget* page = w->Page(0);
    auto* gauge = Add<TPGauge>(page, "$Dev.U1");
    // Both gauge limits are 100 and colour the background. u1 at 230 is above them, so after a
    // refresh BackColor must equal the limit colour.
    gauge->SetRange(0, 400, 10);
    gauge->ChangeColor = ccBack;
    gauge->HiHiLimit = gauge->HiLoLimit = 100;
    gauge->HiHiColor = gauge->HiLoColor = 0x0000FF;
    auto* label = Add<TPLabel>(page, "$Exp.Moc");
    // The label's limits are 5. moc's value starts with 12, so the refresh turns the label's
    // colour to 0x00FF00.
    label->ChangeColor = true;
    label->HiHiLimit = label->HiLoLimit = 5;
    label->HiHiColor = label->HiLoColor = 0x00FF00;
    auto* list = Add<TPCLabel>(page, "$Exp.Stan");
    list->Lines = {"zero", "jeden", "dwa", "trzy"};
    platform::ByteWriter first;
    // The window is saved and read into a second window, so that every check works on elements
    // built from the stored record.
    w->SaveToStream(first);
    platform::ByteReader in(first.data().data(), first.size());
    auto* read = new TOkno(area);
    read->LoadFromStream(in);
    // The record is taken before any refresh, and every later EXPECT compares against it.
    const auto record = read->Record();
    ASSERT_TRUE(record);
    auto* shownGauge = read->findChild<TPGauge*>();
    auto* shownLabel = read->findChild<TPLabel*>();
    auto* shownList = read->findChild<TPCLabel*>();
    ASSERT_TRUE(shownGauge && shownLabel && shownList);

    // These ASSERTs prove the refresh really changed what is shown. The equal records that follow
    // therefore mean shown values are not stored.
    read->FormShow(false);
    read->Timer1Timer();
    ASSERT_EQ(shownGauge->Text(), ValueText(*u1));
    ASSERT_FLOAT_EQ(shownGauge->Progress(), 230.f);
    ASSERT_EQ(shownGauge->BackColor(), 0x0000FFu);
    ASSERT_EQ(shownLabel->Color(), 0x00FF00u);
    ASSERT_EQ(shownList->Caption(), "trzy");
    EXPECT_EQ(read->Record(), record) << "run mode";
    // The area must be shown and its events processed before the sub-window gets real geometry and
    // its page control lays out.
    area.resize(1200, 900);
    area.show();
    QApplication::processEvents();
    const QSize pages = read->PageControl1()->size();
    read->SubWindow()->resize(read->SubWindow()->size() + QSize(150, 90));
    QApplication::processEvents();
    // Without this check, an unchanged record could simply mean the resize never happened.
    ASSERT_NE(read->PageControl1()->size(), pages) << "the page control follows its window";
    EXPECT_EQ(read->Record(), record) << "a window of another size";
    // Leaving run mode restores the design: progress back to the 10 given to SetRange, and colours
    // back to their stored values.
    read->FormShow(true);
    EXPECT_EQ(read->Record(), record) << "edit mode";
    EXPECT_FLOAT_EQ(shownGauge->Progress(), 10.f);
    EXPECT_EQ(shownGauge->BackColor(), shownGauge->StoredBackColor());
    EXPECT_EQ(shownLabel->Color(), shownLabel->StoredColor());
}

TEST_F(ScreenWindowTest, PictureStripsBindInRunModeOnly)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    QWidget* page = w->Page(0);
    // A generic lambda covers both strip classes. The I-beam cursor is a marker that shows whether
    // the bind pass touched the cursor.
    auto strip = [page]<class T>(T* e, const QString& in, const QString& out) {
        e->setParent(page);
        e->in = in;
        e->out = out;
        e->SetCount(3);
        e->setCursor(Qt::IBeamCursor);
        return e;
    };
    auto* button = strip(new TPImgButton, "$Exp.Moc", "$Dev.U1");
    auto* box = strip(new TPImgBox, "$Exp.Moc", "$Dev.U1");
    // A picture box with an input and no output: it displays but cannot be clicked.
    auto* display = strip(new TPImgBox, "$Exp.Moc", "");
    // moc at 1 is the frame index every strip must show after the refresh. It lies inside the
    // three frames set by SetCount(3).
    moc->Update(1);

    // Edit mode binds none of them.
    w->FormShow(true);
    for (TStripElement* e : {static_cast<TStripElement*>(button), static_cast<TStripElement*>(box)}) {
        EXPECT_EQ(e->InVariable, nullptr);
        EXPECT_EQ(e->OutVariable, nullptr);
        EXPECT_EQ(e->cursor().shape(), Qt::IBeamCursor);
    }

    w->FormShow(false);
    // A button keeps its own cursor even when bound. A box becomes a pointing hand only when it
    // has an output, and an arrow otherwise.
    const struct {
        const char* what;
        TStripElement* element;
        TZmienna* out;
        Qt::CursorShape cursor;
    } cases[] = {
        {"button: its cursor stays", button, u1, Qt::IBeamCursor},
        {"box with an output", box, u1, Qt::PointingHandCursor},
        {"box without an output", display, nullptr, Qt::ArrowCursor},
    };
    w->Timer1Timer();
    for (const auto& c : cases) {
        EXPECT_EQ(c.element->InVariable, moc) << c.what;
        EXPECT_EQ(c.element->OutVariable, c.out) << c.what;
        EXPECT_EQ(c.element->cursor().shape(), c.cursor) << c.what;
        EXPECT_EQ(c.element->FrameIndex, 1) << c.what << ": the refresh shows the input's frame";
    }

    // Back in edit mode the strips keep what they were bound to.
    w->FormShow(true);
    EXPECT_EQ(box->OutVariable, u1);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
}

// Letters are dropped, including an exponent's e. Digits, signs, colons and spaces are kept. The
// first comma becomes a dot and later commas go: "1,000,5" gives "1.0005". An empty answer stays
// empty.
TEST(CleanValueText, KeepsWhatANumberNeeds)
{
    const struct {
        const char* answer;
        const char* sent;
    } cases[] = {
        {"12,5 kW", "12.5 "},     {"1,000,5", "1.0005"}, {"-3.25e2", "-3.252"},
        {"12:30:00", "12:30:00"}, {"+7", "+7"},         {"łódź 5", " 5"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanValueText(c.answer), c.sent) << c.answer;
}

TEST_F(ScreenWindowTest, ClickWritesTheCleanedAnswerAndShowsARefusal)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto* label = Add<TPLabel>(w->Page(0), "$Dev.U1");
    auto* readOnly = Add<TPLabel>(w->Page(0), "$Exp.Stan");
    w->FormShow(false);

    // The next query answers "12,5 kW". The write must carry the cleaned text, "12.5 ".
    prompts.answers = {QString("12,5 kW")};
    label->OnClick(label);
    ASSERT_EQ(device->writes.size(), 1u);
    EXPECT_EQ(device->writes[0].index, -7);
    EXPECT_EQ(device->writes[0].text, "12.5 ");
    ASSERT_EQ(prompts.queries.size(), 1u);
    EXPECT_EQ(prompts.queries[0].caption, "Zmiana wartości");
    EXPECT_EQ(prompts.queries[0].prompt, "Podaj nową wartość");
    // The query is prefilled with the variable's current text.
    EXPECT_EQ(prompts.queries[0].value, ValueText(*u1));
    EXPECT_TRUE(prompts.messages.empty()) << "an accepted write shows nothing";

    // The device now answers with status 33 and a message. That message must appear in a message
    // box with the caption "Komunikat".
    device->answerStatus = 33;
    device->answerMessage = "Przekroczenie zakresu";
    prompts.answers = {QString("999")};
    label->OnClick(label);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Komunikat");
    EXPECT_EQ(prompts.messages[0].text, "Przekroczenie zakresu");

    // Cancel writes nothing; a read-only variable is not even asked for.
    prompts.answers = {QString()};
    label->OnClick(label);
    readOnly->OnClick(readOnly);
    EXPECT_EQ(device->writes.size(), 2u);
    EXPECT_EQ(prompts.queries.size(), 3u);

    // In edit mode nothing is bound, so a click writes nothing.
    w->FormShow(true);
    label->OnClick(label);
    EXPECT_EQ(prompts.queries.size(), 3u);
}

TEST_F(ScreenWindowTest, DateTimeVariablesUseThePickers)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto* label = Add<TPLabel>(w->Page(0), "$Exp.Czas");
    w->FormShow(false);
    // The clock is injected and does not move, so "now" stays the expected start for every case
    // that falls back to it.
    const double now = clock.now();
    const struct {
        const char* what;
        std::optional<double> value; // none: invalid
        double start;
    } cases[] = {
        {"invalid: now", std::nullopt, now},
        {"a valid value", 45000.75, 45000.75},
        {"after 1 January 9000: now", 2600000.5, now},
    };
    // An invalid value is made by clearing zfValid, not by updating.
    for (const auto& c : cases) {
        if (c.value)
            czas->Update(*c.value);
        else
            czas->SetFlags(zfValid, 0);
        // With no date answer set, each picker is cancelled, so the cases change nothing stored.
        prompts.pickerStarts.clear();
        prompts.dateAnswer.reset();
        label->OnClick(label);
        ASSERT_EQ(prompts.pickerStarts.size(), 1u) << c.what;
        // The expected time part is the day's fraction plus one. For example, 45000.75 gives day
        // 45000 and time 1.75.
        EXPECT_DOUBLE_EQ(prompts.pickerStarts[0].day, std::trunc(c.start)) << c.what;
        EXPECT_DOUBLE_EQ(prompts.pickerStarts[0].time, c.start - std::trunc(c.start) + 1) << c.what;
    }
    // OK: the chosen day at the chosen time, stored in memory, nothing sent anywhere.
    prompts.dateAnswer = TScreenPrompts::DateTimeAnswer{45100, 1.5};
    label->OnClick(label);
    EXPECT_DOUBLE_EQ(czas->GetValue(nullptr), 45100.5);
    EXPECT_TRUE(device->writes.empty());
}

TEST_F(ScreenWindowTest, ListLabelWritesThePickedIndex)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto* list = Add<TPCLabel>(w->Page(0), "$Dev.U1");
    list->Lines = {"stop", "start", "auto"};
    w->FormShow(false);
    // u1 at 1 selects the second line, "start".
    u1->Update(1);
    w->Timer1Timer();
    EXPECT_EQ(list->Caption(), "start");

    // The picked index 2 is written as the text "2". The list opens with the current index, 1,
    // selected.
    prompts.indexAnswer = 2;
    list->OnClick(list);
    ASSERT_EQ(prompts.listShown.size(), 1u);
    EXPECT_EQ(prompts.listShown[0].selected, 1);
    EXPECT_EQ(prompts.listShown[0].lines, list->Lines);
    ASSERT_EQ(device->writes.size(), 1u);
    EXPECT_EQ(device->writes[0].text, "2");
    // A write does not touch the caption. Only a refresh would.
    EXPECT_EQ(list->Caption(), "start") << "the next refresh shows the new value";

    // Status 0 with a message encoded in Cp1250. The box must show it as readable text.
    device->answerStatus = 0;
    device->answerMessage = platform::utf8ToCp1250("Brak transmisji z urządzeniem");
    list->OnClick(list);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Brak transmisji z urządzeniem");

    // Other modes do not write.
    list->Mode = mmText;
    list->OnClick(list);
    EXPECT_EQ(device->writes.size(), 2u);
}

// The third page is added while page 1 is current, and the current page must not move.
TEST_F(ScreenWindowTest, ScaleShowPagesAndClose)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    w->Obraz1Click();
    w->PageControl1()->setCurrentIndex(1);
    w->Obraz1Click();
    EXPECT_EQ(w->PageCaption(2), "Obraz 2");
    EXPECT_EQ(w->PageControl1()->currentIndex(), 1) << "a new page does not become active";

    auto* gauge = Add<TPGauge>(w->Page(0), "$Exp.Moc");
    gauge->setGeometry(10, 20, 100, 40);
    // Each scaling acts on the state the previous one left. 200 % doubles (10,20,100,40) and font
    // height -16. Zero, negative and non-integer answers change nothing, and only the non-integer
    // ones report an error. The last case, 50 %, halves back.
    const struct {
        const char* answer;
        QRect geometry;
        int fontHeight;
        const char* error;
    } cases[] = {
        {"200", QRect(20, 40, 200, 80), -32, nullptr},
        {"0", QRect(20, 40, 200, 80), -32, nullptr},
        {"-50", QRect(20, 40, 200, 80), -32, nullptr},
        {"abc", QRect(20, 40, 200, 80), -32, "'abc' nie jest poprawną liczbą całkowitą"},
        {"2,5", QRect(20, 40, 200, 80), -32, "'2,5' nie jest poprawną liczbą całkowitą"},
        {"50", QRect(10, 20, 100, 40), -16, nullptr},
    };
    for (const auto& c : cases) {
        prompts.errors.clear();
        prompts.answers = {QString(c.answer)};
        w->Skaluj1Click();
        EXPECT_EQ(gauge->geometry(), c.geometry) << c.answer;
        EXPECT_EQ(gauge->Font.height, c.fontHeight) << c.answer;
        EXPECT_EQ(prompts.errors, c.error ? std::vector<QString>{QString::fromUtf8(c.error)} : std::vector<QString>{})
            << c.answer;
    }
    // The scaling query always offers 100.
    EXPECT_EQ(prompts.queries.back().caption, "Skalowanie");
    EXPECT_EQ(prompts.queries.back().value, "100");

    // A single number sets only the horizontal range and makes the vertical range 0. The next
    // query is prefilled with both as "800,0".
    prompts.answers = {QString("800")};
    w->Poka1Click();
    EXPECT_EQ(w->HorzRange(), 800);
    EXPECT_EQ(w->VertRange(), 0);
    prompts.answers = {QString("640,480")};
    w->Poka1Click();
    EXPECT_EQ(prompts.queries.back().value, "800,0");
    EXPECT_EQ(w->VertRange(), 480);

    // The close button does not close a screen window.
    EXPECT_FALSE(w->SubWindow()->close());
    EXPECT_EQ(area.subWindowList().size(), 1);
}

// A command that throws is reported in the error box and goes no further than its slot.
TEST_F(ScreenWindowTest, ACommandThatThrowsIsReportedNotLetOut)
{
    // Guarded runs the work and returns true only when nothing was thrown. Each exception kind
    // maps to one error text, and runtime_error's what() is quoted.
    struct Case {
        std::function<void()> work;
        bool ok;
        QString error;
    } cases[] = {
        {[] {}, true, {}},
        {[] { throw std::bad_alloc(); }, false, QString::fromUtf8("Za mało pamięci do wykonania polecenia.")},
        {[] { throw std::runtime_error("zepsute"); }, false, QString::fromUtf8("Błąd: zepsute")},
        {[] { throw 7; }, false, QString::fromUtf8("Nieznany błąd.")},
    };
    for (const Case& c : cases) {
        prompts.errors.clear();
        EXPECT_EQ(Guarded(nullptr, c.work), c.ok);
        EXPECT_EQ(prompts.errors, c.ok ? std::vector<QString>{} : std::vector<QString>{c.error});
    }
}

TEST_F(ScreenWindowTest, PopupOffersOnlyWhatIsBuilt)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto action = [&](const char* name) { return w->PopupMenu1()->findChild<QAction*>(name); };
    // Each of these actions exists and is enabled after one page is added.
    for (const char* enabled : {"Obraz1", "Skaluj1", "Poka1", "NoweOkno1", "Usun1", "Zaznaczwszystkie1", "Dosiatki1",
                                "Gora", "Dol", "Dolewej1", "Donajwyzszego1", "Edycja1", "Kopiuj1", "Wklej1",
                                "Zamien1", "Pole1", "Tekst1", "TekstMsg1", "Properties1"}) {
        ASSERT_NE(action(enabled), nullptr) << enabled;
        EXPECT_TRUE(action(enabled)->isEnabled()) << enabled;
    }
    // An element class that files may hold and this program does not show cannot be added.
    const std::pair<const char*, const char*> adds[] = {{"Grafik1", "TPImage"},        {"Przycisk1", "TPImgBox"},
                                                        {"rend1", "TPChart"},          {"StringGrid1", "TPStringGrid"},
                                                        {"Suwak1", "TPTrackBar"},      {"ButtonGadget1", "TPSpeedButton"}};
    // The signal is emitted by hand so the enabling slot runs before the checks.
    w->PopupMenu1()->aboutToShow();
    for (const auto& [item, cls] : adds) {
        const ElementClass* c = FindElementClass(cls);
        // An add action is enabled only when its class is registered with a create function.
        // Otherwise its tooltip carries the notice.
        EXPECT_EQ(action(item)->isEnabled(), c && c->create) << item;
        EXPECT_EQ(action(item)->toolTip().contains(QStringLiteral("nie jest jeszcze dostępna")), !(c && c->create)) << item;
    }
    EXPECT_FALSE(action("Odczytaj1")->isVisible());

    // The new window is the second sub-window. The global Okno points to it, named "Okno_1", with
    // one page.
    action("NoweOkno1")->trigger();
    ASSERT_EQ(area.subWindowList().size(), 2);
    ASSERT_EQ(Okno->objectName(), "Okno_1");
    EXPECT_EQ(Okno->PageCount(), 1);
}

} // namespace
} // namespace test
} // namespace kalvero

#include "ScreenWindowTest.moc"
