#include "kalvero/screens/DialogPages.h"

#include <algorithm>

#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/PageFields.h"
#include "platform/qtlocale/FileTypes.h"

namespace kalvero {

void TFolderPage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Katalog konfiguracji:"), 0, 0, 1, 2);
    folder_ = NewEdit(p, "Edit6");
    g.addWidget(folder_, 1, 0, 1, 2);
    auto* model = new QFileSystemModel(p);
    // It lists the files too, though it shows only folders.
    platform::typeFilesByName(*model);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QString());
    tree_ = new QTreeView(p);
    tree_->setObjectName(QStringLiteral("DirectoryListBox1"));
    tree_->setModel(model);
    for (int c = 1; c < model->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->header()->hide();
    // Names are shown whole: the column is as wide as the longest, the tree scrolls sideways.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The folders on the way to the configuration folder are read one by one in the background,
    // their names come in parts and are sorted after they came: each change may move the
    // configuration folder, so it is revealed again (once per turn of the event loop) until the
    // user moves in the tree, by keys, by mouse or by the scroll bars.
    revealLater_ = new QTimer(tree_);
    revealLater_->setSingleShot(true);
    revealLater_->setInterval(0);
    QObject::connect(revealLater_, &QTimer::timeout, tree_, [this] { Reveal(); });
    const auto again = [this] {
        if (revealing_)
            revealLater_->start();
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree_, again);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, tree_, again);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, tree_, again);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, tree_, again);
    const auto userMoved = [this] {
        if (!moving_)
            revealing_ = false;
    };
    QObject::connect(tree_, &QTreeView::expanded, tree_, userMoved);
    QObject::connect(tree_, &QTreeView::collapsed, tree_, userMoved);
    QObject::connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, tree_, userMoved);
    for (QScrollBar* bar : {tree_->verticalScrollBar(), tree_->horizontalScrollBar()})
        QObject::connect(bar, &QAbstractSlider::actionTriggered, tree_, userMoved);
    auto* cfgs = new QListWidget(p);
    cfgs->setObjectName(QStringLiteral("FileListBox2"));
    cfgs->setEnabled(false);
    g.addWidget(tree_, 2, 0);
    g.addWidget(cfgs, 2, 1);
    auto showFolder = [cfgs](const QString& dir) {
        cfgs->clear();
        cfgs->addItems(QDir(dir).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name));
    };
    QObject::connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, folder_,
                     [folder = folder_, model, showFolder](const QModelIndex& current) {
                         const QString dir = model->filePath(current);
                         folder->setText(QDir::toNativeSeparators(dir));
                         showFolder(dir);
                     });
    QObject::connect(folder_, &QLineEdit::textChanged, cfgs, showFolder);
}

void TFolderPage::Fill()
{
    folder_->setText(dialog_.ConfigFolder);
    revealing_ = QDir(dialog_.ConfigFolder).exists();
    Reveal();
    // Filled before the dialog is shown: the view knows its height only then.
    if (revealing_)
        revealLater_->start();
}

void TFolderPage::Reveal()
{
    if (!revealing_)
        return;
    auto* model = static_cast<QFileSystemModel*>(tree_->model());
    const QModelIndex at = model->index(QDir::cleanPath(dialog_.ConfigFolder));
    if (!at.isValid())
        return;
    const QScopedValueRollback<bool> own(moving_, true);
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        tree_->expand(up);
    {
        // Opening the tree is no choice of the user's: the caller's folder stays as given.
        const QSignalBlocker quiet(tree_->selectionModel());
        tree_->setCurrentIndex(at);
    }
    tree_->scrollTo(at, QAbstractItemView::PositionAtCenter);
    // Centring a column wider than the view scrolls it sideways into the names. The tree is
    // scrolled sideways only as far as the folder's whole name needs, never past its branch, so
    // that the folders above it stay readable whenever they can.
    QScrollBar* sideways = tree_->horizontalScrollBar();
    const int left = sideways->value() + tree_->visualRect(at).left();
    const int right = left + tree_->sizeHintForIndex(at).width();
    const int furthest = std::max(0, left - tree_->indentation());
    sideways->setValue(std::clamp(right - tree_->viewport()->width(), 0, furthest));
    tree_->viewport()->update();
}

void TFolderPage::WriteBack() { dialog_.ConfigFolder = folder_->text(); }

void TAlignPage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    horizontal_ = NewRadios(p, "RadioGroup3", "Poziomo", {"bez zmiany", "do lewej", "do prawej", "środek", "równe odstępy"});
    g.addWidget(horizontal_, 0, 0);
    vertical_ = NewRadios(p, "RadioGroup4", "Pionowo", {"bez zmian", "do góry", "do dołu", "środek", "równe odstępy"});
    g.addWidget(vertical_, 0, 1);
}

void TAlignPage::WriteBack()
{
    // The designer's alignment codes of the buttons, top to bottom.
    static constexpr int kHorizontal[] = {0, 1, 2, 3, 7};
    static constexpr int kVertical[] = {0, 4, 5, 6, 8};
    dialog_.AlignHorizontal = kHorizontal[std::max(0, RadioIndex(horizontal_))];
    dialog_.AlignVertical = kVertical[std::max(0, RadioIndex(vertical_))];
}

void TReplacePage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Znajdź text"), 0, 0);
    find_ = NewEdit(p, "Edit15");
    g.addWidget(find_, 0, 1);
    g.addWidget(NewCaption(p, "Zamień na"), 1, 0);
    replace_ = NewEdit(p, "Edit16");
    g.addWidget(replace_, 1, 1);
    g.setRowStretch(2, 1);
}

void TReplacePage::WriteBack()
{
    dialog_.FindText = find_->text();
    dialog_.ReplaceText = replace_->text();
}

} // namespace kalvero
