/*
 * Keeps the report tree widget, which has two levels: groups at the top and reports under them.
 * Each report item carries its template file, data folder and picture index in item data roles.
 * read rebuilds the widget from the tree file in a folder. write turns the widget back into groups
 * for writeReportTree, so those roles are what round-trips. buildColumn must run before anything
 * else, because it creates the tree and labels that every other method uses. read's clear and
 * select block the tree's signals, so changes made by code do not run the selection handler.
 */
#include "raport/ui/ReportTreePart.h"
#include "raport/ui/QtText.h"

#include "raport/core/ReportTree.h"
#include "raport/ui/UiTexts.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>
#include <vector>

namespace raport::ui {

namespace {

// Conversions between QString and std::string through UTF-8.
std::string s8(const QString& s) { return s.toStdString(); }
QString q8(const std::string& s) { return QString::fromStdString(s); }

// The tree's seven pictures: a group, then one per report type.
const QIcon& treeImage(int index)
{
    // The pictures are built once, on the first call: 16×16 coloured squares, each with a white
    // letter.
    static const std::array<QIcon, 7> images = [] {
        std::array<QIcon, 7> a;
        static const char* const letters[7] = {"G", "T", "Z", "W", "E", "S", "N"};
        static const QColor colours[7] = {QColor(200, 160, 40), QColor(40, 110, 190), QColor(40, 150, 90),
                                          QColor(190, 60, 60),  QColor(140, 70, 170), QColor(200, 120, 30),
                                          QColor(30, 140, 150)};
        for (int i = 0; i < 7; ++i) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(Qt::black);
            p.setBrush(colours[i]);
            // A 15×15 rectangle drawn with a one-pixel pen covers the whole 16×16 pixmap.
            p.drawRect(0, 0, 15, 15);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(11);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters[i]));
            a[static_cast<size_t>(i)] = QIcon(pm);
        }
        return a;
    }();
    static const QIcon none;
    // Any index outside 0–6, such as -1 or 7, gives an empty icon.
    return index >= 0 && index < 7 ? images[static_cast<size_t>(index)] : none;
}

} // namespace

QTreeWidgetItem* ReportTreePart::addReportNode(QTreeWidgetItem* group, const QString& name,
                                               const QString& templateFile, const QString& dataDir)
{
    // The item is created under the group, which then owns it.
    auto* item = new QTreeWidgetItem(group, QStringList{name});
    item->setData(0, RoleTemplateFile, templateFile);
    item->setData(0, RoleDataDir, dataDir);
    // Picture 1 is the default. read overwrites it with the stored picture of each report.
    setNodeImage(item, 1);
    return item;
}

void ReportTreePart::setNodeImage(QTreeWidgetItem* node, int image)
{
    // The index is kept in RoleImage because write stores that number, and it cannot be read back
    // from the icon.
    node->setData(0, RoleImage, image);
    node->setIcon(0, treeImage(image));
}

ReportTreePart::Read ReportTreePart::read(const QString& folder)
{
    {
        // The blocker is scoped to clear alone, so removing the items runs no selection handler.
        const QSignalBlocker block(tree_);
        tree_->clear();
    }
    const TreeRead t = readReportTree(s8(folder));
    Read r;
    // The problem text is composed independently of whether the file exists.
    if (!t.problem.empty())
        r.problem = u(text::TreeReadFailed) + '\n' + q8(t.file.string()) + '\n' + q8(t.problem) + ".\n" +
                    u(text::TreeKeptUntilSaved);
    // With no file, the tree stays empty and exists stays false.
    if (!t.exists)
        return r;
    r.exists = true;
    r.complete = t.complete;
    for (const TreeGroup& g : t.groups) {
        auto* group = new QTreeWidgetItem(tree_, QStringList{q8(g.name)});
        setNodeImage(group, 0);
        // first keeps the first group read; it stays null when the file has no groups.
        r.first = r.first ? r.first : group;
        for (const TreeReport& report : g.reports)
            setNodeImage(addReportNode(group, q8(report.name), q8(report.file), q8(report.data)), report.image);
    }
    return r;
}

bool ReportTreePart::write(const QString& folder, bool& anyReport) const
{
    std::vector<TreeGroup> groups;
    // anyReport is set once any group has at least one report child.
    anyReport = false;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* node = tree_->topLevelItem(g);
        TreeGroup group{s8(node->text(0)), {}};
        for (int r = 0; r < node->childCount(); ++r) {
            const QTreeWidgetItem* rep = node->child(r);
            group.reports.push_back({s8(rep->text(0)), s8(rep->data(0, RoleTemplateFile).toString()),
                                     s8(rep->data(0, RoleDataDir).toString()), rep->data(0, RoleImage).toInt()});
            anyReport = true;
        }
        groups.push_back(std::move(group));
    }
    std::string error;
    if (!writeReportTree(s8(folder), groups, &error)) {
        // The old file is left whole and the tree stays marked, so the next save point tries again.
        host_.message(u(text::TreeWriteFailed) + '\n' + folder + u(kTreeFileName) + '\n' + q8(error), u(text::Blad),
                      MsgIcon::Error);
        return false;
    }
    return true;
}

bool ReportTreePart::isTemplateFileUnique(const QString& file, const QTreeWidgetItem* selected, bool newNode) const
{
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int r = 0; r < group->childCount(); ++r) {
            const QTreeWidgetItem* rep = group->child(r);
            // When newNode is false, the selected report is skipped, so its own file does not
            // count as a clash.
            if (!newNode && rep == selected)
                continue;
            if (sameTemplateFile(s8(file), s8(rep->data(0, RoleTemplateFile).toString())))
                return false;
        }
    }
    return true;
}

QVBoxLayout* ReportTreePart::buildColumn(std::function<void()> selected, std::function<void(const QPoint&)> menuAt)
{
    auto* left = new QVBoxLayout;
    LabMode = new QLabel(u(text::ModeReporting));
    LabMode->setObjectName(QStringLiteral("LabMode"));
    QFont bold = LabMode->font();
    bold.setBold(true);
    LabMode->setFont(bold);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("RapTree"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(220);
    // Both signals run the same handler through guarded, so an exception ends in a message box. A
    // single click on another item can run the handler twice.
    auto run = [this, selected = std::move(selected)] { host_.guarded([&selected] { selected(); }); };
    QObject::connect(tree_, &QTreeWidget::itemClicked, tree_, run);
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, run);
    LabErrTree = new QLabel(u(text::TreeMissing));
    LabErrTree->setObjectName(QStringLiteral("LabErrTree"));
    LabErrTree->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // The red label stays hidden until setMissingShown shows it.
    LabErrTree->hide();
    left->addWidget(LabMode);
    left->addWidget(tree_, 1);
    left->addWidget(LabErrTree);
    // With a custom policy, menuAt receives the point in the viewport's coordinates, which popup
    // maps to global coordinates.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree_, &QWidget::customContextMenuRequested, tree_, std::move(menuAt));
    return left;
}

QTreeWidgetItem* ReportTreePart::current() const { return tree_->currentItem(); }

// Signals are blocked, so choosing a node from code does not run the selection handler.
void ReportTreePart::select(QTreeWidgetItem* node)
{
    const QSignalBlocker block(tree_);
    tree_->setCurrentItem(node);
}

// The new group has no picture or roles until the caller sets them.
QTreeWidgetItem* ReportTreePart::addGroup(const QString& name) { return new QTreeWidgetItem(tree_, QStringList{name}); }

void ReportTreePart::expandAll() { tree_->expandAll(); }

void ReportTreePart::focus() { tree_->setFocus(); }

void ReportTreePart::setTip(const QString& tip) { tree_->setToolTip(tip); }

void ReportTreePart::setMode(const QString& text) { LabMode->setText(text); }

void ReportTreePart::setMissingShown(bool shown) { LabErrTree->setVisible(shown); }

// The point is mapped from the viewport, which matches the coordinates customContextMenuRequested
// gives.
void ReportTreePart::popup(QMenu* menu, const QPoint& at) { menu->popup(tree_->viewport()->mapToGlobal(at)); }

} // namespace raport::ui
