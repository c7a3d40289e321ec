// Line reads of the engine's file-system manager over the engine file system:
// the first byte sizes the line buffer, the rest is the file read line by line
// to its end through the core file layer.
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "render/core/RwEngine.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/fs/RtFSManager.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> g_contents;

// One file, "input.txt", with the contents of the current input.
class CInputMount : public QN::IFileSystem {
public:
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char*, uint32_t, char*) override { out = {}; }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        if (std::strcmp(path, "input.txt") != 0)
            return nullptr;
        auto stream = std::make_unique<QN::CMemoryStream>();
        if (!g_contents.empty())
            stream->Write(g_contents.data(), uint32_t(g_contents.size()));
        stream->SetPosition(0);
        return stream;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }
};

bool SetUp() {
    static QN::CFileSystemMgr files;
    files.AddFileSystem(std::make_unique<CInputMount>());
    RwEngineInit(nullptr, 0, 0);
    RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
    RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
    RtFSManagerRegister(fileSystem);
    RtFSManagerSetDefaultFileSystem(fileSystem);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    (void)ready;
    if (size == 0)
        return 0;
    const uint32_t bufferSize = data[0];
    g_contents.assign(data + 1, data + size);
    auto* file = static_cast<RtFile*>(FSManagerFileOpen("input.txt", "rb"));
    if (!file)
        return 0;
    std::vector<char> buffer(bufferSize ? bufferSize : 1);
    // Every line read takes at least one byte of the file.
    for (size_t lines = 0; lines <= g_contents.size() && FSManagerReadLine(buffer.data(), bufferSize, file); ++lines) {
        if (std::memchr(buffer.data(), 0, buffer.size()) == nullptr)
            __builtin_trap();  // a line is always terminated within the buffer
    }
    FSManagerFileClose(file);
    return 0;
}
