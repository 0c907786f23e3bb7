#pragma once
// The program's 100 ports, indexes 0 to 99, alive from ConstructPorts to DestroyPorts.
// Callers keep plain references into the array.
#include <memory>

#include "kalvero/comm/Port.h"
#include "kalvero/model/PortRecord.h"

namespace kalvero {

class TPortArray {
public:
    TPort& operator[](int index);
    static constexpr int size() { return PortCount; }
    bool Constructed() const { return ports_ != nullptr; }

private:
    friend void ConstructPorts(const TPortEnvironment&);
    friend void DestroyPorts();
    std::unique_ptr<std::unique_ptr<TPort>[]> ports_;
};

extern TPortArray Ports;

// Program start-up: port i is TPort(i). The environment (clock, serial names, ...) must outlive
// the ports.
void ConstructPorts(const TPortEnvironment& env = TPortEnvironment());
// Program end: closes and destroys the 100 ports.
void DestroyPorts();

// The stored records of a configuration, port i taking record i under its lock: stored, not
// applied, so each takes effect when its port next opens. Nothing happens before ConstructPorts.
void PortsFromRecords(const PortRecords& records);
// The records as the ports hold them, for saving a configuration.
void PortsToRecords(PortRecords& records);

} // namespace kalvero
