/*
 * Answers the engine's driver requests from one global FakeDriver, so a test can start the engine
 * without a display, make chosen requests fail and read back what was asked. RwEngineSetDriver
 * hands FakeSystem and FakePlugins to the engine, and FakeSystem also puts itself into the device
 * block, so calls by either route end up in the same log. The fixture resets that global state so
 * that one test's settings do not reach the next.
 */
#include "FakeDriver.h"

#include <cstdio>

namespace RenderTest {

namespace {

FakeDriver g_driver;

RwBool FakeSystem(int32_t request, void* out, void*, int32_t number) {
    // Logged before the failure check, so a refused request still shows in the log.
    g_driver.requests.push_back(request);
    if (g_driver.failing.count(request))
        return 0;
    switch (request) {
    case RwRequestDeviceBlock: {
        auto* device = static_cast<RwDevice*>(out);
        *device = RwDevice{};
        device->gammaCorrection = 1.0f;
        device->system = FakeSystem;
        device->zBufferFar = 1.0f;
        device->setRenderState = FakeRenderStateSet;
        return 1;
    }
    case RwRequestStandardFunctions: {
        auto* table = static_cast<RwStandardFunc*>(out);
        // For this request number is the size of the table, and a shorter table must not be
        // written past its end.
        if (number > RwSlotRasterShow)
            table[RwSlotRasterShow] = FakeRasterShow;
        return 1;
    }
    case RwRequestSubSystemCount:
        *static_cast<int32_t*>(out) = g_driver.adapters;
        return 1;
    case RwRequestSubSystemInfo:
        if (number < 0 || number >= g_driver.adapters)
            return 0;
        std::snprintf(static_cast<RwSubSystemInfo*>(out)->name, sizeof(RwSubSystemInfo::name), "Adapter %d",
                      number);
        return 1;
    case RwRequestCurrentSubSystem:
        *static_cast<int32_t*>(out) = g_driver.currentAdapter;
        return 1;
    case RwRequestSetSubSystem:
        if (number < 0 || number >= g_driver.adapters)
            return 0;
        g_driver.currentAdapter = number;
        return 1;
    case RwRequestVideoModeCount:
        *static_cast<int32_t*>(out) = 2;
        return 1;
    case RwRequestVideoModeInfo:
        // Mode 0 is 640 by 480 and mode 1 is 1280 by 960.
        if (number < 0 || number >= 2)
            return 0;
        *static_cast<RwVideoMode*>(out) = RwVideoMode{640 * (number + 1), 480 * (number + 1), 32, 0, 60, 0x600};
        return 1;
    case RwRequestCurrentVideoMode:
        *static_cast<int32_t*>(out) = g_driver.currentMode;
        return 1;
    case RwRequestSetVideoMode:
        if (number < 0 || number >= 2)
            return 0;
        g_driver.currentMode = number;
        return 1;
    case RwRequestOpen:
    case RwRequestClose:
    case RwRequestStart:
    case RwRequestStop:
    case RwRequestFinishStart:
        return 1;
    default:
        return 0;
    }
}

RwBool FakePlugins() {
    return !g_driver.failPlugins;
}

}  // namespace

FakeDriver& Driver() {
    return g_driver;
}

RwBool FakeRasterShow(void*, void*, int32_t) {
    return 1;
}

RwBool FakeRenderStateSet(int32_t, void*) {
    return 1;
}

EngineFixture::EngineFixture() {
    // Shutting down comes first: requests sent by an engine left running land in the old log,
    // which the next line wipes.
    QNTest::ShutDownEngine();
    g_driver = FakeDriver{};
    RwEngineSetDriver(FakeSystem, FakePlugins);
}

EngineFixture::~EngineFixture() {
    // A request still set to fail could get in the way of the shutdown, so the failures are lifted
    // first.
    g_driver.failing.clear();
    QNTest::ShutDownEngine();
}

// Stops at the first step that fails and leaves the engine at that point; the destructor then
// shuts it down.
bool EngineFixture::StartEngine(uint32_t arenaSize, uint32_t flags, const RwMemoryFunctions* memory) {
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    return RwEngineInit(memory, flags, arenaSize) && RwEngineOpen(&params) && RwEngineStart();
}

}  // namespace RenderTest
