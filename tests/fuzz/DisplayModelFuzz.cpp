// Model files of any bytes through the display's model loader: the first
// byte picks the model's "Models.xml" entry (each bit one setting), the rest
// is the ".dff". Whatever the engine's readers let through is post-processed:
// the record must name itself in the clump's extension, measure no negative
// radius or height, cut frames only of animated models, and its clump must
// clone and be destroyed cleanly (ASan checks the frames and atomics it cut).
#include "support/FuzzSupport.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/DisplayProps.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "display/ModelsProps.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "render/ext/EngineSettings.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The driver calls this to get its Direct3D object, in place of the real one. The version argument
// is ignored, and textures are capped at 256 by 256.
D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.MaxTextureWidth = 256;
    profile.caps.MaxTextureHeight = 256;
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, profile);
}

// The entry point writes the model under "data/" in the same scratch folder, so the two paths must
// stay in step.
const std::filesystem::path& DataFolder() {
    static const std::filesystem::path folder = QnFuzz::ScratchFolder() / "data";
    return folder;
}

// The game's engine with the display's plug-ins on the recording device,
// reading from the scratch data folder; once per process.
bool Start() {
    // A failed start is remembered too: later inputs get false at once and no second attempt is
    // made.
    static const bool started = [] {
        // The last 0 keeps a driver already set in the environment. This has to come before the
        // window is created.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "DisplayModelFuzz";
        Win32::RegisterClass(windowClass);
        static Win32::HWND window = Win32::CreateWindow("DisplayModelFuzz", "fuzz", 0, 0, 0, 64, 48);
        // Must precede CreateEngine, so that the engine's device is made on the recording back
        // end.
        RwD3D9SetDirect3DCreate(CreateRecording);
        std::filesystem::create_directories(DataFolder() / "graphics" / "models");
        // Static, because models are still read through it after Start has returned.
        static QN::CFileSystemMgr files;
        files.EnableDataPrefixStripping();
        files.AddDirectory(DataFolder().c_str(), false, {});
        QNRw::SEngineSettings settings;
        settings.window = window;
        settings.width = 64;
        settings.height = 48;
        settings.depth = 32;
        settings.extraPlugins = GD::RegisterDisplayPlugins;
        try {
            // An exception is turned into false here. If it left the initialiser, the static would
            // stay uninitialised and the next input would run all of this again, window class
            // included.
            return window && QNRw::CreateEngine(settings) != nullptr;
        } catch (...) {
            return false;
        }
    }();
    return started;
}

// The entry the bits of `settings` make.
std::string ModelsFile(uint8_t settings) {
    // Each set bit appends its elements in bit order: 0x09 gives HasUVAnim and then
    // DoNotDestroyHierarchy, while 0 gives an entry with no settings at all.
    std::string entry;
    if (settings & 0x01)
        entry += "<HasUVAnim>true</HasUVAnim>";
    if (settings & 0x02)
        entry += "<CastShadow>false</CastShadow>";
    if (settings & 0x04)
        entry += "<UseAlphaBlending>true</UseAlphaBlending><OnePassAlphaBlendingDistance>5"
                 "</OnePassAlphaBlendingDistance>";
    if (settings & 0x08)
        entry += "<DoNotDestroyHierarchy>true</DoNotDestroyHierarchy>";
    if (settings & 0x10)
        entry += "<SelectionRadius>-1.5</SelectionRadius><SelectionTexture>Selection</SelectionTexture>";
    if (settings & 0x20)
        entry += "<OcclusionCaster>true</OcclusionCaster><OcclusionReceiver>true</OcclusionReceiver>";
    if (settings & 0x40)
        entry += "<Effect>SimpleObject</Effect>";
    if (settings & 0x80)
        entry += "<UseSurfaceHeight>true</UseSurfaceHeight>";
    // The id must be the name the entry point later asks LoadModel for.
    return "<root><Model id=\"Fuzz\">" + entry + "</Model></root>";
}

// Returning the atomic keeps RpClumpForAllAtomics going; a null would end the walk early.
RpAtomic* CheckAtomic(RpAtomic* atomic, void*) {
    if (!atomic->geometry)
        QnFuzz::Violated("a model atomic has no geometry");
    return atomic;
}

// Holds for any model the loader returns, whatever the input was. The extension must point back to
// this very record, not merely to an equal one.
void CheckModel(const ED::CModel& model) {
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(model.GetClump());
    if (!data || data->model != &model)
        QnFuzz::Violated("the clump's extension does not name its record");
    // Written as a negated >= so that a NaN is caught too: it fails every comparison, and a plain
    // test for < 0 would let it through.
    if (!(model.radius >= 0.0f) || !(model.height >= 0.0f))
        QnFuzz::Violated("a negative radius or height");
    if ((model.flags & ED::CModel::FlagHierarchyCut) && !(model.flags & ED::CModel::FlagAnimated))
        QnFuzz::Violated("frames cut from a model that is not animated");
    RpClumpForAllAtomics(model.GetClump(), CheckAtomic, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !Start())
        return 0;
    // Replaces the previous input's model. An input of one byte gives an empty file, which the
    // loader has to cope with.
    QnFuzz::WriteScratch("data/graphics/models/fuzz.dff", data + 1, size - 1);
    // Both id tables last for the process, so ids added while reading one input are still there
    // for the next.
    static QN::TReleasePtr<QN::CIDManagerEx> modelIds{QN::CIDManagerEx::Create()};
    static QN::TReleasePtr<QN::CIDManagerEx> animationIds{QN::CIDManagerEx::Create()};
    // Read once from an empty root element and kept for good: release() hands the object over to
    // the static pointer.
    static ED::CDisplayProps* displayProps = [] {
        QN::CMemoryStream stream;
        QnFuzz::Fill(stream, reinterpret_cast<const uint8_t*>("<root/>"), 7);
        return ED::CDisplayProps::Read(stream, "Display.xml", nullptr).release();
    }();
    const std::string xml = ModelsFile(data[0]);
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    const std::unique_ptr<ED::CModelsProps> models =
        ED::CModelsProps::Read(stream, "Models.xml", modelIds.get(), animationIds.get());
    // Holds plain pointers to objects owned elsewhere. The model is declared after it and after
    // the model properties, so it is destroyed before them.
    ED::CGlobalsBase globals;
    globals.modelIds = modelIds.get();
    globals.animationIds = animationIds.get();
    globals.modelsProps = models.get();
    globals.displayProps = displayProps;
    globals.engine = QNRw::GetEngine();
    // No model is an ordinary result for a broken file, and the input ends there.
    const std::unique_ptr<ED::CModel> model = ED::LoadModel("Fuzz", globals);
    if (!model)
        return 0;
    CheckModel(*model);
    // The clone is checked and destroyed while the model it came from is still alive; the model
    // itself goes on return, so both teardowns run for each model that can be cloned.
    if (RpClump* clone = ED::CloneClump(*model)) {
        RpClumpForAllAtomics(clone, CheckAtomic, nullptr);
        RpClumpDestroy(clone);
    }
    return 0;
}
