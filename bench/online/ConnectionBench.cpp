// The connection's paths: 1 MB of service messages of about 1 KB each through
// encoding, the send queue, a byte FIFO and the stream reader into the
// receive queue; and connecting to, and the key exchange with, the test
// server onlinesim on 127.0.0.1.
#include "online/ConnectElem.h"
#include "online/DataList.h"
#include "online/Fifo.h"
#include "online/GSMessage.h"
#include "online/MessageReader.h"
#include "online/MsgQueues.h"
#include "online/SecondsClock.h"
#include "online/crypto/CryptoSession.h"
#include "online/hooks/SdkAlloc.h"
#include "tools/onlinesim/OnlineSim.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kMessages = 1024;

void FillBody(clDataList& body, int seed) {
    char text[32];
    std::snprintf(text, sizeof(text), "player%04d", seed);
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    for (int row = 0; row < 12; ++row) {
        clDataList entry;
        entry.AddString(text);
        entry.AddLong(seed * 31 + row);
        entry.AddBinary(bytes, 44);
        body.AddList(entry);
    }
}

void BM_MessagesThroughQueuesAndFifo(benchmark::State& state) {
    CCryptoSession session(1);
    std::vector<std::unique_ptr<clDataList>> bodies;
    for (int i = 0; i < kMessages; ++i) {
        bodies.push_back(std::make_unique<clDataList>());
        FillBody(*bodies.back(), i);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        clSendMsgQueue sendQueue;
        for (int i = 0; i < kMessages; ++i) {
            clGSMessage message(&session, 100, 0, 4, 8, bodies[i].get());
            sendQueue.Add(0, message);
        }
        clFifo stream;
        clRcvMsgQueue receiveQueue;
        while (sendQueue.m_count > 0) {
            uint32_t length = 0;
            uint8_t* chunk = sendQueue.PeekChunk(1000, length);
            stream.Push(chunk, length);
            bytes += length;
            ENetworkVexlink::SdkFree(chunk);
            sendQueue.PopBytes(length);
            clReadStreamMessages(stream, &session, receiveQueue);
        }
        if (receiveQueue.m_count != kMessages)
            state.SkipWithError("messages were lost");
        while (clMessage* message = receiveQueue.PopMessage())
            delete message;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MessagesThroughQueuesAndFifo)->Unit(benchmark::kMillisecond);

// The system's seconds, pumping the test server at every reading so that it
// answers while the client waits.
class PumpingClock final : public clSecondsClock {
public:
    explicit PumpingClock(OnlineSim::Server& server) : m_server(server) {}
    uint32_t Now() override {
        m_server.Pump();
        return static_cast<uint32_t>(std::time(nullptr));
    }

private:
    OnlineSim::Server& m_server;
};

void BM_ConnectToOnlineSim(benchmark::State& state) {
    OnlineSim::Server server;
    if (!server.Start()) {
        state.SkipWithError("no ports");
        return;
    }
    CCryptoSession keep(1);  // the key pair is made once, not per connection
    for (auto _ : state) {
        clConnectElem element(clConnectElem::kFlagTcp, 0, 4, 1, 105, 0, 0);
        benchmark::DoNotOptimize(element.Connect("127.0.0.1", server.TcpPort(), 0));
        server.Pump();
    }
    server.Pump();
}
BENCHMARK(BM_ConnectToOnlineSim)->Unit(benchmark::kMicrosecond);

void BM_KeyExchangeWithOnlineSim(benchmark::State& state) {
    OnlineSim::Server server;
    if (!server.Start()) {
        state.SkipWithError("no ports");
        return;
    }
    PumpingClock clock(server);
    CCryptoSession keep(1);  // the key pair is made once, not per connection
    for (auto _ : state) {
        clConnectElem element(clConnectElem::kFlagTcp, 0, 4, 1, 105, 0, 0);
        element.SetClock(&clock);
        element.Connect("127.0.0.1", server.TcpPort(), 0);
        if (!element.InitializeSecureTransmission())
            state.SkipWithError("the key exchange failed");
    }
    server.Pump();
}
BENCHMARK(BM_KeyExchangeWithOnlineSim)->Unit(benchmark::kMillisecond);

}  // namespace
