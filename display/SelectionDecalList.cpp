/*
 * Keeps one record per selected entity in two passes: the first marks or creates records, the
 * second drops unmarked ones and creates, moves or removes decals.
 */
#include "display/SelectionDecalList.h"

#include "display/Entity.h"
#include "display/SelectionList.h"
#include "display/VisibleEntityManager.h"

namespace ED {

void CSelectionDecalList::Update(const CSelectionList& selection, IVisibleEntityManager* entities) {
    // Every surviving record holds the old value after the last update, so flipping one bit is
    // enough to tell stale records from marked ones.
    m_generation = !m_generation;
    for (uint32_t id : selection.GetIds()) {
        SRecord& record = m_records[id];
        record.generation = m_generation;
        record.entityId = id;
    }
    for (auto it = m_records.begin(); it != m_records.end();) {
        SRecord& record = it->second;
        if (record.generation != m_generation) {
            it = m_records.erase(it);
            continue;
        }
        ++it;
        CEntity* entity = entities ? entities->GetEntity(record.entityId) : nullptr;
        float x = 0.0f, y = 0.0f, radius = 0.0f;
        uint32_t texture = 0;
        if (!entity || !entity->GetSelectionInfo(x, y, radius, texture)) {
            record.decal.reset();
            continue;
        }
        // An existing decal is only moved; a changed texture or radius takes effect when it is
        // next created.
        if (record.decal)
            record.decal->SetPosition(x, y);
        else if (m_layer)
            record.decal = m_layer->CreateSelectionDecal(texture, x, y, radius, radius);
    }
}

const CSelectionDecalList::SRecord* CSelectionDecalList::Find(uint32_t entityId) const {
    const auto found = m_records.find(entityId);
    return found == m_records.end() ? nullptr : &found->second;
}

}  // namespace ED
