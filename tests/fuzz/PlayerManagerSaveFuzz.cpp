// libFuzzer harness: the player manager's saved part ("GGLPlayerManager.bin")
// read through its field tables (binary object stream, self-describing,
// pointed objects as copies), adopted by a manager, then turned, queried and
// changed a little. What was adopted is written again, must read back and
// must be adopted whole. Seeds: qn_fuzz_seeds.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/PlayerManager.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <vector>

namespace {

QN::TReleasePtr<QN::CBinarySerializer> Serializer() {
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
}

// Players 1-8 present, as a running game has them.
void EnsureWorld() {
    static EGL::CGLEGameLogic* world = [] {
        EGL::CGLEGameLogic* made = EGL::CGLEGameLogic::Create({});
        made->NewMap(8, 8);
        return made;
    }();
    (void)world;
}

void Exercise(GGL::CPlayerStatus& status) {
    status.Tick();
    std::vector<int32_t> ids;
    status.GetAllQuests(ids);
    if (!ids.empty())
        status.SetQuestType(ids.front(), 0, true);
    ids.clear();
    status.GetAllTributes(ids);
    for (int32_t id : ids)
        status.HasResources(*status.GetTributeCosts(id), true);
    status.GetRegularTaxPerWorker();
    status.GetTaxMotivationChange();
    status.GetAverageMotivation(0);
    status.SetGameState(status.playerGameState + 1);
    status.GetDiplomacy().SetState(1, GGL::DiplomacyHostile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureWorld();
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    GGL::CPlayerManager players;
    {
        GGL::CPlayerManager::CSaved saved;
        Serializer()->DeserializeStruct(&stream, &saved, GGL::CPlayerManager::GetSaveFieldTable());
        players.AdoptLoaded(saved);
    }
    for (int player = 1; player <= GGL::CPlayerManager::MaxPlayer; ++player)
        if (GGL::CPlayerStatus* status = players.GetPlayer(player))
            Exercise(*status);

    QN::CMemoryStream written;
    {
        GGL::CPlayerManager::CSaved saved;
        players.FillSave(saved);
        Serializer()->SerializeStruct(&written, &saved, GGL::CPlayerManager::GetSaveFieldTable(), 0);
    }
    written.SetPosition(0);
    GGL::CPlayerManager again;
    GGL::CPlayerManager::CSaved reread;
    if (!Serializer()->DeserializeStruct(&written, &reread, GGL::CPlayerManager::GetSaveFieldTable()))
        QnFuzz::Violated("a player manager the writer wrote does not read back");
    if (!again.AdoptLoaded(reread))
        QnFuzz::Violated("a player manager written from adopted statuses is not adopted whole");
    return 0;
}
