#include "platform/qtlocale/WindowFit.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <vector>

namespace platform {

namespace {

// Three title bar buttons (minimise, maximise, close) with their gaps and the frame.
constexpr int kButtonsRoom = 64;

// Set on a message box once its room for the caption is made.
constexpr const char* kCaptionFitted = "platformCaptionFitted";

bool HasTitleBar(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet)
        return false;
    return !w.windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !(w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The width a window needs for `caption` in its title bar: the caption in the bold title font,
// and the room of the buttons at the right twice, since the bar centres its caption over the
// whole window.
int CaptionWidth(const QWidget& window, const QString& caption)
{
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + 2 * kButtonsRoom;
}

void FitMessageBox(QMessageBox& box, int need)
{
    // The box sizes itself from its layout when it is shown, just after this: a spacer across
    // the whole grid gives the layout the width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.property(kCaptionFitted).toBool())
        return;
    const QMargins m = grid->contentsMargins();
    grid->addItem(new QSpacerItem(need - m.left() - m.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    box.setProperty(kCaptionFitted, true);
}

void FitCaption(QWidget& w)
{
    QString caption = w.windowTitle();
    caption.remove(QStringLiteral("[*]"));
    if (caption.isEmpty())
        return;
    const int need = CaptionWidth(w, caption);
    if (auto* box = qobject_cast<QMessageBox*>(&w)) {
        FitMessageBox(*box, need);
        return;
    }
    if (w.width() >= need)
        return;
    if (w.maximumWidth() < need)
        w.setMaximumWidth(need);
    w.setMinimumWidth(std::max(w.minimumWidth(), need));
    // Not moved: a dialog is centred over its owner after this, at its new width.
    w.resize(need, w.height());
}

// The width a column of a file dialog's detail view needs for the widest of `samples`.
int SampleWidth(const QTreeView& view, const QStringList& samples)
{
    const QFontMetrics fm(view.font());
    int w = 0;
    for (const QString& s : samples)
        w = std::max(w, fm.horizontalAdvance(s));
    // The item's text margins, as the view's items have them.
    return w + 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 4;
}

// What the columns need beyond the view, a scroll bar that a long folder brings counted in.
int Beyond(const QTreeView& view)
{
    const QScrollBar* bar = view.verticalScrollBar();
    const int scroll = bar->isVisible() ? 0 : view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return view.header()->length() + scroll - view.viewport()->width();
}

// Every column in sight: the dialog grows by what the columns need beyond the view, as far as
// the screen lets it.
void ShowAllColumns(QFileDialog& d, QTreeView& view)
{
    const int beyond = Beyond(view);
    if (beyond <= 0)
        return;
    const int room = d.screen() ? d.screen()->availableGeometry().width() - d.width() : beyond;
    const int grow = std::min(beyond, std::max(0, room));
    // The places keep their width: what the dialog grows by goes to the files.
    auto* splitter = d.findChild<QSplitter*>(QStringLiteral("splitter"));
    const int places = splitter && splitter->count() == 2 ? splitter->sizes()[0] : -1;
    d.resize(d.width() + grow, d.height());
    // The view takes its new width now, not at the next turn of the event loop.
    if (d.layout())
        d.layout()->activate();
    if (places >= 0) {
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({places, sizes[0] + sizes[1] - places});
    }
}

// The type column as wide as the types of the folder shown ("Nieznany typ" runs past a
// column sized for its title).
void FitTypes(QFileDialog& d, QTreeView& view)
{
    constexpr int kTypeColumn = 2;
    QAbstractItemModel* m = view.model();
    QHeaderView* header = view.header();
    if (!m || header->count() <= kTypeColumn || header->isSectionHidden(kTypeColumn))
        return;
    QStringList types;
    const QModelIndex folder = view.rootIndex();
    for (int r = 0; r < std::min(m->rowCount(folder), 1000); ++r)
        types << m->index(r, kTypeColumn, folder).data().toString();
    types.removeDuplicates();
    const int need = SampleWidth(view, types);
    if (header->sectionSize(kTypeColumn) >= need)
        return;
    header->resizeSection(kTypeColumn, need);
    ShowAllColumns(d, view);
    // On a screen too narrow for that, the names give up the rest, down to their title's width.
    const int beyond = Beyond(view);
    if (beyond > 0)
        header->resizeSection(0, std::max(header->sectionSizeHint(0), header->sectionSize(0) - beyond));
}

// Set on a file dialog once it refits its types after each folder it reads.
constexpr const char* kTypesFollowed = "platformTypesFollowed";

void FitFileDialog(QFileDialog& d)
{
    if (auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        const QLocale l;
        // Size, type and date as the locale writes them at their longest.
        const QString date = l.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
        const QStringList samples[] = {{}, {l.formattedDataSize(1023 * 1024 * 1024)}, {}, {date}};
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            int need = header->sectionSizeHint(c);
            if (c < int(std::size(samples)) && !samples[c].isEmpty())
                need = std::max(need, SampleWidth(*view, samples[c]));
            if (header->sectionSize(c) < need)
                header->resizeSection(c, need);
        }
        ShowAllColumns(d, *view);
        // The folder's files come from a thread, after the dialog is shown.
        FitTypes(d, *view);
        auto* files = d.findChild<QFileSystemModel*>();
        if (files && !d.property(kTypesFollowed).toBool()) {
            d.setProperty(kTypesFollowed, true);
            QObject::connect(files, &QFileSystemModel::directoryLoaded, &d, [dialog = &d, view = QPointer<QTreeView>(view)] {
                if (view)
                    FitTypes(*dialog, *view);
            });
        }
    }
    auto* places = d.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = d.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && splitter && splitter->count() == 2 && places->model()) {
        const QFontMetrics fm(places->font());
        int need = 0;
        for (int r = 0; r < places->model()->rowCount(); ++r)
            need = std::max(need, fm.horizontalAdvance(places->model()->index(r, 0).data().toString()));
        // The place's icon and the item's margins, the view's frame and its scroll bar.
        need += places->iconSize().width() + 16 + 2 * places->frameWidth() +
                places->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, places);
        QList<int> sizes = splitter->sizes();
        if (sizes[0] < need) {
            sizes[1] = std::max(0, sizes[1] - (need - sizes[0]));
            sizes[0] = need;
            splitter->setSizes(sizes);
        }
    }
}

// The window's frame within the free area of its screen, the one its frame's centre is on (or,
// for a window off every screen, the one Qt gave it).
void KeepOnScreen(QWidget& w)
{
    if (!w.isVisible() || !HasTitleBar(w))
        return;
    const QRect frame = w.frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = w.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.contains(frame))
        return;
    const QRect fitted = FrameOnScreen(frame, area);
    // The client area gives up what the frame must; a minimum size the window keeps.
    if (fitted.size() != frame.size())
        w.resize(w.size() - (frame.size() - fitted.size()));
    // A window's move() places its frame.
    w.move(fitted.topLeft());
}

class WindowFit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && HasTitleBar(*w)) {
                FitCaption(*w);
                if (auto* d = qobject_cast<QFileDialog*>(w))
                    FitFileDialog(*d);
                // Where it opens is known only once it is on the screen: the program may move it
                // in its own show handler, after this, and the window manager places it as it
                // maps it, with the frame it adds. A window brought back from an icon (a
                // spontaneous showing) stays where the user had it.
                if (!event->spontaneous() && std::find(opening_.begin(), opening_.end(), w) == opening_.end())
                    opening_.push_back(w);
            }
        } else if (event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                Opened(*window);
        }
        return false;
    }

private:
    void Opened(QWindow& window)
    {
        for (auto it = opening_.begin(); it != opening_.end();) {
            if (!*it) {
                it = opening_.erase(it);
                continue;
            }
            if ((*it)->windowHandle() != &window) {
                ++it;
                continue;
            }
            const QPointer<QWidget> w = *it;
            opening_.erase(it);
            KeepOnScreen(*w);
            // Once more after what its first showing set going (a layout that grows it).
            QTimer::singleShot(0, w, [w] {
                if (w)
                    KeepOnScreen(*w);
            });
            return;
        }
    }

    // Shown, not yet on the screen.
    std::vector<QPointer<QWidget>> opening_;
};

} // namespace

QRect FrameOnScreen(const QRect& frame, const QRect& area)
{
    QRect r(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void installWindowFit(QApplication& app) { app.installEventFilter(new WindowFit(&app)); }

} // namespace platform
