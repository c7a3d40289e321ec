/*
 * Keeps a map of display entities in step with the logic's entities. Update rereads the logic when
 * the turn differs from the last one read, then updates every entity held, on each call. Refresh
 * collects the ids that have a display entity this turn, making or replacing entities on the way,
 * and finally drops the rest.
 */
#include "display/EntityKeeper.h"

#include "display/EntityCreation.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/glue/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"

#include <set>

namespace ED {

CEntityKeeper::CEntityKeeper(EGL::IEntitiesDisplay& logic, const GGlue::CEntitiesDisplayTable* types,
                             const SEntityContext& context, float width, float height)
    : m_logic(logic), m_types(types), m_context(context), m_width(width), m_height(height) {}

CEntityKeeper::~CEntityKeeper() = default;

// A null table, a type past its end and an empty slot all give null, and Refresh then makes no
// entity for that id.
const CDisplayEntityProps* CEntityKeeper::TypeProps(uint32_t type) const {
    return m_types && type < m_types->props.size() ? m_types->props[type] : nullptr;
}

void CEntityKeeper::Update(int32_t turn, float gameTime) {
    // m_lastTurn starts at 0, so without m_read a first update at turn 0 would never read the
    // logic. Any difference counts, so a turn going back is read too.
    if (!m_read || turn != m_lastTurn) {
        Refresh();
        m_read = true;
        m_lastTurn = turn;
    }
    for (auto& [id, entity] : m_entities)
        entity->Update(turn, gameTime);
}

CEntity* CEntityKeeper::GetEntity(uint32_t entityId) const {
    const auto found = m_entities.find(entityId);
    return found == m_entities.end() ? nullptr : found->second.get();
}

void CEntityKeeper::Refresh() {
    std::set<uint32_t> present;
    std::unique_ptr<EGL::IGLEEntityIDIterator> ids = m_logic.CreateAreaIterator(0.0f, 0.0f, m_width, m_height, 0);
    while (ids && ids->Next()) {
        const uint32_t id = ids->Current();
        EGL::IEntityDisplay* logic = m_logic.GetEntityDisplay(id);
        if (!logic)
            continue;
        EGL::CEntityDisplayIdentity identity;
        logic->GetDisplayIdentity(identity);
        auto found = m_entities.find(id);
        // The old entity is destroyed before its successor is made. If that making fails, the id
        // has no entity and is tried again at the next refresh.
        if (found != m_entities.end() &&
            (found->second->GetLogicModel() != identity.model || (found->second->GetFlags() & CEntity::FlagRebuild)))
            m_entities.erase(found), found = m_entities.end();
        if (found == m_entities.end()) {
            const CDisplayEntityProps* type = TypeProps(identity.type);
            std::unique_ptr<CEntity> entity = type ? CreateDisplayEntity(*logic, *type, m_context) : nullptr;
            if (!entity)
                continue;
            m_entities.emplace(id, std::move(entity));
        }
        present.insert(id);
    }
    // Also drops an entity whose id is still listed but whose logic display was null above.
    std::erase_if(m_entities, [&present](const auto& entry) { return !present.contains(entry.first); });
}

}  // namespace ED
