#pragma once

#include "render/ext/DynamicResources.h"

#include <cstdint>
#include <memory>

namespace QNRw {

class CDynTexMgr;

// A dynamic texture: an engine texture over a raster of a fixed Direct3D
// format, managed or in the default pool. Linked into its manager's list
// through its own previous and next pointers.
class CDynTexRef final : public IDynTexRef {
public:
    void Release() override;
    void Create(uint32_t width, uint32_t height, uint32_t format, bool managed) override;
    void Reset() override;
    uint8_t* Lock() override;
    void Unlock() override;

    bool NeedsFill() const { return m_needsFill != 0; }
    bool Managed() const { return m_managed != 0; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Format() const { return m_format; }
    // Bytes per row of the last lock; 0 before one and after a rebuild.
    uint32_t Pitch() const { return m_pitch; }
    RwTexture* Texture() const { return m_texture; }
    bool InList() const { return m_list != nullptr; }

private:
    friend class CDynTexMgr;

    ~CDynTexRef() override;
    // Destroys any texture, then builds one of the stored size and format.
    void BuildTexture();
    void DestroyTexture();
    void LinkAtFront(CDynTexRef** list);
    void Unlink();

    RwRaster* m_raster = nullptr;
    RwTexture* m_texture = nullptr;
    uint32_t m_pitch = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_needsFill = 1;
    uint8_t m_managed = 0;
    CDynTexRef** m_list = nullptr;
    CDynTexRef* m_previous = nullptr;
    CDynTexRef* m_next = nullptr;
    uint32_t m_format = 0;
    std::unique_ptr<uint8_t[]> m_pixelCopy;
    uint8_t* m_lockedPixels = nullptr;
};

// The list of live dynamic textures, new ones at the front.
class CDynTexMgr final : public IDynTexMgr {
public:
    CDynTexMgr() = default;
    CDynTexMgr(const CDynTexMgr&) = delete;
    CDynTexMgr& operator=(const CDynTexMgr&) = delete;

    void Release() override { delete this; }
    IDynTexRef* CreateRef() override;
    // Drops the textures outside the managed pool.
    void OnDeviceLost() override;
    // Builds them again, empty, with their stored size and format.
    void OnDeviceReset() override;

private:
    ~CDynTexMgr() override;
    // Calls `visit` for each reference from the front, at most MaxWalk of them.
    template <class Visit>
    void Walk(Visit visit);

    CDynTexRef* m_first = nullptr;
};

}  // namespace QNRw
