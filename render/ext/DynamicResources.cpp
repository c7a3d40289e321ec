/*
 * Supplies heap-made objects whose device-loss and device-reset handlers do nothing and whose
 * Release deletes them; the factories answer null when memory runs out, and the capacity argument
 * is ignored.
 */
#include "render/ext/DynamicResources.h"

#include <new>

namespace QNRw {

namespace {

class CDynTexMgr final : public IDynTexMgr {
public:
    void OnDeviceLost() override {}
    void OnDeviceReset() override {}
    void Release() override { delete this; }
};

class CDynamicIB16 final : public IDynamicIB16 {
public:
    void OnDeviceLost() override {}
    void OnDeviceReset() override {}
    void Release() override { delete this; }
};

}  // namespace

IDynTexMgr* CreateDynTexMgr() {
    return new (std::nothrow) CDynTexMgr;
}

IDynamicIB16* CreateDynamicIB16(uint32_t) {
    return new (std::nothrow) CDynamicIB16;
}

}  // namespace QNRw
