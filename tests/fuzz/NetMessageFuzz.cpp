// libFuzzer harness: the session's messages 100, 200 and 201 at a host and
// a client in a running game of two players. The input is a run of parts
// [op][length, 2 bytes little-endian][bytes]: op bits 0-1 the message (100,
// 200, 201) or 3 a turn on both machines, bit 2 the client as receiver (else
// the host), bits 3-4 the sender (the host, the client, an unknown address,
// 0). Checks: what reaches a game carries a player slot 0-8, and no command
// reaches it from a message 100 (commands run only in their net tick).
// Seeds: tests/net/NetFuzzSeeds.h.
#include "net/FakeSession.h"
#include "net/NetFuzzSeeds.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace ENetworkX;
using namespace NetTest;

class CCheckingSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        if (event.GetSender() < 0 || event.GetSender() > 8)
            QnFuzz::Violated("an event reached the game without a player slot");
        if (inBatch)
            QnFuzz::Violated("a command reached the game from a message 100");
        ++events;
    }
    int events = 0;
    bool inBatch = false;  // a message 100 is being handled
};

struct CSession {
    FakeEnvironment env;
    CNetworkConfigurationData config;
    Machine host{nullptr, NetworkAddress::Host, env, config};
    Machine client{nullptr, ClientAddress, env, config};
    CCheckingSink hostGame;
    CCheckingSink clientGame;

    CSession() {
        for (Machine* m : {&host, &client}) {
            QnFuzz::Check(m->manager->StartNetwork() && m->manager->StartSession());
            m->manager->SetSinks(m == &host ? &hostGame : &clientGame, nullptr);
        }
        JoinSlots({&host, &client});
        const CEventGameInformation start = MakeStartEvent(host.manager->GetGameInformation());
        QnFuzz::Check(host.manager->SendEventToAll(start));
        CTickPacket batch;
        CEventWriter writer;
        batch.AddEvent(writer, start);
        client.manager->ReceiveEventBatch(NetworkAddress::Host, batch.GetSize(), batch.GetData());
        QnFuzz::Check(host.manager->SetGameStarted() && client.manager->SetGameStarted());
    }

    void Turn() {
        for (Machine* m : {&host, &client}) {
            if (m->manager->CanRunNextGameTick())
                m->manager->OnGameTick(++m->turn);
        }
        env.clock += 0.1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t senders[] = {NetworkAddress::Host, ClientAddress, 0x0A0000FF, 0};
    CSession session;
    int parts = 0;
    for (size_t at = 0; at + 3 <= size && parts < 64; ++parts) {
        const uint8_t op = data[at];
        const auto length = static_cast<uint32_t>(std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3));
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        CNetworkManager& receiver = (op & 4) ? *session.client.manager : *session.host.manager;
        const uint32_t sender = senders[(op >> 3) & 3];
        switch (op & 3) {
        case 0:
            session.hostGame.inBatch = session.clientGame.inBatch = true;
            receiver.ReceiveEventBatch(sender, length, bytes);
            session.hostGame.inBatch = session.clientGame.inBatch = false;
            break;
        case 1:
            receiver.ReceiveClientCommands(sender, length, bytes);
            break;
        case 2:
            receiver.ReceiveHostNetTick(sender, length, bytes);
            break;
        default:
            session.Turn();
            break;
        }
    }
    return 0;
}
