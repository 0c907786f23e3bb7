#include "kalvero/screens/Okno.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "kalvero/model/Flags.h"
#include "kalvero/model/System.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ElementRun.h"
#include "kalvero/screens/KeptComponent.h"
#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/ScreenStream.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

QPointer<TOkno> Okno;

namespace {

bool NameTaken(const QString& name, const QWidget* self)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w != self && qobject_cast<TOkno*>(w) && w->objectName() == name)
            return true;
    return false;
}

QString FreeName(const QString& base, const QWidget* self)
{
    if (!NameTaken(base, self))
        return base;
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1_%2").arg(base).arg(i);
        if (!NameTaken(name, self))
            return name;
    }
}

// The root of a stream keeps its object; a stored name that a screen window has is changed
// to the first free one.
void TakeRootName(QWidget& root, const std::string& stored)
{
    if (stored.empty())
        return;
    root.setObjectName(FreeName(QString::fromStdString(stored), &root));
}

// resolve(text) of the bind pass: only texts beginning with "$" are looked up.
TZmienna* Resolve(const QString& text)
{
    TSystem* system = ScreenServices().system;
    if (!system || text.isEmpty() || text[0] != QLatin1Char('$'))
        return nullptr;
    return system->FindByPath(text.toStdString(), 0);
}

bool Writable(TZmienna* obj) { return obj && obj->TestFlags(zfWritable); }

// Days from the epoch of date-times to 1 January 9000: later values open the pickers at now.
const double kLatestPickerStart = QDate(1899, 12, 30).daysTo(QDate(9000, 1, 1));

// The elements placed directly on a page (not those inside panels), in z-order.
QList<QWidget*> PageElements(const QWidget& page)
{
    QList<QWidget*> out;
    for (QObject* o : page.children())
        if (auto* w = qobject_cast<QWidget*>(o))
            out << w;
    return out;
}

int MulDiv(int v, int num, int den) { return static_cast<int>(std::lround(double(v) * num / den)); }

void ScaleElement(QWidget& w, int percent)
{
    w.setGeometry(MulDiv(w.x(), percent, 100), MulDiv(w.y(), percent, 100), MulDiv(w.width(), percent, 100),
                  MulDiv(w.height(), percent, 100));
    if (const ElementClass* cls = ElementClassOf(w))
        if (const PropertyDesc* font = cls->Find("Font.Height"))
            if (const auto h = font->get(w); h && h->Integer())
                font->set(w, screens::StreamValue::Int(MulDiv(static_cast<int>(*h->Integer()), percent, 100)));
    for (QObject* o : w.children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !qobject_cast<TKeptComponent*>(child))
            ScaleElement(*child, percent);
}

class WindowRun final : public TElementRun {
public:
    explicit WindowRun(TOkno& window) : window_(window) {}
    bool EditMode() const override { return window_.EditMode(); }
    TZmienna* Resolve(const QString& path) const override { return kalvero::Resolve(path); }
    bool Writable(TZmienna* obj) const override { return kalvero::Writable(obj); }
    QString ValueText(TZmienna& obj, double* value) const override { return kalvero::ValueText(obj, value); }
    void Click(TScreenElement* sender) override { window_.BnClick(sender); }

private:
    TOkno& window_;
};

} // namespace

std::optional<QString> RefusedComponentName(const QObject& component, const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        return QStringLiteral("\"%1\" nie jest poprawną nazwą komponentu").arg(name);
    bool taken = false;
    if (qobject_cast<const TOkno*>(&component))
        taken = NameTaken(name, static_cast<const QWidget*>(&component));
    else if (const QObject* parent = component.parent())
        for (const QObject* sibling : parent->children())
            taken = taken || (sibling != &component && sibling->objectName() == name);
    if (taken)
        return QStringLiteral("Komponent o nazwie %1 już istnieje").arg(name);
    return std::nullopt;
}

std::string CleanValueText(std::string_view answer)
{
    std::string s(answer);
    if (const size_t comma = s.find(','); comma != std::string::npos)
        s[comma] = '.';
    std::string out;
    for (char c : s)
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':' || c == ' ')
            out.push_back(c);
    return out;
}

TOkno::TOkno(QMdiArea& area) : area_(area), run_(std::make_unique<WindowRun>(*this))
{
    setObjectName(FreeName(QStringLiteral("Okno"), this));
    setWindowTitle(QString::fromUtf8(kDefaultCaption));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    pages_ = new TPageControl;
    scroll_->setWidget(pages_);
    layout->addWidget(scroll_);
    // The tab strip is the tab bar and, past its last tab, the page control itself.
    pages_->tabBar()->installEventFilter(this);
    pages_->installEventFilter(this);
    connect(pages_, &QTabWidget::currentChanged, this, [this] { Guarded(this, [this] { PageControl1Change(); }); });
    designer_ = new TDesigner(*this);
    BuildPopupMenu();
    frame_ = area.addSubWindow(this);
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    frame_->setGeometry(353, 232, 720, 591);
    frame_->show();
    // In edit mode only the active screen window is a design surface; it is shown at its
    // normal size.
    connect(&area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (!editMode_)
            return;
        design_ = active == frame_;
        designer_->CancelDrag();
        if (design_ && frame_ && (frame_->isMaximized() || frame_->isMinimized()))
            frame_->showNormal();
    });
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        // Logged rather than shown: a box every second would bury the program.
        try {
            Timer1Timer();
        } catch (const std::exception& e) {
            qWarning("Obrazy: odświeżenie okna %s przerwane: %s", qPrintable(objectName()), e.what());
        }
    });
    timer1_.start();
    Okno = this;
}

TOkno::~TOkno() = default;

void TOkno::BuildPopupMenu()
{
    popup_ = new QMenu(this);
    // Every command runs guarded: an exception is shown, never let out of the menu's slot.
    // What it changes of the window is a change of the configuration.
    auto Slot = [this](void (TOkno::*command)()) {
        return [this, command] { Guarded(this, [this, command] { Tracked([this, command] { (this->*command)(); }); }); };
    };
    // Designer commands come with the designer; until then they stay visible and disabled.
    auto later = [](QAction* a) {
        a->setEnabled(false);
        a->setToolTip(QStringLiteral("Ta funkcja nie jest jeszcze dostępna w tej wersji programu."));
        return a;
    };
    auto add = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    popup_->setToolTipsVisible(true);
    connect(add(popup_, "Edycja1", "&Edycja..."), &QAction::triggered, this, Slot(&TOkno::Edycja1Click));
    QMenu* dodaj = popup_->addMenu(QStringLiteral("&Dodaj"));
    dodaj->setObjectName(QStringLiteral("DodajPole1"));
    dodaj->setToolTipsVisible(true);
    // Each item adds its class; a class this program does not show yet stays disabled.
    auto element = [this, add, later, dodaj](const char* name, const char* caption, const char* statusTip,
                                             std::string cls) {
        QAction* a = add(dodaj, name, caption);
        if (statusTip)
            a->setStatusTip(QString::fromUtf8(statusTip));
        connect(a, &QAction::triggered, this,
                [this, cls] { Guarded(this, [this, cls] { Tracked([this, cls] { AddElement(cls.c_str()); }); }); });
        auto refresh = [a, cls, later] {
            const ElementClass* c = FindElementClass(cls);
            if (c && c->create) {
                a->setEnabled(true);
                a->setToolTip(a->statusTip());
            } else {
                later(a);
            }
        };
        refresh();
        connect(popup_, &QMenu::aboutToShow, a, refresh);
        return a;
    };
    // The classes' own items by their places, with the window's among them: "Obraz" after the
    // picture button, and the progress bar files may hold, never offered, before the button.
    struct Item {
        int place;
        std::function<void()> make;
    };
    std::vector<Item> items{
        {55, [&] { connect(add(dodaj, "Obraz1", "&Obraz"), &QAction::triggered, this, Slot(&TOkno::Obraz1Click)); }},
        {95, [&] { element("Pasek1", "Pasek", nullptr, "TProgressBar")->setVisible(false); }}};
    for (const ElementClass* c : ElementClassList())
        if (const ElementClass::AddItem& item = c->addItem; item.name)
            items.push_back({item.place, [&element, &item, c] { element(item.name, item.caption, item.statusTip, c->name); }});
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.place < y.place; });
    for (const Item& item : items)
        item.make();
    QAction* remove = add(popup_, "Usun1", "&Usuń");
    // Shown in the menu; the window's own key handling runs the command outside it.
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, Slot(&TOkno::Usun1Click));
    QAction* copy = add(popup_, "Kopiuj1", "&Kopiuj");
    connect(copy, &QAction::triggered, this, Slot(&TOkno::Kopiuj1Click));
    connect(add(popup_, "Wklej1", "&Wklej"), &QAction::triggered, this, Slot(&TOkno::Wklej1Click));
    connect(add(popup_, "Zaznaczwszystkie1", "Zaznacz wszystkie"), &QAction::triggered, this,
            Slot(&TOkno::SelectAllClick));
    QAction* undo = add(popup_, "UndoMove1", "Cofnij przesuń");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WidgetShortcut);
    connect(undo, &QAction::triggered, this,
            [this] { Guarded(this, [this] { Tracked([this] { designer_->UndoMove1Click(); }); }); });
    connect(popup_, &QMenu::aboutToShow, this, [this, undo] {
        undo->setEnabled(designer_->CanUndo());
        undo->setToolTip(undo->isEnabled() ? QString() : QStringLiteral("Nie ma przesunięcia do cofnięcia"));
    });
    popup_->addSeparator();
    QAction* grid = add(popup_, "Dosiatki1", "Do siatki");
    grid->setCheckable(true);
    connect(grid, &QAction::toggled, this, [this](bool on) { designer_->SnapToGrid = on; });
    auto mode = [this, add](QMenu* menu, const char* name, const char* caption, int tag) {
        QAction* a = add(menu, name, caption);
        a->setData(tag);
        connect(a, &QAction::triggered, this,
                [this, tag] { Guarded(this, [this, tag] { Tracked([this, tag] { AlignModeClick(tag); }); }); });
        return a;
    };
    QMenu* align = popup_->addMenu(QStringLiteral("Wyrównanie"));
    align->setObjectName(QStringLiteral("Wyrownanie1"));
    mode(align, "Dolewej1", "Do lewej", 1);
    mode(align, "Doprawej1", "Do prawej", 2);
    mode(align, "Wysrodkujwpionie1", "Wyśrodkuj w pionie", 3);
    mode(align, "Dogory1", "Do góry", 4);
    mode(align, "Dodolu1", "Do dołu", 5);
    mode(align, "Wysrodkujwpoziomie1", "Wyśrodkuj w poziomie", 6);
    mode(align, "Rownowpoziomie1", "Równo w poziomie", 7);
    mode(align, "Rownowpionie1", "Równo w pionie", 8);
    QMenu* size = popup_->addMenu(QStringLiteral("Rozmiar"));
    size->setObjectName(QStringLiteral("Rozmiar1"));
    mode(size, "Donajwezszego1", "Do najwęższego", 9);
    mode(size, "Donajszerszego1", "Do najszerszego", 10);
    mode(size, "Donajnizszego1", "Do najniższego", 11);
    mode(size, "Donajwyzszego1", "Do najwyższego", 12);
    mode(size, "Rwnaszeroko1", "Równa szerokość", 15)->setVisible(false);
    mode(size, "Rwnawysoko1", "Równa wysokość", 16)->setVisible(false);
    // Copy needs a selection, aligning and sizing two elements at least.
    connect(popup_, &QMenu::aboutToShow, this, [this, copy, align, size] {
        const qsizetype selected = designer_->Selection.size();
        copy->setEnabled(selected >= 1);
        copy->setToolTip(selected >= 1 ? QString() : QStringLiteral("Nie zaznaczono żadnego elementu"));
        for (QMenu* m : {align, size}) {
            m->setEnabled(selected >= 2);
            m->menuAction()->setToolTip(selected >= 2 ? QString() : QStringLiteral("Zaznacz co najmniej dwa elementy"));
        }
    });
    connect(add(popup_, "Skaluj1", "Skaluj.."), &QAction::triggered, this, Slot(&TOkno::Skaluj1Click));
    connect(add(popup_, "Poka1", "Pokaż.."), &QAction::triggered, this, Slot(&TOkno::Poka1Click));
    connect(add(popup_, "Gora", "Na górę"), &QAction::triggered, this, Slot(&TOkno::GoraClick));
    connect(add(popup_, "Dol", "Na dół"), &QAction::triggered, this, Slot(&TOkno::DolClick));
    popup_->addSeparator();
    connect(add(popup_, "NoweOkno1", "Nowe Okno"), &QAction::triggered, this, Slot(&TOkno::NewOknoClick));
    connect(add(popup_, "Zamien1", "&Zamień.."), &QAction::triggered, this, Slot(&TOkno::Zamien1Click));
    QAction* read = add(popup_, "Odczytaj1", "Odczytaj");
    read->setVisible(false);
    connect(read, &QAction::triggered, this, Slot(&TOkno::Odczytaj1Click));
    connect(add(popup_, "Properties1", "Właściwości"), &QAction::triggered, this, Slot(&TOkno::Properties1Click));
}

void TOkno::Obraz1Click()
{
    auto* page = new TPTabSheet;
    page->SetCaption(QStringLiteral("Obraz %1").arg(pages_->count()));
    pages_->AddPage(page);
    page->SetCaption(QStringLiteral("Obraz %1").arg(pages_->indexOf(page)));
    if (pages_->currentWidget() == page)
        page->tabShow();
}

void TOkno::NewOknoClick()
{
    auto* w = new TOkno(area_);
    w->Obraz1Click();
    w->FormShow(editMode_);
    NoteScreenChange();
}

int TOkno::PageCount() const { return pages_->count(); }

TPTabSheet* TOkno::Page(int index) const { return pages_->Page(index); }

TPTabSheet* TOkno::PageNamed(const QString& name) const
{
    TPTabSheet* page = nullptr;
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i) && Page(i)->objectName() == name)
            page = Page(i);
    return page;
}

void TOkno::ShowPage(TPTabSheet& page) { pages_->setCurrentWidget(&page); }

QString TOkno::PageCaption(int index) const
{
    const TPTabSheet* page = Page(index);
    return page ? page->Caption() : QString();
}

void TOkno::FormShow(bool editMode)
{
    editMode_ = editMode;
    // Only the active screen window is a design surface.
    design_ = editMode && (!frame_ || area_.activeSubWindow() == frame_ || area_.activeSubWindow() == nullptr);
    for (int i = 0; i < pages_->count(); ++i) {
        TPTabSheet* page = Page(i);
        if (!page)
            continue;
        page->SetImageIndex(i == pages_->currentIndex() ? 1 : 0);
        BindPage(*page);
    }
    // Nothing stays selected; out of edit mode no page keeps a mark, so neither the screen
    // nor its picture for the web shows one.
    designer_->CancelDrag();
    designer_->Panel1Click(nullptr);
    if (!editMode_)
        designer_->ClearAllMarks();
    if (QWidget* active = pages_->currentWidget())
        active->update();
}

void TOkno::BindPage(TPTabSheet& page)
{
    for (QWidget* w : PageElements(page))
        if (const ElementClass* cls = ElementClassOf(*w); cls && cls->bind)
            cls->bind(*w, *run_);
}

void TOkno::Timer1Timer()
{
    if (editMode_)
        return;
    for (int i = 0; i < pages_->count(); ++i) {
        TPTabSheet* page = Page(i);
        if (!page)
            continue;
        for (QWidget* w : PageElements(*page))
            if (const ElementClass* cls = ElementClassOf(*w); cls && cls->refresh)
                cls->refresh(*w, *run_);
    }
}

void TOkno::BnClick(TScreenElement* sender)
{
    TZmienna* obj = sender ? sender->Tag : nullptr;
    if (!Writable(obj))
        return;
    double value = 0;
    const QString text = ValueText(*obj, &value);
    if (obj->TestFlags(zfDateTime)) {
        const double start = obj->TestFlags(zfValid) && value <= kLatestPickerStart ? value : ScreenNow();
        const double day = std::trunc(start);
        const auto answer = Prompts().PickDateTime(this, ScreenStr(40030), ScreenStr(40031) + QStringLiteral("\n\n\n"),
                                                   day, start - day + 1);
        if (answer)
            obj->Update(answer->day + answer->time - 1);
        return;
    }
    const auto answer = Prompts().InputQuery(this, ScreenStr(40030), ScreenStr(40031), text);
    if (!answer)
        return;
    WriteToParent(this, *obj, CleanValueText(answer->toStdString()));
}

void TOkno::Skaluj1Click()
{
    const auto answer = Prompts().InputQuery(this, ScreenStr(40042), ScreenStr(40043), QStringLiteral("100"));
    if (!answer)
        return;
    bool ok = false;
    const int percent = answer->trimmed().toInt(&ok);
    if (!ok) {
        Prompts().Error(this, QString::fromUtf8("'%1' nie jest poprawną liczbą całkowitą").arg(*answer));
        return;
    }
    if (percent <= 0)
        return;
    for (int i = 0; i < pages_->count(); ++i)
        if (TPTabSheet* page = Page(i))
            for (QWidget* w : PageElements(*page))
                if (!qobject_cast<TKeptComponent*>(w))
                    ScaleElement(*w, percent);
}

void TOkno::Poka1Click()
{
    const auto answer = Prompts().InputQuery(this, ScreenStr(40044), ScreenStr(40045),
                                             QStringLiteral("%1,%2").arg(horzRange_).arg(vertRange_));
    if (!answer)
        return;
    int w = 0, h = 0;
    const std::string text = answer->toStdString();
    std::sscanf(text.c_str(), "%d,%d", &w, &h);
    SetScrollRanges(w, h);
}

void TOkno::SetScrollRanges(int horizontal, int vertical)
{
    horzRange_ = horizontal;
    vertRange_ = vertical;
    pages_->setMinimumSize(std::max(0, horizontal), std::max(0, vertical));
}

void TOkno::Odczytaj1Click()
{
    try {
        LoadFromFile(ScreenServices().configurationFolder + QStringLiteral("/konfiguracja.ooo"));
    } catch (const std::exception& e) {
        Prompts().Error(this, QString::fromStdString(e.what()));
    }
}

void TOkno::PageControl1Change()
{
    for (int i = 0; i < pages_->count(); ++i)
        if (TPTabSheet* page = Page(i))
            page->SetImageIndex(i == pages_->currentIndex() ? 1 : 0);
    if (editMode_)
        designer_->Panel1Click(nullptr);
    Timer1Timer();
}

void TOkno::SaveToStream(platform::ByteWriter& out)
{
    // Name and caption travel in the page control's Hint: "name\ncaption".
    pages_->Hint = objectName() + QLatin1Char('\n') + windowTitle();
    screens::ScreenRecord record;
    record.pageControl = StoreComponent(*pages_, true);
    for (int i = 0; i < pages_->count(); ++i) {
        const TPTabSheet* page = Page(i);
        if (!page)
            continue;
        record.pageControl.children.push_back(StoreComponent(*page, false));
        record.pageControl.children.back().children.clear();
        record.pages.push_back(StoreComponent(*page, true));
    }
    WriteScreenRecord(out, record);
}

std::optional<std::vector<uint8_t>> TOkno::Record()
{
    try {
        platform::ByteWriter out;
        SaveToStream(out);
        return std::move(out.data());
    } catch (...) {
        return std::nullopt;
    }
}

void TOkno::NoteChangeSince(const std::optional<std::vector<uint8_t>>& before)
{
    const auto after = Record();
    if (!before || !after || *before != *after)
        NoteScreenChange();
}

void TOkno::Tracked(const std::function<void()>& command)
{
    struct Watch {
        TOkno& window;
        std::optional<std::vector<uint8_t>> before;
        ~Watch() { window.NoteChangeSince(before); }
    } watch{*this, Record()};
    command();
}

void TOkno::LoadFromStream(platform::ByteReader& in)
{
    const screens::ScreenRecord record = screens::ReadScreenRecord(in);
    const int before = pages_->count();
    screens::StreamComponent control = record.pageControl;
    ApplyComponent(*pages_, control);
    TakeRootName(*pages_, control.name);
    for (size_t i = 0; i < record.pages.size(); ++i) {
        TPTabSheet* page = Page(before + static_cast<int>(i));
        if (!page)
            throw screens::ScreenStreamError("strumień strony " + std::to_string(i) + " nie ma strony");
        ApplyComponent(*page, record.pages[i]);
        TakeRootName(*page, record.pages[i].name);
    }
    // Name and caption, with any failure ignored.
    QString hint = pages_->Hint;
    const qsizetype lf = hint.indexOf(QLatin1Char('\n'));
    if (lf >= 0) {
        const QString name = hint.left(lf);
        hint = hint.mid(lf + 1);
        if (!name.isEmpty()) {
            // A name that cannot be taken keeps the window's own name and default caption: the
            // dialog and the inspector refuse such names, so only files from elsewhere have them.
            if (RefusedComponentName(*this, name))
                return;
            setObjectName(name);
        }
    }
    setWindowTitle(hint);
}

void TOkno::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Nie można otworzyć pliku " + path.toStdString());
    const QByteArray bytes = f.readAll();
    platform::ByteReader in(bytes.constData(), static_cast<size_t>(bytes.size()));
    screens::StreamComponent control = screens::ReadComponentStream(in);
    ApplyComponent(*pages_, control);
}

void TOkno::Free()
{
    if (frame_)
        delete frame_; // owns this window
    else
        delete this;
}

void TOkno::closeEvent(QCloseEvent* e)
{
    // Screen windows end only when the main window frees them.
    e->ignore();
}

void TOkno::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        Guarded(this, [this] { Tracked([this] { Usun1Click(); }); });
        return;
    }
    if (e->key() == Qt::Key_Z && e->modifiers() == Qt::ControlModifier) {
        Guarded(this, [this] { Tracked([this] { designer_->UndoMove1Click(); }); });
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TOkno::OnTabStrip(QObject* watched, QPoint pos) const
{
    if (watched == pages_->tabBar())
        return true;
    if (watched != pages_)
        return false;
    // The page control's own area past the last tab; a press that a page passed on lies in
    // the page area and is no press on the strip.
    const auto* stack = pages_->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return !stack || !stack->geometry().contains(pos);
}

bool TOkno::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == pages_->tabBar() || watched == pages_) && e->type() == QEvent::MouseButtonPress && editMode_) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton && OnTabStrip(watched, me->position().toPoint())) {
            // The tab strip targets the window itself: "Edycja..." then edits its caption and name.
            designer_->Panel1Click(nullptr);
            designer_->PopupTarget = this;
            popup_->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

TOkno* ScreenWindowOf(QMdiSubWindow* frame)
{
    return frame ? qobject_cast<TOkno*>(frame->widget()) : nullptr;
}

} // namespace kalvero
