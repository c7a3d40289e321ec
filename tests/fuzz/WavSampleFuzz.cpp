// Sample files as the sound layer reads them: the inspection, the decoding to
// PCM that 3D voices take, and the decoding of the result again. Whatever is
// accepted decodes to a bounded PCM image that is itself accepted.
#include "platform/devices/mss/WavCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = static_cast<uint32_t>(size);
    Mss::CWavInfo info;
    if (!Mss::WavInfo(data, bytes, info)) {
        return 0;
    }
    if (info.channels < 1 || info.channels > 2 || info.frames > Mss::MaxDecodedFrames) {
        std::abort();
    }
    std::vector<uint8_t> pcm;
    if (Mss::DecompressAdpcm(info, pcm)) {
        Mss::CWavInfo pcmInfo;
        if (!Mss::WavInfo(pcm.data(), static_cast<uint32_t>(pcm.size()), pcmInfo) || pcmInfo.format != Mss::WavPcm) {
            std::abort();
        }
    }
    Mss::CPcmSound mono;
    if (Mss::DecodeWav(data, bytes, true, mono) && (mono.channels != 1 || mono.Frames() > info.frames)) {
        std::abort();
    }
    return 0;
}
