// The report tree's commands of the main window (the tree file itself is ReportTreePart's), the
// two working modes, template editing on and off, and the choice of the configuration folder.
#include "raport/ui/OknoGl.h"
#include "raport/ui/QtText.h"

#include "raport/ui/DlgAlarm.h"
#include "raport/ui/DlgRapgrp.h"
#include "raport/ui/DlgRapnode.h"
#include "raport/ui/RaportIni.h"
#include "raport/ui/UiTexts.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace raport::ui {

QTreeWidgetItem* TOknoGl::selectedNode() const { return tree_->current(); }

void TOknoGl::buildTreeMenu()
{
    RapTreeMnu = new QMenu(this);
    RapTreeMnu->setObjectName(QStringLiteral("RapTreeMnu"));
    auto item = [this](const char* name, const QString& caption, void (TOknoGl::*h)()) {
        QAction* a = RapTreeMnu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
        return a;
    };
    NodeGrAddm = item("NodeGrAddm", QStringLiteral("Dodaj grupę raportów"), &TOknoGl::NodeGrAddmClick);
    NodeAddm = item("NodeAddm", QStringLiteral("Dodaj raport"), &TOknoGl::NodeAddmClick);
    NodeEditm = item("NodeEditm", QStringLiteral("Edytuj właściwości"), &TOknoGl::NodeEditmClick);
    TemplEditm = item("TemplEditm", QStringLiteral("Edytuj szablon"), &TOknoGl::TemplEditmClick);
    NodeDelm = item("NodeDelm", QStringLiteral("Usuń"), &TOknoGl::NodeDelmClick);
    TemplEditm->setEnabled(false);
}

bool TOknoGl::ReadReportTree(const QString& folder)
{
    // The generated node goes with the old tree; its twin in the new one was not generated.
    GeneratedNode = nullptr;
    const ReportTreePart::Read t = tree_->read(folder);
    if (!t.problem.isEmpty())
        tellFileProblem(t.problem);
    if (t.first)
        tree_->select(t.first);
    // Also on an empty tree: nothing of the old tree's selection may stay.
    RapTreeClick();
    return t.exists && t.complete;
}

bool TOknoGl::WriteReportTree(const QString& folder)
{
    bool anyReport = false;
    if (!tree_->write(folder, anyReport))
        return false;
    TreeReady = anyReport;
    TreeModified = false;
    return true;
}

bool TOknoGl::IsTemplateFileUnique(bool newNode) const
{
    return tree_->isTemplateFileUnique(TemplatePath, selectedNode(), newNode);
}

// ---- tree commands ----

void TOknoGl::NodeGrAddmClick()
{
    NodeName.clear();
    TDlgRapgrp d(*this);
    const int r = runModal(d);
    if (r != QDialog::Accepted)
        return;
    QTreeWidgetItem* group = tree_->addGroup(NodeName);
    setNodeImage(group, 0);
    tree_->select(group);
    TreeModified = true;
    RapTreeClick();
}

void TOknoGl::NodeAddmClick()
{
    NodeName.clear();
    TemplatePath.clear();
    NodeDataDir.clear();
    QTreeWidgetItem* selected = selectedNode();
    if (!selected)
        return;
    TDlgRapnode d(*this);
    const int r = runModal(d);
    if (r != QDialog::Accepted)
        return;
    QTreeWidgetItem* parent = selected->parent() ? selected->parent() : selected;
    QTreeWidgetItem* node = addReportNode(parent, NodeName, TemplatePath, NodeDataDir);
    const QString file = TemplatePath;
    setNodeImage(node, LoadNodeTemplate(file) + 1);
    parent->setExpanded(true);
    tree_->select(node);
    TreeModified = true;
    RapTreeClick();
}

void TOknoGl::NodeEditmClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    if (!node->parent()) {
        NodeName = node->text(0);
        TDlgRapgrp d(*this);
        runModal(d);
        node->setText(0, NodeName);
        TreeModified = true;
        return;
    }
    NodeName = node->text(0);
    TemplatePath = node->data(0, RoleTemplateFile).toString();
    NodeDataDir = node->data(0, RoleDataDir).toString();
    TDlgRapnode d(*this);
    const int r = runModal(d);
    if (r != QDialog::Accepted)
        return;
    node->setData(0, RoleTemplateFile, TemplatePath);
    node->setData(0, RoleDataDir, NodeDataDir);
    node->setText(0, NodeName);
    setNodeImage(node, LoadNodeTemplate(TemplatePath) + 1);
    TreeModified = true;
    // Loading the template put its header into the lower box, and the new file and folder are
    // to be shown there.
    RapTreeClick();
}

void TOknoGl::TemplEditmClick()
{
    if (!TemplateEditing)
        EditSelectedTemplate();
}

void TOknoGl::NodeDelmClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const bool group = !node->parent();
    const QString question = u(group ? text::AskDeleteGroup : text::AskDeleteReport).arg(node->text(0));
    if (services_.messages->show(this, question, u(text::Uwaga), MsgIcon::Question, MsgButtons::YesNo,
                                 MsgResult::Yes) != MsgResult::Yes)
        return;
    if (node == GeneratedNode || (group && GeneratedNode && GeneratedNode->parent() == node))
        GeneratedNode = nullptr;
    delete node; // a group takes its reports with it
    TreeModified = true;
}

// ---- template editing ----

void TOknoGl::EditSelectedTemplate()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || !node->parent())
        return;
    NodeName = node->text(0);
    DataDir = folderFromIniText(node->data(0, RoleDataDir).toString());
    TemplatePath = ConfigDir + node->data(0, RoleTemplateFile).toString();
    // The lists are refilled before the template is loaded, so the stored selection of the
    // event filter is applied to the fresh lists instead of being checked over.
    FillEventLists();
    const bool exists = QFileInfo::exists(TemplatePath);
    lists_->beforeTemplate(exists);
    // A template that cannot be read is edited as a new one, as a missing one is.
    if (!exists || !LoadTemplate(TemplatePath))
        ResetTemplate();
    lists_->afterTemplate();
    editor_->setTitle(NodeName);
    TemplateEditing = true;
    tree_->setMode(u(text::ModeTemplate));
    SetTemplateEditing(true);
    TemplateModified = false;
}

void TOknoGl::BtnEditClick()
{
    if (!TemplateEditing) {
        EditSelectedTemplate();
        BtnEdit->setChecked(TemplateEditing);
        return;
    }
    // The button stays pressed while the question is up, and while the edits stay in the editor.
    BtnEdit->setChecked(true);
    if (!templateEditsSettled())
        return;
    TemplateEditing = false;
    SetTemplateEditing(false);
    tree_->setMode(u(text::ModeConfiguration));
    if (QTreeWidgetItem* node = selectedNode(); node && node->parent())
        setNodeImage(node, editor_->reportType() + 1);
    TreeModified = true;
    // The lower box showed the template's header while it was loaded: it names the report's
    // file and data folder again.
    RapTreeClick();
}

// ---- modes ----

void TOknoGl::OpcjeKonfigExecute()
{
    ConfigMode = 1;
    ToolBar2->hide();
    ToolBar1->show();
    SetConfigMode(1);
}

void TOknoGl::OpcjeRaportExecute()
{
    // Reporting mode ends template editing: configuration mode stays shown while the question is
    // up, and stays while the template's edits stay in the editor.
    if (TemplateEditing) {
        mTrybKonfig->setChecked(true);
        BtnKonfiguracja->setChecked(true);
        if (!templateEditsSettled())
            return;
    }
    ConfigMode = 0;
    ToolBar1->hide();
    ToolBar2->show();
    SetConfigMode(0);
}

void TOknoGl::BtnKonfiguracjaClick()
{
    if (ConfigMode == 1)
        OpcjeRaportExecute();
    else
        OpcjeKonfigExecute();
}

void TOknoGl::SpeedSciezkaClick()
{
    // 1. A changed tree goes into the folder it came from; one that cannot be written there stays
    // in the window, and so does its folder.
    if (TreeModified && !WriteReportTree(ConfigDir))
        return;
    // 2.
    const QString chosen = selectFolder(this, ConfigDir, QStringLiteral("*.cfg"), u(text::ChooseConfigDir));
    if (chosen.isEmpty())
        return;
    // 3.
    ConfigDir = withTrailingSlash(chosen);
    if (const QString failed = writeRaportIniDir(WorkDir.toStdString(), ConfigDir); !failed.isEmpty())
        message(failed, u(text::Blad), MsgIcon::Error);
    // 4.
    ResetTemplate();
    Memo2->clear();
    TreeReady = ReadReportTree(ConfigDir);
    TreeModified = false;
    // Generate only for a usable tree, and only when its selection is a report to generate.
    LockGenerate(!(TreeReady && reportCommandStates(currentSelection()).generate));
    tree_->setMissingShown(!TreeReady);
}

// ---- the event viewer ----

void TOknoGl::BtnAlarmClick()
{
    if (!BtnAlarm->isChecked()) {
        if (viewer_)
            viewer_->close();
        return;
    }
    auto* viewer = new TDlgAlarm(*this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer_ = viewer;
    connect(viewer, &TDlgAlarm::closed, this, &TOknoGl::ViewerClosed);
    {
        // Filling the lists is no edit of the template.
        ++loading_;
        struct Done {
            int& n;
            ~Done() { --n; }
        } done{loading_};
        FillEventLists();
    }
    viewer->show();
}

void TOknoGl::RaportZdarzeniaExecute()
{
    if (BtnAlarm->isChecked() && viewer_) {
        viewer_->show();
        viewer_->raise();
        return;
    }
    BtnAlarm->setChecked(true);
    BtnAlarmClick();
}

void TOknoGl::ViewerClosed(QWidget*)
{
    BtnAlarm->setChecked(false);
    BtnAlarm->repaint();
}

} // namespace raport::ui
