#include "display/EntitiesTypeFlags.h"

#include "logic/glue/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"

namespace ED {

CEntitiesTypeFlags::CEntitiesTypeFlags(const GGlue::CEntitiesDisplayTable* types) {
    if (!types)
        return;
    m_flags.assign(types->props.size(), 0);
    for (size_t type = 0; type < types->props.size(); ++type) {
        const CDisplayEntityProps* props = types->props[type];
        if (!props)
            continue;
        uint8_t flags = props->highQualityOnly ? HighQualityOnly : NotHighQualityOnly;
        if (props->renderInFoW)
            flags |= RenderInFoW;
        m_flags[type] = flags;
    }
}

}  // namespace ED
