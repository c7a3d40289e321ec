#pragma once

#include "display/Entity.h"

#include <cstdint>
#include <map>
#include <memory>

namespace EGL {
class IEntitiesDisplay;
}

namespace GGlue {
struct CEntitiesDisplayTable;
}

namespace ED {

// Until the visible-entity manager exists: one display entity for every
// logic entity of the attached world whose type has a display class, seen
// or not. The logic is read once a turn over the whole world (`width` x
// `height` world units): entities are made for new ids, made anew when their
// logic model changes or they ask for it, and destroyed when their logic
// entity is gone; every entity is updated each frame. Owns the entities.
class CEntityKeeper {
public:
    CEntityKeeper(EGL::IEntitiesDisplay& logic, const GGlue::CEntitiesDisplayTable* types,
                  const SEntityContext& context, float width, float height);
    ~CEntityKeeper();
    CEntityKeeper(const CEntityKeeper&) = delete;
    CEntityKeeper& operator=(const CEntityKeeper&) = delete;

    void Update(int32_t turn, float gameTime);
    // The display entity of the id; null when none is shown.
    CEntity* GetEntity(uint32_t entityId) const;
    size_t GetCount() const { return m_entities.size(); }

private:
    void Refresh();
    const CDisplayEntityProps* TypeProps(uint32_t type) const;

    EGL::IEntitiesDisplay& m_logic;
    const GGlue::CEntitiesDisplayTable* m_types;
    SEntityContext m_context;
    float m_width;
    float m_height;
    bool m_read = false;
    int32_t m_lastTurn = 0;
    // Ordered by id, so that entities are made and updated in the same order every run.
    std::map<uint32_t, std::unique_ptr<CEntity>> m_entities;
};

}  // namespace ED
