#pragma once

#include "logic/engine/ItemManager.h"

#include <cstdint>
#include <map>
#include <string>

namespace EGL {

class CGLEEntity;

// One script name and the entity it names.
struct CScriptNameRecord {
    std::string name;
    uint32_t entityId = 0;
};

// The script names with the record the reader of a saved store is filling.
struct CScriptNames {
    std::map<std::string, uint32_t> ids;
    CScriptNameRecord pending;
};

// The entity store of the world: at most 65535 entities, their ids, their
// ticks and the map from script names to ids (ordered by name). One per world,
// reached through GetEntityManager while it exists.
class CGLEEntityManager : public TGLEItemManager<CGLEEntity, 65535> {
public:
    CGLEEntityManager();
    ~CGLEEntityManager() override;

    // One turn of the entities: in slot order up to the highest used slot (read
    // once, so entities made meanwhile in higher slots wait a turn), each
    // registered entity not suspended gets its Tick; each whose slot plus the
    // current turn is divisible by 10 gets the once-a-second event 0x20005.
    void Update() override;

    // The entity of a live id; null otherwise. Inline: entities are looked up
    // by id many times a turn.
    CGLEEntity* GetEntity(uint32_t id) const {
        const Slot& slot = m_slots.slots[id & ItemId::SlotMask];
        return id != 0 && (slot.id & ~ItemId::NoTickBit) == id ? slot.item : nullptr;
    }
    // The store of the current world; null while there is none.
    static CGLEEntityManager* GetCurrent() { return s_current; }

    // After loading: AttachBehaviors of every entity, in slot order.
    void AttachAllBehaviors();

    void SuspendAllEntities();
    void ResumeAllEntities();

    // Maps the name to the id, replacing an earlier mapping of the name.
    void SetScriptName(const std::string& name, uint32_t id);
    // Erases the name only while it maps to that id.
    void RemoveScriptName(const std::string& name, uint32_t id);
    // 0 for null, empty or unknown names.
    uint32_t GetEntityIDByName(const char* name) const;

    // The template's table as its base part, then "ScriptName" ({"Name", "EntityID"}).
    static const QN::CFieldInfo* GetFieldTable();

private:
    static CGLEEntityManager* s_current;

    CScriptNames m_scriptNames;
};

extern template class TGLEItemManager<CGLEEntity, 65535>;

// The store of the current world; null while there is none.
inline CGLEEntityManager* GetEntityManager() {
    return CGLEEntityManager::GetCurrent();
}
// The entity of a live id; null without a store or for a stale id.
inline CGLEEntity* GetEntityByID(uint32_t id) {
    const CGLEEntityManager* store = CGLEEntityManager::GetCurrent();
    return store ? store->GetEntity(id) : nullptr;
}
// The same; callers holding ids from outside (replays, peers, scripts) use it.
CGLEEntity* GetEntityByIDChecked(uint32_t id);

}  // namespace EGL
