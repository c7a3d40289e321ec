/*
 * Builds a small world from the parsed arguments, draws its frames and cleans up. RunSceneView
 * holds the order: log and ForceFFP setting first, then CScene::Start for data, engine, world and
 * camera, then AddModel for each model, then DrawFrame with indices rising from 0. The SModel
 * entries carry state from frame to frame, above all the number of particle steps already made.
 * Failures print a message through Fail and travel up as false, and the destructors release what
 * was made so far.
 */
#include "tools/sceneview/SceneView.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/devices/d3d9/Types.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/ModelLoading.h"
#include "render/ext/ObjectQueries.h"
#include "render/ext/tools/RWGrabImage.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace QNSceneView {

namespace {

constexpr const char* WindowClass = "QNSceneView";
constexpr const char* ModelFolder = "Data\\Graphics\\Models\\";
constexpr const char* AnimationFolder = "Data\\Graphics\\Animations\\";
constexpr float Pi = 3.14159265358979f;

// The global light: a warm sun from above the camera's left shoulder and a grey ambient.
constexpr float Ambient[4] = {0.35f, 0.35f, 0.38f, 1.0f};
constexpr float Diffuse[4] = {0.85f, 0.8f, 0.72f, 1.0f};
constexpr float SunDirection[3] = {0.3f, 0.4f, -0.87f};

// Collects the atomics into a list. The lambda captures nothing, so that it can serve as a plain
// callback, and gets the list through the data pointer. It returns the atomic because a null
// result would end the walk.
std::vector<RpAtomic*> AtomicsOf(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

// One loaded model and what plays on it.
struct SModel {
    // A copy of the arguments' entry, so BindSkin can still read the animation name from it.
    SSceneModel spec;
    // The clump, the dictionary and the animation belong to this entry and are destroyed by
    // ~CScene.
    RpClump* clump = nullptr;
    RtDict* dictionary = nullptr;
    RtAnimAnimation* animation = nullptr;
    // Found among the clump's frames and not destroyed separately. It stays null for a model with
    // neither skin nor animation; Advance uses it only when an animation is set, which BindSkin
    // does after finding it.
    RpHAnimHierarchy* hierarchy = nullptr;
    float start = 0.0f;  // seconds the model has run at the first frame
    int steps = 0;       // particle updates made
};

// Owns the window, engine, world, camera and models, which is why copying is disabled. Start must
// succeed before AddModel, and DrawFrame expects index 0 first, because that call also prepares
// the camera matrices.
class CScene {
public:
    explicit CScene(const SSceneArgs& args) : m_args(args) {}
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    bool Start();
    bool AddModel(const SSceneModel& spec);
    bool DrawFrame(int index);
    // Writes the frame drawn last (not yet presented) to the file.
    bool Grab(const std::string& file);
    RpWorld* GetWorld() const { return m_world; }
    std::vector<RpClump*> GetClumps() const {
        std::vector<RpClump*> clumps;
        for (const SModel& model : m_models)
            clumps.push_back(model.clump);
        return clumps;
    }

private:
    bool Mount();
    bool StartEngine();
    void MakeCamera();
    bool BindSkin(SModel& model, RwFrame* root);
    void Advance(SModel& model, float time);
    void AimCamera();

    // Only a reference, so the arguments must outlive the scene.
    const SSceneArgs& m_args;
    // Being a member, it is destroyed after the body of ~CScene, so the mounted files outlast the
    // engine and the models.
    QN::CFileSystemMgr m_files;
    Win32::HWND m_window = nullptr;
    QNRw::IEngine* m_engine = nullptr;
    RpWorld* m_world = nullptr;
    RwCamera* m_camera = nullptr;
    std::vector<SModel> m_models;
};

// The constant false lets callers write "return Fail(...)" or "condition || Fail(...)".
bool Fail(const std::string& message) {
    std::fprintf(stderr, "sceneview: %s\n", message.c_str());
    return false;
}

// Releases in reverse order of dependence: models and camera leave the world before it is
// destroyed, the engine goes after the objects made with it, and the window it draws to goes last.
// The null checks let this run after a Start or AddModel that stopped halfway.
CScene::~CScene() {
    for (SModel& model : m_models) {
        if (model.clump) {
            RpWorldRemoveClump(m_world, model.clump);
            RpClumpDestroy(model.clump);
        }
        if (model.animation)
            RtAnimAnimationDestroy(model.animation);
        if (model.dictionary)
            RtDictDestroy(model.dictionary);
    }
    if (m_camera) {
        RpWorldRemoveCamera(m_world, m_camera);
        // Fetched now because the camera cannot be asked for its frame once it is destroyed.
        RwFrame* frame = RwCameraGetFrame(m_camera);
        RwRasterDestroy(m_camera->frameBuffer);
        RwRasterDestroy(m_camera->zBuffer);
        // Cleared so that the camera holds no pointers to destroyed rasters when it is destroyed
        // itself.
        m_camera->frameBuffer = m_camera->zBuffer = nullptr;
        RwCameraDestroy(m_camera);
        if (frame)
            RwFrameDestroy(frame);
    }
    if (m_world)
        WorldDestroy(m_world);
    if (m_engine)
        m_engine->Release();
    if (m_window)
        Win32::DestroyWindow(m_window);
}

bool CScene::Start() {
    if (!Mount() || !StartEngine())
        return false;
    // The upper corner comes first in RwBBox, so the world reaches from -100 to 100 on each axis.
    const RwBBox box{{100, 100, 100}, {-100, -100, -100}};
    m_world = RpWorldCreate(&box);
    if (!m_world)
        return Fail("no world");
    MakeCamera();
    return m_camera != nullptr || Fail("no camera");
}

// The archives and folders of --data, or the game tree's data archive.
bool CScene::Mount() {
    m_files.EnableDataPrefixStripping();
    // A copy, since the arguments are const and the default may have to be added.
    std::vector<std::string> mounts = m_args.mounts;
    if (mounts.empty())
        mounts.push_back("base/data.qna");
    for (const std::string& mount : mounts) {
        // With an error code, is_directory answers false for a missing path instead of throwing.
        // Such a path is then tried as an archive.
        std::error_code error;
        try {
            if (std::filesystem::is_directory(mount, error))
                m_files.AddDirectory(mount.c_str(), false, {});
            else
                m_files.AddArchive(mount.c_str(), false);
        } catch (const QN::CFileException&) {
            return Fail("cannot mount " + mount);
        }
    }
    return true;
}

bool CScene::StartEngine() {
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = WindowClass;
    Win32::RegisterClass(windowClass);
    // The window comes before the engine because the settings carry its handle. Window, engine and
    // camera rasters all take the same width and height.
    m_window = Win32::CreateWindow(WindowClass, "sceneview", 0, 0, 0, m_args.width, m_args.height);
    if (!m_window)
        return Fail("no window");
    QNRw::SEngineSettings settings;
    settings.window = m_window;
    settings.width = m_args.width;
    settings.height = m_args.height;
    settings.depth = 32;
    try {
        m_engine = QNRw::CreateEngine(settings);
    } catch (const QN::CException& failure) {
        // Filled beforehand so that there is a terminated text to print even if nothing is written
        // into it.
        char message[512] = "the engine did not start";
        failure.GetMessage(message, sizeof message);
        return Fail(std::string("the engine did not start: ") + message);
    }
    return m_engine != nullptr || Fail("the engine did not start");
}

// Leaves m_camera null on failure, which Start turns into a message. The frame has to be attached
// before AimCamera, which turns and moves it.
void CScene::MakeCamera() {
    m_camera = RwCameraCreate();
    if (!m_camera)
        return;
    RwCameraSetFrame(m_camera, RwFrameCreate());
    m_camera->frameBuffer = RwRasterCreate(m_args.width, m_args.height, 0, rwRASTERTYPECAMERA);
    m_camera->zBuffer = RwRasterCreate(m_args.width, m_args.height, 0, rwRASTERTYPEZBUFFER);
    // Half the view's width and height at distance 1. The height follows the image's proportions
    // to keep pixels square: 320 by 240 gives 0.5 and 0.375.
    const RwV2d window{0.5f, 0.5f * float(m_args.height) / float(m_args.width)};
    RwCameraSetViewWindow(m_camera, &window);
    RwCameraSetNearClipPlane(m_camera, 0.1f);
    RwCameraSetFarClipPlane(m_camera, 200.0f);
    AimCamera();
    RpWorldAddCamera(m_world, m_camera);
}

// The camera at the eye, looking at the point: pitched about x, then turned about y.
void CScene::AimCamera() {
    float d[3] = {m_args.look[0] - m_args.eye[0], m_args.look[1] - m_args.eye[1], m_args.look[2] - m_args.eye[2]};
    // The direction is brought to unit length because asin below needs a value from -1 to 1. When
    // eye and look are the same point there is no direction, and the camera looks along +z.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        for (float& c : d)
            c /= length;
    else
        d[2] = 1.0f;
    // With the default eye 0, 1.6, -5 and look 0, 1, 0 the direction is about 0, -0.119, 0.993,
    // which gives a pitch of about 6.8 degrees and a yaw of 0.
    const float pitch = std::asin(-d[1]) * 180.0f / Pi;
    const float yaw = std::atan2(d[0], d[2]) * 180.0f / Pi;
    RwFrame* frame = RwCameraGetFrame(m_camera);
    const RwV3d xAxis{1, 0, 0};
    const RwV3d yAxis{0, 1, 0};
    const RwV3d eye{m_args.eye[0], m_args.eye[1], m_args.eye[2]};
    // Replace discards the frame's old matrix; the two steps after it are appended. The
    // translation must come last, or the rotations would swing the eye's position around the
    // origin.
    RwFrameRotate(frame, &xAxis, pitch, RwCombineReplace);
    RwFrameRotate(frame, &yAxis, yaw, RwCombinePostConcat);
    RwFrameTranslate(frame, &eye, RwCombinePostConcat);
}

// Loads the clump, gives its atomics their effects, places it, binds the animation and only then
// puts it into the world. False ends the run, and ~CScene releases what the entry already holds.
bool CScene::AddModel(const SSceneModel& spec) {
    SModel model;
    model.spec = spec;
    // The model's UV animations are found by name in the dictionary current while it is read.
    model.dictionary = QNRw::LoadUVAnimDictionary((AnimationFolder + spec.name + ".uva").c_str());
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), model.dictionary);
    model.clump = QNRw::LoadClump((ModelFolder + spec.name + ".dff").c_str(), 0);
    // Reset at once, so that no dictionary stays current after ~CScene has destroyed it.
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), nullptr);
    // Stored before the clump is checked, so that a dictionary loaded for a missing model is still
    // released. The reference taken next stays valid because nothing else is added to the vector
    // in this call.
    m_models.push_back(model);
    SModel& added = m_models.back();
    if (!added.clump)
        return Fail("model " + spec.name + " not loaded (--log FILE keeps the reason)");

    QNRw::IEffects& effects = *m_engine->effects;
    const std::vector<RpAtomic*> atomics = AtomicsOf(added.clump);
    for (RpAtomic* atomic : atomics) {
        QNRw::SeedAtomicEmitters(atomic, nullptr);
        // The effect must suit the path the engine draws with, so the engine is asked rather than
        // the arguments.
        if (effects.UsesFixedFunction())
            QNRw::AssignUserEffectFFP(atomic, nullptr);
        else
            QNRw::AssignUserEffectVS(atomic, nullptr);
    }

    // The model stands on a frame of its own, so that a hierarchy on its root keeps its place.
    RwFrame* root = RpClumpGetFrame(added.clump);
    RwFrame* stage = RwFrameCreate();
    const RwV3d yAxis{0, 1, 0};
    const RwV3d position{spec.position[0], spec.position[1], spec.position[2]};
    // Turned first and moved second, so the model turns about its own origin and not about the
    // world's.
    RwFrameRotate(stage, &yAxis, spec.yaw, RwCombineReplace);
    RwFrameTranslate(stage, &position, RwCombinePostConcat);
    RwFrameAddChild(stage, root);
    RpClumpSetFrame(added.clump, stage);
    // The old root is passed on, because the clump's own frame is now the stage above it.
    if (!BindSkin(added, root))
        return false;

    added.start = spec.time;
    if (spec.timeIsShare) {
        if (!added.animation)
            return Fail("model " + spec.name + ": a share of its time needs an animation");
        // A share of 50 with an animation of 4 seconds starts the model at 2 seconds. This has to
        // wait for BindSkin, which reads the animation.
        added.start = spec.time / 100.0f * added.animation->duration;
    }
    RpWorldAddClump(m_world, added.clump);
    return true;
}

// Skinned atomics draw with the hierarchy below the model's root, which plays the animation.
bool CScene::BindSkin(SModel& model, RwFrame* root) {
    std::vector<RpAtomic*> skinned;
    for (RpAtomic* atomic : AtomicsOf(model.clump))
        if (QNRw::IsSkinnedAtomic(atomic))
            skinned.push_back(atomic);
    if (skinned.empty() && model.spec.animation.empty())
        return true;
    // The root itself is asked first, then the frames below it.
    model.hierarchy = RpHAnimFrameGetHierarchy(root);
    if (!model.hierarchy)
        RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &model.hierarchy);
    if (!model.hierarchy)
        return Fail("model " + model.spec.name + " has no hierarchy");
    for (RpAtomic* atomic : skinned)
        RpSkinAtomicSetHAnimHierarchy(atomic, model.hierarchy);
    // Connects the hierarchy's nodes with the frames of the model.
    RpHAnimHierarchyAttach(model.hierarchy);
    if (model.spec.animation.empty())
        return true;
    const std::string path = AnimationFolder + model.spec.animation + ".anm";
    // Kept in the entry right away, so ~CScene releases it whatever follows.
    model.animation = RtAnimAnimationRead(path.c_str());
    if (!model.animation)
        return Fail("animation " + path + " not read");
    RtAnimInterpolatorSetCurrentAnim(model.hierarchy->currentAnim, model.animation);
    return true;
}

// Brings the model to its own time: animation and UV animation by the clock,
// particles by as many fixed steps as fit.
void CScene::Advance(SModel& model, float time) {
    // Animations are set to an absolute time, so setting the same time twice changes nothing.
    // Particles are simulated and can only be moved on, hence the count in model.steps.
    if (model.animation) {
        RtAnimInterpolatorSetCurrentTime(model.hierarchy->currentAnim, time);
        // Setting the time changes only the interpolated keys; the matrices used for drawing are
        // rebuilt from them here.
        RpHAnimHierarchyUpdateMatrices(model.hierarchy);
    }
    RwFrameSyncDirty();
    // Rounded to the nearest whole number, so that a quotient a little under 16 in float still
    // counts as 16. With steps of 1/30 second and a start of 0.5, the first frame makes 15 updates
    // and the next makes one.
    const int steps = int(std::lround(time / m_args.step));
    for (RpAtomic* atomic : AtomicsOf(model.clump)) {
        if ((atomic->object.object.flags & QNRw::AtomicFlagUVAnimated) && atomic->geometry) {
            const RpGeometry* geometry = atomic->geometry;
            for (int32_t i = 0; i < geometry->matList.numMaterials; ++i) {
                RpMaterial* material = geometry->matList.materials[i];
                if (RpUVAnimMaterialIsAnimated(material)) {
                    // Setting the time does not yet change the material; applying the
                    // interpolators does.
                    RpUVAnimMaterialSetCurrentTime(material, time);
                    RpUVAnimMaterialApplyInterpolators(material);
                }
            }
        }
        if (atomic->object.object.flags & QNRw::AtomicFlagEmitters)
            for (int step = model.steps; step < steps; ++step) {
                float delta = m_args.step;
                RpPrtStdAtomicUpdate(atomic, &delta);
            }
    }
    // Updated only after the loop, so that every atomic with emitters makes the same steps.
    model.steps = std::max(model.steps, steps);
}

// Advances the models, sets up the effects, renders, grabs if asked and presents. The effects get
// their matrices, light and options before the camera update in which the world is drawn.
bool CScene::DrawFrame(int index) {
    for (SModel& model : m_models)
        Advance(model, model.start + float(index) * m_args.step);
    QNRw::IEffects& effects = *m_engine->effects;
    if (index == 0) {
        // The effects read the view and projection the last camera update left.
        RwCameraBeginUpdate(m_camera);
        RwCameraEndUpdate(m_camera);
    }
    QNRw::ResetFixedFunctionStates();
    effects.SetCameraMatrices();
    effects.SetGlobalLight(Ambient, Diffuse, SunDirection);
    effects.ApplyFixedFunctionLighting();
    effects.ApplyChangedOptions();
    if (!RwCameraBeginUpdate(m_camera))
        return Fail("the camera did not begin its update");
    RwRGBA clear{uint8_t(m_args.clear[0]), uint8_t(m_args.clear[1]), uint8_t(m_args.clear[2]), 255};
    RwCameraClear(m_camera, &clear, RwCameraClearImage | RwCameraClearZ);
    // Depth testing and writing are switched on here so that the world render does not depend on
    // what earlier drawing left set.
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZENABLE, 1);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZWRITEENABLE, 1);
    RpWorldRender(m_world);
    effects.RestoreStatesAfterEffects();
    RwCameraEndUpdate(m_camera);
    // Grabbed on the last index only, after the update has ended and before the frame is
    // presented. A failed grab ends the run without presenting that frame.
    if (index == m_args.frames - 1 && !m_args.grab.empty() && !Grab(m_args.grab))
        return false;
    return RwCameraShowRaster(m_camera, nullptr, 0) != nullptr || Fail("the frame was not presented");
}

// An older file of the same name is removed first; otherwise the check at the end would take it
// for the new picture.
bool CScene::Grab(const std::string& file) {
    // A relative name would be looked for among the mounted data.
    std::error_code error;
    const std::string path = std::filesystem::absolute(file, error).lexically_normal().string();
    ERwTools::CRWGrabImage* grabber = ERwTools::CRWGrabImage::Create();
    if (!grabber)
        return Fail("no screen grab");
    std::filesystem::remove(path, error);
    grabber->GrabCamera(m_camera, path.c_str());
    grabber->Release();
    return std::filesystem::exists(path, error) || Fail("the frame was not written to " + path);
}

}  // namespace

namespace {

// The log from the start of the run to its end, when one was asked for.
class CLogFile {
public:
    // Remembers whether a log was opened, so that the destructor closes only what this object
    // opened.
    explicit CLogFile(const std::string& path) : m_open(!path.empty()) {
        if (m_open)
            QN::InitLog(path.c_str(), 0);
    }
    ~CLogFile() {
        if (m_open)
            QN::CloseLogFile();
    }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

private:
    bool m_open;
};

// Sets ForceFFP for the run when the arguments ask for it, and puts the
// caller's choice back at the end.
class CForceFFPScope {
public:
    // Can switch the setting on but not off: without the argument the caller's value stays in
    // force.
    explicit CForceFFPScope(bool force) : m_before(QNRw::GetForceFFP()) { QNRw::SetForceFFP(force || m_before); }
    ~CForceFFPScope() { QNRw::SetForceFFP(m_before); }
    CForceFFPScope(const CForceFFPScope&) = delete;
    CForceFFPScope& operator=(const CForceFFPScope&) = delete;

private:
    bool m_before;
};

}  // namespace

// The order of the locals matters, as they are destroyed in reverse. The scene goes first, while
// ForceFFP still has the value it ran with and the log is still open.
int RunSceneView(const SSceneArgs& args, const SSceneHooks& hooks) {
    CLogFile log(args.log);
    const CForceFFPScope forceFFP(args.forceFFP);
    CScene scene(args);
    if (!scene.Start())
        return 1;
    // Has to come before AddModel, which seeds the emitters of each atomic.
    QNRw::SeedAtomicEmitterGenerator(args.seed);
    for (const SSceneModel& model : args.models)
        if (!scene.AddModel(model))
            return 1;
    // Runs the closing hook on leaving, also when a frame fails. Declared after the scene, it
    // fires while world and clumps still exist; after a failed Start or AddModel it is not
    // reached, so neither hook is called.
    struct SClosing {
        const std::function<void()>& closing;
        ~SClosing() {
            if (closing)
                closing();
        }
    } closing{hooks.closing};
    if (hooks.loaded)
        hooks.loaded(scene.GetWorld(), scene.GetClumps());
    for (int frame = 0; frame < args.frames; ++frame)
        if (!scene.DrawFrame(frame))
            return 1;
    return 0;
}

// Adds exit code 2 for a command line that cannot be parsed, printed with the usage text.
int SceneViewMain(const std::vector<std::string>& args) {
    SSceneArgs parsed;
    std::string error;
    if (!ParseSceneArgs(args, parsed, error)) {
        std::fprintf(stderr, "sceneview: %s\n%s", error.c_str(), SceneUsage());
        return 2;
    }
    return RunSceneView(parsed);
}

}  // namespace QNSceneView
