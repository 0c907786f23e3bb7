/*
 * Builds a modal dialog that shows and edits the settings of one port of the global Ports array at
 * a time. Each time it is shown, FormShow lists one COM entry per port and loads the first port
 * into the fields. Choosing another port reloads them through PortDialogFields, which turns stored
 * settings into list positions and text. The apply button reads every field back, passes them with
 * the port's current settings and index to PortSettingsFromDialog, and hands the result to
 * ApplyPortSettings while the dialog stays open; Zamknij rejects without writing anything.
 */
#include "kalvero/devdialogs/DialogPort.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kalvero/comm/Ports.h"
#include "kalvero/devdialogs/PortDialogLogic.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

namespace {

// The position of each text is the speed index exchanged with PortDialogFields and read back on
// apply, so reordering or inserting entries changes which speed gets stored.
const char* const kSpeeds[] = {"300 bit/s",   "600 bit/s",   "1200 bit/s",  "2400 bit/s",  "4800 bit/s",
                               "9600 bit/s",  "19.2 kbit/s", "38.4 kbit/s", "57.6 kbit/s", "115.2 kbit/s",
                               "230.4kbit/s", "460.8kbit/s", "921.6kbit/s"};
// Positions count from zero, unlike the numbers in the texts: choosing "9 - ModbusTCP/IP" gives
// protocol index 8.
const char* const kProtocols[] = {
    "1- ASCII 8N1 - 8 bitów danych, brak bitu parzystości, bit stopu",
    "2- ASCII 7E1 - 7 bitów danych, bit parzystości, bit stopu",
    "3 - ASCII 7O1 - 7 bitów danych, bit nieparzystości, bit stopu",
    "4 - RTU 8N2 - 8 bitów danych, brak bitu parzystości, 2 bity stopu",
    "5 - RTU 8E1 - 8 bitów danych, bit parzystości, bit stopu",
    "6 - RTU 8O1 - 8 bitów danych, bit nieparzystości, bit stopu",
    "7 - TAMSORBUS",
    "8 - RTU 8N1 - 8 bitów danych, brak bitu parzystości,bit stopu",
    "9 - ModbusTCP/IP",
    "10-LinkTCP",
};
// The line type is likewise its position here, so Socket is line mode 2.
const char* const kLineTypes[] = {"Auto RS485", "RTS Control ", "Socket"};

// Not editable, so a selection is always one of the listed entries or none.
QComboBox* DropDown(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    return box;
}

// N is deduced from the array, so every text is added in array order without passing a count.
template <size_t N> void Fill(QComboBox* box, const char* const (&texts)[N])
{
    for (const char* t : texts)
        box->addItem(QString::fromUtf8(t));
}

// The label texts carry Polish letters in UTF-8, which fromUtf8 keeps; the plain ASCII object
// names go through fromLatin1.
QString U(const char* s) { return QString::fromUtf8(s); }

} // namespace

TDialogPort::TDialogPort(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DialogPort"));
    setWindowTitle(U("Ustawienia portów"));
    auto* grid = new QGridLayout;
    portList = DropDown(this, "ComboBox1");
    speedList = DropDown(this, "ComboBox2");
    settingsList = DropDown(this, "ComboBox3");
    lineTypeList = DropDown(this, "ComboBox4");
    Fill(speedList, kSpeeds);
    Fill(settingsList, kProtocols);
    Fill(lineTypeList, kLineTypes);
    timeoutEdit = new QLineEdit(this);
    timeoutEdit->setObjectName(QStringLiteral("Edit1"));
    grid->addWidget(new QLabel(U("Port:"), this), 0, 0);
    grid->addWidget(portList, 0, 1);
    grid->addWidget(new QLabel(U("Prędkość:"), this), 1, 0);
    grid->addWidget(speedList, 1, 1);
    grid->addWidget(new QLabel(U("Ustawienia:"), this), 2, 0);
    grid->addWidget(settingsList, 2, 1);
    grid->addWidget(new QLabel(U("Typ łącza:"), this), 3, 0);
    grid->addWidget(lineTypeList, 3, 1);
    grid->addWidget(new QLabel(U("Timeout [ms]"), this), 4, 0);
    grid->addWidget(timeoutEdit, 4, 1);

    auto* socket = new QGroupBox(U("Socket"), this);
    auto* sgrid = new QGridLayout(socket);
    hostEdit = new QLineEdit(socket);
    hostEdit->setObjectName(QStringLiteral("EditIP"));
    socketPortEdit = new QLineEdit(socket);
    socketPortEdit->setObjectName(QStringLiteral("EditPort"));
    sgrid->addWidget(new QLabel(U("IP"), socket), 0, 0);
    sgrid->addWidget(hostEdit, 0, 1);
    sgrid->addWidget(new QLabel(U("Port"), socket), 1, 0);
    sgrid->addWidget(socketPortEdit, 1, 1);

    auto* apply = new QPushButton(U("Zastosuj"), this);
    apply->setObjectName(QStringLiteral("OKBtn"));
    apply->setDefault(true);
    auto* close = new QPushButton(U("Zamknij"), this);
    close->setObjectName(QStringLiteral("CancelBtn"));
    auto* help = new QPushButton(U("Pomoc"), this);
    help->setObjectName(QStringLiteral("Button1"));
    EnableHelp(help);
    SetWindowHelp(this, kHelpTopic);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(socket);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // Only a change of port reloads the fields; the other lists and edits hold their values until
    // apply or the next show.
    connect(portList, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(apply, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Apply leaves the dialog open; only this button (or the window's own close) ends exec.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The base handler runs first, then the fields are reloaded, so edits never applied are gone when
// the dialog is shown again.
void TDialogPort::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TDialogPort::FormShow()
{
    // Clearing and refilling move the current index and would call ComboBox1Change at every step;
    // with signals blocked it runs once, explicitly, after the refill.
    const QSignalBlocker block(portList);
    portList->clear();
    // List position i stands for Ports[i], so COM1 is Ports[0].
    for (int i = 1; i <= TPortArray::size(); ++i)
        portList->addItem(QStringLiteral("COM%1").arg(i));
    portList->setCurrentIndex(0);
    ComboBox1Change();
}

void TDialogPort::ComboBox1Change()
{
    const int i = portList->currentIndex();
    // With no port selected (index -1) or the ports not yet constructed, the fields keep whatever
    // they showed before.
    if (i < 0 || i >= TPortArray::size() || !Ports.Constructed())
        return;
    TPortSettings s;
    Ports[i].GetSettings(s);
    const TPortDialogFields f = PortDialogFields(s);
    speedList->setCurrentIndex(f.baudIndex);
    settingsList->setCurrentIndex(f.protocol);
    lineTypeList->setCurrentIndex(f.lineMode);
    hostEdit->setText(QString::fromStdString(f.host));
    socketPortEdit->setText(QString::fromStdString(f.socketPort));
    timeoutEdit->setText(QString::fromStdString(f.timeout));
}

void TDialogPort::OKBtnClick()
{
    const int i = portList->currentIndex();
    if (i < 0 || i >= TPortArray::size() || !Ports.Constructed())
        return;
    TPortSettings old;
    // The current settings are read before the fields so that PortSettingsFromDialog receives them
    // together with the port's index and the edited values.
    Ports[i].GetSettings(old);
    TPortDialogFields f;
    // A list with nothing selected yields -1, which is passed on as it is.
    f.baudIndex = speedList->currentIndex();
    f.protocol = settingsList->currentIndex();
    f.lineMode = lineTypeList->currentIndex();
    // Timeout, host and socket port are handed on as raw text; turning them into numbers is left
    // to PortSettingsFromDialog.
    f.timeout = timeoutEdit->text().toStdString();
    f.host = hostEdit->text().toStdString();
    f.socketPort = socketPortEdit->text().toStdString();
    ApplyPortSettings(Ports[i], PortSettingsFromDialog(old, i, f));
}

} // namespace kalvero
