/*
 * Loads effects by name from .fx files, gives each a state manager and the common parameter pool,
 * and carries them through device loss and reset. Construction settles the pipeline, the folder
 * and the objects that need no device; Init must then supply the device, without which no file
 * loads. A load runs from a handle through LoadResource to LoadEffectFile. "Default" is loaded by
 * Init, because the shared parameters are reached through its D3DX effect, which the manager only
 * borrows and forgets when that effect is destroyed.
 */
#include "render/ext/Effects.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/EffectManagerMatrices.h"
#include "render/ext/EffectNop.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/EffectPipelineVS.h"
#include "render/ext/EffectStateManager.h"
#include "render/ext/IncludeManager.h"

#include <cstring>
#include <new>

namespace QNRw {

namespace {

using namespace D3DX9;

// The file layer's mode for reading an existing file, shared for reading.
constexpr uint32_t ReadMode = 0x113;
constexpr size_t MaxPath = 1023;
constexpr uint32_t ShaderVersion11 = 0x0101;

// Each entry obtains the list through the function, so the list is constructed before the first
// entry uses it, whatever the order of static initialisation. The ids are usable only after Init
// has resolved the list.
QN::CStaticIDEntry g_effectNames[] = {
    {GetEffectIDList(), "Default"},
    {GetEffectIDList(), "SimpleObject"},
    {GetEffectIDList(), "SimpleObjectUVAnim"},
    {GetEffectIDList(), "SkinnedObject"},
    {GetEffectIDList(), "Fallback"},
    {GetEffectIDList(), "LandscapeIce"},
    {GetEffectIDList(), "LandscapeWater"},
    {GetEffectIDList(), "LandscapeWaterFoW"},
    {GetEffectIDList(), "LandscapeTerrain"},
    {GetEffectIDList(), "LandscapeWaterShoreWave"},
    {GetEffectIDList(), "LandscapeShadowPlanar"},
    {GetEffectIDList(), "LandscapeFogOfWar"},
    {GetEffectIDList(), "Synchronizer"},
    {GetEffectIDList(), "Aura"},
    {GetEffectIDList(), "TwoPassBlur"},
    {GetEffectIDList(), "OcclusionEffect"},
    {GetEffectIDList(), "ShadowMapPlanarGenerate"},
    {GetEffectIDList(), "SimpleObjectEmissive"},
    {GetEffectIDList(), "DecalShadow"},
    {GetEffectIDList(), "DecalSelection"},
    {GetEffectIDList(), "DecalDoodad"},
};
const QN::CStaticIDEntry& g_defaultEffect = g_effectNames[0];

// Effect names come from model properties and effect files: keep them
// inside the effects folder.
bool IsOneComponent(const char* name) {
    // Two dots are refused anywhere, so "a..b" fails as well as "..\Aura". An empty name would
    // pass here; LoadEffectFile turns it away beforehand.
    if (std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c == '\\' || *c == '/' || *c == ':')
            return false;
    }
    return true;
}

}  // namespace

// Borrowed, not owned: DestroyResource and the manager's destructor clear it when the effect it
// points to goes away.
CEffect* ForcedEffect = nullptr;

QN::CStaticIDList& GetEffectIDList() {
    static QN::CStaticIDList list;
    return list;
}

// ChoosePipeline reads this choice only while a manager is constructed, so a later change does not
// move an existing manager to the other pipeline or folder.
void SetForceFFP(bool force) {
    RwD3D9SetForceFixedFunction(force);
}

bool GetForceFFP() {
    return RwD3D9GetForceFixedFunction();
}

IEffects::IEffects() {
    m_view = m_viewInverse = m_projection = m_viewProjection = IdentityMatrix();
    ChoosePipeline();
    m_folder = m_fixedFunction ? "graphics\\effects\\ffp\\" : "graphics\\effects\\";
    // Slots 0 and 1 record and restore, slot 2 only forwards. Effects with FlagSaveStates and
    // those with FlagSaveStates2 thus keep separate records, so restoring one kind leaves the
    // other's saved values alone.
    m_stateManagers[0] = CreateEffectStateManager(1);
    m_stateManagers[1] = CreateEffectStateManager(1);
    m_stateManagers[2] = CreateEffectStateManager(0);
    m_options = CreateEffectOptions();
    if (m_options) {
        // Read before the option is modified below, so if that call advances the counter, the next
        // ApplyChangedOptions still notices it.
        m_optionsSeen = m_options->GetChangeCounter();
        const D3D9::D3DCAPS9* caps = RwD3D9GetCaps();
        // The low word holds the major version in its high byte and the minor in its low byte, so
        // 2.0 is 0x0200 and passes against 0x0101. Null caps count as no vertex shaders.
        const bool vertexShaders = caps && (caps->VertexShaderVersion & 0xFFFF) >= ShaderVersion11;
        m_options->ModifyOption("NoPixelShader", vertexShaders ? 0 : 1);
    }
    // Lives outside the resource cache and needs no device, so it exists even before Init. It
    // never needs its states restored by the manager, hence the forwarding slot.
    m_nopEffect = std::make_unique<CEffect>(nullptr);
    m_nopEffect->SetName("EffectNop");
    m_nopEffect->SetOptions(m_options);
    m_nopEffect->SetStateManager(m_stateManagers[2]);
    m_nopEffect->Init(CreateEffectNop());
}

IEffects::~IEffects() {
    // Runs here, while this class's DestroyResource override can still be reached and the pool,
    // options and state managers still exist; from the base destructor a virtual call would no
    // longer arrive at it.
    DetachAll();
    ReleaseDeviceObjects();
    if (ForcedEffect == m_nopEffect.get())
        ForcedEffect = nullptr;
    m_nopEffect.reset();
    if (m_options)
        m_options->Release();
    for (IEffectStateManager*& manager : m_stateManagers) {
        if (manager)
            manager->Release();
        manager = nullptr;
    }
}

void IEffects::ChoosePipeline() {
    m_fixedFunction = GetForceFFP();
    if (m_fixedFunction) {
        QN::Log("Using FFP effect pipeline, because ForceFFP is set.\n");
        return;
    }
    if (CanUseVSEffectPipeline(RwD3D9GetCaps())) {
        QN::Log("Using VS effect pipeline.\n");
        return;
    }
    m_fixedFunction = true;
    QN::Log("Using FFP effect pipeline, because graphics card is not able to handle VS effect pipeline.\n");
}

// Used by Init as well as the destructor, so a repeated Init starts without the old pipelines and
// pool. The shared handles are only forgotten, since they belong to the "Default" effect.
void IEffects::ReleaseDeviceObjects() {
    delete m_pipelineVS;
    m_pipelineVS = nullptr;
    delete m_pipelineFFP;
    m_pipelineFFP = nullptr;
    for (D3DXHANDLE& handle : m_shared)
        handle = nullptr;
    m_sharedEffect = nullptr;
    m_sharedEffectObject = nullptr;
    if (m_pool)
        m_pool->Release();
    m_pool = nullptr;
}

void IEffects::Init(D3D9::IDirect3DDevice9* device) {
    ReleaseDeviceObjects();
    m_device = device;
    // Names must have ids before handles are made and looked up, and the pool must exist before
    // "Default" loads, or that effect would be created outside it.
    QN::ResolveStaticIDList(GetEffectIDList(), &GetIDManager(), QN::ResolveAddNames);
    MakeHandles();
    if (D3DXCreateEffectPool(&m_pool) < 0)
        m_pool = nullptr;
    GetHandleAt(g_defaultEffect.GetID()).Get();  // loads it
    // The camera's current matrices replace the constructor's identities before the shared
    // parameters are bound.
    m_view = *CurrentViewMatrix();
    m_viewInverse = InverseMatrix(m_view);
    m_projection = *CurrentProjectionMatrix();
    m_viewProjection = CurrentViewProjectionMatrix();
    BindDefaultIfLoaded();
    m_pipelineVS = new CEffectPipelineVS();
    m_pipelineFFP = new CEffectPipelineFFP();
}

void IEffects::BindDefaultIfLoaded() {
    CEffect* defaultEffect = GetHandleAt(g_defaultEffect.GetID()).GetIfLoaded();
    if (!defaultEffect || !defaultEffect->GetD3DXEffect())
        return;
    m_sharedEffectObject = defaultEffect;
    m_sharedEffect = defaultEffect->GetD3DXEffect();
    BindSharedParameters();
}

void IEffects::Reload(const char* name) {
    QN::TResourceManager<CEffect*>::Reload(name);
    // Destroying the old "Default" clears m_sharedEffect, so this binds its replacement. Reloading
    // another effect normally leaves the pointer set and the binding untouched.
    if (!m_sharedEffect)
        BindDefaultIfLoaded();
}

template <class F>
void IEffects::ForEachLoadedEffect(F function) {
    // Starts at 1 because id 0 stands for a name without an id. GetIfLoaded keeps the walk from
    // loading effects nobody has used yet.
    for (uint32_t id = 1; id < GetIDManager().GetCount(); ++id) {
        if (CEffect* effect = GetHandleAt(id).GetIfLoaded())
            function(*effect);
    }
}

CEffect* IEffects::LoadResource(const char* name) {
    const uint32_t id = GetIDManager().GetIDByName(name);
    // A second load of an id still in progress answers null. If A names B as its shadow effect and
    // B names A, the inner request for A ends here instead of recursing forever.
    if (id != 0 && !m_loading.insert(id).second)
        return nullptr;
    // Unmarks the id on each way out below. The early return above happens before the mark exists,
    // so a nested request does not erase the outer load's entry.
    struct LoadingMark {
        std::set<uint32_t>& loading;
        uint32_t id;
        ~LoadingMark() { loading.erase(id); }
    } mark{m_loading, id};
    CEffect* effect = LoadEffectFile(name);
    if (!effect || !effect->GetD3DXEffect())
        return effect;
    ID3DXEffect* d3dx = effect->GetD3DXEffect();
    const D3DXHANDLE shadow = d3dx->GetParameterByName(nullptr, "EffectProperty_ShadowEffect");
    const char* shadowName = nullptr;
    if (shadow && d3dx->GetString(shadow, &shadowName) >= 0 && shadowName && *shadowName) {
        // The string belongs to the D3DX effect, so it is copied before other loading starts. The
        // shadow effect is then loaded at once, while this id is still marked.
        const std::string copy = shadowName;
        effect->shadowEffect = GetHandle(copy.c_str());
        effect->shadowEffect.Get();
    }
    return effect;
}

void IEffects::DestroyResource(CEffect* effect) {
    if (effect == m_sharedEffectObject) {
        // These handles came from the effect about to be deleted; keeping one would leave it
        // dangling.
        for (D3DXHANDLE& handle : m_shared)
            handle = nullptr;
        for (CEffectFloatParam& param : m_floats)
            param.handle = nullptr;
        m_sharedEffect = nullptr;
        m_sharedEffectObject = nullptr;
    }
    if (effect == ForcedEffect)
        ForcedEffect = nullptr;
    delete effect;
}

void IEffects::LogOnce(const char* name, const char* text) {
    // The insertion succeeds once per name, so a later failure of the same name stays silent even
    // if its reason differs.
    if (m_logged.insert(name).second)
        QN::Log("%s\n", text);
}

void IEffects::LogFileFailure(const char* name, const QN::CFileException& e) {
    char message[512] = {};
    e.GetMessage(message, sizeof message);
    LogOnce(name, (std::string("Effect \"") + name + "\" not loaded: " + message).c_str());
}

CEffect* IEffects::LoadEffectFile(const char* name) {
    if (!name || !*name || !m_device)
        return nullptr;
    if (!IsOneComponent(name)) {
        LogOnce(name, (std::string("Effect \"") + name + "\" is not a file name; nothing loaded.").c_str());
        return nullptr;
    }
    std::string path = std::string(m_folder) + name + ".fx";
    if (path.size() > MaxPath)
        path.resize(MaxPath);

    std::unique_ptr<char[]> bytes;
    uint32_t size = 0;
    try {
        QN::CFileStreamEx stream;
        stream.Open(path.c_str(), ReadMode);
        size = stream.GetSize();
        // An empty file, a failed allocation and a short read all give null without a log line;
        // only a file exception is logged here.
        if (size == 0)
            return nullptr;
        bytes.reset(new (std::nothrow) char[size]);
        if (!bytes || stream.Read(bytes.get(), size) != size)
            return nullptr;
    } catch (const QN::CFileException& e) {
        LogFileFailure(name, e);
        return nullptr;
    }

    CIncludeManager includes(m_folder);
    ID3DXEffect* d3dx = nullptr;
    ID3DXBuffer* errors = nullptr;
    try {
        if (D3DXCreateEffect(m_device, bytes.get(), size, nullptr, &includes, 0, m_pool, &d3dx, &errors) < 0)
            d3dx = nullptr;
    } catch (const QN::CFileException& e) {  // an include the mounts lack
        LogFileFailure(name, e);
        return nullptr;
    }
    if (!d3dx) {
        // The message is copied into the reason before the buffer is released below. Messages that
        // accompany a successful compile are released unlogged.
        std::string reason = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "it cannot be made";
        LogOnce(name, ("Effect \"" + std::string(name) + "\" not loaded: " + path + ": " + reason).c_str());
    }
    if (errors)
        errors->Release();
    if (!d3dx)
        return nullptr;
    auto* effect = new CEffect(nullptr);
    effect->SetName(name);
    effect->SetOptions(m_options);
    effect->Init(d3dx);
    // The flags are read after Init has taken the D3DX effect, and they decide the state manager.
    // With both flags set, FlagSaveStates2 wins and slot 1 is used.
    const uint32_t flags = effect->GetFlags();
    IEffectStateManager* manager = (flags & CEffect::FlagSaveStates2) ? m_stateManagers[1]
                                   : (flags & CEffect::FlagSaveStates) ? m_stateManagers[0]
                                                                       : m_stateManagers[2];
    effect->SetStateManager(manager);
    return effect;
}

void IEffects::OnDeviceLost() {
    ForEachLoadedEffect([](CEffect& effect) { effect.OnDeviceLost(); });
}

void IEffects::OnDeviceReset() {
    ForEachLoadedEffect([](CEffect& effect) { effect.OnDeviceReset(); });
    // Stages 0 to 3 each read the coordinate set of their own number, stage 2 taking set 2, with
    // texture transforms off.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        RwD3D9SetTextureStageStateNow(stage, D3D9::D3DTSS_TEXCOORDINDEX, stage);
        RwD3D9SetTextureStageStateNow(stage, D3D9::D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
}

void IEffects::ApplyChangedOptions() {
    if (!m_options || m_options->GetChangeCounter() == m_optionsSeen)
        return;
    // Stored before the walk, so several option changes since the last call cost one reselection
    // per loaded effect.
    m_optionsSeen = m_options->GetChangeCounter();
    ForEachLoadedEffect([](CEffect& effect) { effect.ReselectIfOptionsChanged(); });
}

std::unique_ptr<IEffects> CreateEffects(D3D9::IDirect3DDevice9* device) {
    auto effects = std::make_unique<IEffects>();
    effects->Init(device);
    return effects;
}

}  // namespace QNRw
