#pragma once
// The settings of a port in socket mode whose peer is a test's server on 127.0.0.1.
#include "kalvero/comm/PortSettings.h"
#include "kalvero/model/PortRecord.h"

namespace test_support {

inline kalvero::TPortSettings LoopbackSocketSettings(int protocol, int peerPort, int timeoutMs, int index = 0)
{
    kalvero::TPortSettings s = kalvero::TPortSettings::Defaults(index);
    s.protocol = protocol;
    s.lineMode = kalvero::lmSocket;
    s.timeout = timeoutMs;
    s.socketPort = peerPort;
    s.SetHost("127.0.0.1");
    return s;
}

} // namespace test_support
