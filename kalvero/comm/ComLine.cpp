/*
 * Adapts a serial device to the line interface. Configure stores the format and write style, and
 * Open applies them after opening the device. Write and Read go through the serial line without
 * waiting. format_ and write_ are state that Configure, Open and Write all read, so Configure may
 * come before or after Open.
 */
#include "kalvero/comm/ComLine.h"

#include <algorithm>

namespace kalvero {

void TComLine::Configure(const std::string& format, TComWrite write)
{
    format_ = format;
    write_ = write;
    if (serial_.isOpen())
        ApplyFormat();
}

void TComLine::ApplyFormat()
{
    platform::LineSettings ls;
    // A format that does not parse leaves the device's settings as they were, and RTS is dropped
    // either way.
    if (platform::parseLineSettings(format_, ls))
        serial_.apply(ls);
    // No toggle mode to switch on here: an RTS write raises and drops RTS itself.
    serial_.setRts(false);
}

int TComLine::Open(const TLineTarget& target)
{
    if (target.device.empty() || serial_.open(target.device) < 0)
        return LineNoDevice;
    ApplyFormat();
    // Purging after the format is applied keeps bytes received before the open out of the first
    // read.
    serial_.purge();
    return LineOpened;
}

TLineWrite TComLine::Write(std::span<const uint8_t> bytes)
{
    // A negative pending count means the device is gone, so nothing is written and Vanished is
    // reported.
    if (serial_.pending() < 0)
        return {0, TLineFault::Vanished};
    serial_.clearBreak();
    long n = 0;
    switch (write_) {
    case TComWrite::Plain: n = serial_.write(bytes); break;
    case TComWrite::WithRts: n = serial_.writeWithRts(bytes); break;
    case TComWrite::None: break;
    }
    // A negative count from the device becomes 0 written with no fault, and TComWrite::None always
    // reports 0.
    return {n > 0 ? int(n) : 0, TLineFault::None};
}

int TComLine::Read(std::span<uint8_t> into)
{
    const int waiting = serial_.pending();
    if (waiting <= 0)
        return waiting < 0 ? -1 : 0;
    // Reads only what is pending, so it never waits: with 10 bytes pending and a 4-byte span, want
    // is 4.
    const size_t want = std::min(size_t(waiting), into.size());
    size_t got = 0;
    while (got < want) {
        const long n = serial_.read(into.subspan(got, want - got));
        if (n < 0)
            return -1;
        // A read of 0 ends early and returns what was gathered so far.
        if (n == 0)
            break;
        got += size_t(n);
    }
    return int(got);
}

} // namespace kalvero
