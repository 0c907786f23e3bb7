/*
 * Picks the alarm sound when the program is built. With Qt Multimedia, a QSoundEffect loops the
 * file until stopped. Without it, a TRecordingSound only records each request, and AlarmSoundPlays
 * says which of the two was built.
 */
#include "kalvero/alarms/AlarmSound.h"

#ifdef KALVERO_HAVE_QT_MULTIMEDIA
#include <QSoundEffect>
#include <QUrl>
#endif

namespace kalvero {

TAlarmSound::~TAlarmSound() = default;

#ifdef KALVERO_HAVE_QT_MULTIMEDIA
namespace {

class TQtAlarmSound : public TAlarmSound {
public:
    void PlayLoop(const std::filesystem::path& file) override
    {
        effect_.stop();
        // The path's narrow string is read as UTF-8 to make a local file URL.
        effect_.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        effect_.setLoopCount(QSoundEffect::Infinite);
        effect_.play(); // plays once the file is loaded; a bad file stays silent
    }
    void Stop() override { effect_.stop(); }

private:
    QSoundEffect effect_;
};

} // namespace

std::unique_ptr<TAlarmSound> MakeAlarmSound() { return std::make_unique<TQtAlarmSound>(); }
bool AlarmSoundPlays() { return true; }
#else
std::unique_ptr<TAlarmSound> MakeAlarmSound() { return std::make_unique<TRecordingSound>(); }
bool AlarmSoundPlays() { return false; }
#endif

} // namespace kalvero
