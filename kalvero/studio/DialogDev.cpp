/*
 * Builds the properties dialog: name, description and index fields above a stack of pages, one
 * page per kind of object, then a message line and the buttons. On showing, the object's
 * properties are read into a form record. That record picks the page and fills its controls. OK
 * and Apply read every control back into a copy of the record and pass it to ApplyProperties,
 * which either refuses with a message or asks the other windows to reload. A double-click on a
 * formula field or on the definition memo opens the variable picker, and the picked text replaces
 * the field or the memo's selection.
 */
#include "kalvero/studio/DialogDev.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "kalvero/editor/ReloadRequests.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/model/System.h"
#include "kalvero/strings/Strings.h"
#include "kalvero/studio/DialogStudio.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {


namespace {

// The object keeps its texts as Windows-1250 bytes. Q and A convert between those bytes and Qt
// strings at each control.
QString Q(const std::string& ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }
std::string A(const QString& text) { return platform::utf8ToCp1250(text.toStdString()); }

// Each control gets the form's name as its object name, so findChild can find it by that name.
QLineEdit* Edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QComboBox* Combo(const char* name, bool editable, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

QCheckBox* Check(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QLabel* Label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// Pale yellow marks the formula fields. These are the same line edits whose double-click the
// constructor routes to the picker.
void Yellow(QLineEdit* e) { e->setStyleSheet("QLineEdit { background: #ffff80; }"); }

// The system the object belongs to, for the picker; the program's own when it has none.
TSystem& RootOf(TZmienna* obj)
{
    // Walks up the parent chain from obj. A null obj, or one with no TSystem above it, falls back
    // to GlobalSystem().
    for (TZmienna* o = obj; o; o = o->Parent())
        if (auto* sys = dynamic_cast<TSystem*>(o))
            return *sys;
    return GlobalSystem();
}

void SelectText(QComboBox* combo, const QString& text)
{
    // An editable combo takes any text. A fixed combo selects the matching entry, and when the
    // text is not in its list findText gives -1, which leaves nothing selected.
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text));
}

} // namespace

TDialogDev::TDialogDev(QWidget* owner) : QDialog(owner)
{
    setObjectName("DialogDev");
    setWindowTitle("Modyfikacja");
    auto* top = new QVBoxLayout(this);
    auto* common = new QFormLayout();
    Edit1 = Edit("Edit1", this);
    Edit1->setMaxLength(kNameSize - 1);
    Edit2 = Edit("Edit2", this);
    Edit2->setMaxLength(kDescriptionSize - 1);
    Edit23 = Edit("Edit23", this);
    common->addRow("Nazwa", Edit1);
    common->addRow("Opis", Edit2);
    common->addRow("Indeks", Edit23);
    top->addLayout(common);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName("Notebook1");
    // Stretch factor 1: the page stack takes the spare height, while the common fields and the
    // buttons keep their own height.
    top->addWidget(Notebook1, 1);
    // Each call adds one page to the stack and returns that page's form layout. A page's index is
    // the order in which it was added, so these calls must keep the order of the kPage constants
    // that Notebook1->widget() is indexed with below.
    auto page = [this](const char* name) {
        auto* w = new QWidget(Notebook1);
        w->setObjectName(name);
        Notebook1->addWidget(w);
        return new QFormLayout(w);
    };

    // Index 0 is an empty page with no controls.
    page("Pusta");

    QFormLayout* dev = page("Urzadzenie");
    // The page widget is looked up by its constant in order to parent the controls, so the
    // constant must equal the page's position.
    QWidget* devPage = Notebook1->widget(kPageDevice);
    Edit3 = Edit("Edit3", devPage);
    Edit4 = Edit("Edit4", devPage);
    ComboBox6 = Combo("ComboBox6", false, {}, devPage);
    Edit25 = Edit("Edit25", devPage);
    CheckBox3 = Check("CheckBox3", "Wyłącz", devPage);
    // Filled from the form's type line when the device page is shown.
    Label34 = Label("", devPage);
    Label34->setObjectName("Label34");
    LabelAdres = Label("Adres", devPage);
    LabelPort = Label("Port", devPage);
    LabelBlock = Label("Maksymalna liczba rejestrów w operacji odczytu <= 50", devPage);
    dev->addRow(LabelAdres, Edit3);
    dev->addRow("Czas śledzenia [s]", Edit4);
    dev->addRow(LabelPort, ComboBox6);
    dev->addRow(LabelBlock);
    dev->addRow(Edit25);
    dev->addRow(CheckBox3);
    dev->addRow(Label34);

    QFormLayout* var = page("Zmienna");
    QWidget* varPage = Notebook1->widget(kPageVariable);
    Edit5 = Edit("Edit5", varPage);
    Yellow(Edit5);
    // Unit and format are editable combos: the items are only suggestions, and any typed text is
    // kept.
    ComboBox3 = Combo("ComboBox3", true, {"V", "A", "W", "kW", "MW", "kWh", "m3/h", "°C"}, varPage);
    ComboBox4 = Combo("ComboBox4", true,
                      {"0", "0.0", "0.00", "0.000", "###0.###", "# ##0.#", "yyyy/mm/dd hh:nn:ss", "c", "ddddd tt"},
                      varPage);
    // The type names are refilled from the form each time the variable page is shown.
    ComboBox5 = Combo("ComboBox5", false, {}, varPage);
    Edit6 = Edit("Edit6", varPage);
    Edit7 = Edit("Edit7", varPage);
    Edit28 = Edit("Edit28", varPage);
    CheckBox1 = Check("CheckBox1", "Odczyt", varPage);
    CheckBox2 = Check("CheckBox2", "Zapis", varPage);
    CheckBoxZ_DEF = Check("CheckBoxZ_DEF", "Dokładnie", varPage);
    CheckBoxTime = Check("CheckBoxTime", "Data i Czas", varPage);
    LabelFormat = Label("Format wartości:", varPage);
    LabelMin = Label("Minimum", varPage);
    LabelMax = Label("Maksimum", varPage);
    LabelTyp = Label("Typ", varPage);
    Label30 = Label("Element", varPage);
    Label30->setObjectName("Label30");
    var->addRow("Wyrażenie=", Edit5);
    var->addRow("Jednostka", ComboBox3);
    var->addRow(LabelFormat, ComboBox4);
    var->addRow(LabelTyp, ComboBox5);
    var->addRow(LabelMin, Edit6);
    var->addRow(LabelMax, Edit7);
    var->addRow(Label30, Edit28);
    var->addRow(CheckBox1);
    var->addRow(CheckBox2);
    var->addRow(CheckBoxZ_DEF);
    var->addRow(CheckBoxTime);

    QFormLayout* alarm = page("Event");
    Edit20 = Edit("Edit20", Notebook1->widget(kPageAlarm));
    Yellow(Edit20);
    Edit21 = Edit("Edit21", Notebook1->widget(kPageAlarm));
    Edit22 = Edit("Edit22", Notebook1->widget(kPageAlarm));
    alarm->addRow("wyrażenie logiczne", Edit20);
    alarm->addRow("grupa", Edit21);
    alarm->addRow("priorytet", Edit22);

    QFormLayout* trig = page("ZmiennaArch");
    QWidget* trigPage = Notebook1->widget(kPageTrigger);
    Edit24 = Edit("Edit24", trigPage);
    Yellow(Edit24);
    // Suggested trigger modes. In a condition, $X stands for the variable named in the field
    // above, as its row caption says.
    ComboBox1 = Combo("ComboBox1", true,
                      {"TRUE", "FALSE", "CHANGE", "MAXIMUM", "$X>100", "$X<100", "$X>0  && $ X<100", "$X<0 || $X>100"},
                      trigPage);
    // A fixed list: the period must be one of these texts, and SelectText picks the matching entry
    // when the page is shown.
    ComboBox2 = Combo("ComboBox2", false,
                      {"Nigdy", "00:00:01", "00:00:02", "00:00:05", "00:00:10", "00:00:20", "00:00:30", "00:01:00",
                       "00:05:00", "00:15:00", "00:30:00", "01:00:00", "02:00:00", "06:00:00"},
                      trigPage);
    trig->addRow("Zmienna ($X)", Edit24);
    trig->addRow("Tryb", ComboBox1);
    trig->addRow("Okres[hh:mm:ss]", ComboBox2);

    QFormLayout* def = page("Tabela");
    Memo1 = new QPlainTextEdit(Notebook1->widget(kPageDefinition));
    Memo1->setObjectName("Memo1");
    def->addRow("Ustawienia:", Memo1);

    QFormLayout* dde = page("DdeClient");
    Edit26 = Edit("Edit26", Notebook1->widget(kPageDdeClient));
    Edit27 = Edit("Edit27", Notebook1->widget(kPageDdeClient));
    dde->addRow("Usługa", Edit26);
    dde->addRow("Temat", Edit27);

    QFormLayout* arch = page("Archiwum");
    ComboBox7 = Combo("ComboBox7", false,
                      {"Nigdy", "00:00:10", "00:00:30", "00:01:00", "00:05:00", "00:15:00", "00:30:00", "01:00:00",
                       "02:00:00", "06:00:00"},
                      Notebook1->widget(kPageArchive));
    ArchOff = Check("ArchOff", "Wyłącz", Notebook1->widget(kPageArchive));
    arch->addRow("Wymuszenie archiwizacji co (hh:mm:ss):", ComboBox7);
    arch->addRow(ArchOff);

    QFormLayout* tcp = page("TCPClient");
    Edit29 = Edit("Edit29", Notebook1->widget(kPageTcpClient));
    Edit30 = Edit("Edit30", Notebook1->widget(kPageTcpClient));
    // Only digits are accepted in the port field, and an empty field is also accepted.
    Edit30->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit30));
    tcp->addRow("Adres IP", Edit29);
    tcp->addRow("Port", Edit30);

    QFormLayout* link = page("Link");
    Edit31 = Edit("Edit31", Notebook1->widget(kPageLink));
    Edit32 = Edit("Edit32", Notebook1->widget(kPageLink));
    Yellow(Edit31);
    Yellow(Edit32);
    link->addRow("Wyrażenie = ", Edit31);
    link->addRow("Zapis do zmiennej:", Edit32);

    // The line where a refused apply shows its reason.
    Komunikat = new QLabel(this);
    Komunikat->setObjectName("Komunikat");
    Komunikat->setStyleSheet("QLabel { background: #ffff80; }");
    top->addWidget(Komunikat);

    auto* buttons = new QHBoxLayout();
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // As the default button, OK is also triggered by Enter in a line edit, so Enter applies too.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Anuluj", this);
    CancelBtn->setObjectName("CancelBtn");
    Button1 = new QPushButton("Zastosuj", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("Pomoc", this);
    Button2->setObjectName("Button2");
    for (QPushButton* b : {OKBtn, CancelBtn, Button1, Button2})
        buttons->addWidget(b);
    top->addLayout(buttons);

    // OK closes with 1 only when the apply succeeds. A refused input keeps the dialog open and
    // shows the message.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (EvZastosuj())
            done(1);
    });
    // Cancel closes with 2 and writes nothing, but an earlier Apply has already changed the
    // object.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    // Apply writes the controls back without closing the dialog.
    connect(Button1, &QPushButton::clicked, this, [this] { EvZastosuj(); });
    connect(Button2, &QPushButton::clicked, this, [this] { PomocClick(); });
    // Double-clicks on the five formula fields and on the memo's viewport are caught in
    // eventFilter. The viewport is watched because a plain-text edit receives its mouse events
    // there.
    for (QWidget* w : {static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit20), static_cast<QWidget*>(Edit24),
                       static_cast<QWidget*>(Edit31), static_cast<QWidget*>(Edit32), Memo1->viewport()})
        w->installEventFilter(this);
}

TDialogDev::~TDialogDev() = default;

int TDialogDev::Run(TZmienna& obj, QWidget* owner)
{
    // exec() returns the value given to done(), so the result is 1 only after OK's apply succeeds.
    // Closing by Escape or the window's close button rejects with 0, which is mapped to 2.
    TDialogDev dialog(owner);
    dialog.SetObject(&obj);
    return dialog.exec() == 1 ? 1 : 2;
}

void TDialogDev::showEvent(QShowEvent* event)
{
    // The controls are filled before the base class shows the dialog, and again on every later
    // show.
    FormShow();
    QDialog::showEvent(event);
}

bool TDialogDev::eventFilter(QObject* watched, QEvent* event)
{
    // Only double-clicks are taken. The event is consumed, so the widget's own double-click
    // handling does not also run.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Memo1->viewport()) {
            EvMemoWstaw();
            return true;
        }
        // The filter is installed only on the formula edits and the memo viewport, so any line
        // edit that reaches this point is one of the five formula fields.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            EvDialogZm(edit);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogDev::FormShow()
{
    // The port list is rebuilt on every show as COM1 to COM100, so portIndex 0 means COM1 and 99
    // means COM100.
    ComboBox6->clear();
    for (int i = 1; i <= 100; ++i)
        ComboBox6->addItem(QString("COM%1").arg(i));
    Komunikat->clear();
    // With no object the form is a default PropertyForm. shown_ keeps the form so that
    // ReadControls can start from it.
    shown_ = object_ ? ReadProperties(*object_) : PropertyForm{};
    ShowForm(shown_);
}

void TDialogDev::ShowForm(const PropertyForm& f)
{
    // f.page picks the visible page, and only that page's controls are filled below. The controls
    // of the other pages keep whatever they held.
    Notebook1->setCurrentIndex(f.page);
    Edit1->setText(Q(f.name));
    Edit2->setText(Q(f.description));
    Edit23->setText(Q(f.idText));
    // A kind without a topic of its own gets the contents, where the dialog's common fields are.
    SetWindowHelp(this, object_ ? HelpTopicForKind(object_->kind) : 0);
    EnableHelp(Button2);

    switch (f.page) {
    case kPageDevice:
        Edit3->setText(Q(f.address));
        Edit4->setText(Q(f.periodSeconds));
        Edit25->setText(Q(f.blockSize));
        ComboBox6->setCurrentIndex(f.portIndex);
        CheckBox3->setChecked(f.disabled);
        Label34->setText(Q(f.typeLine));
        // deviceExtrasHidden hides or shows the address, block size and port together with their
        // labels. The period, the disable box and the type line stay visible either way.
        for (QWidget* w : {static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit25),
                           static_cast<QWidget*>(ComboBox6), static_cast<QWidget*>(LabelAdres),
                           static_cast<QWidget*>(LabelPort), static_cast<QWidget*>(LabelBlock)})
            w->setVisible(!f.deviceExtrasHidden);
        break;
    case kPageVariable: {
        ComboBox5->clear();
        for (const std::string& n : f.typeNames)
            ComboBox5->addItem(Q(n));
        Edit5->setText(Q(f.expression));
        // setEditText keeps a unit or format that is not in the suggestion list.
        ComboBox3->setEditText(Q(f.unit));
        ComboBox4->setEditText(Q(f.format));
        Edit6->setText(Q(f.minimum));
        Edit7->setText(Q(f.maximum));
        // The type list is refilled before this line. An index at or past the item count selects
        // nothing (-1); for example, typeIndex 3 with two type names leaves the combo empty.
        ComboBox5->setCurrentIndex(f.typeIndex < ComboBox5->count() ? f.typeIndex : -1);
        // limitsVisible shows or hides, as one group, the format, minimum and maximum with their
        // labels and the read and write boxes.
        for (QWidget* w : {static_cast<QWidget*>(ComboBox4), static_cast<QWidget*>(LabelFormat),
                           static_cast<QWidget*>(Edit6), static_cast<QWidget*>(LabelMin), static_cast<QWidget*>(Edit7),
                           static_cast<QWidget*>(LabelMax), static_cast<QWidget*>(CheckBox1),
                           static_cast<QWidget*>(CheckBox2)})
            w->setVisible(f.limitsVisible);
        ComboBox5->setVisible(f.typeVisible);
        LabelTyp->setVisible(f.typeVisible);
        Label30->setVisible(f.elementVisible);
        Edit28->setVisible(f.elementVisible);
        Edit28->setText(Q(f.element));
        // The boxes are checked from the form even while limitsVisible hides them.
        CheckBox1->setChecked(f.polled);
        CheckBox2->setChecked(f.writable);
        CheckBoxZ_DEF->setVisible(f.valuesFlagsVisible);
        CheckBoxTime->setVisible(f.valuesFlagsVisible);
        CheckBoxZ_DEF->setChecked(f.strictRefs);
        CheckBoxTime->setChecked(f.dateTime);
        break;
    }
    case kPageAlarm:
        Edit20->setText(Q(f.condition));
        Edit21->setText(Q(f.message));
        Edit22->setText(Q(f.priority));
        break;
    case kPageTrigger:
        Edit24->setText(Q(f.source));
        ComboBox1->setEditText(Q(f.mode));
        // ComboBox2 is not editable, so a period text outside its list selects nothing, and
        // ReadControls then reads it back as an empty text.
        SelectText(ComboBox2, Q(f.triggerPeriod));
        break;
    case kPageDefinition:
        Memo1->clear();
        // The stored definition uses CRLF line ends and the memo works with LF. ReadControls
        // converts the line ends back.
        Memo1->setPlainText(Q(f.definition).replace("\r\n", "\n"));
        break;
    case kPageDdeClient:
        Edit26->setText(Q(f.service));
        Edit27->setText(Q(f.topic));
        break;
    case kPageArchive:
        // The same rule as the trigger period applies: a text outside ComboBox7's list selects
        // nothing and is read back as empty.
        SelectText(ComboBox7, Q(f.archivePeriod));
        ArchOff->setChecked(f.archiveOff);
        break;
    case kPageTcpClient:
        Edit29->setText(Q(f.host));
        Edit30->setText(Q(f.tcpPort));
        break;
    case kPageLink:
        Edit31->setText(Q(f.linkFormula));
        Edit32->setText(Q(f.linkDestination));
        break;
    default:
        break;
    }
}

PropertyForm TDialogDev::ReadControls() const
{
    // Starts from the shown form so that fields with no control behind them, such as the page, the
    // type names and the visibility flags, go back unchanged. Every field that has a control is
    // then overwritten from that control, including the controls of pages that are not shown.
    PropertyForm f = shown_;
    f.name = A(Edit1->text());
    f.description = A(Edit2->text());
    f.idText = A(Edit23->text());
    f.address = A(Edit3->text());
    f.periodSeconds = A(Edit4->text());
    f.blockSize = A(Edit25->text());
    // -1 when no port is selected.
    f.portIndex = ComboBox6->currentIndex();
    f.disabled = CheckBox3->isChecked();
    f.expression = A(Edit5->text());
    f.unit = A(ComboBox3->currentText());
    f.format = A(ComboBox4->currentText());
    f.minimum = A(Edit6->text());
    f.maximum = A(Edit7->text());
    f.element = A(Edit28->text());
    f.typeIndex = ComboBox5->currentIndex();
    f.polled = CheckBox1->isChecked();
    f.writable = CheckBox2->isChecked();
    f.strictRefs = CheckBoxZ_DEF->isChecked();
    f.dateTime = CheckBoxTime->isChecked();
    f.condition = A(Edit20->text());
    f.message = A(Edit21->text());
    f.priority = A(Edit22->text());
    f.source = A(Edit24->text());
    f.mode = A(ComboBox1->currentText());
    f.triggerPeriod = A(ComboBox2->currentText());
    // LF is turned back into CRLF: two lines "a" and "b" are stored as a\r\nb.
    f.definition = A(Memo1->toPlainText().replace("\n", "\r\n"));
    f.service = A(Edit26->text());
    f.topic = A(Edit27->text());
    f.archivePeriod = A(ComboBox7->currentText());
    f.archiveOff = ArchOff->isChecked();
    f.host = A(Edit29->text());
    f.tcpPort = A(Edit30->text());
    f.linkFormula = A(Edit31->text());
    f.linkDestination = A(Edit32->text());
    return f;
}

bool TDialogDev::EvZastosuj()
{
    // The old message is cleared first, so a successful apply leaves the line empty.
    Komunikat->clear();
    // With no object there is nothing to write. The apply counts as accepted, so OK still closes
    // the dialog.
    if (!object_)
        return true;
    const ApplyOutcome r = ApplyProperties(*object_, ReadControls());
    if (!r.ok()) {
        // A positive messageId is looked up in the string table. Otherwise the outcome's own text
        // is shown.
        Komunikat->setText(r.messageId > 0 ? QString::fromStdString(LoadStrUtf8(r.messageId))
                                           : QString::fromStdString(r.message));
        return false;
    }
    // The other windows are asked to reload what r.reload names, and only after a successful
    // apply.
    RequestDefinitionReload(r.reload);
    return true;
}

void TDialogDev::EvDialogZm(QLineEdit* edit)
{
    // The field's text is the picker's starting formula. When the pick is cancelled, the field
    // keeps its old text.
    QString text = edit->text();
    if (PickVariableText(this, RootOf(object_), text))
        edit->setText(text);
}

void TDialogDev::EvMemoWstaw()
{
    // The selected text seeds the picker. With a selection, the picked text replaces it. With
    // none, the text is appended as a new paragraph at the end, not at the cursor.
    QTextCursor cursor = Memo1->textCursor();
    QString text = cursor.selectedText();
    if (!PickVariableText(this, RootOf(object_), text))
        return;
    if (cursor.hasSelection())
        cursor.insertText(text);
    else
        Memo1->appendPlainText(text);
}

void TDialogDev::PomocClick()
{
    // Topic 0 when there is no object, the same as ShowForm uses.
    ShowHelpTopic(object_ ? HelpTopicForKind(object_->kind) : 0);
}

} // namespace kalvero
