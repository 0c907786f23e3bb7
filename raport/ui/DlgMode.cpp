/*
 * Shows a fixed start-up help window: a drawn picture beside the steps for generating and for
 * configuring reports. A check box below switches the window off for later starts. Clicking the
 * box sets the host's StartupHint and marks the dialog changed. Zamknij writes the value to the
 * ini file in the program folder only when it changed, tells the user when the write fails, and
 * closes. Closing by the title bar's button skips the write, though hint_ already holds any new
 * value.
 */
#include "raport/ui/DlgMode.h"

#include "raport/ui/RaportParts.h"
#include "raport/ui/RaportIni.h"
#include "raport/ui/QtText.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace raport::ui {

TDlgMode::TDlgMode(RaportHost& host) : QDialog(host.hostWindow()), host_(host), hint_(host.startupHint())
{
    setObjectName(QStringLiteral("DlgMode"));
    setWindowTitle(QStringLiteral("Co można zrobić w programie Raport"));
    // The custom hint flags keep only the title and the close button, with no minimise, maximise
    // or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    auto* box = new QGroupBox;
    auto* bl = new QHBoxLayout(box);
    auto* picture = new QLabel;
    // The picture is drawn at run time: a 48x48 navy-like square with a white bold "R" centred in
    // it.
    QPixmap pm(48, 48);
    pm.fill(QColor(20, 40, 120));
    {
        // The painter is scoped in braces so it ends before the pixmap is handed to the label.
        QPainter p(&pm);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(28);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("R"));
    }
    picture->setPixmap(pm);
    bl->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Raport  "));
    title->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: 14pt"));
    texts->addWidget(title);
    struct Line {
        const char* text;
        bool bold;
    };
    // Bold entries are headings. A "\n" breaks a line inside one label.
    static const Line lines[] = {
        {"Generowanie raportów:", true},
        {" - wybierz z listy szablon raportu", false},
        {" - określ początkowy i końcowy czas raportu ", false},
        {" - kliknij przycisk Generuj raport", false},
        {" - aby zobaczyć podgląd wydruku, wydrukować raport\nlub zapisać jako PDF kliknij przycisk Podgląd/Drukuj",
         false},
        {"Konfigurowanie raportów:", true},
        {" - wybierz z menu Opcje/Tryb konfiguracji", false},
        {" - utwórz drzewko raportów: prawym przyciskiem myszy\ndodaj grupę raportów, a następnie raport", false},
        {" - aby utworzyć lub zmienić szablon raportu, wybierz raport,\na następnie kliknij Edytuj szablon", false},
        {" - wybierz typ raportu i pozostałe parametry na zakładkach", false},
        {" - aby zachować szablon raportu kliknij przycisk Zapisz", false},
        {" - kliknij przycisk Edytuj szablon, aby powrócić do\nkonfigurowania raportów", false},
        {" - kliknij przycisk Konfiguracja w celu powrotu do\ngenerowania raportów", false},
    };
    for (const Line& line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line.text));
        if (line.bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        texts->addWidget(label);
    }
    bl->addLayout(texts, 1);
    l->addWidget(box);
    CheckPokaz = new QCheckBox(QStringLiteral("Nie pokazuj tego okna przy następnym uruchomieniu programu"));
    CheckPokaz->setObjectName(QStringLiteral("CheckPokaz"));
    l->addWidget(CheckPokaz);
    BtnOK = new QPushButton(QStringLiteral("Zamknij"));
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    l->addWidget(BtnOK, 0, Qt::AlignRight);
    connect(CheckPokaz, &QCheckBox::clicked, this, &TDlgMode::CheckPokazClick);
    connect(BtnOK, &QPushButton::clicked, this, &TDlgMode::BtnOKClick);
}

void TDlgMode::CheckPokazClick()
{
    // A checked box stores 1 (hint off); a clear box stores 0.
    hint_.setHintOff(CheckPokaz->isChecked() ? 1 : 0);
    changed = true;
}

void TDlgMode::BtnOKClick()
{
    if (changed) {
        // An empty returned string means the write succeeded; otherwise it is the text shown to
        // the user.
        if (const QString failed = writeRaportIniHintOff(host_.programFolder().toStdString(), hint_.hintOff());
            !failed.isEmpty())
            host_.message(failed, u(text::Blad), MsgIcon::Error);
    }
    accept();
}

} // namespace raport::ui
