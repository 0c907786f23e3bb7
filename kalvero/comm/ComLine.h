#pragma once
// A COM device as a port's line: its format, and how a frame goes out (plain, with RTS raised
// around it, or not at all).
#include <string>

#include "kalvero/comm/Line.h"
#include "kalvero/comm/PortSettings.h"
#include "platform/serial/SerialLine.h"

namespace kalvero {

class TComLine final : public TLine {
public:
    explicit TComLine(platform::SerialSystem& sys) : serial_(sys) {}

    // The format ("9600,E,7,1") and write style to use; an open line takes the format at once
    // and drops RTS.
    void Configure(const std::string& format, TComWrite write);

    // Opens target.device, applies the format, drops RTS and empties both queues.
    int Open(const TLineTarget& target) override;
    void Close() override { serial_.close(); }
    bool IsOpen() const override { return serial_.isOpen(); }
    int Fd() const override { return serial_.fd(); }
    TLineWrite Write(std::span<const uint8_t> bytes) override;
    int Read(std::span<uint8_t> into) override;

private:
    void ApplyFormat();

    platform::SerialLine serial_;
    std::string format_;
    TComWrite write_ = TComWrite::Plain;
};

} // namespace kalvero
