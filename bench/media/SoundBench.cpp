// Starting sounds and the sound's frame, on OpenAL Soft's null output (or the
// output ALSOFT_DRIVERS names). Starting a warm sound allocates nothing.
#include "support/AllocationCounter.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "media/SoESound.h"
#include "platform/devices/mss/WavCodec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A tone of `seconds` at 22,050 Hz.
Mss::CPcmSound Tone(double seconds) {
    // The 20 seconds used below give 441,000 samples. A step of 0.1 radians per sample is about
    // 351 Hz, and the amplitude of 8000 fits well into 16 bits.
    Mss::CPcmSound sound;
    sound.channels = 1;
    sound.rate = 22050;
    for (uint32_t i = 0; i < static_cast<uint32_t>(seconds * sound.rate); ++i) {
        sound.samples.push_back(static_cast<int16_t>(8000.0 * std::sin(i * 0.1)));
    }
    return sound;
}

// A data folder with two long sounds and the sound object over it.
class CSoundWorld {
public:
    CSoundWorld() {
        // The last argument 0 keeps a value that is already set, so another output can be chosen
        // from outside. This has to happen before the sound manager opens its device.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "qn-soundbench-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        fs::create_directories(m_folder / "sounds");
        // One file is plain PCM and the other IMA ADPCM, so the 2D and 3D benchmarks start from
        // different encodings.
        Write("flat.wav", Mss::WavPcm);
        Write("placed.wav", Mss::WavImaAdpcm);
        QN::InitLog((m_folder / "bench.log").c_str(), 0);
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_folder.c_str(), false, {});
        m_sound = ESnd::CreateSoundManager({});
        // The names are registered without the ".wav" ending and before Initialize. Their ids have
        // to match the constants Flat and Placed below.
        sound().GetSoundIDManager()->AddID("flat", 0);
        sound().GetSoundIDManager()->AddID("placed", 0);
        sound().Initialize();
    }
    // Takes things down in reverse: the sound object first, then the log and the file system, and
    // last the folder that held their files.
    ~CSoundWorld() {
        m_sound->Release();
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
        // With an error code remove_all reports a failed deletion without throwing, which matters
        // in a destructor.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    ESnd::CSoESound& sound() { return *ESnd::GetSoundManager(); }
    // Both a digital driver and a 3D provider are required. Without them the benchmarks are
    // skipped, as there would be no real start of a sound to time.
    bool HasOutput() { return sound().GetDigitalDriver() != nullptr && sound().GetDriver().provider != 0; }

private:
    void Write(const char* name, Mss::WavFormat format) {
        std::vector<uint8_t> image;
        Mss::EncodeWav(Tone(20.0), format, image);
        std::ofstream(m_folder / "sounds" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    fs::path m_folder;
    ESnd::ISoESoundEx* m_sound = nullptr;
};

constexpr int32_t Flat = 1;
constexpr int32_t Placed = 2;

// Divides the allocations since `before` by the number of iterations: 50 allocations in 100
// iterations show as 0.5, and a warm start should show 0.
void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Start and stop of a 2D sound whose file is cached and decoded.
void BM_StartWarm2DSound(benchmark::State& state) {
    CSoundWorld world;
    if (!world.HasOutput()) {
        state.SkipWithError("no sound output");
        return;
    }
    ESnd::CSoESound& sound = world.sound();
    sound.StopSoundByPlayId(sound.Play2DSample(Flat, 100, false, 0, 0, 0));  // warms the cache
    // Read after the setup and the warming start, so their allocations are not counted.
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        const uint32_t playId = sound.Play2DSample(Flat, 100, false, 0, 0, 0);
        benchmark::DoNotOptimize(playId);
        sound.StopSoundByPlayId(playId);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_StartWarm2DSound);

// Start and stop of a 3D sound whose PCM is decoded.
void BM_StartWarm3DSound(benchmark::State& state) {
    CSoundWorld world;
    if (!world.HasOutput()) {
        state.SkipWithError("no sound output");
        return;
    }
    ESnd::CSoESound& sound = world.sound();
    // The first start does the one-time loading and decoding outside the measurement.
    sound.StopSoundByPlayId(sound.Play3DSound(Placed, 1000, 2000, 300, 100, false));
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        const uint32_t playId = sound.Play3DSound(Placed, 1000, 2000, 300, 100, false);
        benchmark::DoNotOptimize(playId);
        sound.StopSoundByPlayId(playId);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_StartWarm3DSound);

// The frame with all 32 voices busy and a feedback sound waiting behind a playing one.
void BM_UpdateWith32BusyVoices(benchmark::State& state) {
    CSoundWorld world;
    if (!world.HasOutput()) {
        state.SkipWithError("no sound output");
        return;
    }
    ESnd::CSoESound& sound = world.sound();
    // Places the sounds at x = 100, 200 and so on up to 3200, one for each handle.
    for (uint32_t i = 0; i < ESnd::CSoESound::HandleCount; ++i) {
        sound.Play3DSound(Placed, 100.0f * (i + 1), 200, 300, 100, false);
    }
    sound.QueueFeedbackSound(Flat);
    // This frame lets the first feedback sound start, so that the one queued further down has to
    // wait behind it.
    sound.Update(0.0f);
    // Counting from 1 gives 31 sounds, one fewer than there are handles, which leaves room for the
    // feedback sound.
    for (uint32_t i = 1; i < ESnd::CSoESound::HandleCount; ++i) {
        sound.Play2DSample(Flat, 100, false, 0, 0, 0);
    }
    sound.QueueFeedbackSound(Flat);
    const uint64_t before = AllocationCount();
    float time = 0.0f;
    for (auto _ : state) {
        // Update receives a running time and not a step, so the sum is carried on by 16 ms per
        // frame.
        sound.Update(time += 0.016f);
    }
    ReportAllocations(state, before);
    // Read after the loop: 1 means that the feedback queue was still busy when the measurement
    // ended, as the scenario intends.
    state.counters["busy"] = static_cast<double>(sound.IsQueueBusy());
}
BENCHMARK(BM_UpdateWith32BusyVoices);

}  // namespace
