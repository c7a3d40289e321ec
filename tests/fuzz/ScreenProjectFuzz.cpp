// Screen projects from bytes: the bytes are "Data\Menu\Projects\Fuzz.xml" on
// a memory mount, loaded by the GUI engine, which registers the tree; then
// the project is drawn and updated and takes mouse moves, presses and
// releases of both buttons, the wheel and keys across the screen.
#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/TextFunctions.h"
#include "gui/engine/Engine.h"
#include "gui/engine/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr const char* ProjectPath = "Data\\Menu\\Projects\\Fuzz.xml";

std::vector<uint8_t> g_contents;

// One file, the project, with the contents of the current input.
class CInputMount : public QN::IFileSystem {
public:
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char*, uint32_t, char*) override { out = {}; }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        if (!QN::StrEqualNoCase(path, ProjectPath))
            return nullptr;
        auto stream = std::make_unique<QN::CMemoryStream>();
        if (!g_contents.empty())
            stream->Write(g_contents.data(), uint32_t(g_contents.size()));
        stream->SetPosition(0);
        return stream;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }
};

// Begins every frame; the screen is twice the GUI's size.
class CFuzzRenderer final : public EGUIX::CRenderer {
public:
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
    void RenderTextDefaultFont(const char*, uint32_t, float, float) override {}
    void ScreenToGui(float& x, float& y) const override {
        x *= 0.5f;
        y *= 0.5f;
    }
};

bool SetUp() {
    static QN::CFileSystemMgr files;
    files.AddFileSystem(std::make_unique<CInputMount>());
    static CFuzzRenderer renderer;
    return true;
}

void Mouse(EGUIX::CEngine& engine, uint32_t type, uint32_t keyData, int32_t x, int32_t y) {
    engine.HandleInputEvent(QN::CMouseEvent(type, keyData, 1, x, y, type == QN::EventMouseWheel ? 120 : 0));
}

void DriveInput(EGUIX::CEngine& engine) {
    for (int32_t y = 0; y < 1536; y += 192) {
        for (int32_t x = 0; x < 2048; x += 256) {
            Mouse(engine, QN::EventMouseMove, 0, x, y);
            Mouse(engine, QN::EventButtonDown, QN::MouseButtonLeft | QN::ModifierShift, x, y);
            Mouse(engine, QN::EventMouseMove, QN::MouseButtonLeft, x + 300, y + 200);
            Mouse(engine, QN::EventButtonDown, QN::MouseButtonRight, x + 300, y + 200);
            Mouse(engine, QN::EventButtonUp, QN::MouseButtonLeft, x + 300, y + 200);
            Mouse(engine, QN::EventButtonUp, QN::MouseButtonRight, x, y);
            Mouse(engine, QN::EventMouseWheel, 0, x, y);
        }
    }
    engine.HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, 'A' | QN::ModifierControl));
    engine.HandleInputEvent(QN::CKeyPressEvent('a', QN::ModifierControl));
    engine.HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, 'A'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    (void)ready;
    g_contents.assign(data, data + size);
    EGUIX::CEngine::Create(nullptr, nullptr, "Data", "en");
    EGUIX::CEngine& engine = *EGUIX::CEngine::GetInstance();
    for (const bool allRoots : {false, true}) {
        if (!engine.LoadProject(ProjectPath, allRoots))
            break;
        engine.Update(1.0f);
        engine.Render();
        DriveInput(engine);
        engine.Render();
    }
    EGUIX::CEngine::Destroy();
    return 0;
}
