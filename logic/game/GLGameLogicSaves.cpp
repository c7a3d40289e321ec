// The game logic's saved parts and the sync checksum.
#include "logic/game/GLGameLogic.h"

#include "core/Crc32.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/game/GameLogicSaveFiles.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/TechnologyStates.h"
#include "logic/game/WeatherHandler.h"

#include <bit>
#include <cstring>

namespace GGL {

namespace {

// Upper bound, inclusive, of the goods loop in GetSyncChecksum: ids 1 to 17 are fed and id 0 is
// skipped.
constexpr int32_t GoodCount = 17;

// Feeds a 32-bit word as its four bytes, least significant first.
void FeedWord(uint32_t& crc, uint32_t word) {
    // Shifting instead of copying the word's memory fixes the byte order on any host: 0x01020304
    // is fed as 04 03 02 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    QN::CRC32Update(crc, bytes, sizeof bytes);
}

// Set while the engine logic loads; its player hooks then leave the player manager alone.
class CEngineLoadingScope {
public:
    explicit CEngineLoadingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Runs on the early return and on an exception too, so a failed engine load cannot leave the
    // flag set.
    ~CEngineLoadingScope() { m_flag = false; }
    // A second copy would clear the flag when it dies, while the first is still in scope.
    CEngineLoadingScope(const CEngineLoadingScope&) = delete;
    CEngineLoadingScope& operator=(const CEngineLoadingScope&) = delete;

private:
    bool& m_flag;
};

// The three files of the folder read into `parts`; false, logged, when one is missing or damaged.
bool ReadParts(const char* folder, SGameLogicParts& parts) {
    // The constructors throw CFileException when the path is too long; Load catches it and returns
    // false. The Fetch calls stop at the first failure, so parsing starts once all three files are
    // in memory.
    CSavePartFile weather(folder, WeatherHandlerFileName);
    CSavePartFile players(folder, PlayerManagerFileName);
    CSavePartFile flags(folder, GameLogicFileName);
    return weather.Fetch() && players.Fetch() && flags.Fetch() &&
           ReadGameLogicParts({weather, players, flags}, parts);
}

}  // namespace

bool CGLGameLogic::Save(const char* folder) {
    try {
        // Built inside the try block, because a path that is too long throws here, before anything
        // is written.
        CSavePartFile weather(folder, WeatherHandlerFileName);
        CSavePartFile players(folder, PlayerManagerFileName);
        CSavePartFile flags(folder, GameLogicFileName);
        // Serialises into memory; the disk is first touched by WriteTemporary below.
        WriteGameLogicParts(*m_weatherHandler, *m_playerManager,
                            SGameLogicFlags{m_globalInvulnerability, m_weatherMachineEffectsActive},
                            {weather, players, flags});
        // Every file is written whole before the first replaces an older one.
        for (const CSavePartFile* file : {&weather, &players, &flags})
            file->WriteTemporary();
        for (const CSavePartFile* file : {&weather, &players, &flags})
            file->ReplaceWithTemporary();
    } catch (const QN::CFileException& e) {
        QN::Log("Save: %s could not be written\n", e.FileName());
        return false;
    }
    if (m_engine->Save(folder))
        return true;
    QN::Log("The game was not saved whole into %s\n", folder ? folder : "");
    return false;
}

bool CGLGameLogic::Load(const char* folder) {
    {
        // The loaded player manager replaces the one the engine's player hooks would change.
        CEngineLoadingScope loading(m_engineLoading);
        // The engine loads first, since the check of the present players below asks the loaded
        // engine who is present.
        if (!m_engine->Load(folder))
            return false;
    }
    // Read into fresh objects, so a missing or damaged file leaves the current weather handler,
    // player manager and flags in place.
    SGameLogicParts parts;
    try {
        if (!ReadParts(folder, parts))
            return false;
    } catch (const QN::CFileException& e) {
        QN::Log("Load: %s could not be read\n", e.FileName());
        return false;
    }
    // Cross-checks the two halves of the save: a player present in the engine must have a status
    // in the loaded manager. This has to precede the moves below, after which no failure is
    // reported.
    EGL::CGLEPlayers* enginePlayers = m_engine->GetPlayers();
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player) {
        if (enginePlayers && enginePlayers->IsPlayerPresent(player) && !parts.players->GetPlayer(player)) {
            QN::Log("Load: %s\\%s has no status of the present player %d\n", folder ? folder : "",
                    PlayerManagerFileName, player);
            return false;
        }
    }
    m_weatherHandler = std::move(parts.weather);
    m_playerManager = std::move(parts.players);
    // The loaded statuses are new objects without this logic's handler, so it is connected again
    // for those that exist.
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player) {
        if (CPlayerStatus* status = m_playerManager->GetPlayer(player))
            status->TechnologyResearched.Connect(this, &CGLGameLogic::OnTechnologyResearched);
    }
    m_globalInvulnerability = parts.flags.globalInvulnerability;
    m_weatherMachineEffectsActive = parts.flags.weatherMachineEffectsActive;
    // Comes after the parts and flags are in place, so code run by the attaching or by the
    // effects' notification finds the loaded state.
    m_engine->GetEntityManager().AttachAllBehaviors();
    if (EGL::CGLEEffectManager* effects = EGL::GetEffectManager())
        effects->NotifyLoadedAll();
    return true;
}

void CGLGameLogic::GetSyncChecksum(uint32_t* checksum) {
    if (!checksum)
        return;
    // The CRC depends on order: engine first, then players by rising id, with each one's goods
    // before the technology digest. Changing the order changes the result for an identical game.
    uint32_t crc = 0;
    m_engine->ComputeChecksum(crc);
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player) {
        const CPlayerStatus* status = m_playerManager->GetPlayer(player);
        if (!status)
            continue;
        // Feeds the amount's exact 32 bits without rounding, so even a difference in the last bit
        // alters the checksum.
        for (int32_t good = 1; good <= GoodCount; ++good)
            FeedWord(crc, std::bit_cast<uint32_t>(status->resources.GetAmount(good, true)));
        FeedWord(crc, status->technologyStates.GetDigest());
    }
    *checksum = crc;
}

}  // namespace GGL
