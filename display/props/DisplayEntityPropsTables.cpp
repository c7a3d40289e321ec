// The field tables and class registrations of the display props declared in
// logic/interfaces/DisplayEntityProps.h, which the entity and effect databases
// make through the class factory.
#include "logic/interfaces/DisplayEntityProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace ED {

using QN::CFieldInfo;

// A root table: it has no base row, and the behaviour props classes put these rows ahead of their
// own through their BaseClass row. A field added here therefore appears in each of them.
const CFieldInfo* CBehaviorProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_FIELD_OFFSET(CBehaviorProps, behaviorClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Shortens the rows below; it is tied to CDisplayEntityProps, so the tables of other classes have
// to use QN_FIELD_OFFSET.
#define QN_DISPLAY_OFFSET(member) QN_FIELD_OFFSET(CDisplayEntityProps, member)

const CFieldInfo* CDisplayEntityProps::GetFieldTable() {
    // The four model rows fill four separate ids, whereas "Anim" fills one list: its additional
    // list handler works on the container, and the 4 is the size of a single id in it. The flags
    // are one-byte bools and so have size 1.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_DISPLAY_OFFSET(displayClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::Member("Model", QN_DISPLAY_OFFSET(model), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("Model2", QN_DISPLAY_OFFSET(model2), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("Model3", QN_DISPLAY_OFFSET(model3), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("Model4", QN_DISPLAY_OFFSET(model4), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("DrawPlayerColor", QN_DISPLAY_OFFSET(drawPlayerColor), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("CastShadow", QN_DISPLAY_OFFSET(castShadow), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("RenderInFoW", QN_DISPLAY_OFFSET(renderInFoW), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("HighQualityOnly", QN_DISPLAY_OFFSET(highQualityOnly), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("MapEditor_Rotatable", QN_DISPLAY_OFFSET(mapEditorRotatable), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("MapEditor_Placeable", QN_DISPLAY_OFFSET(mapEditorPlaceable), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Anim", QN_DISPLAY_OFFSET(animations), 4, &GGlue::GetAnimIdFieldHandler(),
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// Root of the effect props tables, included by the animation, flying, particle, snow and rain
// effects. "Texture" is a list like "Anim" above, with the id handler converting one element and
// the list handler keeping the elements together.
const CFieldInfo* CEffectProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_FIELD_OFFSET(CEffectProps, effectClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::Member("Texture", QN_FIELD_OFFSET(CEffectProps, textures), 4,
                           &GGlue::GetEffectTextureIdFieldHandler(), QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace ED

// The names are qualified because these lines stand outside the namespace.
QN_REGISTER_CLASS(ED::CDisplayEntityProps);
QN_REGISTER_CLASS(ED::CBehaviorProps);
QN_REGISTER_CLASS(ED::CEffectProps);
