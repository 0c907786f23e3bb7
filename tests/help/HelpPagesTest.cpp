// Both programs' help books as built into them: every topic the code can ask for has a page
// with a title, and every link of every page leads to a page of the book (and to an anchor of
// it when it names one), as the viewer renders them.
#include "kalvero/editor/PropertyPages.h"
#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/DialogProgram.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/studio/DialogStudio.h"
#include "platform/help/HelpBook.h"
#include "platform/help/HelpContext.h"
#include "raport/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <set>

namespace {

using platform::help::HelpBook;

std::set<int> KalveroTopics()
{
    std::set<int> topics{0};
    // Kinds run from 0 to 1999, and a kind whose topic is 0 adds nothing, because the set already
    // holds 0 for the contents.
    for (int kind = 0; kind < 2000; ++kind)
        if (const int t = kalvero::HelpTopicForKind(kind))
            topics.insert(t);
    // Every mode from 0 to 20 is tried, not only the ones with pages of their own; a mode that
    // falls back to a shared topic simply lands on a number already in the set.
    for (int mode = 0; mode <= 20; ++mode) {
        kalvero::TDialogObiekt d;
        d.DialogMode = mode;
        topics.insert(d.HelpTopic());
    }
    for (int picker : {0, 1}) {
        kalvero::TDialogStudio studio;
        studio.pickerMode = picker;
        // FormShow runs before the lookup. The Kalvero help test shows that the page the studio
        // asks for follows pickerMode only after FormShow has run again.
        studio.FormShow();
        topics.insert(platform::help::HelpContextAt(&studio));
    }
    topics.insert(kalvero::TDialogPort::kHelpTopic);
    topics.insert(kalvero::TDialogProgram::kHelpTopic);
    for (int t : {kalvero::kHelpAlarmWindow, kalvero::kHelpTableWindow, kalvero::kHelpTrendWindow,
                  kalvero::kHelpEventsWindow, kalvero::kHelpUsersDialog, kalvero::kHelpAboutBox,
                  kalvero::kHelpWebSettings})
        topics.insert(t);
    return topics;
}

// The report program asks only for these named contexts, so its book is checked against them
// alone.
const std::set<int> kRaportContexts = {
    raport::ui::hcContents, raport::ui::hcMainWindow, raport::ui::hcReportType, raport::ui::hcTemplate,
    raport::ui::hcTimes,    raport::ui::hcVariables,  raport::ui::hcEvents,     raport::ui::hcEventFilter};

// Both books are loaded from their resource folders, and each topic must resolve to a page with a
// non-empty title and text. Kalvero's topics come from the code; the report program's come from
// the named list.
TEST(HelpPages, EveryTopicTheProgramsAskForHasATitledPage)
{
    const struct {
        const char* folder;
        std::set<int> topics;
    } books[] = {{":/help/kalvero", KalveroTopics()}, {":/help/raport", kRaportContexts}};
    for (const auto& b : books) {
        const HelpBook book = HelpBook::Load(QString::fromLatin1(b.folder));
        // Stopping here on an empty book reports one failed load instead of a separate
        // missing-page failure for every topic.
        ASSERT_FALSE(book.Pages().empty()) << b.folder;
        for (int topic : b.topics) {
            const platform::help::HelpPage* page = book.Topic(topic);
            // This is an ASSERT because the lines below dereference page.
            ASSERT_NE(page, nullptr) << b.folder << " topic " << topic;
            EXPECT_FALSE(page->title.isEmpty()) << b.folder << " topic " << topic;
            // The text is trimmed, so a page holding only whitespace fails the check just as an
            // empty one does.
            EXPECT_FALSE(page->text.trimmed().isEmpty()) << b.folder << " topic " << topic;
        }
    }
    // The Kalvero pages the kinds, the element dialog's modes and the windows ask for.
    const std::set<int> expected = {0,   104, 108, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
                                    122, 123, 124, 125, 126, 127, 132, 140, 141, 142, 143, 144, 145, 146};
    // The whole set is compared, so any topic the code starts or stops asking for fails here until
    // this list changes with it.
    EXPECT_EQ(KalveroTopics(), expected);
}

// Each page is rendered in a QTextBrowser, as the viewer renders it, and every character fragment
// is walked. Each link is resolved against the page's URL and must map to a page of the same book.
// When the link names a fragment, the target page must carry an anchor of that name.
TEST(HelpPages, EveryLinkLeadsToAPageOfItsBook)
{
    for (const char* folder : {":/help/kalvero", ":/help/raport"}) {
        const HelpBook book = HelpBook::Load(QString::fromLatin1(folder));
        QTextBrowser browser;
        int links = 0;
        for (const platform::help::HelpPage& page : book.Pages()) {
            const QUrl url = book.UrlOf(page);
            browser.setSource(url);
            // Matching titles shows that the browser rendered the same file the book read its
            // title from.
            ASSERT_EQ(browser.documentTitle(), page.title) << page.file.toStdString();
            for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat f = it.fragment().charFormat();
                    // A fragment with no href only names an anchor: it is a link target, not a
                    // link.
                    if (!f.isAnchor() || f.anchorHref().isEmpty())
                        continue;
                    ++links;
                    // A relative href such as "b.html" or "#x" resolves against the current page's
                    // URL, which gives PageAt a full URL to look up.
                    const QUrl target = url.resolved(QUrl(f.anchorHref()));
                    const std::string what = page.file.toStdString() + " -> " + f.anchorHref().toStdString();
                    const platform::help::HelpPage* to = book.PageAt(target);
                    ASSERT_NE(to, nullptr) << what;
                    if (!target.fragment().isEmpty()) {
                        // A separate browser leaves the document being walked by the outer loops
                        // untouched.
                        QTextBrowser other;
                        other.setSource(book.UrlOf(*to));
                        bool found = false;
                        // The !found test in both loop conditions stops the search at the first
                        // matching anchor name.
                        for (QTextBlock b = other.document()->begin(); b.isValid() && !found; b = b.next())
                            for (auto i = b.begin(); !i.atEnd() && !found; ++i)
                                found = i.fragment().charFormat().anchorNames().contains(target.fragment());
                        EXPECT_TRUE(found) << what;
                    }
                }
        }
        // Requiring more links than pages, for example at least 4 links in a book of 3 pages,
        // keeps a rendering that yields no links from passing with nothing checked.
        EXPECT_GT(links, int(book.Pages().size())) << folder;
    }
}

} // namespace
