#pragma once
// TDialogStudio: the configuration editor ("Studio Projektu") and, in picker mode, the
// variable picker ("Zmienne") that builds a text from variable paths and operators.
//
// The editor changes the live tree at once; it holds no objects of its own (the tree and the
// list refer to the configuration's objects).
#include <cstdint>
#include <functional>
#include <optional>

#include <QDialog>
#include <QTreeWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace kalvero {

class TMessageService;
class TSystem;
class TZmienna;

// The picker on text, modally. True with the text the user built when the picker closed with
// OK; false and the text untouched otherwise.
bool PickVariableText(QWidget* owner, TSystem& root, QString& text);

class TDialogStudio;

// The dictionary tree: takes rows dragged from the entry list.
class TStudioTree : public QTreeWidget {
    Q_OBJECT
public:
    TStudioTree(TDialogStudio& studio, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TDialogStudio& studio_;
};

// The entry list: its rows are dragged as entries.
class TStudioList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TStudioList(QWidget* parent);
    static constexpr const char* kMimeType = "application/x-kalvero-entry";

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

class TDialogStudio : public QDialog {
    Q_OBJECT
public:
    explicit TDialogStudio(QWidget* owner = nullptr);
    ~TDialogStudio() override;

    // The caller's settings, before showing.
    QString expression;       // picker: the text given, and taken back after OK
    uint32_t listingMask = 0; // top-level objects shown: those with one of these flags
    int pickerMode = 0;       // 1 picker, 0 editor
    TSystem* root = nullptr;
    // Dictionary files are chosen with these (null: the file dialogs); messages go to
    // messages (null: a message box).
    std::function<std::optional<QString>(QWidget* parent, bool save)> chooseFile;
    TMessageService* messages = nullptr;

    // The selection, as EvOk leaves it.
    TZmienna* SelectedDictionary() const { return dictionary_; }
    TZmienna* SelectedEntry() const { return entry_; }
    const QString& SelectionPath() const { return selectionPath_; }

    static int KindImage(int32_t kind);

    // Handlers, public so that tests drive the dialog as a user would.
    void FormShow();
    void FillTree();
    QTreeWidgetItem* AddTreeNode(TZmienna* obj, QTreeWidgetItem* parent);
    void EvSlownik();
    void TreeView1Click();
    void EvOk();
    void ActionList1Update();
    void CopyDev1Execute();
    void CopyZm1Execute();
    void Delete1Execute();
    void ListView1DblClick();
    void Help1Execute();
    bool TreeView1DragOver(QTreeWidgetItem* node);
    void TreeView1DragDrop(QTreeWidgetItem* node);
    void ToArchiv1Execute();
    void ToAlarm1Execute();
    void DevToFile1Execute();
    void DevFromFile1Execute();
    void ImportModbusCsv(const QString& fileName);
    void EvWstaw();
    void ComboBox1Click(int index);
    void EvOkEdit();
    void PopupMenu1Popup();
    void PopupMenu2Popup();

    // Which of the two views last had the focus ("Kasuj" and "Właściwości" act on it).
    enum class Side { None, Tree, List };
    Side FocusSide() const { return side_; }

    // The controls, named as in the form.
    QStackedWidget* Notebook = nullptr;
    QToolBar* ToolBar = nullptr;
    QLineEdit* EditLine = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton *WstawBtn = nullptr, *OkBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
    TStudioTree* TreeView1 = nullptr;
    TStudioList* ListView1 = nullptr;
    QLabel* Opis = nullptr;
    QAction *Properties1, *Exit1, *CopyDev1, *CopyZm1, *Delete1, *Wstaw1, *Help1, *DevToFile1, *DevFromFile1,
        *ToArchiv1, *ToAlarm1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TStudioTree;
    TZmienna* NodeObject(QTreeWidgetItem* node) const;
    TZmienna* RowObject(QTreeWidgetItem* row) const;
    void FillRow(QTreeWidgetItem* row, TZmienna* obj);
    // Adds obj as a top-level object after its properties dialog; frees it otherwise. True
    // when it was added.
    bool OfferTopLevel(TZmienna* obj);
    // Steps 2 to 4 of a drop: a new child of target made for the variable.
    void MakeFromVariable(TZmienna* variable, TZmienna* target, bool namedAfterVariable);
    int EditObject(TZmienna& obj);
    void Message(const QString& text);

    TZmienna* dictionary_ = nullptr; // not owned
    TZmienna* entry_ = nullptr;      // not owned
    QString selectionPath_;
    Side side_ = Side::None;
};

} // namespace kalvero
