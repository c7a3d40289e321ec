/*
 * Boils the running game down to five checksums so that two runs can be compared part by part.
 * ComputeStateDigest takes the sync checksum from the logic, feeds the world values itself and
 * leaves entities, effects and players to one function each. All of them push words through a
 * CDigestPart, where order counts: adding, dropping or swapping a fed value changes the result, so
 * digests compare only between builds that feed the same sequence.
 */
#include "logic/game/StateDigest.h"

#include "core/Crc32.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"

#include <bit>
#include <cstdio>

namespace GGL {

namespace {

// Must cover the highest good id, or changes in the goods above it would go unseen in the players
// part.
constexpr int32_t DigestGoodCount = 17;

// One part of the digest: a CRC-32 fed with 32-bit words, least significant byte first.
class CDigestPart {
public:
    // Splitting by shifts gives the same bytes on a machine of either byte order: 0x01020304 is
    // fed as 04 03 02 01.
    void Word(uint32_t word) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        QN::CRC32Update(m_crc, bytes, sizeof bytes);
    }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
    // Comparing bits is stricter than comparing values: 0.0 and -0.0 are equal as floats but give
    // different words.
    void Float(float value) { Word(std::bit_cast<uint32_t>(value)); }
    // The length goes in first to mark where the text ends, so its last characters cannot pass for
    // the start of the next value. An empty text still feeds one word.
    void Text(const std::string& text) {
        Word(static_cast<uint32_t>(text.size()));
        QN::CRC32Update(m_crc, text.data(), static_cast<uint32_t>(text.size()));
    }
    // The running value is returned without a final inversion, so a part that was fed nothing
    // answers 0xFFFFFFFF.
    uint32_t Value() const { return m_crc; }

private:
    uint32_t m_crc = 0xFFFFFFFF;
};

// Packs the nine states into bits 0 to 8 in the order listed: an entity that is only registered
// and visible gives bits 0 and 6, which is 65. A new state belongs at the end, as one inserted
// earlier would shift the bits after it.
uint32_t EntityFlags(const EGL::CGLEEntity& entity) {
    const bool flags[] = {entity.IsRegistered(),     entity.IsDestroyed(),      entity.IsSuspended(),
                          entity.HasValidPosition(), entity.IsFiledInRegions(), entity.IsOnWater(),
                          entity.IsVisible(),        entity.IsInvulnerable(),   entity.IsStandardBehaviorActive()};
    uint32_t word = 0;
    for (size_t i = 0; i < std::size(flags); ++i)
        word |= flags[i] ? 1u << i : 0u;
    return word;
}

uint32_t EntitiesDigest(const EGL::CGLEEntityManager& store) {
    CDigestPart part;
    for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
        const EGL::CGLEEntity* entity = store.GetSlot(s).item;
        if (!entity)
            continue;
        // Empty slots are skipped without a trace, so the slot number is fed to tell the same
        // entity in another slot apart.
        part.Int(s);
        part.Word(entity->GetID());
        part.Word(entity->GetType());
        part.Int(entity->GetPlayer());
        part.Word(entity->GetModel());
        part.Float(entity->GetPosition().x);
        part.Float(entity->GetPosition().y);
        part.Float(entity->GetOrientation());
        part.Float(entity->GetScale());
        part.Int(entity->GetHealth());
        part.Word(EntityFlags(*entity));
        part.Word(entity->GetTaskListID());
        part.Word(entity->GetTaskIndex());
        part.Int(entity->GetTaskState());
        part.Word(entity->GetTaskListStart());
        part.Word(entity->GetEntityState());
        part.Word(static_cast<uint32_t>(entity->GetBehaviorCount()));
        part.Text(entity->GetName());
    }
    return part.Value();
}

uint32_t EffectsDigest(const EGL::CGLEEffectManager* store) {
    CDigestPart part;
    // A null store ends the loop at once and gives the same value as a store without effects.
    for (int32_t s = 1; store && s <= store->GetHighestUsedSlot(); ++s) {
        const EGL::CEffect* effect = store->GetSlot(s).item;
        if (!effect)
            continue;
        part.Int(s);
        part.Word(effect->GetID());
        part.Word(effect->GetType());
        part.Int(effect->GetPlayer());
        part.Float(effect->GetPosition().x);
        part.Float(effect->GetPosition().y);
        part.Word(effect->GetStartTurn());
        part.Word(effect->GetFlags());
    }
    return part.Value();
}

uint32_t PlayersDigest(const CPlayerManager& players) {
    CDigestPart part;
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player) {
        const CPlayerStatus* status = players.GetPlayer(player);
        if (!status)
            continue;
        // The player number shows which players are absent: the same status held by player 2
        // instead of player 1 gives another digest.
        part.Int(player);
        for (int32_t good = 1; good <= DigestGoodCount; ++good) {
            // For a good without a raw form both calls return the same amount, which is then fed
            // twice.
            part.Float(status->resources.GetAmount(good, false));
            part.Float(status->resources.GetAmount(good, true));
        }
        part.Int(status->taxLevel);
        part.Float(status->taxAmountFactor);
        part.Float(status->currentMaxMotivation);
        part.Int(status->playerGameState);
        part.Int(status->numberOfBuyableHeros);
        part.Word(status->workerAlarmMode ? 1u : 0u);
        part.Int(status->alarmRechargeTime);
        part.Word(status->technologyStates.GetDigest());
    }
    return part.Value();
}

}  // namespace

uint32_t CStateDigest::Combined() const {
    CDigestPart part;
    // The parts are fed in the order of their declaration; changing it changes the combined word
    // even when each part is equal.
    for (const uint32_t word : {sync, world, entities, effects, players})
        part.Word(word);
    return part.Value();
}

std::string CStateDigest::ToString() const {
    // The finished line has 80 characters plus the terminator, so it fits. A further part or a
    // longer label has to be counted against the 96.
    char text[96];
    std::snprintf(text, sizeof text, "sync %08x world %08x entities %08x effects %08x players %08x", sync, world,
                  entities, effects, players);
    return text;
}

CStateDigest ComputeStateDigest(CGLGameLogic& logic) {
    CStateDigest digest;
    logic.GetSyncChecksum(&digest.sync);
    EGL::CGLEGameLogic& engine = logic.GetEngine();
    const EGL::CGLEEntityManager& entities = engine.GetEntityManager();
    const EGL::CGLEEffectManager* effects = EGL::GetEffectManager();
    CDigestPart world;
    const EGL::CGameTime& time = engine.GetGameTime();
    world.Word(time.currentTurn);
    world.Float(time.globalMoveSpeedModifier);
    world.Word(engine.GetRandomSeed());
    world.Int(entities.GetHighestUsedSlot());
    world.Int(entities.GetNumberOfItems());
    // A missing effect store counts as 0 for both values, so the number of words fed stays the
    // same.
    world.Int(effects ? effects->GetHighestUsedSlot() : 0);
    world.Int(effects ? effects->GetNumberOfItems() : 0);
    digest.world = world.Value();
    digest.entities = EntitiesDigest(entities);
    digest.effects = EffectsDigest(effects);
    digest.players = PlayersDigest(logic.GetPlayerManager());
    return digest;
}

}  // namespace GGL
