#include "kalvero/screens/DialogObiekt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/shell/HelpTopic.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/PGrid.h"
#include "kalvero/screens/PImage.h"
#include "kalvero/screens/PLabel.h"
#include "kalvero/screens/PageControl.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/format/Format.h"

namespace kalvero {

using screens::StreamValue;


namespace {

constexpr const char* kNoPicture = "(brak)";

// Mode by exact class name, in the order the dialog tests them.
struct ClassMode {
    const char* cls;
    int mode;
};
constexpr ClassMode kClassModes[] = {
    {"TPLabel", 2},       {"TPCLabel", 20}, {"TPSpeedButton", 11}, {"TPImage", 1},
    {"TPTabSheet", 3},    {"TOkno", 10},    {"TPGauge", 4},        {"TPImgButton", 6},
    {"TPImgBox", 9},      {"TPStringGrid", 7}, {"TPChart", 8},     {"TPTrackBar", 13},
};

int PageOfMode(int mode)
{
    switch (mode) {
    case 1: return 1;
    case 2: return 2;
    case 3: case 10: case 11: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: case 9: return 6;
    case 7: case 8: return 8;
    case 12: return 9;
    case 13: return 10;
    case 14: return 11;
    case 20: return 12;
    default: return 0;
    }
}

QString Text(const QWidget& w, const char* property)
{
    const auto v = GetStoredProperty(w, property);
    return v ? QString::fromStdString(v->Text().value_or(std::string())) : QString();
}

int64_t Int(const QWidget& w, const char* property, int64_t absent)
{
    const auto v = GetStoredProperty(w, property);
    return v && v->Integer() ? *v->Integer() : absent;
}

bool Bool(const QWidget& w, const char* property)
{
    const auto v = GetStoredProperty(w, property);
    return v && v->type == screens::vaTrue;
}

void SetText(QWidget& w, const char* property, const QString& text)
{
    SetStoredProperty(w, property, StreamValue::Str(text.toStdString()));
}

// A decimal in the user's notation, as the class library converts it.
std::optional<double> ParseDecimal(const QString& text)
{
    QString t = text.trimmed();
    const QChar sep = QLatin1Char(platform::defaultFormatSettings().decimalSeparator);
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(sep, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> ParseWhole(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The first line break of a param text; a text without one gets the lone CR of new elements.
QString ParamLineBreak(const QString& text)
{
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        return lf == cr + 1 ? QStringLiteral("\r\n") : QStringLiteral("\r");
    return lf >= 0 ? QStringLiteral("\n") : QStringLiteral("\r");
}

QString FormatDecimal(double v) { return QString::fromStdString(platform::FormatFloat("0.###", v)); }

QString ConversionError(const QString& text)
{
    return QStringLiteral("'%1' nie jest poprawną wartością").arg(text);
}

QLineEdit* Edit(QWidget* page, const char* name, bool variable = false)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    if (variable)
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF80; }"));
    return e;
}

QCheckBox* CheckBox(QWidget* page, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), page);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox* Combo(QWidget* page, const char* name, std::initializer_list<const char*> items)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    return c;
}

QPushButton* Button(QWidget* page, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), page);
    b->setAutoDefault(false);
    return b;
}

// A radio group as the form lays it out: a framed box, one button per item, ids from 0.
QGroupBox* Radios(QWidget* page, const char* name, const char* caption, std::initializer_list<const char*> items)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), page);
    box->setObjectName(QString::fromLatin1(name));
    auto* group = new QButtonGroup(box);
    group->setObjectName(QString::fromLatin1(name) + QStringLiteral("Group"));
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* r = new QRadioButton(QString::fromUtf8(item), box);
        group->addButton(r, id++);
        layout->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return box;
}

QButtonGroup* GroupOf(QGroupBox* box) { return box->findChild<QButtonGroup*>(); }

void SetRadio(QGroupBox* box, int index)
{
    if (QAbstractButton* b = GroupOf(box)->button(index))
        b->setChecked(true);
}

int RadioIndex(QGroupBox* box) { return GroupOf(box)->checkedId(); }

QLabel* Caption(QWidget* page, const char* text) { return new QLabel(QString::fromUtf8(text), page); }

} // namespace

TDialogObiekt::TDialogObiekt(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Edycja"));
    setObjectName(QStringLiteral("DialogObiekt"));
    PictureFolder = kalvero::PictureFolder();
    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName(QStringLiteral("Notebook1"));
    BuildPages();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* help = new QPushButton(QStringLiteral("Pomoc"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OKBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notebook_);
    layout->addLayout(buttons);
    resize(480, 400);
}

TDialogObiekt::~TDialogObiekt() = default;

int TDialogObiekt::PageIndex() const
{
    for (int i = 0; i < int(pages_.size()); ++i)
        if (pages_[i] && notebook_->currentWidget() == pages_[i])
            return i;
    return 0;
}

int TDialogObiekt::HelpTopic() const
{
    switch (DialogMode) {
    case 1: return 114;
    case 2: return 115;
    case 3: return 116;
    case 4: return 113;
    default: return 112;
    }
}

void TDialogObiekt::ShowSample(QLabel* sample, QLabel* fontName, const TFontSpec& font, TColor back)
{
    sample->setFont(font.ToQFont());
    QPalette pal = sample->palette();
    pal.setColor(QPalette::Window, ToQColor(back));
    pal.setColor(QPalette::WindowText, ToQColor(font.color));
    sample->setPalette(pal);
    sample->setAutoFillBackground(true);
    fontName->setText(font.name);
}

void TDialogObiekt::Refresh(Sample& s) { ShowSample(s.label, s.fontName, s.font, s.back); }

void TDialogObiekt::AddSampleButtons(QWidget* page, Sample& s, const char* fontCaption, const char* backCaption,
                                     const char* foreCaption)
{
    auto* layout = static_cast<QGridLayout*>(page->layout());
    const int row = layout->rowCount();
    QPushButton* font = Button(page, fontCaption);
    QPushButton* back = Button(page, backCaption);
    QPushButton* fore = Button(page, foreCaption);
    layout->addWidget(font, row, 0);
    layout->addWidget(back, row, 1);
    layout->addWidget(fore, row + 1, 0, 1, 2);
    connect(font, &QPushButton::clicked, this, [this, &s] {
        if (Prompts().PickFont(this, s.font))
            Refresh(s);
    });
    connect(back, &QPushButton::clicked, this, [this, &s] {
        if (Prompts().PickColor(this, s.back))
            Refresh(s);
    });
    connect(fore, &QPushButton::clicked, this, [this, &s] {
        if (Prompts().PickColor(this, s.font.color))
            Refresh(s);
    });
}

void TDialogObiekt::BuildPages()
{
    auto page = [this](int index, const char* name) {
        auto* p = new QWidget;
        p->setObjectName(QString::fromLatin1(name));
        new QGridLayout(p);
        pages_[index] = p;
        notebook_->addWidget(p);
        return p;
    };
    auto grid = [](QWidget* p) { return static_cast<QGridLayout*>(p->layout()); };
    auto sample = [](QWidget* p, Sample& s, const char* labelName, const char* text, const char* fontName) {
        auto* box = new QGroupBox(QStringLiteral("Przykład"), p);
        auto* l = new QVBoxLayout(box);
        s.label = new QLabel(QString::fromUtf8(text), box);
        s.label->setObjectName(QString::fromLatin1(labelName));
        l->addWidget(s.label);
        s.fontName = new QLabel(p);
        s.fontName->setObjectName(QString::fromLatin1(fontName));
        return box;
    };

    page(0, "Pusta");

    // 1 "Grafika"
    QWidget* p = page(1, "Grafika");
    auto* files = new QListWidget(p);
    files->setObjectName(QStringLiteral("FileListBox1"));
    auto* path = new QLabel(p);
    path->setObjectName(QStringLiteral("Label2"));
    auto* preview = new QLabel(QString::fromLatin1(kNoPicture), p);
    preview->setObjectName(QStringLiteral("Image1"));
    preview->setMinimumSize(160, 120);
    preview->setAlignment(Qt::AlignCenter);
    QCheckBox* anchor = CheckBox(p, "CheckBox1", "Zakotwicz");
    anchor->hide();
    QCheckBox* stretch = CheckBox(p, "CheckBox3", "Rozciągnij");
    QPushButton* change = Button(p, "Zmień..");
    QPushButton* clear = Button(p, "Wyczyść");
    QPushButton* paste = Button(p, "Wklej");
    grid(p)->addWidget(files, 0, 0, 4, 1);
    grid(p)->addWidget(path, 4, 0, 1, 2);
    grid(p)->addWidget(preview, 0, 1);
    grid(p)->addWidget(stretch, 1, 1);
    grid(p)->addWidget(change, 2, 1);
    grid(p)->addWidget(clear, 3, 1);
    grid(p)->addWidget(paste, 5, 1);
    grid(p)->addWidget(anchor, 5, 0);
    connect(files, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChoosePicture(QDir(PictureFolder).filePath(item->text())); });
    connect(files, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty())
            ChoosePicture(QDir(PictureFolder).filePath(name));
    });
    connect(change, &QPushButton::clicked, this, [this] {
        if (const auto chosen = Prompts().PickPictureFile(this, PictureFolder, PicturePath))
            ChoosePicture(*chosen);
    });
    connect(clear, &QPushButton::clicked, this, [this, preview] {
        picture_ = TPicture{};
        pictureChosen_ = true;
        SetPreview(preview, picture_);
    });
    connect(paste, &QPushButton::clicked, this, [this, preview] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (mime && mime->hasImage()) {
            picture_ = PictureFromImage(qvariant_cast<QImage>(mime->imageData()));
            pictureChosen_ = true;
            SetPreview(preview, picture_);
        }
    });

    // 2 "Tekst"
    p = page(2, "Tekst");
    grid(p)->addWidget(Caption(p, "Tekst"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit1", true), 0, 1);
    grid(p)->addWidget(sample(p, textSample_, "Label21", "AaBbCcDd", "Label4"), 1, 0);
    grid(p)->addWidget(textSample_.fontName, 1, 1);
    grid(p)->addWidget(Radios(p, "RadioGroup1", "Poziomo", {"do lewej", "do prawej", "środek"}), 2, 0);
    grid(p)->addWidget(Radios(p, "RadioGroup2", "Pionowo", {"do góry", "środek", "do dołu"}), 2, 1);
    grid(p)->addWidget(CheckBox(p, "CheckBox4", "Przeźroczyste tło"), 3, 0);
    grid(p)->addWidget(CheckBox(p, "WordWrap1", "Zawijaj tekst"), 3, 1);
    AddSampleButtons(p, textSample_, "Czcionka..", "Kolor tła..", "Kolor tekstu..");

    // 3 "Obraz"
    p = page(3, "Obraz");
    grid(p)->addWidget(Caption(p, "Tytuł"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit2"), 0, 1);
    QLabel* nameLabel = Caption(p, "Nazwa");
    nameLabel->setObjectName(QStringLiteral("Label17"));
    grid(p)->addWidget(nameLabel, 1, 0);
    QComboBox* names = Combo(p, "ComboBox5", {});
    names->setEditable(true);
    grid(p)->addWidget(names, 1, 1);
    grid(p)->setRowStretch(2, 1);

    // 4 "Pole"
    p = page(4, "Pole");
    grid(p)->addWidget(Caption(p, "Zmienna"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit3", true), 0, 1);
    grid(p)->addWidget(Caption(p, "Typ pola"), 1, 0);
    grid(p)->addWidget(Combo(p, "ComboBox2", {"Cyfrowe", "Słupek poziomy", "Słupek pionowy", "Wycinek koła", "Miernik"}),
                       1, 1);
    grid(p)->addWidget(Caption(p, "Ramka"), 2, 0);
    grid(p)->addWidget(Combo(p, "ComboBox3", {"Brak", "Pojedyńcza", "Wklęsła", "Wypukła"}), 2, 1);
    grid(p)->addWidget(Caption(p, "Min"), 3, 0);
    grid(p)->addWidget(Edit(p, "Edit4"), 3, 1);
    grid(p)->addWidget(Caption(p, "Max"), 4, 0);
    grid(p)->addWidget(Edit(p, "Edit5"), 4, 1);
    grid(p)->addWidget(sample(p, gaugeSample_, "Label5", "12345", "Label9"), 5, 0);
    grid(p)->addWidget(gaugeSample_.fontName, 5, 1);
    grid(p)->addWidget(CheckBox(p, "CheckBox2", "Przeźroczyste tło"), 6, 0);
    grid(p)->addWidget(CheckBox(p, "CheckBox7", "Gradient"), 6, 1);
    AddSampleButtons(p, gaugeSample_, "Czcionka..", "Kolor tła..", "Kolor tekstu/słupka..");

    // 5 "Katalog"
    p = page(5, "Katalog");
    grid(p)->addWidget(Caption(p, "Katalog konfiguracji:"), 0, 0, 1, 2);
    QLineEdit* folder = Edit(p, "Edit6");
    grid(p)->addWidget(folder, 1, 0, 1, 2);
    auto* model = new QFileSystemModel(p);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QString());
    auto* tree = new QTreeView(p);
    tree->setObjectName(QStringLiteral("DirectoryListBox1"));
    tree->setModel(model);
    for (int c = 1; c < model->columnCount(); ++c)
        tree->hideColumn(c);
    tree->header()->hide();
    auto* cfgs = new QListWidget(p);
    cfgs->setObjectName(QStringLiteral("FileListBox2"));
    cfgs->setEnabled(false);
    grid(p)->addWidget(tree, 2, 0);
    grid(p)->addWidget(cfgs, 2, 1);
    auto showFolder = [cfgs](const QString& dir) {
        cfgs->clear();
        cfgs->addItems(QDir(dir).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name));
    };
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [folder, model, showFolder](const QModelIndex& current) {
                const QString dir = model->filePath(current);
                folder->setText(QDir::toNativeSeparators(dir));
                showFolder(dir);
            });
    connect(folder, &QLineEdit::textChanged, this, showFolder);

    // 6 "Button"
    p = page(6, "Button");
    grid(p)->addWidget(Caption(p, "Wejście"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit7", true), 0, 1, 1, 2);
    grid(p)->addWidget(Caption(p, "Wyjście"), 1, 0);
    grid(p)->addWidget(Edit(p, "Edit8", true), 1, 1, 1, 2);
    grid(p)->addWidget(CheckBox(p, "CheckBox5", "Przeźroczyste tło"), 2, 0);
    grid(p)->addWidget(CheckBox(p, "CheckBox6", "Dekrementacja"), 2, 1);
    grid(p)->addWidget(Caption(p, "Liczba klatek"), 3, 0);
    grid(p)->addWidget(Edit(p, "Edit11"), 3, 1, 1, 2);
    grid(p)->addWidget(Caption(p, "Obrazek"), 4, 0);
    QLineEdit* stripName = Edit(p, "Edit9");
    stripName->setReadOnly(true);
    grid(p)->addWidget(stripName, 4, 1);
    QPushButton* browse = Button(p, "...");
    grid(p)->addWidget(browse, 4, 2);
    auto* stripPreview = new QLabel(p);
    stripPreview->setObjectName(QStringLiteral("Image2"));
    stripPreview->setMinimumSize(160, 60);
    grid(p)->addWidget(stripPreview, 5, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, [this, stripName, stripPreview] {
        const auto chosen = Prompts().PickPictureFile(this, PictureFolder, stripName->text());
        if (!chosen)
            return;
        // Stored by name only: the button looks for it in the picture folder.
        stripName->setText(QFileInfo(*chosen).fileName());
        buttonPicture_ = LoadPictureFile(*chosen).value_or(TPicture{});
        stripChosen_ = true;
        SetPreview(stripPreview, buttonPicture_);
        if (buttonPicture_.Empty())
            stripPreview->clear();
    });

    // 7 "Memo" is reached by no mode.

    // 8 "ListValue"
    p = page(8, "ListValue");
    auto* rows = new QTableWidget(0, 2, p);
    rows->setObjectName(QStringLiteral("ValueListEditor1"));
    rows->setHorizontalHeaderLabels({QStringLiteral("Parametr"), QStringLiteral("Wartość")});
    rows->horizontalHeader()->setStretchLastSection(true);
    rows->verticalHeader()->hide();
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    grid(p)->addWidget(rows, 0, 0);
    auto* menu = new QMenu(rows);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("Wstaw wiersz"), this, &TDialogObiekt::InsertRow);
    menu->addAction(QStringLiteral("Usuń wiersz"), this, &TDialogObiekt::DeleteRow);
    menu->addAction(QStringLiteral("Zmienne..."), this, &TDialogObiekt::PickRowVariable);
    connect(rows, &QWidget::customContextMenuRequested, this,
            [rows, menu](const QPoint& at) { menu->popup(rows->viewport()->mapToGlobal(at)); });
    connect(rows, &QTableWidget::cellDoubleClicked, this, [this](int, int) { PickRowVariable(); });
    rows->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::SelectedClicked);

    // 9 "AlignSize"
    p = page(9, "AlignSize");
    grid(p)->addWidget(
        Radios(p, "RadioGroup3", "Poziomo", {"bez zmiany", "do lewej", "do prawej", "środek", "równe odstępy"}), 0, 0);
    grid(p)->addWidget(
        Radios(p, "RadioGroup4", "Pionowo", {"bez zmian", "do góry", "do dołu", "środek", "równe odstępy"}), 0, 1);

    // 10 "Suwak"
    p = page(10, "Suwak");
    grid(p)->addWidget(Caption(p, "Zmienna"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit12", true), 0, 1);
    grid(p)->addWidget(Caption(p, "Min"), 1, 0);
    grid(p)->addWidget(Edit(p, "Edit13"), 1, 1);
    grid(p)->addWidget(Caption(p, "Max"), 2, 0);
    grid(p)->addWidget(Edit(p, "Edit14"), 2, 1);
    grid(p)->setRowStretch(3, 1);

    // 11 "Zamien"
    p = page(11, "Zamien");
    grid(p)->addWidget(Caption(p, "Znajdź text"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit15"), 0, 1);
    grid(p)->addWidget(Caption(p, "Zamień na"), 1, 0);
    grid(p)->addWidget(Edit(p, "Edit16"), 1, 1);
    grid(p)->setRowStretch(2, 1);

    // 12 "TekstMsg"
    p = page(12, "TekstMsg");
    grid(p)->addWidget(Caption(p, "Zmienna"), 0, 0);
    grid(p)->addWidget(Edit(p, "Edit17", true), 0, 1);
    grid(p)->addWidget(CheckBox(p, "CheckBox8", "Pole bitowe"), 1, 0);
    const QRegularExpression digits(QStringLiteral("[0-9]{0,3}"));
    grid(p)->addWidget(Caption(p, "Numer bitu"), 2, 0);
    QLineEdit* bit = Edit(p, "Edit18");
    bit->setValidator(new QRegularExpressionValidator(digits, bit));
    grid(p)->addWidget(bit, 2, 1);
    grid(p)->addWidget(Caption(p, "Liczba bitów"), 3, 0);
    QLineEdit* bits = Edit(p, "Edit19");
    bits->setValidator(new QRegularExpressionValidator(digits, bits));
    grid(p)->addWidget(bits, 3, 1);
    grid(p)->addWidget(Caption(p, "Typ"), 4, 0);
    grid(p)->addWidget(Combo(p, "ComboBox1", {"Indeks", "Klucz", "Warunek", "Status", "Tekst"}), 4, 1);
    grid(p)->addWidget(Caption(p, "Lista"), 5, 0);
    auto* lines = new QPlainTextEdit(p);
    lines->setObjectName(QStringLiteral("Memo2"));
    grid(p)->addWidget(lines, 5, 1);
    grid(p)->addWidget(sample(p, msgSample_, "Label31", "Aa", "Label32"), 6, 0);
    grid(p)->addWidget(msgSample_.fontName, 6, 1);
    AddSampleButtons(p, msgSample_, "Czcionka", "Kolor tła", "Kolor tekstu");

    for (const char* name : {"Edit1", "Edit3", "Edit7", "Edit8", "Edit12", "Edit17"})
        findChild<QLineEdit*>(QString::fromLatin1(name))->installEventFilter(this);
}

bool TDialogObiekt::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            QString text = edit->text();
            if (Prompts().PickVariable(this, text))
                edit->setText(text);
            return true;
        }
    return QDialog::eventFilter(watched, e);
}

void TDialogObiekt::showEvent(QShowEvent* e)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
        // The mode is known now.
        SetWindowHelp(this, HelpTopic());
        EnableHelp(findChild<QPushButton*>(QStringLiteral("HelpBtn")));
    }
    QDialog::showEvent(e);
}

void TDialogObiekt::SetPreview(QLabel* preview, const TPicture& picture)
{
    preview->setPixmap(QPixmap());
    if (picture.Empty()) {
        preview->setText(QString::fromLatin1(kNoPicture));
        return;
    }
    // A stored graphic that cannot be shown here is still kept: its class names it.
    if (picture.Unreadable()) {
        preview->setText(QString::fromStdString(picture.className));
        return;
    }
    preview->setPixmap(QPixmap::fromImage(picture.image).scaled(preview->size(), Qt::KeepAspectRatio));
}

void TDialogObiekt::ChoosePicture(const QString& path)
{
    PicturePath = path;
    findChild<QLabel*>(QStringLiteral("Label2"))->setText(path);
    // The file's own bytes are kept (a JPEG stays a JPEG).
    picture_ = LoadPictureFile(path).value_or(TPicture{});
    pictureChosen_ = true;
    SetPreview(findChild<QLabel*>(QStringLiteral("Image1")), picture_);
}

namespace {

// What a field shows, as one text to compare.
std::optional<QString> FieldValue(const QObject& o)
{
    if (auto* e = qobject_cast<const QLineEdit*>(&o))
        return e->text();
    if (auto* c = qobject_cast<const QCheckBox*>(&o))
        return QString::number(c->isChecked());
    if (auto* c = qobject_cast<const QComboBox*>(&o))
        return QString::number(c->currentIndex()) + QLatin1Char('\n') + c->currentText();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(&o))
        return m->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(&o))
        if (const QButtonGroup* group = g->findChild<QButtonGroup*>())
            return QString::number(group->checkedId());
    return std::nullopt;
}

} // namespace

void TDialogObiekt::TakeShownValues()
{
    shownValues_.clear();
    for (QObject* o : findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            if (const auto v = FieldValue(*o))
                shownValues_[o->objectName()] = *v;
    for (Sample* s : {&textSample_, &gaugeSample_, &msgSample_}) {
        s->shownFont = s->font;
        s->shownBack = s->back;
    }
    pictureChosen_ = false;
    stripChosen_ = false;
    shownRows_ = RowLines();
}

bool TDialogObiekt::Changed(const char* name) const
{
    const QObject* o = findChild<QObject*>(QString::fromLatin1(name));
    const auto now = o ? FieldValue(*o) : std::nullopt;
    const auto shown = shownValues_.find(QString::fromLatin1(name));
    return !now || shown == shownValues_.end() || shown->second != *now;
}

void TDialogObiekt::InsertRow()
{
    auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
    if (rows->currentRow() < 0)
        return;
    const int r = rows->rowCount();
    rows->insertRow(r);
    rows->setItem(r, 0, new QTableWidgetItem(ScreenStr(40023)));
    rows->setItem(r, 1, new QTableWidgetItem(ScreenStr(40024)));
}

void TDialogObiekt::DeleteRow()
{
    auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
    if (rows->currentRow() >= 0)
        rows->removeRow(rows->currentRow());
}

void TDialogObiekt::PickRowVariable()
{
    auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
    const int r = rows->currentRow();
    if (r < 0)
        return;
    QTableWidgetItem* value = rows->item(r, 1);
    QString text = value ? value->text() : QString();
    if (!Prompts().PickVariable(this, text))
        return;
    if (!value)
        rows->setItem(r, 1, value = new QTableWidgetItem);
    value->setText(text);
}

void TDialogObiekt::FormShow()
{
    auto edit = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto check = [this](const char* name) { return findChild<QCheckBox*>(QString::fromLatin1(name)); };
    auto combo = [this](const char* name) { return findChild<QComboBox*>(QString::fromLatin1(name)); };
    auto radios = [this](const char* name) { return findChild<QGroupBox*>(QString::fromLatin1(name)); };

    if (QWidget* el = Element) {
        const std::string cls = StoredClassName(*el);
        DialogMode = 0;
        for (const ClassMode& m : kClassModes)
            if (cls == m.cls)
                DialogMode = m.mode;
        switch (DialogMode) {
        case 2: {
            auto& w = static_cast<TPLabel&>(*el);
            edit("Edit1")->setText(w.Hint);
            check("CheckBox4")->setChecked(w.Transparent);
            textSample_.font = w.Font;
            textSample_.back = w.Color();
            Refresh(textSample_);
            SetRadio(radios("RadioGroup1"), w.Alignment);
            SetRadio(radios("RadioGroup2"), w.Layout);
            check("WordWrap1")->setChecked(w.WordWrap);
            break;
        }
        case 20: {
            auto& w = static_cast<TPCLabel&>(*el);
            edit("Edit17")->setText(w.Hint);
            check("CheckBox8")->setChecked(w.BitField);
            edit("Edit18")->setText(QString::number(w.BitNumber));
            edit("Edit19")->setText(QString::number(w.BitsCount));
            combo("ComboBox1")->setCurrentIndex(w.Mode);
            findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->setPlainText(w.Lines.join(QLatin1Char('\n')));
            msgSample_.font = w.Font;
            msgSample_.back = w.Color();
            Refresh(msgSample_);
            break;
        }
        case 11: {
            edit("Edit2")->setText(Text(*el, "Caption"));
            QComboBox* names = combo("ComboBox5");
            names->clear();
            findChild<QLabel*>(QStringLiteral("Label17"))->setText(ScreenStr(40022));
            // Every MDI child by name, and the named pages of the screen windows.
            QWidget* top = el;
            while (top && !qobject_cast<QMdiSubWindow*>(top))
                top = top->parentWidget();
            if (QMdiArea* area = top ? static_cast<QMdiSubWindow*>(top)->mdiArea() : nullptr)
                for (QMdiSubWindow* frame : area->subWindowList(QMdiArea::CreationOrder)) {
                    TOkno* okno = ScreenWindowOf(frame);
                    QWidget* child = okno ? okno : frame->widget();
                    if (!child)
                        continue;
                    names->addItem(child->objectName());
                    if (okno)
                        for (int i = 0; i < okno->PageCount(); ++i)
                            if (!okno->Page(i)->objectName().isEmpty())
                                names->addItem(okno->objectName() + QLatin1Char('.') + okno->Page(i)->objectName());
                }
            names->setEditText(Text(*el, "Hint"));
            break;
        }
        case 1: {
            check("CheckBox1")->setChecked((qobject_cast<TKeptComponent*>(el) ? Int(*el, "Tag", 0)
                                                                                : el->property("Tag").toInt()) != 0);
            check("CheckBox3")->setChecked(Bool(*el, "Stretch"));
            auto* files = findChild<QListWidget*>(QStringLiteral("FileListBox1"));
            files->blockSignals(true);
            files->clear();
            files->addItems(QDir(PictureFolder).entryList(
                {QStringLiteral("*.gif"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                 QStringLiteral("*.ico"), QStringLiteral("*.emf"), QStringLiteral("*.png")},
                QDir::Files, QDir::Name));
            files->blockSignals(false);
            findChild<QLabel*>(QStringLiteral("Label2"))->setText(PictureFolder);
            const QString file = Text(*el, "plik");
            PicturePath = file.isEmpty() ? QString() : QDir(PictureFolder).filePath(file);
            auto* image = qobject_cast<TPImage*>(el);
            picture_ = image ? image->Picture() : TPicture{};
            SetPreview(findChild<QLabel*>(QStringLiteral("Image1")), picture_);
            break;
        }
        case 3: {
            auto& w = static_cast<TPTabSheet&>(*el);
            edit("Edit2")->setText(w.Caption());
            combo("ComboBox5")->setEditText(w.objectName());
            break;
        }
        case 10:
            edit("Edit2")->setText(el->windowTitle());
            combo("ComboBox5")->setEditText(el->objectName());
            break;
        case 4: {
            auto& w = static_cast<TPGauge&>(*el);
            edit("Edit3")->setText(w.Hint);
            edit("Edit4")->setText(FormatDecimal(w.MinValue()));
            edit("Edit5")->setText(FormatDecimal(w.MaxValue()));
            combo("ComboBox2")->setCurrentIndex(w.Kind());
            check("CheckBox2")->setChecked(w.Transparent());
            check("CheckBox7")->setChecked(w.Gradient());
            combo("ComboBox3")->setCurrentIndex(w.BorderStyle());
            gaugeSample_.font = w.Font;
            gaugeSample_.back = w.BackColor();
            Refresh(gaugeSample_);
            break;
        }
        case 6:
        case 9: {
            edit("Edit7")->setText(Text(*el, "in"));
            edit("Edit8")->setText(Text(*el, "out"));
            edit("Edit9")->setText(Text(*el, "plik"));
            edit("Edit11")->setText(QString::number(Int(*el, "count", 3)));
            check("CheckBox5")->setChecked(Bool(*el, DialogMode == 6 ? "Transparent" : "transparent"));
            check("CheckBox6")->setChecked(Int(*el, "invert", 0) != 0);
            auto* box = DialogMode == 9 ? qobject_cast<TPImgBox*>(el) : nullptr;
            buttonPicture_ = box ? box->BmpAll() : TPicture{};
            auto* preview = findChild<QLabel*>(QStringLiteral("Image2"));
            SetPreview(preview, buttonPicture_);
            if (buttonPicture_.Empty())
                preview->clear();
            break;
        }
        case 7:
        case 8: {
            auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
            // New elements separate their lines by a lone CR, files may hold CR LF or LF.
            const QString param = Text(*el, "param");
            paramBreak_ = ParamLineBreak(param);
            const QStringList params = param.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")),
                                                   Qt::SkipEmptyParts);
            rows->setRowCount(0);
            for (const QString& line : params) {
                const int r = rows->rowCount();
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                rows->insertRow(r);
                rows->setItem(r, 0, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
                rows->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
            }
            break;
        }
        case 13:
            edit("Edit12")->setText(Text(*el, "Hint"));
            edit("Edit13")->setText(QString::number(Int(*el, "Min", 0)));
            edit("Edit14")->setText(QString::number(Int(*el, "Max", 10)));
            break;
        default:
            break;
        }
    } else if (DialogMode == 5) {
        edit("Edit6")->setText(ConfigFolder);
        auto* tree = findChild<QTreeView*>(QStringLiteral("DirectoryListBox1"));
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        const QModelIndex at = model->index(ConfigFolder);
        if (at.isValid()) {
            tree->setCurrentIndex(at);
            tree->scrollTo(at);
        }
        // The tree's move may have taken the text; the caller's folder stays as given.
        edit("Edit6")->setText(ConfigFolder);
    }
    QWidget* shown = pages_[PageOfMode(DialogMode)];
    notebook_->setCurrentWidget(shown ? shown : pages_[0]);
    TakeShownValues();
}

QStringList TDialogObiekt::RowLines() const
{
    auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
    QStringList lines;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QTableWidgetItem* k = rows->item(r, 0);
        const QTableWidgetItem* v = rows->item(r, 1);
        lines << (k ? k->text() : QString()) + QLatin1Char('=') + (v ? v->text() : QString());
    }
    return lines;
}

std::optional<QString> TDialogObiekt::Check() const
{
    auto text = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name))->text(); };
    QWidget* el = Element;
    switch (DialogMode) {
    case 4:
        for (const char* name : {"Edit4", "Edit5"})
            if (!ParseDecimal(text(name)))
                return ConversionError(text(name));
        break;
    case 20:
        for (const char* name : {"Edit18", "Edit19"})
            if (!ParseWhole(text(name)))
                return ConversionError(text(name));
        break;
    case 7: {
        // The grid makes every cell of its rows and columns at once: both counts are bounded.
        auto* rows = findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
        if (RowLines() == shownRows_)
            break;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QTableWidgetItem* k = rows->item(r, 0);
            const QTableWidgetItem* v = rows->item(r, 1);
            if (!k || !v)
                continue;
            const bool cols = k->text().compare(QStringLiteral("LCol"), Qt::CaseInsensitive) == 0;
            const bool lines = k->text().compare(QStringLiteral("LRow"), Qt::CaseInsensitive) == 0;
            const int limit = cols ? kMaxGridCols : kMaxGridRows;
            bool ok = false;
            const qlonglong n = v->text().trimmed().toLongLong(&ok);
            if ((cols || lines) && ok && (n < 0 || n > limit))
                return QStringLiteral("%1 musi być liczbą od 0 do %2 (%3=%4)")
                    .arg(QString::fromUtf8(cols ? "Liczba kolumn tabeli" : "Liczba wierszy tabeli"))
                    .arg(limit)
                    .arg(k->text(), v->text());
        }
        break;
    }
    case 3:
    case 10: {
        const QString name = findChild<QComboBox*>(QStringLiteral("ComboBox5"))->currentText();
        // A name left as it was is not checked again.
        if (!Changed("ComboBox5"))
            break;
        if (name.isEmpty())
            return DialogMode == 10 ? std::optional<QString>(QString()) : std::nullopt;
        if (el)
            if (const auto refused = RefusedComponentName(*el, name))
                return refused;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

void TDialogObiekt::OKBtnClick()
{
    if (const auto refused = Check()) {
        // An empty window name keeps the dialog open without a message.
        if (!refused->isEmpty())
            Prompts().Error(this, *refused);
        return;
    }
    Write();
    accept();
}

void TDialogObiekt::Write()
{
    auto text = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name))->text(); };
    auto checked = [this](const char* name) { return findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked(); };
    auto index = [this](const char* name) { return findChild<QComboBox*>(QString::fromLatin1(name))->currentIndex(); };
    auto radio = [this](const char* name) { return RadioIndex(findChild<QGroupBox*>(QString::fromLatin1(name))); };
    auto changed = [this](const char* name) { return Changed(name); };
    const QString name5 = findChild<QComboBox*>(QStringLiteral("ComboBox5"))->currentText();

    if (DialogMode == 5) {
        ConfigFolder = text("Edit6");
        return;
    }
    if (DialogMode == 12) {
        static constexpr int kHorizontal[] = {0, 1, 2, 3, 7};
        static constexpr int kVertical[] = {0, 4, 5, 6, 8};
        AlignHorizontal = kHorizontal[std::max(0, radio("RadioGroup3"))];
        AlignVertical = kVertical[std::max(0, radio("RadioGroup4"))];
        return;
    }
    QWidget* el = Element;
    if (!el)
        return;
    switch (DialogMode) {
    case 1: {
        if (changed("CheckBox1")) {
            const int tag = checked("CheckBox1") ? 1 : 0;
            el->setProperty("Tag", tag);
            SetStoredProperty(*el, "Tag", StreamValue::Int(tag));
        }
        if (changed("CheckBox3"))
            SetStoredProperty(*el, "Stretch", StreamValue::Bool(checked("CheckBox3")));
        if (auto* image = qobject_cast<TPImage*>(el); image && pictureChosen_)
            image->SetPicture(picture_);
        el->update();
        break;
    }
    case 2: {
        auto& w = static_cast<TPLabel&>(*el);
        if (changed("CheckBox4"))
            w.Transparent = checked("CheckBox4");
        if (changed("Edit1")) {
            w.Hint = text("Edit1");
            w.SetCaption(text("Edit1"));
        }
        if (textSample_.FontChanged())
            w.Font = textSample_.font;
        if (textSample_.BackChanged())
            w.SetColor(textSample_.back);
        if (changed("RadioGroup1"))
            w.Alignment = TAlignment(radio("RadioGroup1"));
        if (changed("RadioGroup2"))
            w.Layout = TTextLayout(radio("RadioGroup2"));
        if (changed("WordWrap1"))
            w.WordWrap = checked("WordWrap1");
        w.update();
        break;
    }
    case 3: {
        auto& w = static_cast<TPTabSheet&>(*el);
        if (changed("Edit2"))
            w.SetCaption(text("Edit2"));
        if (changed("ComboBox5"))
            w.setObjectName(name5);
        break;
    }
    case 4: {
        auto& w = static_cast<TPGauge&>(*el);
        if (changed("Edit3")) {
            w.SetText(text("Edit3"));
            w.Hint = text("Edit3");
        }
        if (changed("ComboBox2"))
            w.SetKind(TGaugeKind(index("ComboBox2")));
        if (changed("CheckBox2"))
            w.SetTransparent(checked("CheckBox2"));
        if (changed("CheckBox7"))
            w.SetGradient(checked("CheckBox7"));
        if (changed("ComboBox3"))
            w.SetBorderStyle(TBStyle(index("ComboBox3")));
        // The sample shows the font's colour; the bar and needle colour follows it only when the
        // user picked one.
        if (gaugeSample_.ForeChanged())
            w.SetForeColor(gaugeSample_.font.color);
        if (gaugeSample_.BackChanged())
            w.SetBackColor(gaugeSample_.back);
        if (gaugeSample_.FontChanged())
            w.Font = gaugeSample_.font;
        // Both ends at once: one at a time, a new minimum above the old maximum is refused.
        // A field left alone keeps the stored number, which "0.###" may have rounded.
        if (changed("Edit4") || changed("Edit5")) {
            const float lo = changed("Edit4") ? float(*ParseDecimal(text("Edit4"))) : w.MinValue();
            const float hi = changed("Edit5") ? float(*ParseDecimal(text("Edit5"))) : w.MaxValue();
            w.SetRange(lo, hi, w.Progress());
        }
        w.update();
        break;
    }
    case 6:
    case 9: {
        if (changed("Edit7"))
            SetText(*el, "in", text("Edit7"));
        if (changed("Edit8"))
            SetText(*el, "out", text("Edit8"));
        if (changed("Edit9"))
            SetText(*el, "plik", text("Edit9"));
        if (changed("Edit11")) {
            // Fewer than one frame would leave nothing to show.
            const int count = std::max(1, ParseWhole(text("Edit11")).value_or(3));
            SetStoredProperty(*el, "count", StreamValue::Int(count));
        }
        if (changed("CheckBox6"))
            SetStoredProperty(*el, "invert", StreamValue::Int(checked("CheckBox6") ? 1 : 0));
        if (changed("CheckBox5"))
            SetStoredProperty(*el, DialogMode == 6 ? "Transparent" : "transparent", StreamValue::Bool(checked("CheckBox5")));
        if (DialogMode == 6) {
            // The strip is read again only for another file: the stored one stays otherwise.
            if ((changed("Edit9") || stripChosen_) && el->metaObject()->indexOfMethod("LoadPicture(QString)") >= 0)
                QMetaObject::invokeMethod(el, "LoadPicture",
                                          Q_ARG(QString, QDir(PictureFolder).filePath(text("Edit9"))));
            else if (changed("Edit7") || changed("Edit8"))
                SetText(*el, "Hint", QStringLiteral("We(%1) Wy(%2)").arg(text("Edit7"), text("Edit8")));
        } else if (auto* box = qobject_cast<TPImgBox*>(el); box && stripChosen_) {
            box->SetBmpAll(buttonPicture_);
        }
        el->update();
        break;
    }
    case 7:
    case 8: {
        const QStringList lines = RowLines();
        if (lines == shownRows_)
            break;
        SetText(*el, "param", lines.join(paramBreak_));
        if (DialogMode == 8 && el->metaObject()->indexOfMethod("Bind()") >= 0)
            QMetaObject::invokeMethod(el, "Bind");
        break;
    }
    case 10:
        if (changed("Edit2"))
            el->setWindowTitle(text("Edit2"));
        if (changed("ComboBox5"))
            el->setObjectName(name5);
        break;
    case 11:
        if (changed("Edit2"))
            SetText(*el, "Caption", text("Edit2"));
        if (changed("ComboBox5"))
            SetText(*el, "Hint", name5);
        el->update();
        break;
    case 13:
        if (changed("Edit12"))
            SetText(*el, "Hint", text("Edit12"));
        if (changed("Edit13"))
            SetStoredProperty(*el, "Min", StreamValue::Int(ParseWhole(text("Edit13")).value_or(0)));
        if (changed("Edit14"))
            SetStoredProperty(*el, "Max", StreamValue::Int(ParseWhole(text("Edit14")).value_or(100)));
        break;
    case 20: {
        auto& w = static_cast<TPCLabel&>(*el);
        if (changed("Edit17")) {
            w.Hint = text("Edit17");
            w.SetCaption(text("Edit17"));
        }
        if (changed("CheckBox8"))
            w.BitField = checked("CheckBox8");
        if (changed("Edit18"))
            w.BitNumber = *ParseWhole(text("Edit18"));
        if (changed("Edit19"))
            w.BitsCount = *ParseWhole(text("Edit19"));
        if (changed("ComboBox1"))
            w.Mode = TMsgMode(index("ComboBox1"));
        if (changed("Memo2")) {
            const QString memo = findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->toPlainText();
            w.Lines = memo.isEmpty() ? QStringList() : memo.split(QLatin1Char('\n'));
        }
        if (msgSample_.FontChanged())
            w.Font = msgSample_.font;
        if (msgSample_.BackChanged())
            w.SetColor(msgSample_.back);
        w.update();
        break;
    }
    default:
        break;
    }
}

std::optional<QString> TObjectDialogFolders::Choose(QWidget* parent, const QString& caption, const QString& start)
{
    TDialogObiekt dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.DialogMode = 5;
    dlg.ConfigFolder = start;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.ConfigFolder;
}

} // namespace kalvero
