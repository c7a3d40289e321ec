/*
 * Lets a font id be stored under the font's file name by describing it in a field table.
 */
#include "gui/engine/FontIDHandler.h"

#include "core/ClassFactory.h"
#include "gui/engine/FontManager.h"

namespace EGUIX {

namespace {

// Looked up at each call, because the static table can outlive a manager.
CResourceNames* Fonts() {
    return CFontManager::GetInstance();
}

}  // namespace

QN_REGISTER_CLASS(EGUIX::CFontIDHandler);

const QN::CFieldInfo* CFontIDHandler::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("FontName", QN_FIELD_OFFSET(CFontIDHandler, fontId), sizeof(uint32_t),
                           &TResourceNameHandler<&Fonts>::Record),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
