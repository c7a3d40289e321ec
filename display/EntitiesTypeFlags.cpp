/*
 * Builds the flag bytes in the order of the display table, so that a type id is directly the
 * index.
 */
#include "display/EntitiesTypeFlags.h"

#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/DisplayTables.h"

namespace ED {

CEntitiesTypeFlags::CEntitiesTypeFlags(const GGlue::CEntitiesDisplayTable* types) {
    if (!types)
        return;
    m_flags.assign(types->props.size(), 0);
    for (size_t type = 0; type < types->props.size(); ++type) {
        const CDisplayEntityProps* props = types->props[type];
        if (!props)
            continue;
        // Exactly one quality bit is set here, so 0 remains distinct for types without properties.
        uint8_t flags = props->highQualityOnly ? HighQualityOnly : NotHighQualityOnly;
        if (props->renderInFoW)
            flags |= RenderInFoW;
        m_flags[type] = flags;
    }
}

}  // namespace ED
