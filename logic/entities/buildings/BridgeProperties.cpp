/*
 * Maps the stored fields of a bridge type onto its members and picks the model for a stage of
 * construction. GetFieldTable puts the building's own fields first, nests AreaTable for the two
 * corners of a rectangle and takes the list handling from AreaListHandler. The tables and the
 * handler are function statics, so the pointers handed out stay valid after the calls return.
 */
#include "logic/entities/buildings/BridgeProperties.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"

namespace GGL {

namespace {

// A bridge type has a few areas; a file cannot make more.
constexpr size_t MaxBridgeAreas = 64;

const QN::CFieldInfo* AreaTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Blocked1", QN_FIELD_OFFSET(EGL::CBlockingRect, low), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Embedded("Blocked2", QN_FIELD_OFFSET(EGL::CBlockingRect, high), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldListHandler* AreaListHandler() {
    static const QN::CFieldListHandler handler = [] {
        // Only this copy gets the bound; the shared handler for rectangle lists keeps its own
        // AddElement.
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<EGL::CBlockingRect>();
        bounded.AddElement = [](void* container) -> void* {
            auto& areas = *static_cast<std::vector<EGL::CBlockingRect>*>(container);
            // With 64 areas present the next request gets null. The pointer goes into the vector,
            // so it holds only until another area is added.
            return areas.size() < MaxBridgeAreas ? &areas.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

}  // namespace

const QN::CFieldInfo* CBridgeProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBridgeProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLBuildingProps), CGLBuildingProps::GetFieldTable()),
        CFieldInfo::Embedded("BridgeArea", QN_FIELD_OFFSET(P, bridgeArea), sizeof(EGL::CBlockingRect), AreaTable(),
                             AreaListHandler()),
        CFieldInfo::Member("Height", QN_FIELD_OFFSET(P, height), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("ConstructionModel0", QN_FIELD_OFFSET(P, constructionModel0), 4,
                           &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("ConstructionModel1", QN_FIELD_OFFSET(P, constructionModel1), 4,
                           &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("ConstructionModel2", QN_FIELD_OFFSET(P, constructionModel2), 4,
                           &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

uint32_t CBridgeProperties::ConstructionModelFor(float progress) const {
    // The range is tested in negated form so that a NaN, which fails both comparisons, also gives
    // 0.
    if (!(progress >= 0.0f && progress < 1.0f) || constructionModel0 == 0)
        return 0;
    // A model 2 without a model 1 is not counted, which leaves one stage.
    int stages = 1;
    if (constructionModel1 != 0)
        stages = constructionModel2 != 0 ? 3 : 2;
    // With three models a stage is 1/3, so 0.5 gives model 1 and 0.9 model 2. With one model the
    // stage is 1 and the first test below catches every progress.
    const float stage = 1.0f / static_cast<float>(stages);
    if (progress < stage)
        return constructionModel0;
    if (progress < 2.0f * stage)
        return constructionModel1;
    return constructionModel2;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBridgeProperties);
