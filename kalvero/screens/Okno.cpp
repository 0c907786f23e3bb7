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
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "kalvero/model/Flags.h"
#include "kalvero/model/System.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ComponentNames.h"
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

QString FreeName(const QString& base, const QWidget* self)
{
    if (!ScreenWindowNameTaken(base, self))
        return base;
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1_%2").arg(base).arg(i);
        if (!ScreenWindowNameTaken(name, self))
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
    designer_ = new TDesigner(*this, {[this] { Obraz1Click(); }, [this] { Skaluj1Click(); }, [this] { Poka1Click(); },
                                      [this] { NewOknoClick(); }, [this] { Odczytaj1Click(); }});
    frame_ = area.addSubWindow(this);
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    frame_->setGeometry(353, 232, 720, 591);
    frame_->show();
    // In edit mode only the active screen window is a design surface; it is shown at its
    // normal size.
    connect(&area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (!editMode_ || !designer_)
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

TOkno::~TOkno()
{
    // The designer sees the window through its interface: it goes before that part of the
    // window does, not with the window's children.
    delete designer_;
    designer_ = nullptr;
}

QMenu* TOkno::PopupMenu1() const { return designer_->PopupMenu1(); }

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
    // The designer's handles and marks layer are no elements: the handles keep their size and
    // go round the scaled selection.
    for (int i = 0; i < pages_->count(); ++i)
        if (TPTabSheet* page = Page(i)) {
            for (QWidget* w : designer_->PageControls(page))
                if (!qobject_cast<TKeptComponent*>(w))
                    ScaleElement(*w, percent);
            // The aligned elements of a hidden page hear of their new bounds only when shown.
            AlignChildren(*page);
        }
    designer_->FollowSelection();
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
        Guarded(this, [this] { Tracked([this] { designer_->Usun1Click(); }); });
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
            designer_->PopupOnWindow(me->globalPosition().toPoint());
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
