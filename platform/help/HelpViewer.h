#pragma once
// The help viewer window: the contents tree and a search on the left, the page on the right,
// back, forward and the contents page above it. It shows one HelpBook.
#include <QWidget>

#include "platform/help/HelpBook.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;

namespace platform::help {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // `caption` leads the window title ("Kalvero - Pomoc"); the page's title follows it.
    HelpViewer(HelpBook book, QString caption, QWidget* parent = nullptr);

    const HelpBook& Book() const { return book_; }
    void ShowContents();
    // The page of the topic; false, with the contents shown, when the book has none.
    bool ShowTopic(int topic);
    void ShowUrl(const QUrl& url);
    // The title of the page on view.
    QString CurrentTitle() const;
    void Search(const QString& words);

    QTreeWidget* Contents;
    QLineEdit* SearchEdit;
    QListWidget* Found;
    QTabWidget* Side;
    QTextBrowser* Browser;
    QLabel* Title;
    QToolButton *Back, *Forward, *Home;

private:
    void PageShown(const QUrl& url);
    // The width the contents need for their longest title at its depth.
    int ContentsWidth() const;

    HelpBook book_;
    QString caption_;
    QUrl current_;
};

} // namespace platform::help
