/*
 * Makes video rasters out of the rendering extension's dynamic textures. The factory takes a
 * reference from a texture manager and wraps it in a raster object, which starts empty, gets its
 * texture in Create and gives the reference back when destroyed.
 */
#include "media/VideoRasterFactory.h"

#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/ext/DynTexMgr.h"
#include "render/ext/Engine.h"

namespace EVid {

namespace {

class CEngineRaster final : public IVideoRaster {
public:
    // Takes over the reference and must not get null. The cast relies on the manager's references
    // being CDynTexRef objects.
    explicit CEngineRaster(QNRw::IDynTexRef* holder) : m_holder(static_cast<QNRw::CDynTexRef*>(holder)) {}
    ~CEngineRaster() override { m_holder->Release(); }
    CEngineRaster(const CEngineRaster&) = delete;
    CEngineRaster& operator=(const CEngineRaster&) = delete;

    bool Create(uint32_t width, uint32_t height, uint32_t format) override {
        m_holder->Create(width, height, format, false);
        RwRaster* raster = Raster();
        // The size really made is compared with the one asked for: 1024 x 512 made as 512 x 512
        // counts as refused. Reset then drops that texture, and the caller may try another size on
        // the same object.
        if (raster == nullptr || uint32_t(raster->width) != width || uint32_t(raster->height) != height) {
            m_holder->Reset();
            return false;
        }
        return true;
    }
    RwRaster* Raster() override {
        RwTexture* texture = m_holder->Texture();
        return texture != nullptr ? texture->raster : nullptr;
    }
    RwTexture* Texture() override { return m_holder->Texture(); }
    uint32_t Width() const override { return m_holder->Texture() != nullptr ? m_holder->Width() : 0; }
    uint32_t Height() const override { return m_holder->Texture() != nullptr ? m_holder->Height() : 0; }
    uint8_t* Lock(uint32_t& pitch) override {
        uint8_t* pixels = m_holder->Lock();
        pitch = pixels != nullptr ? m_holder->Pitch() : 0;
        return pixels;
    }
    void Unlock() override { m_holder->Unlock(); }

private:
    QNRw::CDynTexRef* m_holder;
};

}  // namespace

IVideoRaster* CEngineRasterFactory::CreateRaster() {
    // The engine is asked at each call and the result is not stored, so a factory made before the
    // engine works once there is one.
    QNRw::IDynTexMgr* manager = m_manager;
    if (manager == nullptr) {
        QNRw::IEngine* engine = QNRw::GetEngine();
        manager = engine != nullptr ? engine->dynTexMgr : nullptr;
    }
    if (manager == nullptr) {
        return nullptr;
    }
    QNRw::IDynTexRef* holder = manager->CreateRef();
    return holder != nullptr ? new CEngineRaster(holder) : nullptr;
}

IVideoRasterFactory& EngineRasterFactory() {
    // Created at the first call and kept until the program ends; callers hold references and never
    // delete it.
    static CEngineRasterFactory factory;
    return factory;
}

}  // namespace EVid
