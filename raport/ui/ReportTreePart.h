#pragma once
// The report tree of a configuration folder: "raport.drz" read into the tree widget and written
// from it, the pictures of its nodes, and the rule that a template file belongs to one report
// only. Groups are the top-level items, reports their children.
#include <QString>

#include <functional>

#include "raport/ui/RaportParts.h"

class QLabel;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace raport::ui {

class ReportTreePart {
public:
    // Item data of a report node: its template file (a bare file name), its data folder as the
    // file gives it, and its picture (0 group, report type + 1).
    static constexpr int RoleTemplateFile = 0x0101; // Qt::UserRole + 1
    static constexpr int RoleDataDir = 0x0102;
    static constexpr int RoleImage = 0x0103;

    explicit ReportTreePart(RaportHost& host) : host_(host) {}

    // The mode line, the tree and the line that tells of a missing tree file, one under the
    // other. `selected` runs on a click on a node and on a new current node, `menuAt` on a
    // right click.
    QVBoxLayout* buildColumn(std::function<void()> selected, std::function<void(const QPoint&)> menuAt);
    QTreeWidgetItem* current() const;
    // `node` made the current one without telling `selected`.
    void select(QTreeWidgetItem* node);
    // A group node at the end of the tree.
    QTreeWidgetItem* addGroup(const QString& name);
    void expandAll();
    void focus();
    void setTip(const QString& tip);
    // The line over the tree: the program's mode.
    void setMode(const QString& text);
    void setMissingShown(bool shown);
    void popup(QMenu* menu, const QPoint& at);

    // A report node under a group node, with the picture of a tabela.
    static QTreeWidgetItem* addReportNode(QTreeWidgetItem* group, const QString& name, const QString& templateFile,
                                          const QString& dataDir);
    static void setNodeImage(QTreeWidgetItem* node, int image);

    struct Read {
        bool exists = false;   // the folder has a tree file
        bool complete = false; // and every line of it was read
        QTreeWidgetItem* first = nullptr; // the first group
        // The message when a file stands there but could not be read whole; empty otherwise.
        QString problem;
    };
    // The tree file of `folder` in place of the tree; the tree's signals are held while it is
    // cleared.
    Read read(const QString& folder);
    // The tree into `folder`'s tree file; false (after telling the user) when it could not be
    // written, the old file left whole. `anyReport`: the tree holds a report.
    bool write(const QString& folder, bool& anyReport) const;
    // No report but `selected` (unless `newNode`) uses `file`.
    bool isTemplateFileUnique(const QString& file, const QTreeWidgetItem* selected, bool newNode) const;

private:
    RaportHost& host_;
    QLabel* LabMode = nullptr;
    QTreeWidget* tree_ = nullptr; // RapTree
    QLabel* LabErrTree = nullptr;
};

} // namespace raport::ui
