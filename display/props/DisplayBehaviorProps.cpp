/*
 * Maps the named fields of four behaviour props classes onto their C++ members. Each class is
 * registered with the class factory and hands out a static table that opens with the rows of its
 * base class, adds one row per field of its own and closes with an end row. A row ties a field
 * name to a member's offset, its byte size and the handler that converts it, so a member that is
 * added or retyped in the header needs its row here changed too.
 */
#include "display/props/DisplayBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/GlueIDManagers.h"

QN_REGISTER_CLASS(ED::CWaterfallAnimationBehaviorProps);
QN_REGISTER_CLASS(GD::CLimitedAttachmentBannerBehaviorProps);
QN_REGISTER_CLASS(GD::CCamouflageBehaviorProps);
QN_REGISTER_CLASS(GD::CBuildingBehaviorProps);

namespace ED {

const QN::CFieldInfo* CWaterfallAnimationBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CWaterfallAnimationBehaviorProps;
    // The names count from 01 and the array from 0, so "Layer03Speed" fills layerSpeed[2]. A
    // fourth layer needs both a larger LayerCount and a row here.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBehaviorProps), CBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Layer01Speed", QN_FIELD_OFFSET(Self, layerSpeed[0]), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Layer02Speed", QN_FIELD_OFFSET(Self, layerSpeed[1]), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Layer03Speed", QN_FIELD_OFFSET(Self, layerSpeed[2]), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace ED

namespace GD {

using QN::CFieldInfo;

const CFieldInfo* CLimitedAttachmentBannerBehaviorProps::GetFieldTable() {
    using Self = CLimitedAttachmentBannerBehaviorProps;
    // "Banner" goes through the id handler because the member holds a banner's id, while "Node" is
    // stored as the plain number.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(ED::CBehaviorProps), ED::CBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Banner", QN_FIELD_OFFSET(Self, banner), 4, &GGlue::GetBuildingBannerIdFieldHandler()),
        CFieldInfo::Member("Node", QN_FIELD_OFFSET(Self, node), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CCamouflageBehaviorProps::GetFieldTable() {
    using Self = CCamouflageBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(ED::CBehaviorProps), ED::CBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("CamouflageModelID", QN_FIELD_OFFSET(Self, camouflageModel), 4,
                           &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("CamouflageAlpha", QN_FIELD_OFFSET(Self, camouflageAlpha), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CBuildingBehaviorProps::GetFieldTable() {
    using Self = CBuildingBehaviorProps;
    // The two effect counts are int32_t, which is why their rows pair a size of 4 with the int
    // handler.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(ED::CBehaviorProps), ED::CBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Banner", QN_FIELD_OFFSET(Self, banner), 4, &GGlue::GetBuildingBannerIdFieldHandler()),
        CFieldInfo::Member("NumDamageEffects", QN_FIELD_OFFSET(Self, numDamageEffects), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("NumDestroyEffects", QN_FIELD_OFFSET(Self, numDestroyEffects), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GD
