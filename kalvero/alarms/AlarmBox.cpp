#include "kalvero/alarms/AlarmBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "kalvero/alarms/AlarmSound.h"
#include "kalvero/frame/WindowFront.h"

namespace kalvero {

TAlarmBox::TAlarmBox(std::unique_ptr<TAlarmSound> sound)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint), sound_(sound ? std::move(sound) : MakeAlarmSound())
{
    setObjectName("AlarmBox");
    // Shown for every alarm set, it must not take the keyboard from the window the user types
    // in; clicked, it takes it, and Esc answers "OK".
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Above every window, the alarm window that an alarm opens after it included, also where
    // no window manager honours the hint.
    KeepAboveTheProgramsWindows(this);
    setWindowTitle("AlarmBox(Tamsor Kalvero)");
    setModal(false);
    setWindowOpacity(180.0 / 255.0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);

    label2_ = new QLabel(QStringLiteral("Czas\nGrupa\nNazwa\nPR\nOpis"), this);
    label2_->setObjectName("Label2");
    QPalette yellow = label2_->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    label2_->setPalette(yellow);
    label2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setMinimumWidth(260);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("AlarmOK");
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &TAlarmBox::AlarmOKClick);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label2_, 0, 0);
    grid->addWidget(label1_, 0, 1);
    grid->addWidget(ok_, 1, 0, 1, 2, Qt::AlignHCenter);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    else
        move(0, 0);
}

TAlarmBox::~TAlarmBox()
{
    if (soundOn_)
        sound_->Stop();
}

void TAlarmBox::ShowAlarm(const QString& text, const std::filesystem::path& sound, bool soundOn)
{
    label1_->setText(text);
    soundOn_ = soundOn;
    if (soundOn && sound != playing_) {
        sound_->PlayLoop(sound);
        playing_ = sound;
    }
    ShowWithoutFocus(this);
}

void TAlarmBox::StopSound()
{
    if (soundOn_)
        sound_->Stop();
    soundOn_ = false;
    playing_.clear();
}

QString TAlarmBox::Text() const { return label1_->text(); }

void TAlarmBox::AlarmOKClick()
{
    hide();
    StopSound();
}

void TAlarmBox::Dismiss()
{
    // It may be waiting for a menu to close, not shown, with its sound on: a hidden window
    // gets no close event.
    CancelShowWithoutFocus(this);
    StopSound();
    close();
}

void TAlarmBox::closeEvent(QCloseEvent* event)
{
    StopSound();
    QDialog::closeEvent(event);
}

void TAlarmBox::reject()
{
    AlarmOKClick();
}

} // namespace kalvero
