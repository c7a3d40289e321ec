// qnsound: makes the sample sounds of a description as WAV files.
//   qnsound [--streams] <description> <output folder>
// Writes <output>/sounds/<name>.wav at 44,100 Hz and <output>/sounds_low/<name>.wav
// at 22,050 Hz, in the encoding each line names ("\" in a name is a folder).
// With --streams (music and speech, which are streamed) each sound is
// written once, as <output>/<name>.wav at 22,050 Hz.
#include "tools/qnsound/SampleSynth.h"
#include "tools/qnsound/SoundDescription.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool WriteSample(const QnSound::CSampleLine& sample, const std::filesystem::path& folder, uint32_t rate) {
    std::vector<uint8_t> image;
    if (!Mss::EncodeWav(QnSound::Synthesize(sample, rate), sample.adpcm ? Mss::WavImaAdpcm : Mss::WavPcm, image)) {
        return false;
    }
    std::string relative = sample.name + ".wav";
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path path = folder / relative;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool streams = argc == 4 && std::string(argv[1]) == "--streams";
    if (argc != 3 && !streams) {
        std::fprintf(stderr, "usage: qnsound [--streams] <description> <output folder>\n");
        return 2;
    }
    if (streams) {
        ++argv;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<QnSound::CSampleLine> samples;
    std::string error;
    if (!in.good() && text.empty()) {
        std::fprintf(stderr, "qnsound: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!QnSound::ReadDescription(text, samples, error)) {
        std::fprintf(stderr, "qnsound: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path output = argv[2];
    for (const QnSound::CSampleLine& sample : samples) {
        if (streams) {
            if (!WriteSample(sample, output, 22050)) {
                std::fprintf(stderr, "qnsound: cannot write %s\n", sample.name.c_str());
                return 1;
            }
            continue;
        }
        if (!WriteSample(sample, output / "sounds", 44100) || !WriteSample(sample, output / "sounds_low", 22050)) {
            std::fprintf(stderr, "qnsound: cannot write %s\n", sample.name.c_str());
            return 1;
        }
    }
    return 0;
}
