// The lock-step gate a game mode asks every frame, and the host's work on
// one net tick: reading and merging the contributions of eight players and
// executing the merged packet. The gate allocates nothing.
#include "support/AllocationCounter.h"
#include "core/Event.h"
#include "net/EventGameInformation.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"
#include "net/NetworkManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace ENetworkX;

constexpr uint32_t CommandId = 0x11002;
constexpr uint32_t FirstClient = 0x0A000001;
constexpr int Users = 8;

// Answers with fixed values: the game is not paused and no player has left. Nothing here moves the
// clock from 100, so no time passes for the manager during the measurement.
class CQuietEnvironment : public INetworkSessionEnvironment {
public:
    double GetClock() override { return clock; }
    std::string GetText(const char* key) override { return key; }
    bool IsGamePaused() override { return false; }
    bool GetPlayerLeftLogicFlag(int32_t) override { return false; }
    void DoQuitGame() override {}
    double clock = 100.0;
};

// A host whose clients never answer: its sends go nowhere.
class CSilentHandler : public INetworkHandler {
public:
    // This and the send methods report success, so the manager meets no network failure although
    // nothing is sent.
    bool Init(bool) override { return true; }
    bool Connect(uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    void Shutdown() override {}
    bool Update() override { return true; }
    void StopBroadcast() override {}
    // Gives the manager the host's address, the same one that slot 1 gets in the player table.
    uint32_t GetLocalAddress() const override { return NetworkAddress::Host; }
    bool SendToAll(uint16_t, const uint8_t*, uint32_t) override { return true; }
    bool SendToHost(uint16_t, const uint8_t*, uint32_t) override { return true; }
    bool SendTo(uint16_t, const uint8_t*, uint32_t, uint32_t) override { return true; }
    // Must agree with the number of players entered in the start event.
    int32_t GetNumberOfUsers() const override { return Users; }
    std::string GetUserName(uint32_t) const override { return "user"; }
    std::string GetUserAccountName(uint32_t) const override { return ""; }
    int32_t GetMinimumConnectionKind() const override { return 2; }
    void PingAll() override {}
    void ResetPings() override {}
    int32_t GetHighestPing() const override { return 0; }
    void ClearTraffic() override {}
    std::string GetStatisticsText() const override { return ""; }
};

// Slot 1 is the host itself. The clients follow without a gap: slot 2 gets FirstClient and slot 8
// gets FirstClient + 6.
uint32_t AddressOfSlot(int slot) {
    return slot == 1 ? NetworkAddress::Host : FirstClient + static_cast<uint32_t>(slot - 2);
}

// Reports the average per iteration, so even one allocation in every second call would show up, as
// 0.5.
void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// The host of eight users in its first net ticks, held by clients that have not sent.
void BM_CanRunNextGameTickEightUsers(benchmark::State& state) {
    // These objects are declared before the manager that receives them, so they outlive it.
    CQuietEnvironment environment;
    CNetworkConfigurationData configuration;
    CNetworkStartUp startUp;
    CEventClassFilter classes;
    CNetworkManager host(std::make_unique<CSilentHandler>(), environment, configuration, startUp, classes);
    host.StartNetwork();
    host.StartSession();
    // The start event describes the game to the host: eight players, each with its own address and
    // an id made from the slot number. It is sent after the session has started and before the
    // game is marked as started.
    CEventGameInformation start(EventId::StartGame, NetworkAddress::Host, 0);
    start.SetMaximumNumberOfHumanPlayers(Users);
    for (int slot = 1; slot <= Users; ++slot) {
        start.GetPlayerEntry(slot)->networkAddress = AddressOfSlot(slot);
        start.GetPlayerEntry(slot)->userGuid = CGUID(slot, 1, 1, 1);
    }
    host.SendEventToAll(start);
    host.SetGameStarted();
    int32_t turn = 0;
    // Runs the ticks the host may run without its clients. Because they never send, the gate
    // closes at some point and ends this loop, and the closed gate is what gets measured.
    while (host.CanRunNextGameTick())
        host.OnGameTick(++turn);
    // Taken after the ticks above, so that only the gate's own allocations are counted.
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(host.CanRunNextGameTick());
    ReportAllocations(state, before);
}
BENCHMARK(BM_CanRunNextGameTickEightUsers);

// Stands in for the host's side of the exchange: outgoing messages are dropped, and each executed
// event arrives in HandleEvent.
class CCountingPeer : public INetTickPeer {
public:
    uint32_t GetLocalAddress() const override { return NetworkAddress::Host; }
    bool IsHost() const override { return true; }
    void SendMessage(uint32_t, uint32_t, const uint8_t*, uint32_t) override {}
    bool HandleEvent(QN::CEvent& event) override {
        // Adds up the sender values and does not count events. The sum only gives the execution a
        // visible effect, so that it cannot be optimized away.
        handled += event.GetSender();
        return true;
    }
    int64_t handled = 0;
};

// Eight contributions of 20 commands each: checked and merged as they
// arrive, then the merged packet executed.
void BM_MergeAndExecuteNetTick(benchmark::State& state) {
    CEventGameInformation info;
    info.SetMaximumNumberOfHumanPlayers(Users);
    for (int slot = 1; slot <= Users; ++slot) {
        // Here slot 1 has a client address too, unlike in AddressOfSlot, so all eight
        // contributions arrive the same way. The addresses run from FirstClient + 1 to FirstClient
        // + 8.
        info.GetPlayerEntry(slot)->networkAddress = FirstClient + static_cast<uint32_t>(slot);
        info.GetPlayerEntry(slot)->userGuid = CGUID(slot, 1, 1, 1);
    }
    CCountingPeer peer;
    CFaultLog faults;
    CNetTickExchange exchange(peer, info, CEventClassFilter(), faults);
    CEventWriter writer;
    // The packets are built once before the timing, so writing the commands is not part of the
    // result.
    std::vector<std::unique_ptr<CTickPacket>> contributions;
    for (int slot = 1; slot <= Users; ++slot) {
        CTickPacket& packet = *contributions.emplace_back(std::make_unique<CTickPacket>());
        // All contributions carry tick 0, the tick under which the merged packet is looked up
        // later.
        packet.SetTick(0);
        for (int command = 0; command < 20; ++command)
            packet.AddEvent(writer, CEvent3Integers(CommandId, 0, slot, slot, command, 0));
    }
    for (auto _ : state) {
        // The same packets for tick 0 come again in every iteration, so the exchange is started
        // anew each time.
        exchange.Start(4);
        for (int slot = 1; slot <= Users; ++slot) {
            const CTickPacket& packet = *contributions[slot - 1];
            // The address must be the one entered for the slot above, since it is what tells the
            // exchange who sent the packet.
            exchange.ReceiveClientCommands(FirstClient + static_cast<uint32_t>(slot), packet.GetSize(),
                                           packet.GetData());
        }
        exchange.ExecutePacket(*exchange.GetCollectedPackets().Find(0, false));
    }
    benchmark::DoNotOptimize(peer.handled);
    // The library multiplies the 160 commands by the iterations and divides by the time: at 0.1 ms
    // per iteration it reports 1.6 million commands per second.
    state.counters["commands"] = benchmark::Counter(Users * 20, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeAndExecuteNetTick);

}  // namespace
