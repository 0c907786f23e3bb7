/*
 * Builds the help window around one HelpBook: the contents tree and search results on a tab
 * widget, a text browser for the page, and back, forward and contents buttons. Every way of
 * navigating ends in ShowUrl, which sets the browser's source. The browser's sourceChanged then
 * runs PageShown, which records current_, updates the title label and window caption, and selects
 * the matching tree item. Tree items and result items carry their page URL under kPageRole, and
 * PageShown compares against it.
 */
#include "platform/help/HelpViewer.h"

#include <algorithm>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHeaderView>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace platform::help {

namespace {

constexpr int kPageRole = Qt::UserRole;

} // namespace

HelpViewer::HelpViewer(HelpBook book, QString caption, QWidget* parent)
    : QWidget(parent, Qt::Window), book_(std::move(book)), caption_(std::move(caption))
{
    setObjectName(QStringLiteral("HelpViewer"));
    resize(900, 620);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button gets an object name besides its text and joins the bar in call order.
    auto tool = [&](const char* name, const QString& text) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    Back = tool("Back", QStringLiteral("< Wstecz"));
    Forward = tool("Forward", QStringLiteral("Dalej >"));
    Home = tool("Home", QStringLiteral("Spis treści"));
    Title = new QLabel;
    Title->setObjectName(QStringLiteral("Title"));
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    bar->addSpacing(12);
    bar->addWidget(Title, 1);
    layout->addLayout(bar);

    auto* split = new QSplitter;
    Side = new QTabWidget;
    Contents = new QTreeWidget;
    Contents->setObjectName(QStringLiteral("Contents"));
    Contents->setHeaderHidden(true);
    std::vector<QTreeWidgetItem*> parents;
    for (const HelpPage& p : book_.Pages()) {
        // parents holds the chain of open ancestors. A level is capped at one deeper than that
        // chain, so a jump from level 0 to 3 hangs the page under the last level-0 item. Example:
        // with parents [A, B], a level-1 page cuts the chain to [A], is added under A, and the
        // chain becomes [A, new].
        const int level = std::min<int>(p.level, int(parents.size()));
        parents.resize(size_t(level));
        auto* item = level == 0 ? new QTreeWidgetItem(Contents) : new QTreeWidgetItem(parents.back());
        item->setText(0, p.title);
        item->setData(0, kPageRole, book_.UrlOf(p));
        parents.push_back(item);
    }
    Contents->expandAll();
    // Titles are shown whole: the column is as wide as the longest, the tree scrolls sideways.
    Contents->header()->setStretchLastSection(false);
    Contents->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Side->addTab(Contents, QStringLiteral("Spis treści"));
    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("Szukane słowa"));
    Found = new QListWidget;
    Found->setObjectName(QStringLiteral("Found"));
    searchLayout->addWidget(SearchEdit);
    searchLayout->addWidget(Found);
    Side->addTab(searchPage, QStringLiteral("Szukaj"));
    split->addWidget(Side);

    Browser = new QTextBrowser;
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links between pages stay in the viewer; others go to the desktop's browser.
    Browser->setOpenLinks(false);
    split->addWidget(Browser);
    split->setStretchFactor(1, 3);
    // The contents open wide enough for their longest title, up to two fifths of the window.
    const int side = std::clamp(ContentsWidth(), 240, width() * 2 / 5);
    split->setSizes({side, width() - side});
    layout->addWidget(split, 1);

    connect(Back, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(Forward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(Home, &QToolButton::clicked, this, &HelpViewer::ShowContents);
    connect(Browser, &QTextBrowser::backwardAvailable, Back, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, &HelpViewer::PageShown);
    // Relative, qrc and file links are resolved against the page on view and shown here; every
    // other scheme is handed to the desktop.
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString scheme = url.scheme();
        if (scheme.isEmpty() || scheme == QLatin1String("qrc") || scheme == QLatin1String("file"))
            ShowUrl(Browser->source().resolved(url));
        else
            QDesktopServices::openUrl(url);
    });
    // Both activation and a single click open the page, so both Enter and the mouse navigate; the
    // same holds for the results list below.
    connect(Contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowUrl(item->data(0, kPageRole).toUrl()); });
    connect(Contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowUrl(item->data(0, kPageRole).toUrl()); });
    connect(SearchEdit, &QLineEdit::textChanged, this, &HelpViewer::Search);
    connect(Found, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowUrl(item->data(kPageRole).toUrl()); });
    connect(Found, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowUrl(item->data(kPageRole).toUrl()); });
    // Both buttons stay disabled until the browser reports history to move through.
    Back->setEnabled(false);
    Forward->setEnabled(false);
    setWindowTitle(caption_);
}

int HelpViewer::ContentsWidth() const
{
    const QFontMetrics fm(Contents->font());
    int widest = 0;
    for (QTreeWidgetItemIterator it(Contents); *it; ++it) {
        int depth = 1; // the root's branch too
        for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        // Example: a level-1 title with indentation 20 and 150 pixels of text needs 2 * 20 + 150 =
        // 190 pixels before the margins are added.
        widest = std::max(widest, depth * Contents->indentation() + fm.horizontalAdvance((*it)->text(0)));
    }
    // The item's text margins, the tree's frame and scroll bar, and the tab page's frame.
    const QStyle* st = Contents->style();
    return widest + 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Contents) + 1) +
           2 * Contents->frameWidth() + st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Contents) +
           2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Side) + 8;
}

void HelpViewer::ShowContents() { ShowTopic(0); }

// Without a page for the topic, topic 0 is shown. If the book lacks that too, nothing changes, and
// false is still returned.
bool HelpViewer::ShowTopic(int topic)
{
    const HelpPage* page = book_.Topic(topic);
    const bool found = page != nullptr;
    if (!page)
        page = book_.Topic(0);
    if (page)
        ShowUrl(book_.UrlOf(*page));
    return found;
}

void HelpViewer::ShowUrl(const QUrl& url)
{
    // Reopening the page already on view calls PageShown directly instead of setSource, so the
    // title and tree selection are refreshed. current_ is checked too because only PageShown sets
    // it.
    if (Browser->source() == url && current_ == url)
        PageShown(url);
    else
        Browser->setSource(url);
}

QString HelpViewer::CurrentTitle() const
{
    const HelpPage* page = book_.PageAt(current_);
    // A page outside the table, such as a linked file, falls back to the browser's document title.
    return page ? page->title : Browser->documentTitle();
}

void HelpViewer::Search(const QString& words)
{
    // Each edit of the search text reruns the search over the whole book.
    Found->clear();
    for (const HelpPage* p : book_.Search(words)) {
        auto* item = new QListWidgetItem(p->title, Found);
        item->setData(kPageRole, book_.UrlOf(*p));
    }
}

void HelpViewer::PageShown(const QUrl& url)
{
    // The browser tells the new page before its source() says so.
    current_ = url;
    const QString title = CurrentTitle();
    Title->setText(title);
    setWindowTitle(title.isEmpty() ? caption_ : caption_ + QStringLiteral(": ") + title);
    // The contents tree follows the page on view.
    const QUrl page = url.adjusted(QUrl::RemoveFragment);
    for (QTreeWidgetItemIterator it(Contents); *it; ++it)
        if ((*it)->data(0, kPageRole).toUrl() == page) {
            Contents->setCurrentItem(*it);
            break;
        }
}

} // namespace platform::help
