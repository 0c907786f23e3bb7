#pragma once
// The alarm pop-up's sound: one file played asynchronously in an endless loop, replaced by the
// next one, stopped on demand. Behind an interface so tests and machines without audio answer
// it. The file name is handed on unchecked: a missing or empty file simply plays nothing.
#include <filesystem>
#include <memory>
#include <vector>

namespace kalvero {

class TAlarmSound {
public:
    virtual ~TAlarmSound();
    // Starts `file` looping, replacing any sound now playing.
    virtual void PlayLoop(const std::filesystem::path& file) = 0;
    virtual void Stop() = 0;
};

// Plays nothing; keeps every request, for tests and for builds without Qt Multimedia.
class TRecordingSound : public TAlarmSound {
public:
    struct Request {
        bool play; // false: stop
        std::filesystem::path file;
        bool operator==(const Request&) const = default;
    };
    void PlayLoop(const std::filesystem::path& file) override { requests.push_back({true, file}); }
    void Stop() override { requests.push_back({false, {}}); }
    std::vector<Request> requests;
};

// QSoundEffect when the build has Qt Multimedia, otherwise a TRecordingSound.
std::unique_ptr<TAlarmSound> MakeAlarmSound();
// Whether MakeAlarmSound gives real playback.
bool AlarmSoundPlays();

} // namespace kalvero
