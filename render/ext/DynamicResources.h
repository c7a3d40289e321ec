#pragma once

#include <cstdint>

struct RwRaster;
struct RwTexture;

namespace QNRw {

// A texture whose pixels its owner writes itself (video frames, for one).
// Made by IDynTexMgr::CreateRef and ended with Release. A reference outside a
// manager's list (its manager destroyed) builds no texture any more. After a
// device loss a texture outside the managed pool comes back empty: the
// reference then answers NeedsFill until the next Unlock.
class IDynTexRef {
public:
    // Resets the reference, takes it out of its list and destroys it.
    virtual void Release() = 0;
    // Destroys the current texture; in a list, keeps the values and builds a
    // texture of `format` (a Direct3D format code). Width or height 0 builds none.
    virtual void Create(uint32_t width, uint32_t height, uint32_t format, bool managed) = 0;
    // Destroys the texture and returns to the values of a new reference; stays in its list.
    virtual void Reset() = 0;
    // Level 0's pixels for writing (their old contents not fetched); null when
    // already locked or without a texture.
    virtual uint8_t* Lock() = 0;
    // Ends a lock; the pixels count as filled from then on. Nothing without a lock.
    virtual void Unlock() = 0;

protected:
    virtual ~IDynTexRef() = default;
};

// Keeps every live dynamic texture in a list, so that the device textures
// outside the managed pool are dropped when the device is lost and built
// again, empty, when it is reset. Release destroys the manager; the
// references stay alive for their owners, reset and out of any list.
class IDynTexMgr {
public:
    virtual void Release() = 0;
    // A new reference at the front of the list, owned by the caller; null when out of memory.
    virtual IDynTexRef* CreateRef() = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;

protected:
    virtual ~IDynTexMgr() = default;
};

// One shared 16-bit index buffer in the device's default pool, written as a
// ring: appends lock with no-overwrite while there is room, a lock that does
// not fit starts at index 0 with discard, so the driver never waits.
class IDynamicIB16 {
public:
    // Room for `count` indices: the pointer into `indices` and the first
    // index's number into `start` (each when given). False (null, 0) without a
    // device buffer, for more than the capacity or when the device refuses.
    virtual bool Lock(uint32_t count, uint16_t** indices, uint32_t* start) = 0;
    virtual void Unlock() = 0;
    // Makes the buffer the device's index buffer through the engine's cache.
    virtual void Bind() = 0;

protected:
    virtual ~IDynamicIB16() = default;
};

// What the buffer's owner needs besides: destruction and the device events.
class IDynamicIB16Ex : public IDynamicIB16 {
public:
    virtual void Release() = 0;
    // Releases the device buffer; the ring starts again at 0.
    virtual void OnDeviceLost() = 0;
    // Makes the device buffer again when there is none; a failure leaves it absent.
    virtual void OnDeviceReset() = 0;
};

// Null when out of memory.
IDynTexMgr* CreateDynTexMgr();
// Room for `capacity` indices, on the engine's device.
IDynamicIB16Ex* CreateDynamicIB16(uint32_t capacity);

}  // namespace QNRw
