/*
 * Walks the entity store slot by slot and describes the entities that belong in a map file,
 * reusing a single creator record for all of them.
 */
#include "logic/engine/EntityCreatorEnumerator.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"

namespace EGL {

bool CGLEntityCreatorPtrEnumerator::Next() {
    m_creatorPtr = nullptr;
    const CGLEEntityManager* store = GetEntityManager();
    if (!store)
        return false;
    while (m_slot < store->GetHighestUsedSlot()) {
        // Advancing before the read passes over slot 0 and lets the next call resume behind this
        // entity: with a highest slot of 3, slots 1, 2 and 3 are read.
        const CGLEEntity* entity = store->GetSlot(++m_slot).item;
        if (!entity || !entity->IsRegistered())
            continue;
        const CGLEEntityProps* props = GetEntityTypeProps(entity->GetType());
        if (props && props->mapFileDontSave)
            continue;
        m_creator.Reset();
        entity->FillCreator(m_creator);
        m_creatorPtr = &m_creator;
        return true;
    }
    return false;
}

}  // namespace EGL
