/*
 * Forwards a few requests to the effect list, the engine object's dynamic texture manager and the
 * texture holders. The holder functions build on each other: raster from texture, texture from
 * holder.
 */
#include "render/ext/ServiceAccessors.h"

#include "render/core/RwTexture.h"
#include "render/ext/DynTexMgr.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

namespace QNRw {

QN::CStaticIDList& GetEffectRegistrationSignal() {
    return GetEffectIDList();
}

IDynTexRef* CreateDynTexHolder() {
    IEngine* engine = GetEngine();
    return engine && engine->dynTexMgr ? engine->dynTexMgr->CreateRef() : nullptr;
}

bool CreateRaster(IDynTexRef* holder, uint32_t width, uint32_t height, uint32_t format, uint32_t managed) {
    if (!holder)
        return false;
    // Success is judged by whether the holder has a texture afterwards.
    holder->Create(width, height, format, managed != 0);
    return GetHolderTexture(holder) != nullptr;
}

RwTexture* GetHolderTexture(const IDynTexRef* holder) {
    // The cast yields null for a null holder as well.
    const auto* ref = dynamic_cast<const CDynTexRef*>(holder);
    return ref ? ref->Texture() : nullptr;
}

RwRaster* GetHolderRaster(const IDynTexRef* holder) {
    RwTexture* texture = GetHolderTexture(holder);
    return texture ? texture->raster : nullptr;
}

}  // namespace QNRw
