// Engine streams over the engine file system read what the core file layer
// reads: a 1 MB file of a ".qna" mount, through the engine's stream functions
// against the core stream alone. Their ratio is what the engine file system
// and the file-system manager add.
#include "core/FileSystemMgr.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwStream.h"
#include "render/ext/Engine.h"
#include "tools/qna/QnaWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t FileSize = 1 << 20;

// An archive with a stored and a packed 1 MB file mounted into the core
// file-system manager, and the engine started on the recording back end.
class BenchSetUp {
public:
    BenchSetUp() {
        std::mt19937 random(1);
        std::string noise(FileSize, '\0');
        for (char& c : noise)
            c = char(random());
        std::string text;
        while (text.size() < FileSize)
            text += "<Entity Type=\"PU_Serf\" Speed=\"" + std::to_string(random() % 1000) + "\"/>\n";
        text.resize(FileSize);
        std::vector<uint8_t> bytes =
            QnaTool::BuildArchive({{"graphics\\stored.bin", false, noise, 0}, {"graphics\\packed.xml", false, text, 0}},
                                  {});
        m_path = (std::filesystem::temp_directory_path() / ("qn_bench_ext_" + std::to_string(getpid()) + ".qna"))
                     .string();
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_files.AddArchive(m_path.c_str(), false);

        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "EngineFileBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("EngineFileBench", "Bench", 0, 0, 0, 64, 48);
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        QNRw::SEngineSettings settings;
        settings.window = m_window;
        m_engine = QNRw::CreateEngine(settings);
    }
    ~BenchSetUp() {
        m_engine->Release();
        Win32::DestroyWindow(m_window);
        m_files.RemoveAll();
        std::remove(m_path.c_str());
    }

private:
    std::string m_path;
    QN::CFileSystemMgr m_files;
    Win32::HWND m_window = nullptr;
    QNRw::IEngine* m_engine = nullptr;
};

BenchSetUp& SetUp() {
    static BenchSetUp setUp;
    return setUp;
}

const char* const Names[] = {"graphics\\stored.bin", "graphics\\packed.xml"};

void BM_CoreStreamRead(benchmark::State& state) {
    SetUp();
    std::vector<char> buffer(FileSize);
    for (auto _ : state) {
        std::unique_ptr<QN::IStream> stream =
            QN::CFileSystemMgr::Instance()->OpenFile(Names[state.range(0)], QN::OpenMode::ReadExistingSilent);
        benchmark::DoNotOptimize(stream->Read(buffer.data(), uint32_t(buffer.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize));
}
BENCHMARK(BM_CoreStreamRead)->Arg(0)->Arg(1)->ArgNames({"packed"});

void BM_EngineStreamRead(benchmark::State& state) {
    SetUp();
    std::vector<char> buffer(FileSize);
    for (auto _ : state) {
        RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, Names[state.range(0)]);
        benchmark::DoNotOptimize(RwStreamRead(stream, buffer.data(), uint32_t(buffer.size())));
        RwStreamClose(stream, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize));
}
BENCHMARK(BM_EngineStreamRead)->Arg(0)->Arg(1)->ArgNames({"packed"});

}  // namespace
