/*
 * Keeps textures that survive a lost device by remembering how to build them. CDynTexMgr threads
 * its CDynTexRef objects on an intrusive list; on a loss it destroys the textures that are not
 * managed, and on a reset it rebuilds them from the size and format each reference stored in
 * Create. Owners fill the pixels between Lock and Unlock, and each rebuild asks for a new fill.
 * The manager does not own the references: its destructor only resets and unlinks them.
 */
#include "render/ext/DynTexMgr.h"

#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/ext/DisplayServices.h"

#include <new>

namespace QNRw {

namespace {

// A list longer than this is taken as damaged: walks stop there.
constexpr uint32_t MaxWalk = 0x100000 - 1;
constexpr uint32_t ManagedTextureFlags = rwRASTERTYPETEXTURE;
constexpr uint32_t DynamicTextureFlags = rwRASTERTYPETEXTURE | 0x08;
// Write only: the old pixels are not fetched.
constexpr int32_t LockForWriting = rwRASTERLOCKWRITE | 0x04;

}  // namespace

CDynTexRef::~CDynTexRef() {
    Reset();
    Unlink();
}

void CDynTexRef::Release() {
    delete this;
}

void CDynTexRef::Create(uint32_t width, uint32_t height, uint32_t format, bool managed) {
    // The old texture goes even when the reference is in no list; the stored size and format then
    // stay as they were.
    DestroyTexture();
    if (!m_list)
        return;
    m_width = width;
    m_height = height;
    m_format = format;
    m_managed = managed ? 1 : 0;
    BuildTexture();
}

void CDynTexRef::Reset() {
    DestroyTexture();
    m_width = 0;
    m_height = 0;
    m_pitch = 0;
    m_format = 0;
    m_managed = 0;
    m_needsFill = 1;
    m_pixelCopy.reset();
    m_lockedPixels = nullptr;
}

uint8_t* CDynTexRef::Lock() {
    if (m_lockedPixels || !m_raster)
        return nullptr;
    uint8_t* pixels = RwRasterLock(m_raster, 0, LockForWriting);
    if (!pixels)
        return nullptr;
    // The stride is read after the lock, so the pitch belongs to the pixels being handed out.
    m_pitch = uint32_t(m_raster->stride);
    m_lockedPixels = pixels;
    return pixels;
}

void CDynTexRef::Unlock() {
    if (!m_lockedPixels)
        return;
    RwRasterUnlock(m_raster);
    m_lockedPixels = nullptr;
    m_needsFill = 0;
}

void CDynTexRef::BuildTexture() {
    DestroyTexture();
    if (m_width != 0 && m_height != 0) {
        const uint32_t flags = m_managed ? ManagedTextureFlags : DynamicTextureFlags;
        m_raster = RwD3D9RasterCreateWithFormat(int32_t(m_width), int32_t(m_height),
                                                D3D9::D3DFORMAT(m_format), flags);
        // When the raster cannot be made both pointers stay null, and Lock answers null until a
        // later build succeeds.
        if (m_raster)
            m_texture = RwTextureCreate(m_raster);
    }
    m_pixelCopy.reset();
    m_pitch = 0;
}

void CDynTexRef::DestroyTexture() {
    // A raster is never destroyed while locked.
    if (m_lockedPixels) {
        RwRasterUnlock(m_raster);
        m_lockedPixels = nullptr;
    }
    if (m_texture) {
        // Detached first, because destroying a texture also destroys a raster still attached to
        // it, and m_raster is destroyed separately below.
        RwTextureSetRaster(m_texture, nullptr);
        RwTextureDestroy(m_texture);
        m_texture = nullptr;
    }
    DestroyRasterPtr(m_raster);
    m_needsFill = 1;
}

void CDynTexRef::LinkAtFront(CDynTexRef** list) {
    m_list = list;
    m_previous = nullptr;
    m_next = *list;
    if (m_next)
        m_next->m_previous = this;
    *list = this;
}

void CDynTexRef::Unlink() {
    if (!m_list)
        return;
    // Without a previous entry this one is the head, so the manager's own first pointer moves on
    // instead.
    if (m_previous)
        m_previous->m_next = m_next;
    else
        *m_list = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    // A null list marks the reference as unlinked: a second Unlink does nothing and Create builds
    // no texture.
    m_list = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
}

CDynTexMgr::~CDynTexMgr() {
    Walk([](CDynTexRef& ref) {
        ref.Reset();
        ref.Unlink();
    });
}

template <class Visit>
void CDynTexMgr::Walk(Visit visit) {
    CDynTexRef* ref = m_first;
    for (uint32_t n = 0; ref && n < MaxWalk; ++n) {
        // The next pointer is read before the visit, since a visit that unlinks the reference
        // clears it.
        CDynTexRef* next = ref->m_next;
        visit(*ref);
        ref = next;
    }
}

IDynTexRef* CDynTexMgr::CreateRef() {
    auto* ref = new (std::nothrow) CDynTexRef;
    if (ref)
        ref->LinkAtFront(&m_first);
    return ref;
}

void CDynTexMgr::OnDeviceLost() {
    Walk([](CDynTexRef& ref) {
        if (!ref.m_managed)
            ref.DestroyTexture();
    });
}

void CDynTexMgr::OnDeviceReset() {
    Walk([](CDynTexRef& ref) {
        if (!ref.m_managed)
            ref.BuildTexture();
    });
}

IDynTexMgr* CreateDynTexMgr() {
    return new (std::nothrow) CDynTexMgr;
}

}  // namespace QNRw
