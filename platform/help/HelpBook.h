#pragma once
// A program's help pages as the viewer reads them: the topic table "topics.txt" and the HTML
// pages beside it, under one resource folder (":/help/kalvero"). Each line of the table is
// "NUMBER FILE" or "- FILE" for a page without a topic number; two leading blanks per level
// place the page in the contents tree. Topic 0 is the contents page. The build checks that
// every page of the table exists and every link resolves (cmake/CheckHelpBook.cmake).
#include <optional>
#include <vector>

#include <QString>
#include <QUrl>

namespace platform::help {

struct HelpPage {
    int topic = -1; // -1: no topic number
    int level = 0;  // depth in the contents tree
    QString file;   // relative to the book's folder
    QString title;  // the page's <title>
    QString text;   // the page as plain text, for the search
};

class HelpBook {
public:
    // Reads the table and its pages from `folder`; a page that cannot be read keeps an empty
    // title and text.
    static HelpBook Load(const QString& folder);

    const QString& Folder() const { return folder_; }
    const std::vector<HelpPage>& Pages() const { return pages_; }
    const HelpPage* Topic(int topic) const;
    const HelpPage* PageAt(const QUrl& url) const;
    QUrl UrlOf(const HelpPage& page) const;
    // The pages whose title or text holds every word of `words`, without regard to case, in
    // table order.
    std::vector<const HelpPage*> Search(const QString& words) const;

private:
    QString folder_;
    std::vector<HelpPage> pages_;
};

} // namespace platform::help
