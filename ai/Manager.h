#pragma once

#include "ai/Player.h"
#include "logic/entities/AgentHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IStream;
}

namespace GAI {

class CEntity;
class CEntityDynamic;
class CEntityStatic;
class CObject;

// The one entry point of the computer players. It owns the players and the
// entity records of the running game: the game modes make its lists when a
// game starts and destroy them when it ends, the logic turn runs Update as
// its last step, the entities' behaviours make and remove records through
// their agent handles, and saved games hold its state as "ai.bin". Every
// sequence keeps creation order; searches take the first match.
class CManager final : public IAgentRegistry {
public:
    static constexpr const char* FileName = "ai.bin";

    // The manager, made on first use (enabled, no lists).
    static CManager& GetInstance();
    // Ends the manager (its lists destroyed first); the next GetInstance makes a fresh one.
    static void FreeInstance();

    ~CManager() override;
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // Makes the empty lists and hooks the manager into the logic turn, the
    // entities' agent handles and the entity replacements.
    void Create();
    // Shuts down and deletes every record, then every player; unhooks the manager.
    void Destroy();
    bool HasLists() const { return m_lists != nullptr; }
    bool IsEnabled() const { return m_enabled; }

    void Update();
    // No building of the records is built again when it goes (the game ends).
    void ForgetRebuilds();

    CPlayer* FindPlayer(uint32_t playerId) const;
    // The dynamic records first, then the static ones.
    CEntity* FindEntityRecord(uint32_t entityId) const;
    CEntityDynamic* FindDynamicEntityRecord(uint32_t entityId) const;
    CPlayer* CreatePlayer(const CPlayer::SCreation& creation);
    // A player missing yet is made at the entity's cell.
    CEntityDynamic* CreateDynamicEntityRecord(uint32_t entityId, uint32_t playerId);
    CEntityStatic* CreateStaticEntityRecord(uint32_t entityId, uint32_t playerId);
    // Nothing for a record the manager does not hold.
    void RemoveEntityRecord(CObject* record);
    // Records of the old entity take the new id.
    void NotifyEntityRecords(uint32_t oldEntityId, uint32_t newEntityId);

    const std::vector<std::unique_ptr<CPlayer>>& GetPlayers() const;
    const std::vector<std::unique_ptr<CEntityDynamic>>& GetDynamicRecords() const;
    const std::vector<std::unique_ptr<CEntityStatic>>& GetStaticRecords() const;

    // Writes "ai.bin" into the folder; a file that cannot be written throws
    // QN::CFileException naming it.
    void Save(const char* folder);
    // Reads "ai.bin" from the folder; a missing file throws QN::CFileException,
    // a damaged one QN::CMessageException.
    void Load(const char* folder);
    // The same over a stream.
    void Save(QN::IStream& stream);
    void Load(QN::IStream& stream);

    // The entities' agent handles.
    void RegisterAgent(uint32_t entityId, int32_t player) override;
    void UnregisterAgent(uint32_t entityId) override;
    bool RegisterStaticEntity(uint32_t buildingId, int32_t player) override;
    bool CreateRecord(uint32_t entityId, int32_t player, bool building, CEntity*& record) override;
    void ReleaseRecord(uint32_t entityId, CEntity* record) override;

private:
    struct SLists;

    CManager();
    CPlayer* FindOrCreatePlayer(uint32_t playerId, uint32_t entityId);
    void DestroyLists();

    bool m_enabled = true;
    std::unique_ptr<SLists> m_lists;
};

}  // namespace GAI
