/*
 * Owns the global array of ports and copies stored settings between the ports and configuration
 * records. It also maps COM indexes to serial device paths and supplies the waits that ports use
 * between looks at their lines. The record copies do nothing until ConstructPorts has run.
 */
#include "kalvero/comm/Ports.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>

#include "platform/ini/IniFile.h"

namespace kalvero {

TPortArray Ports;

TPort& TPortArray::operator[](int index)
{
    // Precondition: the ports exist and index is 0 to PortCount - 1. The assert is the only check.
    assert(ports_ && index >= 0 && index < PortCount);
    return *ports_[size_t(index)];
}

void ConstructPorts(const TPortEnvironment& env)
{
    // The ports are built in a local array and moved in at the end, so Constructed() never reports
    // true while some are still missing.
    auto ports = std::make_unique<std::unique_ptr<TPort>[]>(PortCount);
    for (int i = 0; i < PortCount; ++i)
        ports[size_t(i)] = std::make_unique<TPort>(i, env);
    Ports.ports_ = std::move(ports);
}

void DestroyPorts() { Ports.ports_.reset(); }

static_assert(kStoredPortCount == PortCount);

void PortsFromRecords(const PortRecords& records)
{
    if (!Ports.Constructed())
        return;
    for (int i = 0; i < PortCount; ++i) {
        // Each port is locked only while its own record is copied, so the ports are never all held
        // at once.
        TPortLock lock(Ports[i]);
        Ports[i].StoreSettings(records[size_t(i)]);
    }
}

void PortsToRecords(PortRecords& records)
{
    if (!Ports.Constructed())
        return;
    for (int i = 0; i < PortCount; ++i) {
        TPortLock lock(Ports[i]);
        records[size_t(i)] = Ports[i].StoredSettings();
    }
}

// Indexes are 0-based and names 1-based: index 0 gives COM1.
std::string ComPortName(int index) { return "COM" + std::to_string(index + 1); }

std::string SerialPortMap::DevicePath(int index) const
{
    if (index < 0 || index >= PortCount)
        return {};
    const std::string& p = paths_[size_t(index)];
    // An empty entry falls back to the numbered ttyS device: index 3 gives /dev/ttyS3. An
    // out-of-range index gives an empty path.
    return p.empty() ? "/dev/ttyS" + std::to_string(index) : p;
}

void SerialPortMap::Set(int index, std::string path)
{
    if (index >= 0 && index < PortCount)
        paths_[size_t(index)] = std::move(path);
}

void SerialPortMap::Load(const platform::IniFile& ini)
{
    for (int i = 0; i < PortCount; ++i) {
        // The key is the COM name in section SerialPorts; a missing or empty value keeps the path
        // already set.
        std::string p = ini.readString("SerialPorts", ComPortName(i), "");
        if (!p.empty())
            paths_[size_t(i)] = std::move(p);
    }
}

void TPortWaiter::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void TPortWaiter::WaitInput(int fd, int ms)
{
    // With no descriptor there is nothing to poll, so the wait is a plain sleep.
    if (fd < 0) {
        Pause(ms);
        return;
    }
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        // After a signal interrupts poll, it is started again with the full ms.
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // A hung-up descriptor (a socket at its end of stream, a pty whose other side closed)
    // reports readable at once with nothing to read; pause instead of letting the caller spin.
    int waiting = 0;
    if (r > 0 && (!(p.revents & POLLIN) || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0))
        Pause(ms);
}

void TPortWaiter::WaitWritable(int fd, int ms)
{
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        // The result is not used: this only bounds how long the caller waits for the descriptor to
        // become writable.
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
}

TPortWaiter& SystemWaiter()
{
    static TPortWaiter w;
    return w;
}

} // namespace kalvero
