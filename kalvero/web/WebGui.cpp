/*
 * Carries the web handler's questions to the GUI thread and answers them there. TGuiCaller::Run
 * posts a closure to its own thread as a queued call and blocks the worker on a per-call Waiter
 * until the closure finishes or Cancel marks it abandoned; Call wraps this to return a typed
 * result. TWebGui builds each TWebHost answer inside such a call from the TWebGuiSources getters,
 * so windows, the object tree and the users list are read only on the GUI thread. The password
 * hash and the PNG encoding run afterwards on the worker. After Cancel the caller refuses every
 * new call until Resume.
 */
#include "kalvero/web/WebGui.h"

#include <QBuffer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QThread>

#include <stdexcept>

#include "kalvero/model/System.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/DesignedWindow.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/TabSheetPaint.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/users/Users.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero::web {

// Shared through shared_ptr by the worker and the queued closure, so it lives until whichever of
// them ends last; both flags are read and written only under its lock.
struct TGuiCaller::Waiter {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
};

TGuiCaller::TGuiCaller(QObject* parent) : QObject(parent) {}

TGuiCaller::~TGuiCaller() { Cancel(); }

bool TGuiCaller::Run(std::function<void()> fn)
{
    // Already on the GUI thread: posting the call and then waiting for it would never return, so
    // fn runs directly.
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    auto p = std::make_shared<Waiter>();
    {
        std::lock_guard g(lock_);
        // After Cancel nothing is queued, and the caller gets no result at once.
        if (cancelled_)
            return false;
        // Registered before posting, so that a Cancel from this point on can find and release this
        // waiter.
        pending_.insert(p);
    }
    // fn is captured by reference. The worker stays in Run until the closure finishes or the
    // waiter is abandoned under the same lock, so the closure either sees abandoned and returns,
    // or runs while fn is still alive.
    QMetaObject::invokeMethod(this, [p, &fn] {
        std::unique_lock g(p->lock);
        if (p->abandoned)
            return;
        // The worker waits until this is done, so fn and what it captures are alive.
        fn();
        p->finished = true;
        p->done.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock g(p->lock);
    // Wakes when the closure finishes or Cancel abandons the waiter; the predicate also covers
    // spurious wake-ups.
    p->done.wait(g, [&] { return p->finished || p->abandoned; });
    // True only when fn ran. A cancelled call returns false, and its closure, if still queued,
    // later finds abandoned set and skips fn.
    const bool ok = p->finished;
    p->abandoned = true;
    g.unlock();
    // Taken only after the waiter's lock is released. Cancel holds lock_ and then each waiter's
    // lock, so the two locks are never held in the opposite order.
    std::lock_guard gl(lock_);
    pending_.erase(p);
    return ok;
}

void TGuiCaller::Cancel()
{
    std::lock_guard g(lock_);
    cancelled_ = true;
    // Each waiting worker wakes with no answer; cancelled_ stays set, so later calls fail until
    // Resume.
    for (const auto& p : pending_) {
        std::lock_guard pg(p->lock);
        p->abandoned = true;
        p->done.notify_all();
    }
}

size_t TGuiCaller::Pending()
{
    std::lock_guard g(lock_);
    return pending_.size();
}

void TGuiCaller::Resume()
{
    std::lock_guard g(lock_);
    cancelled_ = false;
}

namespace {

// The main window's windows as its list of MDI children has them: the front one first.
QList<QWidget*> Windows(QMdiArea* area)
{
    QList<QWidget*> out;
    if (!area)
        return out;
    // StackingOrder lists the back window first, so walking it in reverse puts the front window at
    // index 0, the position ImgIndex counts from; frames with no widget are skipped.
    const auto frames = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it)->widget())
            out << (*it)->widget();
    return out;
}

// A window counts as shown only when neither it nor its MDI frame, if it has one, is hidden.
bool Shown(QWidget* w)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return !w->isHidden() && (!frame || !frame->isHidden());
}

} // namespace

QImage RenderPage(QWidget* control, QSize size)
{
    if (!control || size.isEmpty())
        return {};
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Tab sheets use their own painter. Any other control is rendered with its children at the
    // image's top left, so whatever lies beyond size is clipped.
    if (auto* page = qobject_cast<TPTabSheet*>(control))
        PaintTabSheet(*page, p);
    else
        control->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

TWebGui::TWebGui(TGuiCaller& caller, TWebGuiSources sources) : caller_(caller), sources_(std::move(sources)) {}

bool TWebGui::Authenticate(const std::string& user, const std::string& password)
{
    // An empty optional means the call was cancelled; an optional holding null means there is no
    // users list.
    const auto users = caller_.Call<TUsersList*>([this] { return sources_.users ? sources_.users() : nullptr; });
    // Cut off by the server's stop: no outcome, so no failed login either.
    if (!users)
        throw std::runtime_error("The web server stops");
    // With no users list every login fails.
    if (!*users)
        return false;
    // The list's own lock makes this safe here; the slow hash stays off the GUI thread.
    const auto found = (*users)->Authenticate(user, password);
    // Over the network a user without a password would be an open door.
    return found && !found->Password().empty();
}

std::optional<std::string> TWebGui::ValueText(const std::string& path)
{
    auto r = caller_.Call<std::optional<std::string>>([&]() -> std::optional<std::string> {
        TSystem* system = sources_.system ? sources_.system() : nullptr;
        // The path is looked up and its value read on the GUI thread; the Windows-1250 text is
        // converted to UTF-8 for the page.
        TZmienna* obj = system ? system->FindByPath(path, 1) : nullptr;
        if (!obj)
            return std::nullopt;
        std::string text;
        obj->GetValue(&text);
        return platform::cp1250ToUtf8(text);
    });
    // A cancelled call and an unknown path both give nothing.
    return r ? *r : std::nullopt;
}

std::vector<TMenuWindow> TWebGui::Menu()
{
    auto r = caller_.Call<std::vector<TMenuWindow>>([&] {
        std::vector<TMenuWindow> out;
        for (QWidget* w : Windows(sources_.area ? sources_.area() : nullptr)) {
            TMenuWindow m;
            m.name = w->objectName().toStdString();
            m.caption = w->windowTitle().toStdString();
            if (auto* okno = qobject_cast<TOkno*>(w)) {
                m.screen = true;
                m.pageCount = okno->PageCount();
                // Pages are listed from index 1, so pages[j-1] belongs to page j. A page that
                // Page(j) does not give becomes an empty entry, which keeps later pages in place;
                // for example, PageCount 3 yields two entries, for pages 1 and 2.
                for (int j = 1; j < okno->PageCount(); ++j)
                    m.pages.push_back(okno->Page(j) ? std::optional(okno->PageCaption(j).toStdString()) : std::nullopt);
            }
            out.push_back(std::move(m));
        }
        return out;
    });
    return r ? *r : std::vector<TMenuWindow>{};
}

std::optional<std::string> TWebGui::RenderPng(const TImageRequest& request)
{
    // The error is raised here, on the worker: nothing may leave the GUI thread's call.
    bool badPage = false;
    auto image = caller_.Call<QImage>([&]() -> QImage {
        const QList<QWidget*> windows = Windows(sources_.area ? sources_.area() : nullptr);
        QWidget* window = nullptr;
        const int page = request.page;
        // An index in range wins and the name is tried only otherwise: with three windows,
        // ImgIndex 2 picks the third window from the front, whatever ImgName says.
        if (request.index >= 0 && request.index < windows.size())
            window = windows[request.index];
        else if (!request.name.empty()) {
            // By name only screen windows: no other window of the program is served.
            if (TDesignedWindow* found = FindScreenWindow(QString::fromStdString(request.name), Qt::CaseInsensitive))
                window = &found->Surface();
        }
        if (!window || !Shown(window))
            return {};
        QWidget* control = window;
        if (auto* okno = qobject_cast<TOkno*>(window)) {
            // Only recorded here; the exception is raised after Call returns, so nothing is thrown
            // inside the GUI thread's closure.
            badPage = page < 0;
            if (page < 0 || page >= okno->PageCount())
                return {};
            control = okno->Page(page);
        }
        // The image size comes from the settings source, or 900 by 600 when there is none.
        return RenderPage(control, sources_.imageSize ? sources_.imageSize() : QSize(900, 600));
    });
    // Thrown on the worker, once the GUI-thread call has completed.
    if (badPage)
        throw std::out_of_range("Page index out of bounds (" + std::to_string(request.page) + ")");
    // A null image covers a cancelled call, an unknown or hidden window, a page out of range and
    // an empty size.
    if (!image || image->isNull())
        return std::nullopt;
    // PNG encoding stays on the worker thread.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG"))
        return std::nullopt;
    return png.toStdString();
}

} // namespace kalvero::web
