// libFuzzer harness: video files as the video library opens them from
// memory, with the first sound track played on the null output, and their
// first frames decoded, converted whole and in part, stepped and rewound.
// Seeds: the sample videos of the video tool.
#include "platform/devices/bink/Video.h"
#include "platform/devices/mss/SoundLibrary.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t FramesTried = 6;

void Decode(Bink::HVideo video) {
    const uint32_t width = Bink::Width(video);
    const uint32_t height = Bink::Height(video);
    QnFuzz::Check(width >= 1 && height >= 1 && width <= Bink::MaxSide && height <= Bink::MaxSide);
    QnFuzz::Check(Bink::Frames(video) >= 1 && Bink::Frames(video) <= Bink::MaxFrames);
    std::vector<uint32_t> whole(static_cast<size_t>(width) * height);
    std::vector<uint32_t> part(64 * 64);
    for (uint32_t i = 0; i < FramesTried; ++i) {
        if (Bink::DoFrame(video) == 0) {
            Bink::CopyToBuffer(video, whole.data(), width * 4, height, 0, 0, 0x80000005);
            Bink::CopyToBufferRect(video, part.data(), 64 * 4, 64, 0, 0, width / 3, height / 3, 64, 64, 0x80000005);
        }
        Bink::NextFrame(video);
        QnFuzz::Check(Bink::FrameNum(video) >= 1 && Bink::FrameNum(video) <= Bink::Frames(video));
    }
    Bink::Goto(video, 1);
    Bink::DoFrame(video);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    Mss::Startup();
    Mss::HDigitalDriver driver = Mss::OpenDigitalDriver(44100, 16, 2);
    if (driver == nullptr)
        std::fprintf(stderr, "VideoFileFuzz: no null output: %s\n", Mss::LastError() ? Mss::LastError() : "");
    Bink::SetSoundSystem(driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bink::CSoundChoice sound;
    sound.mode = size % 2 == 0 ? Bink::CSoundChoice::Track : Bink::CSoundChoice::None;
    sound.trackId = 0x656E;
    Bink::HVideo video = Bink::OpenMemory(data, size, sound);
    if (video == nullptr)
        return 0;
    Decode(video);
    Bink::Close(video);
    return 0;
}
