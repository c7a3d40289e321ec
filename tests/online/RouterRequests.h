#pragma once

#include "online/Connection.h"
#include "online/DataList.h"
#include "platform/os/win32/SystemInfo.h"
#include "tools/onlinesim/OnlineSim.h"
#include "tools/onlinesim/SimWire.h"

#include <string>
#include <vector>

namespace OnlineTest {

// Pumps the client's router connection and the test server for a while, then
// answers the texts of the bodies of the 204s the router received so far.
inline std::vector<std::string> RouterRequests(CConnection& router, OnlineSim::Server& server) {
    for (int i = 0; i < 30; ++i) {
        router.Pump();
        server.Pump();
        Win32::Sleep(1);
    }
    std::vector<std::string> bodies;
    for (const OnlineSim::Received& received : server.Messages(0)) {
        clDataList list;
        if (received.id == 204 && OnlineSim::ListFromBytes(received.body, list)) {
            ExtAlloc::string text;
            list.AppendText(text);
            bodies.emplace_back(text.begin(), text.end());
        }
    }
    return bodies;
}

}  // namespace OnlineTest
