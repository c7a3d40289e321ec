// Video decoding into a texture, and a collection's look-up of a video it
// holds. The sample videos are written by the video tool's writer first.
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "media/Video.h"
#include "media/VideoCollection.h"
#include "platform/devices/bink/Video.h"
#include "tools/videoclips/ClipWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample videos in a temporary data folder, mounted.
class CVideoFolder {
public:
    CVideoFolder() {
        std::string pattern = (fs::temp_directory_path() / "qn-videobench-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        fs::create_directories(m_folder / "videos");
        for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
            QnVideoClips::WriteClip(clip, (m_folder / "videos" / clip.file).string());
        }
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_folder.string().c_str(), false, {});
    }
    ~CVideoFolder() {
        QN::CFileSystemMgr::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::vector<uint8_t> Read(const char* file) const {
        std::ifstream in(m_folder / "videos" / file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_folder;
};

CVideoFolder& Folder() {
    static CVideoFolder folder;
    return folder;
}

// A texture in memory of the collection's size for 640 x 480: 1024 x 512.
class CMemoryRaster final : public EVid::IVideoRaster {
public:
    bool Create(uint32_t width, uint32_t height, uint32_t) override {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(width) * height, 0);
        return true;
    }
    RwRaster* Raster() override { return nullptr; }
    RwTexture* Texture() override { return nullptr; }
    uint32_t Width() const override { return m_width; }
    uint32_t Height() const override { return m_height; }
    uint8_t* Lock(uint32_t& pitch) override {
        pitch = m_width * 4;
        return reinterpret_cast<uint8_t*>(m_pixels.data());
    }
    void Unlock() override {}

private:
    std::vector<uint32_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class CMemoryRasters final : public EVid::IVideoRasterFactory {
public:
    EVid::IVideoRaster* CreateRaster() override { return new CMemoryRaster; }
};

// Frames per second of the 640 x 480 sample decoded and converted into a
// 1024 x 512 texture in place, as the collection does it.
void BM_DecodeIntoTexture640x480(benchmark::State& state) {
    const std::vector<uint8_t> bytes = Folder().Read("Intro.vid");
    Bink::HVideo video = Bink::OpenMemory(bytes.data(), bytes.size(), {});
    if (video == nullptr) {
        state.SkipWithError("the sample video does not open");
        return;
    }
    CMemoryRaster texture;
    texture.Create(1024, 512, 21);
    for (auto _ : state) {
        uint32_t pitch = 0;
        uint8_t* pixels = texture.Lock(pitch);
        if (Bink::DoFrame(video) == 0) {
            Bink::CopyToBufferRect(video, pixels, pitch, texture.Height(), 0, 0, 0, 0, 640, 480, 0x80000005);
        }
        texture.Unlock();
        benchmark::DoNotOptimize(pixels);
        Bink::NextFrame(video);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Bink::Close(video);
}
BENCHMARK(BM_DecodeIntoTexture640x480)->Unit(benchmark::kMillisecond);

// AddVideo of a name the collection holds: an id look-up, no file read.
void BM_AddVideoOfAKnownName(benchmark::State& state) {
    Folder();
    CMemoryRasters rasters;
    EVid::IVideo* video = EVid::CVideo::Create(nullptr, &rasters);
    EVid::IVideoCollectionRW* collection = video->CreateCollection();
    if (collection->AddVideo("videos\\Loop320.vid") == 0) {
        state.SkipWithError("the sample video does not load");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(collection->AddVideo("videos\\Loop320.vid"));
    }
    collection->Release();
    video->Release();
}
BENCHMARK(BM_AddVideoOfAKnownName);

}  // namespace
