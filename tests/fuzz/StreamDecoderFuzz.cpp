// libFuzzer harness: music and speech files as the stream reader takes them.
// The bytes are handed over as an open file handle and a size (the name
// "\\\\<handle>,<size>.wav" that speech inside an archive uses), opened on
// the null output, started looped and not, and polled so that the first
// buffers are decoded, then closed. Seeds: our own sample writer's WAV files,
// and FLAC and Ogg Vorbis files that do not state their length or whose
// headers break off.
#include "platform/devices/mss/SoundLibrary.h"
#include "platform/devices/mss/SoundStream.h"
#include "support/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Mss::HDigitalDriver g_driver = nullptr;

void Play(const std::string& name, bool looped) {
    Mss::HStream stream = Mss::OpenStream(g_driver, name.c_str());
    if (stream == nullptr)
        return;
    if (looped)
        Mss::SetStreamLoopCount(stream, 0);
    Mss::StartStream(stream);
    for (int poll = 0; poll < 3; ++poll)
        Mss::StreamStatus(stream);
    int32_t total = 0;
    int32_t current = 0;
    Mss::StreamMsPosition(stream, total, current);
    QnFuzz::Check(total >= 0 && current >= 0);
    Mss::CloseStream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The null output mixes nothing audible and needs no device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Mss::Startup();
    g_driver = Mss::OpenDigitalDriver(44100, 16, 2);
    if (g_driver == nullptr)
        std::fprintf(stderr, "StreamDecoderFuzz: no null output: %s\n", Mss::LastError() ? Mss::LastError() : "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_driver == nullptr)
        return 0;
    const std::string path = QnFuzz::WriteScratch("stream.wav", data, size).string();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::string name = "\\\\\\\\" + std::to_string(fd) + "," + std::to_string(size) + ".wav";
    Play(name, false);
    lseek(fd, 0, SEEK_SET);
    Play(name, true);
    close(fd);
    return 0;
}
