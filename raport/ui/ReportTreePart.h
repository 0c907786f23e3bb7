#pragma once
// The report tree of a configuration folder: "raport.drz" read into the tree widget and written
// from it, the pictures of its nodes, and the rule that a template file belongs to one report
// only. Groups are the top-level items, reports their children.
#include <QString>

#include "raport/ui/RaportParts.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace raport::ui {

class ReportTreePart {
public:
    // Item data of a report node: its template file (a bare file name), its data folder as the
    // file gives it, and its picture (0 group, report type + 1).
    static constexpr int RoleTemplateFile = 0x0101; // Qt::UserRole + 1
    static constexpr int RoleDataDir = 0x0102;
    static constexpr int RoleImage = 0x0103;

    ReportTreePart(RaportHost& host, QTreeWidget* tree) : host_(host), tree_(tree) {}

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
    QTreeWidget* tree_;
};

} // namespace raport::ui
