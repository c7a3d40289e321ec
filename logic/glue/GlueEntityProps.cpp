/*
 * Maps an entity type file onto its record: one logic and one display object for the type, then a
 * list of behaviour pairs of the same form.
 */
#include "logic/glue/GlueEntityProps.h"

#include "core/ClassFactory.h"
#include "core/VectorListHandler.h"

namespace GGlue {

using QN::CFieldInfo;

const CFieldInfo* CGlueEntityProps::GetFieldTable() {
    // These rows are pointers, so each part is a separate object; EntitiesPropsMgr.cpp checks its
    // class and takes ownership after reading.
    static const CFieldInfo behavior[] = {
        CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CBehaviorPair, logic)),
        CFieldInfo::Pointer("Display", QN_FIELD_OFFSET(CBehaviorPair, display)),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CGlueEntityProps, logic)),
        CFieldInfo::Pointer("Display", QN_FIELD_OFFSET(CGlueEntityProps, display)),
        CFieldInfo::Embedded("Behavior", QN_FIELD_OFFSET(CGlueEntityProps, behaviors), sizeof(CBehaviorPair),
                             behavior, QN::GetVectorListHandler<CBehaviorPair>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGlue

QN_REGISTER_CLASS(GGlue::CGlueEntityProps);
