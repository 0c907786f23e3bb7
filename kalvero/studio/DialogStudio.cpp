/*
 * Builds the project studio. It has a tree of the system's top-level dictionaries (headed, outside
 * picker mode, by the template catalogue) and a list of the current node's entries. Its commands
 * copy, add, delete, edit, export and import dictionaries, and make alarm, archive and link
 * entries from a variable. In picker mode the same dialog shows a formula line instead of the
 * toolbar, appends "$dictionary.entry" paths and operators to that line, and returns the text in
 * expression. Tree nodes and list rows carry their object pointer under kObjectRole. EvOk turns
 * the selection into dictionary_, entry_ and selectionPath_, and the commands that act on the
 * selection call it first.
 */
#include "kalvero/studio/DialogStudio.h"

#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "kalvero/editor/DictionaryFile.h"
#include "kalvero/editor/PropertyPages.h"
#include "kalvero/editor/RegisterImport.h"
#include "kalvero/editor/ReloadRequests.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/System.h"
#include "kalvero/model/TemplateCatalogue.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"

#include <algorithm>

namespace kalvero {


namespace {

// Item data roles: one holds the object pointer as void*, the other the image index that SetImage
// records.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
// The image index of list rows, outside the 0 to 7 range that KindImage returns.
constexpr int kListImage = 9;
// Minimum width in pixels of the list's name column, kept both by the first sizing and by
// EvSlownik.
constexpr int kNameColumn = 80; // the entry list's narrowest name column

QString Q(std::string_view ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }

// The tree image list: one picture per image index of KindImage, and the list rows' own.
QIcon TreeImage(const QStyle& style, int image)
{
    switch (image) {
    case 0: return style.standardIcon(QStyle::SP_DirOpenIcon);             // the catalogue
    case 1: return style.standardIcon(QStyle::SP_MessageBoxWarning);       // alarms
    case 2: return style.standardIcon(QStyle::SP_FileDialogInfoView);      // expressions
    case 3: return style.standardIcon(QStyle::SP_DriveHDIcon);             // archive
    case 4: return style.standardIcon(QStyle::SP_FileDialogDetailedView);  // tables
    case 5: return style.standardIcon(QStyle::SP_FileDialogContentsView);  // trends
    case 6: return style.standardIcon(QStyle::SP_FileDialogListView);      // bars
    case kListImage: return style.standardIcon(QStyle::SP_FileIcon);
    default: return style.standardIcon(QStyle::SP_ComputerIcon);           // devices and the rest
    }
}

void SetImage(QTreeWidgetItem* item, int image)
{
    // The index is stored before the icon is set. An item that is not yet in a tree gets only the
    // index, because there is no style to draw its icon from.
    item->setData(0, kImageRole, image);
    if (QTreeWidget* tree = item->treeWidget())
        item->setIcon(0, TreeImage(*tree->style(), image));
}

bool IsDropTarget(const TZmienna* obj)
{
    // Only alarm lists, archive lists and link lists accept a dropped variable. A null object is
    // never a target.
    return obj && (obj->kind == kKindAlarmList || obj->kind == kKindArchiveList || obj->kind == kKindLinks);
}

bool IsDictionary(const TZmienna* obj) { return dynamic_cast<const TSlownik*>(obj) != nullptr; }

// Tree nodes sort by their text as a Polish reader expects names in order ("Średnie" after
// "Szablony", before "Table"), not by code point. Only what the tree shows is ordered so; the
// configuration keeps its own order.
class TStudioNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The collator is built once, on the first comparison. sortItems on the tree calls this
        // operator for each pair of nodes.
        static const QCollator polish{QLocale(QLocale::Polish)};
        return polish.compare(text(0), other.text(0)) < 0;
    }
};

} // namespace

// Opens the studio in picker mode over root, with text as the starting formula. The mask limits
// the tree to objects that pass TestFlags with these flags. On OK, text is replaced by the edited
// line. On cancel, text is left unchanged and the result is false.
bool PickVariableText(QWidget* owner, TSystem& root, QString& text)
{
    TDialogStudio picker(owner);
    picker.pickerMode = 1;
    picker.listingMask = zfUser | zfPolled | zfStrictRefs | zfCopyable;
    picker.root = &root;
    picker.expression = text;
    if (picker.exec() != 1)
        return false;
    text = picker.expression;
    return true;
}

// ---- the two views -------------------------------------------------------------------------

TStudioTree::TStudioTree(TDialogStudio& studio, QWidget* parent) : QTreeWidget(parent), studio_(studio)
{
    // The tree only receives drops; it never starts a drag.
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TStudioTree::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying the studio list's own MIME type are let in. File drops and any other
    // drags are refused.
    if (event->mimeData()->hasFormat(TStudioList::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStudioTree::dragMoveEvent(QDragMoveEvent* event)
{
    const bool fromList = event->mimeData()->hasFormat(TStudioList::kMimeType);
    // Whether the node under the cursor accepts depends on the current selection, which the dialog
    // is asked about at every move.
    if (fromList && studio_.TreeView1DragOver(itemAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStudioTree::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(TStudioList::kMimeType)) {
        event->ignore();
        return;
    }
    // The node under the drop point may be null when the drop lands on empty space.
    // TreeView1DragDrop still receives it, and still copies a dictionary row in that case.
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    event->acceptProposedAction();
    studio_.TreeView1DragDrop(node);
}

TStudioList::TStudioList(QWidget* parent) : QTreeWidget(parent) {}

QStringList TStudioList::mimeTypes() const { return {kMimeType}; }

QMimeData* TStudioList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    auto* data = new QMimeData();
    // The payload is the first dragged row's name. The drop handlers do not read it; they go by
    // the list's selection.
    data->setData(kMimeType, items.isEmpty() ? QByteArray() : items.first()->text(0).toUtf8());
    return data;
}

// ---- the dialog ----------------------------------------------------------------------------

TDialogStudio::TDialogStudio(QWidget* owner) : QDialog(owner)
{
    setObjectName("DialogStudio");
    setWindowTitle("Studio Projektu");
    setMinimumSize(400, 300);

    auto action = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        // A hint of the form "short|long" gives its last part as both tool tip and status tip.
        // With no hint, the caption becomes the tool tip and the status tip is empty.
        a->setToolTip(hint.isEmpty() ? caption : hint.section('|', -1));
        a->setStatusTip(hint.section('|', -1));
        return a;
    };
    Properties1 = action("Properties1", "Właściwości", {});
    Exit1 = action("Exit1", "Zamknij", "Zamknij|Zamyka okno dialogu");
    CopyDev1 = action("CopyDev1", "Kopiuj", "Kopiuj Słownik");
    CopyZm1 = action("CopyZm1", "Dodaj zmienną", "Kopiuje lub dodaje zmienną");
    Delete1 = action("Delete1", "Kasuj", "Kasuje zanaczony obiekt");
    Wstaw1 = action("Wstaw1", "Wstaw", {});
    Help1 = action("Help1", "Pomoc", "Pomoc|Wywołuje okno pomocy");
    DevToFile1 = action("DevToFile1", "Słownik do pliku..", {});
    DevFromFile1 = action("DevFromFile1", "Słownik z pliku..", {});
    ToArchiv1 = action("ToArchiv1", "Do Archiwum..", {});
    ToAlarm1 = action("ToAlarm1", "Do Alarmów..", {});

    auto* top = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    top->addWidget(Notebook);

    // Stack page 0 holds the toolbar and page 1 the picker's formula line. FormShow switches
    // between them by pickerMode.
    auto* studioPage = new QWidget(Notebook);
    studioPage->setObjectName("DialogStudio");
    auto* studioLayout = new QHBoxLayout(studioPage);
    studioLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(studioPage);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addActions({CopyDev1, Delete1, Properties1, CopyZm1});
    ToolBar->addSeparator();
    ToolBar->addActions({Help1, Exit1});
    studioLayout->addWidget(ToolBar);
    Notebook->addWidget(studioPage);

    auto* pickPage = new QWidget(Notebook);
    pickPage->setObjectName("DialogWstaw");
    auto* pickLayout = new QVBoxLayout(pickPage);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    EditLine = new QLineEdit(pickPage);
    EditLine->setObjectName("EditLine");
    pickLayout->addWidget(EditLine);
    auto* pickRow = new QHBoxLayout();
    pickRow->addWidget(new QLabel("Operator", pickPage));
    ComboBox1 = new QComboBox(pickPage);
    ComboBox1->setObjectName("ComboBox1");
    // Operators that the picker appends to the line. Index -1 means no operator shows as chosen at
    // first.
    ComboBox1->addItems({"+", "-", "*", "/", "(", ")", "&", "|", "&&", "||", "!"});
    ComboBox1->setCurrentIndex(-1);
    pickRow->addWidget(ComboBox1);
    WstawBtn = new QPushButton("Wstaw", pickPage);
    OkBtn = new QPushButton("OK", pickPage);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Anuluj", pickPage);
    HelpBtn = new QPushButton("&Pomoc", pickPage);
    for (QPushButton* b : {WstawBtn, OkBtn, CancelBtn, HelpBtn})
        pickRow->addWidget(b);
    pickLayout->addLayout(pickRow);
    Notebook->addWidget(pickPage);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel("Slowniki", left));
    TreeView1 = new TStudioTree(*this, left);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(TreeView1, 1);
    Opis = new QLabel(left);
    Opis->setObjectName("Opis");
    Opis->setWordWrap(true);
    leftLayout->addWidget(Opis);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel("Zmienne", right));
    ListView1 = new TStudioList(right);
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"Nazwa", "Indeks", "Opis"});
    ListView1->header()->setStretchLastSection(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    rightLayout->addWidget(ListView1, 1);
    top->addWidget(splitter, 1);
    // Wide enough for the longest name (19 characters, beside the row's picture) and the
    // longest description (39) of a row beside the tree.
    const QFontMetrics fm = ListView1->fontMetrics();
    // The name column is 19 'n' widths plus 16 for the row's picture plus 24 of padding, never
    // narrower than kNameColumn. For example, with 7-pixel glyphs: 133 + 40 = 173.
    const int nameWidth = std::max(kNameColumn, fm.horizontalAdvance(QString(19, QLatin1Char('n'))) + 16 + 24);
    ListView1->setColumnWidth(0, nameWidth);
    ListView1->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("Indeks")) + 24);
    const int descriptionWidth = fm.horizontalAdvance(QString(39, QLatin1Char('n'))) + 24;
    // The list's width is the sum of the three columns plus 24. The dialog starts 40 pixels wider
    // than the tree's 220 plus the list.
    const int listWidth = nameWidth + ListView1->columnWidth(1) + descriptionWidth + 24;
    splitter->setSizes({220, listWidth});
    resize(220 + listWidth + 40, 480);

    // Focus changes set side_, which decides what Delete and Properties act on.
    TreeView1->installEventFilter(this);
    ListView1->installEventFilter(this);

    connect(Properties1, &QAction::triggered, this, [this] { ListView1DblClick(); });
    connect(Exit1, &QAction::triggered, this, [this] { done(2); });
    connect(CopyDev1, &QAction::triggered, this, [this] { CopyDev1Execute(); });
    connect(CopyZm1, &QAction::triggered, this, [this] { CopyZm1Execute(); });
    connect(Delete1, &QAction::triggered, this, [this] { Delete1Execute(); });
    connect(Wstaw1, &QAction::triggered, this, [this] { EvWstaw(); });
    connect(Help1, &QAction::triggered, this, [this] { Help1Execute(); });
    connect(DevToFile1, &QAction::triggered, this, [this] { DevToFile1Execute(); });
    connect(DevFromFile1, &QAction::triggered, this, [this] { DevFromFile1Execute(); });
    connect(ToArchiv1, &QAction::triggered, this, [this] { ToArchiv1Execute(); });
    connect(ToAlarm1, &QAction::triggered, this, [this] { ToAlarm1Execute(); });
    // The picker's buttons trigger the same actions as the studio, so Cancel ends with done(2)
    // through Exit1.
    connect(WstawBtn, &QPushButton::clicked, Wstaw1, &QAction::trigger);
    connect(OkBtn, &QPushButton::clicked, this, [this] { EvOkEdit(); });
    connect(CancelBtn, &QPushButton::clicked, Exit1, &QAction::trigger);
    connect(HelpBtn, &QPushButton::clicked, Help1, &QAction::trigger);
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ComboBox1Click(i); });

    // The node the tree makes current, also the one it picks when it takes the focus, is the
    // selected one: the list shows the rows of the node the commands act on.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && !current->isSelected())
            current->setSelected(true);
        EvSlownik();
    });
    // Pressing a tree node makes the tree the acting side and clears the list's selection and
    // current row, so the next EvOk finds no entry.
    connect(TreeView1, &QTreeWidget::itemPressed, this, [this] {
        side_ = Side::Tree;
        TreeView1Click();
    });
    connect(ListView1, &QTreeWidget::itemPressed, this, [this] { side_ = Side::List; });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ActionList1Update(); });
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] { ActionList1Update(); });

    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The export item's enabled state is set for the current selection just before the menu opens.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1Popup();
        QMenu menu(this);
        menu.addActions({DevToFile1, DevFromFile1});
        menu.exec(TreeView1->viewport()->mapToGlobal(at));
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu2Popup();
        QMenu menu(this);
        menu.addActions({ToArchiv1, ToAlarm1});
        menu.exec(ListView1->viewport()->mapToGlobal(at));
    });
}

TDialogStudio::~TDialogStudio() = default;

// Kind 0 gets the catalogue picture. Any kind not listed, devices included, gets 7, which
// TreeImage draws with its default picture.
int TDialogStudio::KindImage(int32_t kind)
{
    switch (kind) {
    case 0: return 0;
    case kKindAlarmList: return 1;
    case kKindValuesList: return 2;
    case kKindArchiveList: return 3;
    case kKindTableList: return 4;
    case kKindTrendList: return 5;
    case kKindBarList: return 6;
    default: return 7;
    }
}

void TDialogStudio::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TDialogStudio::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two views have this filter installed, so any watched object that is not the tree is
    // the list.
    if (event->type() == QEvent::FocusIn) {
        side_ = watched == TreeView1 ? Side::Tree : Side::List;
        ActionList1Update();
    }
    return QDialog::eventFilter(watched, event);
}

TZmienna* TDialogStudio::NodeObject(QTreeWidgetItem* node) const
{
    // The pointer comes back from void* without any check. An item with no data under kObjectRole
    // yields null.
    return node ? static_cast<TZmienna*>(node->data(0, kObjectRole).value<void*>()) : nullptr;
}

TZmienna* TDialogStudio::RowObject(QTreeWidgetItem* row) const { return NodeObject(row); }

void TDialogStudio::FormShow()
{
    // Picker mode shows the formula page with the starting expression, turns off dragging from the
    // list, and removes both context menus.
    if (pickerMode) {
        setWindowTitle(QString::fromStdString(LoadStrUtf8(40016)));
        Notebook->setCurrentIndex(1);
        EditLine->setText(expression);
        ListView1->setDragEnabled(false);
        TreeView1->setContextMenuPolicy(Qt::NoContextMenu);
        ListView1->setContextMenuPolicy(Qt::NoContextMenu);
    } else {
        Notebook->setCurrentIndex(0);
        ListView1->setDragEnabled(true);
    }
    // Topic 108 for the picker and 117 for the studio, the same choice Help1Execute makes.
    SetWindowHelp(this, pickerMode ? 108 : 117);
    EnableHelp(Help1);
    EnableHelp(HelpBtn);
    FillTree();
}

void TDialogStudio::FillTree()
{
    // The selection pointers are dropped before the views are cleared, because they refer to
    // objects whose nodes are about to go.
    dictionary_ = nullptr;
    entry_ = nullptr;
    {
        // Signals are blocked while the tree is cleared, so currentItemChanged does not run
        // EvSlownik on nodes that are being deleted.
        const QSignalBlocker block(TreeView1);
        TreeView1->clear();
    }
    ListView1->clear();
    Opis->clear();
    if (root && !pickerMode) {
        // Outside picker mode the catalogue, root->FirstChild(1), comes first, with a child node
        // for each object under it. This branch is not filtered by listingMask.
        TZmienna* catalogue = root->FirstChild(1);
        auto* node = new TStudioNode(TreeView1, {Q(catalogue->Name())});
        node->setData(0, kObjectRole, QVariant::fromValue<void*>(catalogue));
        SetImage(node, 0);
        for (TZmienna* t = catalogue->FirstChild(0); t; t = t->Next()) {
            auto* child = new TStudioNode(node, {Q(t->Name())});
            child->setData(0, kObjectRole, QVariant::fromValue<void*>(t));
            SetImage(child, KindImage(t->kind));
        }
    }
    // Then a node is added for each top-level object of root that passes listingMask. Their
    // children are shown in the list, not in the tree.
    if (root)
        for (TZmienna* obj = root->FirstChild(0); obj; obj = obj->Next())
            AddTreeNode(obj, nullptr);
    // Sorted with TStudioNode's Polish ordering.
    TreeView1->sortItems(0, Qt::AscendingOrder);
    ActionList1Update();
}

QTreeWidgetItem* TDialogStudio::AddTreeNode(TZmienna* obj, QTreeWidgetItem* parent)
{
    // A null object, or one failing TestFlags(listingMask), gets no node, and null is returned.
    if (!obj || !obj->TestFlags(listingMask))
        return nullptr;
    auto* node = parent ? new TStudioNode(parent, {Q(obj->Name())}) : new TStudioNode(TreeView1, {Q(obj->Name())});
    node->setData(0, kObjectRole, QVariant::fromValue<void*>(obj));
    SetImage(node, KindImage(obj->kind));
    return node;
}

void TDialogStudio::FillRow(QTreeWidgetItem* row, TZmienna* obj)
{
    row->setText(0, Q(obj->Name()));
    row->setText(1, QString::number(obj->id));
    row->setText(2, Q(obj->Description()));
}

void TDialogStudio::EvSlownik()
{
    // EvOk runs first, while the old rows still exist. entry_ is then cleared because those rows
    // are removed.
    EvOk();
    ListView1->clear();
    entry_ = nullptr;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) {
        ActionList1Update();
        return;
    }
    TZmienna* obj = NodeObject(node);
    Opis->setText(obj ? Q(obj->Description()) : QString());
    if (obj) {
        for (TZmienna* c = obj->FirstChild(0); c; c = c->Next()) {
            auto* row = new QTreeWidgetItem(ListView1);
            FillRow(row, c);
            row->setData(0, kObjectRole, QVariant::fromValue<void*>(c));
            SetImage(row, kListImage);
        }
    }
    // Every name whole: the column is as wide as the longest one.
    ListView1->resizeColumnToContents(0);
    // After fitting to its contents, the name column is widened to kNameColumn if it came out
    // narrower.
    ListView1->setColumnWidth(0, std::max(kNameColumn, ListView1->columnWidth(0)));
    ActionList1Update();
}

void TDialogStudio::TreeView1Click()
{
    ListView1->clearSelection();
    ListView1->setCurrentItem(nullptr);
}

void TDialogStudio::EvOk()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    // A current node counts only while it is selected, and a row only while it is selected. The
    // path needs both: dictionary "Licznik" with entry "P" gives "$Licznik.P".
    dictionary_ = node && node->isSelected() ? NodeObject(node) : nullptr;
    const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
    entry_ = rows.isEmpty() ? nullptr : RowObject(rows.first());
    selectionPath_.clear();
    if (dictionary_ && entry_)
        selectionPath_ = "$" + Q(dictionary_->Name()) + "." + Q(entry_->Name());
}

void TDialogStudio::ActionList1Update()
{
    EvOk();
    const bool dict = dictionary_ != nullptr;
    // In the catalogue, copying needs a chosen template. Any other dictionary must itself be
    // copyable.
    CopyDev1->setEnabled(dict && ((dictionary_->kind == kKindCatalogue && entry_) ||
                                  (dictionary_->kind != kKindCatalogue && dictionary_->TestFlags(zfCopyable))));
    Properties1->setEnabled(dict);
    CopyZm1->setEnabled(dict);
    // Delete is enabled by the entry when one is chosen, otherwise by the dictionary, and the
    // object it checks must carry zfUser.
    TZmienna* target = entry_ ? entry_ : dictionary_;
    Delete1->setEnabled(dict && target->TestFlags(zfUser));
    Wstaw1->setEnabled(entry_ != nullptr);
    WstawBtn->setEnabled(entry_ != nullptr);
}

void TDialogStudio::PopupMenu1Popup()
{
    EvOk();
    DevToFile1->setEnabled(dictionary_ && dictionary_->TestFlags(zfCopyable));
}

void TDialogStudio::PopupMenu2Popup()
{
    EvOk();
    // A row whose object is itself a dictionary, such as a catalogue template, gets neither
    // command.
    const bool variable = entry_ && !ListView1->selectedItems().isEmpty() && !IsDictionary(entry_);
    ToArchiv1->setEnabled(variable);
    ToAlarm1->setEnabled(variable);
}

// Returns the object's own dialog result: 1 means accepted, as TDialogDev::Run gives it.
int TDialogStudio::EditObject(TZmienna& obj) { return obj.EditDialog(this); }

void TDialogStudio::Message(const QString& text)
{
    // Uses the attached message service when there is one, otherwise a plain QMessageBox.
    if (messages)
        messages->Show(this, kAppTitle, text, MsgIcon::None, MsgButtons::Ok);
    else
        QMessageBox::information(this, kAppTitle, text);
}

bool TDialogStudio::OfferTopLevel(TZmienna* obj)
{
    // The object is detached and placed under root with an automatic id before its dialog runs, so
    // it is edited with root as its system. On cancel it is deleted, and the caller must not use
    // it after false. On OK it is marked as a user object, its id is set back to kAutoId whatever
    // the dialog left, and it is inserted into root and given a tree node.
    obj->SetNextLink(nullptr);
    obj->SetParent(root);
    obj->id = kAutoId;
    if (EditObject(*obj) != 1) {
        delete obj;
        return false;
    }
    obj->SetFlags(zfUser, 1);
    obj->id = kAutoId;
    root->InsertAfter(obj);
    AddTreeNode(obj, nullptr);
    TreeView1->sortItems(0, Qt::AscendingOrder);
    return true;
}

void TDialogStudio::CopyDev1Execute()
{
    EvOk();
    if (!dictionary_ || !root)
        return;
    // In the catalogue the chosen template is copied; anywhere else, the dictionary itself.
    TZmienna* source = dictionary_->kind == kKindCatalogue && entry_ ? entry_ : dictionary_;
    if (!source->TestFlags(zfCopyable))
        return;
    TZmienna* copy = source->Clone();
    if (!copy)
        return;
    // After a copy the selection pointers are cleared. The new node is not made current.
    if (OfferTopLevel(copy)) {
        dictionary_ = nullptr;
        entry_ = nullptr;
    }
    ActionList1Update();
}

void TDialogStudio::CopyZm1Execute()
{
    EvOk();
    auto* dictionary = dynamic_cast<TSlownik*>(dictionary_);
    if (!dictionary)
        return;
    // With no row chosen, the dictionary's FindByType(0) object serves as the prototype. The copy
    // is edited before it is added, and deleted if its dialog is cancelled.
    TZmienna* source = entry_ ? entry_ : dictionary->FindByType(0);
    if (!source)
        return;
    TZmienna* added = source->Clone();
    if (!added)
        return;
    added->SetNextLink(nullptr);
    added->SetParent(dictionary);
    if (EditObject(*added) != 1) {
        delete added;
        return;
    }
    added->SetFlags(zfUser, 1);
    dictionary->AddChild(added);
    // The list is refilled so that the new row appears.
    EvSlownik();
}

void TDialogStudio::Delete1Execute()
{
    EvOk();
    // The side last pressed or focused decides: on the tree the dictionary is deleted, on the list
    // the entry.
    if (side_ == Side::Tree) {
        if (!dictionary_ || !dictionary_->TestFlags(zfUser))
            return;
        TZmienna* gone = dictionary_;
        dictionary_ = nullptr;
        entry_ = nullptr;
        // From the parent it really has: a template lives in the catalogue, not in the root.
        if (TSlownik* parent = gone->Parent())
            parent->RemoveChild(gone);
        // The table, bar and tree windows are asked to reload because the removed dictionary may
        // be one they show. FillTree then rebuilds this tree.
        RequestDefinitionReload(kReloadTableDefinition | kReloadBarDefinition | kReloadTree);
        FillTree();
    } else if (side_ == Side::List) {
        if (!entry_ || !entry_->TestFlags(zfUser) || !dictionary_)
            return;
        TZmienna* gone = entry_;
        entry_ = nullptr;
        const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
        // entry_ is cleared and the row is deleted before the object leaves the dictionary, so
        // neither the list nor the dialog holds a pointer to a removed object.
        if (!rows.isEmpty())
            delete rows.first();
        // A definition the table or trend window shows may be the one deleted.
        dictionary_->RemoveChild(gone);
        RequestDefinitionReload(kReloadTableDefinition | kReloadBarDefinition | kReloadTree);
        // Whichever row is current after the delete is selected, so the commands still have a row
        // to act on.
        if (QTreeWidgetItem* focus = ListView1->currentItem())
            focus->setSelected(true);
        ActionList1Update();
    }
}

void TDialogStudio::ListView1DblClick()
{
    // In picker mode a double-click appends the row's path to the line instead of opening an
    // editor.
    if (pickerMode) {
        EvWstaw();
        return;
    }
    EvOk();
    if (side_ == Side::Tree && dictionary_) {
        // The dialog's result is not looked at: the node's text and description are refreshed
        // whether the dialog was accepted or not.
        EditObject(*dictionary_);
        if (QTreeWidgetItem* node = TreeView1->currentItem()) {
            node->setText(0, Q(dictionary_->Name()));
            Opis->setText(Q(dictionary_->Description()));
        }
    } else if (side_ == Side::List && entry_) {
        TZmienna* obj = entry_;
        EditObject(*obj);
        const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
        if (!rows.isEmpty())
            FillRow(rows.first(), obj);
    }
}

void TDialogStudio::Help1Execute()
{
    ShowHelpTopic(pickerMode ? 108 : 117);
}

bool TDialogStudio::TreeView1DragOver(QTreeWidgetItem* node)
{
    if (pickerMode)
        return false;
    EvOk();
    // A dictionary row, such as a catalogue template, may be dropped anywhere on the tree, and the
    // drop copies it.
    if (IsDictionary(entry_))
        return true;
    return entry_ && IsDropTarget(NodeObject(node));
}

void TDialogStudio::TreeView1DragDrop(QTreeWidgetItem* node)
{
    if (pickerMode)
        return;
    EvOk();
    if (IsDictionary(entry_)) {
        CopyDev1Execute();
        return;
    }
    TZmienna* target = NodeObject(node);
    if (entry_ && IsDropTarget(target))
        MakeFromVariable(entry_, target, false);
}

void TDialogStudio::MakeFromVariable(TZmienna* variable, TZmienna* target, bool namedAfterVariable)
{
    auto* list = dynamic_cast<TSlownik*>(target);
    TZmienna* proto = list ? list->FindByType(0) : nullptr;
    if (!proto)
        return;
    TZmienna* made = proto->Clone();
    if (!made)
        return;
    made->SetNextLink(nullptr);
    made->SetParent(list);
    made->id = kAutoId;
    made->SetDescription(variable->Description());
    std::string path;
    variable->GetPath(path);
    // The kind of the new object decides where the variable's path goes. An archive trigger takes
    // it as its source, with mode TRUE and a 60-second period. An alarm takes it as its condition,
    // and a link takes it as its config text. Any other kind keeps only the description.
    if (auto* trigger = dynamic_cast<TZmiennaA*>(made)) {
        trigger->source = path;
        trigger->mode = "TRUE";
        trigger->period = 60 * kOneSecond;
    } else if (auto* alarm = dynamic_cast<TAlarm*>(made)) {
        alarm->condition = path;
    } else if (target->kind == kKindLinks) {
        made->ConfigText(path, 0);
    }
    // Archive entries take the variable's item name. Alarm entries and dropped entries keep the
    // prototype's name.
    if (namedAfterVariable) {
        std::string item;
        variable->GetItemName(item);
        made->SetName(item.c_str());
    }
    if (EditObject(*made) != 1) {
        delete made;
        return;
    }
    made->SetFlags(zfUser, 1);
    list->AddChild(made);
}

void TDialogStudio::ToArchiv1Execute()
{
    EvOk();
    if (!root || !entry_)
        return;
    if (TZmienna* target = root->FindList(kKindArchiveList))
        MakeFromVariable(entry_, target, true);
}

void TDialogStudio::ToAlarm1Execute()
{
    EvOk();
    if (!root || !entry_)
        return;
    if (TZmienna* target = root->FindList(kKindAlarmList))
        MakeFromVariable(entry_, target, false);
}

namespace {
// Opens in the working directory. Saving offers only .dev files and appends DEV when no suffix is
// typed. Opening also offers Modbus .csv files.
std::optional<QString> FileDialog(QWidget* parent, bool save)
{
    QFileDialog dialog(parent);
    dialog.setDirectory(".");
    dialog.setDefaultSuffix("DEV");
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter("Pliki słowników (*.dev *.DEV)");
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({"Pliki słowników (*.dev *.DEV)", "Pliki tekstowe(Modbus) (*.csv *.CSV)"});
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
} // namespace

void TDialogStudio::DevToFile1Execute()
{
    EvOk();
    if (!dictionary_ || !dictionary_->TestFlags(zfCopyable))
        return;
    // When chooseFile is set, it replaces the file dialog.
    const std::optional<QString> file = chooseFile ? chooseFile(this, true) : FileDialog(this, true);
    if (!file)
        return;
    const std::vector<uint8_t> bytes = EncodeDictionary(*dictionary_);
    platform::writeFileAtomic(file->toStdString(), bytes, nullptr);
}

void TDialogStudio::DevFromFile1Execute()
{
    if (!root)
        return;
    const std::optional<QString> file = chooseFile ? chooseFile(this, false) : FileDialog(this, false);
    if (!file || !QFileInfo::exists(*file))
        return;
    // The suffix decides the format, in any letter case: .csv goes to the register import, and
    // anything else is read as a dictionary file.
    if (QFileInfo(*file).suffix().toLower() == "csv") {
        ImportModbusCsv(*file);
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = platform::readFile(file->toStdString());
    if (!bytes)
        return;
    // Each decoded object goes through OfferTopLevel, which either adds it or deletes it. Only the
    // bad-tag and damaged results produce a message.
    const int result = DecodeDictionaries(*bytes, [this](TZmienna* obj) { return OfferTopLevel(obj); });
    if (result == kDictionaryBadTag || result == kDictionaryDamaged)
        Message("Zły format pliku");
    ActionList1Update();
}

void TDialogStudio::ImportModbusCsv(const QString& fileName)
{
    if (!root)
        return;
    std::string error;
    std::unique_ptr<TSlownik> device = ImportRegisterFile(fileName.toStdString(), error);
    if (!device) {
        Message(QString::fromStdString(error));
        return;
    }
    // The imported device is handed over, and OfferTopLevel deletes it if its dialog is cancelled.
    OfferTopLevel(device.release());
    ActionList1Update();
}

void TDialogStudio::EvWstaw()
{
    EvOk();
    // The path is appended at the end of the line, not at the cursor. When the dictionary and the
    // entry are not both chosen, the path is empty and the line stays the same.
    EditLine->setText(EditLine->text() + selectionPath_);
}

void TDialogStudio::ComboBox1Click(int index)
{
    // An index of -1 inserts nothing.
    if (index >= 0)
        EditLine->setText(EditLine->text() + ComboBox1->itemText(index));
}

void TDialogStudio::EvOkEdit()
{
    // The line becomes the result, and PickVariableText copies it out once exec returns 1.
    expression = EditLine->text();
    done(1);
}

} // namespace kalvero
