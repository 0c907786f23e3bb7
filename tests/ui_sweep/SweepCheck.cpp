/*
 * Checks windows for text that is cut off or written in English, and watches the application for
 * windows as they appear. WindowWatcher is installed as an application event filter and notes each
 * window, MDI child or menu that gets a Show event. Modal windows and menus are checked from a
 * zero-delay timer inside their own event loop, handed to the case's inside callback with their
 * nesting depth, and then rejected or closed. Other windows are queued and checked by their own
 * timer or by CheckShown. Each check waits for file views to fill, records the caption, and runs
 * Walk. Walk measures every visible control's text against the room the style gives it and matches
 * each text against the English word patterns, producing findings as "window > widget: reason"
 * strings.
 */
#include "tests/ui_sweep/SweepCheck.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTitleBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "platform/chart/ChartWidget.h"
#include "tests/support/Wait.h"

namespace sweep {

namespace {

// English that Qt's own dialogs and our code have shown where Polish belongs. Whole words;
// the month names only with their capital (Polish writes "mar", "maj" in small letters).
struct EnglishTerm {
    // Matched as a whole word, through the pattern EnglishPatterns builds from it.
    const char* text;
    // When false the match ignores case, so "cancel" and "CANCEL" are both found. The month
    // abbreviations use true.
    bool caseSensitive;
};
constexpr EnglishTerm kEnglish[] = {
    {"unknown", false}, {"Cancel", false}, {"is not a valid", false}, {"Open", false}, {"Save", false},
    {"Error", false}, {"Warning", false}, {"Close", false}, {"Apply", false}, {"Help", false},
    {"Look in", false}, {"File name", false}, {"Files of type", false}, {"Directory", false},
    {"Date Modified", false}, {"Size", false}, {"Type", false}, {"bytes", false}, {"Print", false},
    {"Preview", false}, {"Page", false}, {"Select", false}, {"Choose", false}, {"Invalid", false},
    {"failed", false}, {"unable", false}, {"cannot", false}, {"not found", false}, {"Displays", false},
    {"Jan", true}, {"Feb", true}, {"Mar", true}, {"Apr", true}, {"May", true}, {"Jun", true},
    {"Jul", true}, {"Aug", true}, {"Sep", true}, {"Oct", true}, {"Nov", true}, {"Dec", true},
};

// Compiled once, on first use, into a function-local static. Each pattern is paired with its plain
// word, which EnglishWord returns on a match.
const std::vector<std::pair<QRegularExpression, QString>>& EnglishPatterns()
{
    static const auto patterns = [] {
        std::vector<std::pair<QRegularExpression, QString>> p;
        for (const EnglishTerm& t : kEnglish) {
            // With Unicode properties, \w and \b treat Polish letters as word letters, so "Open"
            // is not found inside a longer word made of such letters.
            QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
            if (!t.caseSensitive)
                o |= QRegularExpression::CaseInsensitiveOption;
            const QString word = QString::fromLatin1(t.text);
            // A word after a point is a property's path ("Font.Size"), the system's own name.
            p.emplace_back(QRegularExpression(QStringLiteral("(?<![.\\w])") + QRegularExpression::escape(word) +
                                                  QStringLiteral("\\b"),
                                              o),
                           word);
        }
        return p;
    }();
    return patterns;
}

// What a text with mnemonics shows: "&Plik" is "Plik", "&&" one "&".
QString Shown(QString text)
{
    // A placeholder protects the escaped pair while single ampersands are removed. "&&A &B"
    // becomes "\x01A &B", then "\x01A B", then "&A B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Measures the widest line of a multi-line text. An empty text splits into one empty line and
// measures 0.
int TextWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Newlines are shown as \n, so each finding stays on one line of the report.
QString Quote(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("\"") + t + QStringLiteral("\"");
}

// Names of files and folders are the user's, in whatever language: not checked for English.
bool FileNames(const QAbstractItemModel* m)
{
    // Looks through a single level of proxy. A null model is tolerated and counts as no file
    // names.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(m))
        m = proxy->sourceModel();
    // QUrlModel is matched by class name through inherits, since only that name is used here.
    return qobject_cast<const QFileSystemModel*>(m) || (m && m->inherits("QUrlModel"));
}

// Only an absolute path starting with "/" counts, so file paths in combos and cells are not
// checked for English words.
bool IsPath(const QString& text) { return text.startsWith(QLatin1Char('/')); }

// Gives the class name, followed by the object name when there is one, for example "QPushButton
// BOk".
QString Name(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : cls + QStringLiteral(" ") + w->objectName();
}

// Walks one window once. Its constructor fixes where_, the prefix of every finding, and Run walks
// the window and returns what it found.
class Walk {
public:
    explicit Walk(QWidget* window) : window_(window)
    {
        // A window without a caption is named by its class and object name instead.
        where_ = Caption(window);
        if (where_.isEmpty())
            where_ = Name(window);
    }

    QStringList Run()
    {
        CheckCaption();
        Visit(window_);
        // A menu's items are actions, not child widgets, so Visit cannot reach them and they are
        // walked separately.
        if (auto* menu = qobject_cast<QMenu*>(window_))
            Menu(menu);
        return out_;
    }

private:
    // Builds a finding such as "Uwaga > QLabel: \"…\" needs 120 px, has 90".
    void Fault(const QWidget* w, const QString& why) { out_ << where_ + QStringLiteral(" > ") + Name(w) + QStringLiteral(": ") + why; }

    void Cut(const QWidget* w, const QString& text, int need, int room)
    {
        // A text that needs exactly its room passes. Only a wider one is reported.
        if (need > room)
            Fault(w, Quote(text) + QStringLiteral(" needs %1 px, has %2").arg(need).arg(room));
    }

    void English(const QWidget* w, const QString& text)
    {
        if (const QString word = EnglishWord(text); !word.isEmpty())
            Fault(w, Quote(text) + QStringLiteral(" is English (") + word + QStringLiteral(")"));
    }

    void CheckCaption()
    {
        const QString title = Caption(window_);
        if (title.isEmpty())
            return;
        // The caption is always checked for English, even where its width cannot be measured.
        English(window_, title);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_)) {
            // A maximised child shows its caption in the frame's title.
            if (sub->isMaximized())
                return;
            QStyleOptionTitleBar opt;
            opt.initFrom(sub);
            opt.text = title;
            opt.icon = sub->windowIcon();
            opt.titleBarState = int(sub->windowState());
            opt.titleBarFlags = sub->windowFlags();
            opt.subControls = QStyle::SC_All;
            // The title bar's height comes from the style, so the style can place the label within
            // it.
            opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
            const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
            // The width is measured with the font the application sets for MDI title bars, not the
            // window's own font.
            const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
            Cut(window_, title, fm.horizontalAdvance(title), label.width());
            return;
        }
        // Popups, tooltips, splash screens, frameless windows and non-windows draw no title bar
        // with a caption.
        if (!window_->isWindow() || window_->windowType() == Qt::Popup || window_->windowType() == Qt::ToolTip ||
            window_->windowType() == Qt::SplashScreen || window_->windowFlags().testFlag(Qt::FramelessWindowHint))
            return;
        QFont bold = window_->font();
        bold.setBold(true);
        // Top-level titles are measured in bold, plus kTitleBarChrome for the system's buttons and
        // frame, against the whole window width.
        Cut(window_, title, QFontMetrics(bold).horizontalAdvance(title) + kTitleBarChrome, window_->width());
    }

    void Visit(QWidget* w)
    {
        // The window itself is always walked. A hidden child is skipped with its whole subtree,
        // and a child that is a separate window is skipped because it gets its own Show and its
        // own Walk.
        if (w != window_ && (!w->isVisible() || w->isWindow()))
            return;
        Widget(w);
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                Visit(cw);
    }

    // A control that runs past the edge of a parent (outside a scrolled area) is cut there.
    void Inside(QWidget* w)
    {
        // The rectangle is carried up one parent at a time, in each parent's coordinates. A 100 px
        // label at x = 80 in a 150 px frame spans 80–179 and is reported.
        QRect r = w->rect();
        for (QWidget* at = w; at && at != window_; at = at->parentWidget()) {
            QWidget* up = at->parentWidget();
            // Once the parent's parent is a scroll area, the content may extend past its viewport
            // by design, so the climb stops there without a finding.
            if (!up || qobject_cast<QAbstractScrollArea*>(up->parentWidget()))
                return;
            r = r.translated(at->pos());
            if (!up->rect().contains(r)) {
                Fault(w, QStringLiteral("runs past the edge of ") + Name(up));
                // Only the first parent that is overrun is reported.
                return;
            }
        }
    }

    void Widget(QWidget* w)
    {
        // Only controls that show text are checked for overrunning a parent.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) ||
            qobject_cast<QComboBox*>(w))
            Inside(w);
        // The chain stops at the first type that matches. The four button kinds all derive
        // directly from QAbstractButton, so their order in it does not matter.
        if (auto* l = qobject_cast<QLabel*>(w))
            Label(l);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            Push(b);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            Check(c, QStyle::SE_CheckBoxContents);
        else if (auto* r = qobject_cast<QRadioButton*>(w))
            Check(r, QStyle::SE_RadioButtonContents);
        else if (auto* t = qobject_cast<QToolButton*>(w))
            Tool(t);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            Group(g);
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            Tabs(tabs);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            Combo(combo);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            View(view);
        else if (auto* chart = qobject_cast<platform::chart::ChartWidget*>(w))
            ChartLabels(chart);
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* a : bar->actions())
                if (a->menu())
                    Menu(a->menu());
        // Line edits are not in the chain above, so their placeholder text is checked for English
        // on its own.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            English(edit, edit->placeholderText());
    }

    void Label(QLabel* l)
    {
        QString text = l->text();
        if (text.isEmpty())
            return;
        // With AutoText, the label decides by guessing, so the same guess is made here. Rich text
        // is measured and checked as its plain text.
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich)
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        else if (l->buddy())
            text = Shown(text);
        English(l, text);
        const QFontMetrics fm(l->font());
        const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        int indent = l->indent();
        if (indent < 0)
            indent = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        const int room = cr.width() - std::max(indent, 0);
        // A wrapping label fails in three ways: on a single word wider than a line, on a plain
        // paragraph that wraps inside a word, or when the wrapped height exceeds the label's
        // height.
        if (l->wordWrap()) {
            // A word longer than the line is broken inside it.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                Cut(l, word, fm.horizontalAdvance(word), room);
            // So is one the line breaks where it may (after the "/" of an address).
            if (!rich)
                for (const QString& paragraph : text.split(QLatin1Char('\n')))
                    BrokenInsideAWord(l, paragraph, room);
            if (const int h = l->heightForWidth(l->width()); h > l->height())
                Fault(l, Quote(text) + QStringLiteral(" needs %1 px of height, has %2").arg(h).arg(l->height()));
            return;
        }
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            // idealWidth is fractional, so it is rounded up before comparing.
            Cut(l, text, int(std::ceil(doc.idealWidth())), room);
        } else {
            Cut(l, text, TextWidth(fm, text), room);
        }
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        // Lines after the first add lineSpacing each. With 3 lines, lineSpacing 17 and height 16,
        // the label needs 17 × 2 + 16 = 50 px.
        const int needH = lines == 1 ? fm.height() : fm.lineSpacing() * (lines - 1) + fm.height();
        // One pixel of slack is allowed before a height is reported.
        if (needH > cr.height() + 1)
            Fault(l, Quote(text) + QStringLiteral(" needs %1 px of height, has %2").arg(needH).arg(cr.height()));
    }

    void BrokenInsideAWord(const QLabel* l, const QString& text, int room)
    {
        QTextLayout layout(text, l->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Lines are laid out one at a time at the label's width, the way a wrapping label
            // breaks them.
            line.setLineWidth(room);
            const int end = line.textStart() + line.textLength();
            // A break with non-space characters on both sides splits a word. For "abc/def ghi"
            // broken at 4, the finding quotes "abc/def". A break at the very end of the text is
            // not a split.
            if (end > 0 && end < text.size() && !text[end - 1].isSpace() && !text[end].isSpace()) {
                const qsizetype from = text.lastIndexOf(QLatin1Char(' '), end - 1) + 1;
                const qsizetype to = text.indexOf(QLatin1Char(' '), end);
                Fault(l, Quote(text.mid(from, to < 0 ? -1 : to - from)) + QStringLiteral(" is broken inside"));
            }
        }
        layout.endLayout();
    }

    void Push(QPushButton* b)
    {
        const QString text = Shown(b->text());
        if (text.isEmpty())
            return;
        English(b, text);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (b->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (b->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (b->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        // The room is what the style leaves for the contents, reduced by the menu arrow's width
        // when the button has a menu.
        int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        if (b->menu())
            room -= b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
        // The margin the style's own size of a button leaves around its text.
        int need = TextWidth(b->fontMetrics(), text) + b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        Cut(b, text, need, room);
    }

    void Check(QAbstractButton* b, QStyle::SubElement contents)
    {
        const QString text = Shown(b->text());
        if (text.isEmpty())
            return;
        English(b, text);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // The contents rectangle is what lies beside the check mark or radio mark.
        const int room = b->style()->subElementRect(contents, &opt, b).width();
        int need = TextWidth(b->fontMetrics(), text);
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        Cut(b, text, need, room);
    }

    void Tool(QToolButton* b)
    {
        const QString text = Shown(b->text());
        Qt::ToolButtonStyle s = b->toolButtonStyle();
        // FollowStyle is first resolved to the style's own choice, so an icon-only style is
        // skipped like an explicit one.
        if (s == Qt::ToolButtonFollowStyle)
            s = Qt::ToolButtonStyle(b->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, b));
        if (text.isEmpty() || s == Qt::ToolButtonIconOnly)
            return;
        English(b, text);
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        int need = TextWidth(b->fontMetrics(), text) + 2 * frame;
        if (s == Qt::ToolButtonTextBesideIcon && !b->icon().isNull())
            need += b->iconSize().width() + 4;
        // Compared with the whole button width. An icon is added only when it sits beside the
        // text, not under it.
        Cut(b, text, need, b->width());
    }

    void Group(QGroupBox* g)
    {
        const QString title = Shown(g->title());
        if (title.isEmpty())
            return;
        English(g, title);
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // right() + 1 is where the label ends. A label whose right edge is 209 needs 210 px of box
        // width.
        Cut(g, title, label.right() + 1, g->width());
    }

    void Tabs(QTabBar* bar)
    {
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QString text = Shown(bar->tabText(i));
            English(bar, text);
            const QRect r = bar->tabRect(i);
            // A tab that is not wholly inside the bar is reported once, and its width is not
            // measured as well.
            if (r.left() < 0 || r.right() >= bar->width()) {
                Fault(bar, Quote(text) + QStringLiteral(" lies outside the tab bar"));
                continue;
            }
            int need = bar->fontMetrics().horizontalAdvance(text) + space;
            if (!bar->tabIcon(i).isNull())
                need += bar->iconSize().width() + 4;
            Cut(bar, text, need, r.width());
        }
    }

    void Combo(QComboBox* c)
    {
        const QString text = c->currentText();
        // Every item is checked for English, not only the current one.
        for (int i = 0; i < c->count(); ++i)
            if (!IsPath(c->itemText(i)))
                English(c, c->itemText(i));
        // With no current text, the width checks are skipped, including those of the other items.
        if (text.isEmpty())
            return;
        if (c->isEditable()) {
            if (QLineEdit* e = c->lineEdit())
                Cut(c, text, e->fontMetrics().horizontalAdvance(text) + 4, e->width());
            return;
        }
        // Any item may be the one shown.
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        opt.iconSize = c->iconSize();
        opt.subControls = QStyle::SC_All;
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // Only the first 200 items are measured, so very long lists stay quick.
        for (int i = 0; i < std::min(c->count(), 200); ++i) {
            const QString item = c->itemText(i);
            int need = c->fontMetrics().horizontalAdvance(item) + 2;
            if (!c->itemIcon(i).isNull())
                need += c->iconSize().width() + 4;
            Cut(c, item, need, field.width());
        }
    }

    void View(QAbstractItemView* view)
    {
        QAbstractItemModel* m = view->model();
        if (!m)
            return;
        auto* table = qobject_cast<QTableView*>(view);
        auto* tree = qobject_cast<QTreeView*>(view);
        QHeaderView* header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
        if (header && header->isVisible()) {
            for (int c = 0; c < header->count(); ++c) {
                // Hidden or zero-width sections are not shown, so they cannot be cut.
                if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                const QString text = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                English(header, text);
                // The header's own size hint for a section is what it needs to show its text in
                // full.
                Cut(header, text, header->sectionSizeHint(c), header->sectionSize(c));
            }
        }
        if (table && table->verticalHeader()->isVisible())
            for (int r = 0; r < std::min(m->rowCount(), 200); ++r)
                English(table->verticalHeader(), m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString());
        // The budget is passed by reference, so a tree's nested rows draw from the same 400.
        int budget = 400; // rows; enough for what a window shows at once
        // From the view's root: a file view shows one folder of the whole file system.
        Cells(view, m, view->rootIndex(), tree, budget);
    }

    void Cells(QAbstractItemView* view, QAbstractItemModel* m, const QModelIndex& parent, QTreeView* tree, int& budget)
    {
        const QRect port = view->viewport()->rect();
        // Each row, including every nested row, spends one unit of the budget. A parent's unit is
        // spent after its expanded children have been walked.
        for (int r = 0; r < m->rowCount(parent) && budget > 0; ++r, --budget) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex idx = m->index(r, c, parent);
                if (tree && tree->isColumnHidden(c))
                    continue;
                if (auto* t = qobject_cast<QTableView*>(view); t && (t->isColumnHidden(c) || t->isRowHidden(r)))
                    continue;
                const QRect rect = view->visualRect(idx);
                // Cells scrolled out of view are skipped. They are not what the window shows.
                if (!rect.isValid() || !rect.intersects(port))
                    continue;
                // A cell covered by a widget of its own is skipped here. That widget is reached by
                // Visit.
                if (view->indexWidget(idx) || (view->isPersistentEditorOpen(idx)))
                    continue;
                const QString text = idx.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                // The first column of a file model holds file names, and paths are names too, so
                // neither is checked for English.
                if (!(c == 0 && FileNames(m)) && !IsPath(text))
                    English(view, text);
                // The one-line width the item needs: the view's own wrapping is what is found.
                QStyleOptionViewItem opt;
                opt.initFrom(view->viewport());
                opt.font = view->font();
                opt.fontMetrics = QFontMetrics(opt.font);
                opt.rect = rect;
                opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                opt.showDecorationSelected = false;
                QAbstractItemDelegate* d = view->itemDelegateForIndex(idx);
                // A text of several lines shows each on its own line of the cell.
                const int need = text.contains(QLatin1Char('\n')) ? TextWidth(opt.fontMetrics, text) + 6
                                                                     : d->sizeHint(opt, idx).width();
                // A view scrolled sideways hides the start of the cells at its left edge (those
                // at its right edge are reached by scrolling). A table's cell rectangle already
                // leaves out its grid line.
                const int room = rect.right() - std::max(rect.left(), port.left()) + 1;
                if (!Tolerated(view, c))
                    Cut(view, text, need, room);
            }
            const QModelIndex first = m->index(r, 0, parent);
            // Descends through column 0 of expanded rows only, since collapsed children are not
            // shown.
            if (tree && m->hasChildren(first) && tree->isExpanded(first))
                Cells(view, m, first, tree, budget);
        }
    }

    // A chart's bottom labels inside the chart, where it paints them.
    void ChartLabels(platform::chart::ChartWidget* chart)
    {
        // The image exists only to give a painter carrying the chart's font, which the label
        // layout is computed with.
        QImage probe(1, 1, QImage::Format_ARGB32);
        QPainter p(&probe);
        p.setFont(chart->font());
        const QRectF area(chart->rect());
        for (const platform::chart::AxisLabel& l : platform::chart::BottomLabels(chart->chart(), p, area))
            if (!area.contains(l.rect))
                Fault(chart, Quote(l.text) + QStringLiteral(" lies outside the chart"));
    }

    // Columns whose texts run to any length by nature: a property grid's values.
    bool Tolerated(const QAbstractItemView* view, int column) const
    {
        // Only column 1 of the widget named ValueListEditor1 is exempt from the width check.
        return view->objectName() == QStringLiteral("ValueListEditor1") && column == 1;
    }

    void Menu(QMenu* menu)
    {
        for (QAction* a : menu->actions()) {
            // Invisible actions and separators show no text.
            if (!a->isVisible() || a->isSeparator())
                continue;
            English(menu, Shown(a->text()));
            // Items are checked for English only, not for width. The self-check keeps a menu that
            // holds itself from recursing forever.
            if (a->menu() && a->menu() != menu)
                Menu(a->menu());
        }
    }

    QWidget* window_;
    QString where_;
    QStringList out_;
};

} // namespace

QString Caption(const QWidget* window)
{
    // The "[*]" placeholder is what Qt replaces with the modified mark. It is removed so it is not
    // part of the checked caption.
    QString t = window->windowTitle();
    t.remove(QStringLiteral("[*]"));
    return t;
}

// The archive information box's lines are the program's own words since its first release.
QString EnglishWord(QString text)
{
    // Everything after "Data File:" or "Record count:" up to the end of the line is removed before
    // matching. "Data File: x\nOpen" is then still flagged for "Open".
    static const QRegularExpression kept(QStringLiteral("(Data File|Record count): [^\\r\\n]*"));
    text.remove(kept);
    for (const auto& [re, word] : EnglishPatterns())
        if (re.match(text).hasMatch())
            return word;
    return {};
}

QStringList CheckWindow(QWidget* window) { return Walk(window).Run(); }

bool WaitFor(const std::function<bool()>& ready)
{
    // Polls for up to two seconds, processing events for at most 20 ms per round. The callers
    // treat the result as whether ready became true in time.
    return test_support::WaitUntil(ready, std::chrono::seconds(2),
                                   [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
}

// Filters every object's events in the application, so it needs a running qApp. The destructor
// removes the filter again.
WindowWatcher::WindowWatcher(Inside inside) : inside_(std::move(inside)) { qApp->installEventFilter(this); }

WindowWatcher::~WindowWatcher() { qApp->removeEventFilter(this); }

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Events are never consumed here. Only Show events on widgets are of interest.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // A window here means a top-level widget other than a tooltip, or an MDI child, which is not
    // top-level.
    const bool window = (w->isWindow() && w->windowType() != Qt::ToolTip) || qobject_cast<QMdiSubWindow*>(w);
    if (!window || Done(w))
        return false;
    for (const auto& s : shown_)
        if (s == w)
            return false;
    // A modal window or menu is marked done at once, so a repeated Show does not queue it twice.
    // The zero-delay timer fires inside its own exec loop, while it is still open.
    if (w->isModal() || qobject_cast<QMenu*>(w)) {
        done_.emplace_back(w);
        // Inside its own loop, once it is laid out and painted.
        QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] { RunModal(p); });
    } else {
        shown_.emplace_back(w);
        // Windows that come and go while a command runs (a progress window) are seen too.
        QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
            // The QPointer becomes null if the window is destroyed first, and a window already
            // hidden or checked meanwhile is skipped.
            if (p && p->isVisible() && !Done(p)) {
                done_.emplace_back(p.data());
                Check(p);
            }
        });
    }
    return false;
}

bool WindowWatcher::Done(const QWidget* w) const
{
    // Destroyed windows leave null entries, which never equal a live widget.
    return std::any_of(done_.begin(), done_.end(), [w](const QPointer<QWidget>& d) { return d == w; });
}

// The file views of a window with the folder they show read: its files come from a thread
// after the window is shown. A folder with nothing the view lists is not waited for.
void WaitForFiles(QWidget* w)
{
    // Only a single level of proxy is unwrapped, matching what FileNames does.
    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* m = view->model();
        QModelIndex root = view->rootIndex();
        if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(m)) {
            root = proxy->mapToSource(root);
            m = proxy->sourceModel();
        }
        const auto* files = qobject_cast<const QFileSystemModel*>(m);
        if (!view->isVisible() || !files || !root.isValid())
            continue;
        const QDir folder(files->filePath(root));
        // Lists the folder on disk with the model's own filters. When nameFilterDisables is set,
        // non-matching files are still listed, so the name filters are dropped from the listing.
        if (folder.entryList(files->nameFilterDisables() ? QStringList() : files->nameFilters(),
                             files->filter() | QDir::NoDotAndDotDot)
                .isEmpty())
            continue;
        const QPointer<QAbstractItemView> v(view);
        // The QPointer lets the wait end early if the view is destroyed while it waits.
        WaitFor([v] { return !v || v->model()->rowCount(v->rootIndex()) > 0; });
    }
}

void WindowWatcher::Check(QWidget* w)
{
    const QPointer<QWidget> alive(w);
    // Processing events first lets the window finish its layout and painting. The window may close
    // or be destroyed meanwhile, which the QPointer detects.
    QApplication::processEvents();
    WaitForFiles(w);
    if (!alive)
        return;
    // A menu has no caption, so it is recorded as "menu".
    checked_ << (qobject_cast<QMenu*>(w) ? QStringLiteral("menu") : Caption(w));
    findings_ << CheckWindow(w);
}

void WindowWatcher::RunModal(QPointer<QWidget> w)
{
    if (!w || !w->isVisible())
        return;
    Check(w);
    bool keep = false;
    if (inside_) {
        // Calls inside with the depth as it was before the increment, so the outermost modal sees
        // 0. A modal opened from inside the callback runs its own RunModal in a nested loop and
        // sees 1.
        ++depth_;
        keep = inside_(w, depth_ - 1);
        --depth_;
    }
    // Nothing is left to close if the callback asked to keep the window or has already closed or
    // destroyed it.
    if (keep || !w || !w->isVisible())
        return;
    if (auto* d = qobject_cast<QDialog*>(w.data()))
        d->reject();
    else
        w->close();
}

void WindowWatcher::CheckNow(QWidget* window)
{
    if (!window)
        return;
    // Marked done so a later Show of the same window does not check it again, but it is checked
    // now even if it was checked before.
    done_.emplace_back(window);
    Check(window);
}

void WindowWatcher::CheckShown()
{
    QApplication::processEvents();
    for (const auto& w : shown_) {
        // Skips windows destroyed, hidden or already checked since they were shown.
        if (!w || !w->isVisible() || Done(w))
            continue;
        done_.emplace_back(w.data());
        Check(w);
    }
}

} // namespace sweep
