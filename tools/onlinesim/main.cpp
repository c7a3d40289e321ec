// The online service's test server for manual runs: listens on 127.0.0.1 with
// ephemeral ports, prints them, and serves until the given number of seconds
// has passed (default 60). With "router" after the seconds it answers the
// log-in requests as the router and runs a wait module on a second listener,
// the lobby with a lobby server on a third, and a chat server on a fourth; with "proxy" it is a service's
// proxy, whose JOINWAITMODULE answer carries a ticket and whose "ladderquery"
// service answers from its ladder table. A file name after that gets a trace
// of every message received (passwords shown as "<redacted>").
#include "online/TraceLog.h"
#include "platform/os/win32/SystemInfo.h"
#include "tools/onlinesim/OnlineSim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    if (seconds <= 0 || seconds > 86400) {
        std::fprintf(stderr, "usage: onlinesim [seconds, 1 to 86400] [router|proxy] [trace file]\n");
        return 2;
    }
    OnlineSim::Behaviour behaviour;
    const bool proxy = argc > 2 && std::strcmp(argv[2], "proxy") == 0;
    const bool router = argc > 2 && std::strcmp(argv[2], "router") == 0;
    behaviour.router.enabled = proxy || router;
    behaviour.lobby.enabled = router;
    behaviour.chat = router;
    if (proxy)
        behaviour.router.ticket = "ticket";
    OnlineSim::Server server(behaviour);
    if (!server.Start()) {
        std::fprintf(stderr, "onlinesim: no ports on 127.0.0.1\n");
        return 1;
    }
    clTraceLog trace;
    if (argc > 3) {
        trace.SetFileName(argv[3]);
        if (!trace.Open(clTraceLog::kCreate)) {
            std::fprintf(stderr, "onlinesim: cannot write %s\n", argv[3]);
            return 1;
        }
        server.SetTrace(&trace);
    }
    std::printf("onlinesim: TCP 127.0.0.1:%u, UDP 127.0.0.1:%u\n", server.TcpPort(), server.UdpPort());
    if (const OnlineSim::Server* wait = server.WaitModule())
        std::printf("onlinesim: wait module TCP 127.0.0.1:%u\n", wait->TcpPort());
    if (const OnlineSim::Server* lobby = server.LobbyServer())
        std::printf("onlinesim: lobby server TCP 127.0.0.1:%u\n", lobby->TcpPort());
    if (const OnlineSim::ChatServer* chat = server.Chat())
        std::printf("onlinesim: chat server TCP 127.0.0.1:%u\n", chat->Port());
    std::fflush(stdout);
    const uint32_t start = Win32::GetTickCount();
    while (Win32::GetTickCount() - start < static_cast<uint32_t>(seconds) * 1000u) {
        server.Pump();
        Win32::Sleep(5);
    }
    return 0;
}
