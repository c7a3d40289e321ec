/*
 * Scrolls textures by rewriting the UV matrices of up to three materials. Init picks the periods
 * and materials, and from then on each update adds the time since the last one to the phases and
 * turns them into offsets. Init must run before the first update, as the periods start at 0 and
 * such layers are skipped.
 */
#include "display/behaviors/DisplayBehaviorWaterfallAnimation.h"

#include "core/TypeHandler.h"
#include "display/DisplayStaticEntity.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwMatrix.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cmath>

namespace ED {

namespace {

// Carries the output array and its fill count through the library's callbacks.
struct SLayerSearch {
    RpMaterial** layers;
    int found;
};

RpMaterial* TakeTransformedMaterial(RpMaterial* material, void* data) {
    auto* search = static_cast<SLayerSearch*>(data);
    // Null outputs make this a pure test for a UV transform; the count check comes first and keeps
    // writes inside the array.
    if (search->found < CDisplayBehaviorWaterfallAnimation::LayerCount &&
        RpMatFXMaterialGetUVTransformMatrices(material, nullptr, nullptr))
        search->layers[search->found++] = material;
    // Returning null would end the iteration, so the material is returned even when it is not
    // taken.
    return material;
}

RpAtomic* SearchAtomic(RpAtomic* atomic, void* data) {
    if (atomic->geometry)
        RpGeometryForAllMaterials(atomic->geometry, TakeTransformedMaterial, data);
    return atomic;
}

}  // namespace

bool SetLayerOffset(RpMaterial* material, float f) {
    RwMatrix* base = nullptr;
    if (!material || !RpMatFXMaterialGetUVTransformMatrices(material, &base, nullptr) || !base)
        return false;
    const RwV3d move{0.0f, 1.0f - f, 0.0f};
    // The matrix is rebuilt from identity each time, because the offset is absolute and moves
    // would otherwise add up.
    RwMatrixSetIdentity(base);
    RwMatrixTranslate(base, &move, RwCombinePostConcat);
    return true;
}

void CDisplayBehaviorWaterfallAnimation::Init(CEntity& entity, const CBehaviorProps& props) {
    const auto* waterfallProps = dynamic_cast<const CWaterfallAnimationBehaviorProps*>(&props);
    // Props of another type give each layer a period of 1000.
    for (int k = 0; k < LayerCount; ++k)
        m_period[k] = waterfallProps ? static_cast<float>(waterfallProps->layerSpeed[k]) : 1000.0f;
    const auto* waterfall = dynamic_cast<const CDisplayWaterfall*>(&entity);
    for (int k = 0; k < LayerCount; ++k)
        m_layers[k] = waterfall ? waterfall->GetLayer(k) : nullptr;
    // The waterfall entity names no layers of its own: take them from its model.
    if (!m_layers[0] && !m_layers[1] && !m_layers[2] && entity.GetModelInstance()) {
        // The search writes straight into m_layers, and slots it does not fill stay null.
        SLayerSearch search{m_layers, 0};
        RpClumpForAllAtomics(entity.GetModelInstance(), SearchAtomic, &search);
    }
    // A UV-animated layer hands its texture matrix to its material effect once its interpolators ran.
    for (RpMaterial* layer : m_layers) {
        RwMatrix* base = nullptr;
        if (layer && RpMatFXMaterialGetUVTransformMatrices(layer, &base, nullptr) && !base &&
            RpUVAnimMaterialIsAnimated(layer))
            RpUVAnimMaterialApplyInterpolators(layer);
    }
}

void CDisplayBehaviorWaterfallAnimation::Advance(float time) {
    // A last time of 0 means no update has been seen yet; this call just records the time, so the
    // layers do not jump by all the time already elapsed.
    if (m_lastTime == 0.0f) {
        m_lastTime = time;
        return;
    }
    const float delta = time - m_lastTime;
    for (int k = 0; k < LayerCount; ++k) {
        const float period = m_period[k];
        // A period of 0 or less from the data would divide by zero.
        if (!(period > 0.0f))
            continue;
        m_phase[k] += delta;
        // A phase of 7.5 with period 3 loses trunc(2.5) * 3 = 6, leaving 1.5 and an offset of 0.5.
        if (m_phase[k] > period)
            m_phase[k] -= std::trunc(m_phase[k] / period) * period;
        m_offset[k] = m_phase[k] / period;
        SetLayerOffset(m_layers[k], m_offset[k]);
    }
    m_lastTime = time;
}

}  // namespace ED
