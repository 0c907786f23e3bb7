#pragma once
// TSvrDde: the program's DDE server. It publishes, under the program's file name without
// extension, the topic "Dane" with one item per variable of the device dictionaries and of the
// alarm and expression lists (item name: dictionary name, "_", variable name). Item texts are
// the variables' value texts in their display formats, with a decimal point and no grouping
// whatever the user's number format, refreshed every second from five seconds after the items
// were built. Runs in the GUI thread; the serving
// itself is done by platform::dde::DdeServer on its own thread.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dde/DdeServer.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TSystem;
class TZmienna;

// The running program's file name without its extension ("Kalvero").
std::string ProgramServiceName();

class TSvrDde : public QObject {
public:
    static constexpr const char* kTopic = "Dane";
    static constexpr int kTimerMs = 1000;
    // Seconds after BuildItems before the first texts are set.
    static constexpr double kFirstUpdateSeconds = 5.0;

    // Publishes the service at once (a name another server holds leaves it unpublished, see
    // PublishError); no items, updating off.
    TSvrDde(TSystem& tree, const platform::Clock& clock, const std::string& service = ProgramServiceName(),
            QObject* parent = nullptr);
    // Frees the items and ends the service.
    ~TSvrDde() override;

    // Run mode begins: FreeItems, then BuildItems.
    void Start();
    // Edit mode begins: the items stay, their texts stop changing.
    void Stop();
    void BuildItems();
    // Also when a configuration is closed: every item removed and every conversation ended.
    void FreeItems();
    // The timer's work: after the first five seconds, every call sets every item's text.
    void UpdateItems(double now);
    void Timer1Timer();

    // Whether the variables of a top-level object of the kind are published.
    static bool IsPublishedKind(int32_t kind);

    bool Published() const { return server_.IsOpen(); }
    const std::string& PublishError() const { return publishError_; }
    const std::string& Service() const { return service_; }
    platform::dde::DdeServer& Server() { return server_; }
    size_t ItemCount() const { return items_.size(); }
    bool Updating() const { return updating_ != 0; }
    bool TimerActive() const { return timer_.isActive(); }

private:
    struct Item {
        platform::dde::DdeServer::ItemId id;
        TZmienna* variable; // not owned
    };

    TSystem& tree_;
    const platform::Clock& clock_;
    std::string service_;
    std::string publishError_;
    platform::dde::DdeServer server_;
    QTimer timer_;
    std::vector<Item> items_;
    bool haveList_ = false;
    double nextUpdate_ = 0.0;
    int updating_ = 0;
    std::string text_; // reused for every item
};

} // namespace kalvero
