#pragma once
// A register driver polled by the real polling thread from the libmodbus slave over TCP: the
// ports, scheduler and thread are the program's own; the slave answers from its register
// pattern (tests/peers/SlavePattern.h).
#include <memory>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/DriverEngine.h"
#include "tests/peers/Peers.h"

namespace devtest {

class DriverPeer {
public:
    // Takes the device (its variables created) into a tree of its own, on port 0.
    explicit DriverPeer(kalvero::TDriver* dev) : dev_(dev)
    {
        slave_ = peers::ModbusSlave::StartTcp(1);
        kalvero::ConstructPorts();
        if (slave_) {
            kalvero::TPortSettings s = kalvero::TPortSettings::Defaults(0);
            s.protocol = kalvero::ppModbusTcp;
            s.lineMode = kalvero::lmSocket;
            s.timeout = 1000;
            s.socketPort = slave_->port;
            s.SetHost("127.0.0.1");
            kalvero::Ports[0].StoreSettings(s);
        }
        dev_->port = 0;
        dev_->SetPeriod(1);
        dev_->InvalidateValues();
        root_.AddChild(dev_);
    }
    ~DriverPeer()
    {
        thread_.reset();
        scheduler_.reset();
        kalvero::DestroyPorts();
    }
    DriverPeer(const DriverPeer&) = delete;

    bool Started() const { return slave_ != nullptr; }
    // Starts polling and waits until `ready` holds (false after `ms`).
    template <class Ready> bool PollUntil(Ready&& ready, int ms = 10000)
    {
        scheduler_ = std::make_unique<kalvero::TScheduler>(root_);
        thread_ = std::make_unique<kalvero::TZadanie>(*scheduler_);
        thread_->Start();
        return peers::WaitFor(ready, ms);
    }

private:
    kalvero::TDriver* dev_;
    kalvero::TSlownik root_{"System", "", 1};
    std::unique_ptr<peers::ModbusSlave> slave_;
    std::unique_ptr<kalvero::TScheduler> scheduler_;
    std::unique_ptr<kalvero::TZadanie> thread_;
};

} // namespace devtest
