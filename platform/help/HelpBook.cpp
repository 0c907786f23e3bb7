/*
 * Loads a help book: Load reads the topic table line by line, turns each matching line into a
 * HelpPage with its depth, topic number and file, and reads that page's HTML for a plain-text
 * title and body. Pages stay in table order. Topic, PageAt and Search scan them linearly and
 * return the first match or all matches. PageAt compares paths against the URL that UrlOf builds,
 * so the two must agree.
 */
#include "platform/help/HelpBook.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace platform::help {

namespace {

// An unreadable file yields an empty string, so a missing page keeps empty title and text instead
// of stopping the load.
QString ReadUtf8(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QUrl ResourceUrl(const QString& folder, const QString& file)
{
    // ":/help/x" reads as the URL "qrc:/help/x", which QTextBrowser resolves links against.
    QString path = folder + QLatin1Char('/') + file;
    if (path.startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + path);
    return QUrl::fromLocalFile(path);
}

} // namespace

HelpBook HelpBook::Load(const QString& folder)
{
    HelpBook book;
    book.folder_ = folder;
    const QString table = ReadUtf8(folder + QLatin1String("/topics.txt"));
    // For "  3 intro.html" the captures are two blanks, "3" and "intro.html"; anything after the
    // file name makes the line not match, and it is skipped.
    static const QRegularExpression line(QStringLiteral("^( *)(-|\\d+)\\s+(\\S+)\\s*$"));
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    for (const QString& raw : table.split(QLatin1Char('\n'))) {
        // CR is removed first, so CRLF tables still match the "$" anchor.
        const QString l = QString(raw).remove(QLatin1Char('\r'));
        if (l.trimmed().isEmpty() || l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        HelpPage page;
        // An odd count rounds down: three leading blanks give level 1.
        page.level = int(m.captured(1).size() / 2);
        page.topic = m.captured(2) == QLatin1String("-") ? -1 : m.captured(2).toInt();
        page.file = m.captured(3);
        const QString html = ReadUtf8(folder + QLatin1Char('/') + page.file);
        const QRegularExpressionMatch t = title.match(html);
        if (t.hasMatch())
            page.title = QTextDocumentFragment::fromHtml(t.captured(1)).toPlainText().simplified();
        page.text = QTextDocumentFragment::fromHtml(html).toPlainText();
        book.pages_.push_back(std::move(page));
    }
    return book;
}

const HelpPage* HelpBook::Topic(int topic) const
{
    // A negative topic never matches, so Topic(-1) does not return the first page without a
    // number.
    for (const HelpPage& p : pages_)
        if (p.topic == topic && topic >= 0)
            return &p;
    return nullptr;
}

const HelpPage* HelpBook::PageAt(const QUrl& url) const
{
    // For "page.html#part" the fragment is dropped and page.html is found; only the path is
    // compared, not the scheme.
    const QString path = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).path();
    for (const HelpPage& p : pages_)
        if (UrlOf(p).path() == path)
            return &p;
    return nullptr;
}

QUrl HelpBook::UrlOf(const HelpPage& page) const { return ResourceUrl(folder_, page.file); }

std::vector<const HelpPage*> HelpBook::Search(const QString& words) const
{
    std::vector<const HelpPage*> found;
    // With blank input there are no words, so nothing is found rather than every page.
    const QStringList parts = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return found;
    for (const HelpPage& p : pages_) {
        bool all = true;
        for (const QString& w : parts)
            if (!p.title.contains(w, Qt::CaseInsensitive) && !p.text.contains(w, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        if (all)
            found.push_back(&p);
    }
    return found;
}

} // namespace platform::help
