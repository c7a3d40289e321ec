/*
 * Times player commands on their way from bytes to their handlers. The commands are first written
 * to one memory stream as pairs of sender and event. The timed loop rewinds that stream, rebuilds
 * each event, stamps it with its sender and posts it to the game logic. Writing and reading share
 * one field table, so the two sides agree on the layout.
 */
#include "BenchRules.h"

#include "core/BinarySerializer.h"
#include "core/FieldTable.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/NetEvents.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

struct CCommand {
    int32_t sender = 0;
    // A plain pointer without ownership: it refers to a local event while writing and to a newly
    // made one after reading, which the reader must delete.
    QN::CEvent* event = nullptr;
};

const QN::CFieldInfo* CommandTable() {
    // Static, because the caller receives a pointer to it. The End entry marks where the table
    // stops.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Sender", QN_FIELD_OFFSET(CCommand, sender), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CCommand, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

// 10^5 player commands read from their serialised form (as a command queue or
// a replay holds them), checked against their sender and handled: taxes,
// tributes and diplomacy of the eight players.
void BM_PlayerCommandsDecodeAndDispatch100k(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create({});
    logic->GetEngine().NewMap(64, 64);
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout, QN::IBinarySerializer::ReferenceCopies));
    QN::CMemoryStream stream;
    constexpr int Commands = 100000;
    for (int i = 0; i < Commands; ++i) {
        const int32_t player = 1 + i % 8;
        EGL::CNetEventPlayerID tax(0x1100D);
        tax.playerId = player;
        EGL::CNetEventPlayerIDAndInteger tribute(0x11026);
        tribute.playerId = player;
        tribute.value = i;
        EGL::CNetEvent2PlayerIDsAndInteger diplomacy(0x11027);
        diplomacy.playerId1 = player;
        // The offset of 3 keeps the second player different from the first. For i = 5, player 6
        // sends a diplomacy command about player 1 with value 3.
        diplomacy.playerId2 = 1 + (i + 3) % 8;
        diplomacy.value = 1 + i % 3;
        QN::CEvent* const events[] = {&tax, &tribute, &diplomacy};
        CCommand command{player, events[i % 3]};
        serializer->SerializeStruct(&stream, &command, CommandTable(), 0);
    }
    for (auto _ : state) {
        // Writing, and each earlier pass, leaves the position at the end of the stream.
        stream.SetPosition(0);
        for (int i = 0; i < Commands; ++i) {
            CCommand command;
            serializer->DeserializeStruct(&stream, &command, CommandTable());
            // Takes over the event made by the serializer, so it is deleted once it has been
            // handled.
            std::unique_ptr<QN::CEvent> event(command.event);
            event->SetSender(command.sender);
            logic->PostEvent(*event);
        }
    }
    state.SetItemsProcessed(state.iterations() * Commands);
    logic->Release();
}
BENCHMARK(BM_PlayerCommandsDecodeAndDispatch100k)->Unit(benchmark::kMillisecond);

}  // namespace
