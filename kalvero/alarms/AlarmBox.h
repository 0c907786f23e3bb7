#pragma once
// TAlarmBox: the alarm pop-up. A red, partly transparent window at the top left of the screen,
// above every other window and owned by none; it shows the texts of the last alarm set and
// plays the sound of its priority in a loop until "OK", a close or a mode switch.
#include <filesystem>
#include <memory>

#include <QDialog>
#include <QString>

#include "kalvero/alarms/AlarmSound.h"

class QLabel;
class QPushButton;

namespace kalvero {

class TAlarmBox : public QDialog {
    Q_OBJECT
public:
    // Null sound: MakeAlarmSound().
    explicit TAlarmBox(std::unique_ptr<TAlarmSound> sound = nullptr);
    ~TAlarmBox() override;

    // Sets the text; with soundOn starts `sound` looping unless it is the one playing; shows
    // the window (not modal).
    void ShowAlarm(const QString& text, const std::filesystem::path& sound, bool soundOn);
    // Stops the sound when one was started; forgets it.
    void StopSound();
    // The program closes the pop-up (a mode switch): shown or still waiting to be shown, it is
    // closed and silent.
    void Dismiss();

    QString Text() const;
    const std::filesystem::path& Playing() const { return playing_; }
    bool SoundOn() const { return soundOn_; }
    TAlarmSound& Sound() { return *sound_; }

public slots:
    void AlarmOKClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc

private:
    std::unique_ptr<TAlarmSound> sound_;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::filesystem::path playing_;
    bool soundOn_ = false;
};

} // namespace kalvero
