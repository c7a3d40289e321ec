#pragma once

#include "core/Signal.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/DynamicResources.h"
#include "render/ext/Effects.h"
#include "render/ext/EngineSettings.h"
#include "render/ext/RwTextures.h"

#include <cstdint>
#include <memory>

struct RwTexture;

namespace QNRw {

// The engine object: it starts the rendering engine for the game and owns
// the managers the display draws with. There is at most one; while it lives
// GetEngine answers it. Its members are read directly by the display and the
// video player. The managers exist only while the engine is started. Device
// events reach the managers through the two slot lists and the engine
// object's release and restore chains.
class IEngine {
public:
    IEngine();
    virtual ~IEngine();
    IEngine(const IEngine&) = delete;
    IEngine& operator=(const IEngine&) = delete;

    // Destroys the object, closing the engine.
    virtual void Release() = 0;
    // Kept for its place in the interface; the engine object does nothing here.
    virtual void Reserved() = 0;
    // Full screen, the video mode's width and height; in a window, the client
    // area's. Depth is always the mode's colour depth.
    virtual void GetScreenSize(uint32_t& width, uint32_t& height, uint32_t& depth) = 0;

    void* window = nullptr;
    std::unique_ptr<IEffects> effects;
    IDynTexMgr* dynTexMgr = nullptr;  // owned, given back through its Release
    std::unique_ptr<CRwTextures> textures;
    IDynamicIB16Ex* dynamicIB = nullptr;  // not owned: the engine object's own buffer
    // Called in list order after the device is restored, and before its resources are released.
    QN::TSignal<> deviceRestored;
    QN::TSignal<> deviceReleased;
};

// The engine object, or null while none exists.
IEngine* GetEngine();

// Engine states: 0 closed, 1 initialised, 2 opened, 3 started.
class CEngine final : public IEngine {
public:
    CEngine() = default;
    ~CEngine() override;

    void Release() override { delete this; }
    void Reserved() override {}
    void GetScreenSize(uint32_t& width, uint32_t& height, uint32_t& depth) override;

    // Initialises, opens and starts the engine; a failure closes it again and
    // throws (CRwException for an engine call, another QN::CException from a
    // manager).
    void Open(const SEngineSettings& settings);
    void Close();
    int32_t State() const { return m_state; }

    static void DeviceReleaseCallBack();
    static void DeviceRestoreCallBack();

private:
    void InitAndOpen(const SEngineSettings& settings);
    void OpenFileSystem();
    void AttachPlugins(const SEngineSettings& settings);
    void Start(const SEngineSettings& settings);
    void RegisterImageFormats();
    void Stop();

    RwD3D9DeviceCallBack m_previousRestore = nullptr;
    RwD3D9DeviceCallBack m_previousRelease = nullptr;
    int32_t m_state = 0;
    IDynamicIB16Ex* m_dynamicIB = nullptr;  // owned
};

// Creates and opens the engine object; with the gamma flag, applies the gamma
// ramp. A failure leaves no engine behind and throws on.
IEngine* CreateEngine(const SEngineSettings& settings);

// The engine's texture reader while the engine object is started: DDS files
// through the DDS reader, anything else through the reader found installed.
RwTexture* OurTextureCallBackRead(const char* name, const char* maskName);

// The offset of the game's atomic render data on every atomic; -1 before it is registered.
int32_t AtomicEffectDataOffset();

}  // namespace QNRw
