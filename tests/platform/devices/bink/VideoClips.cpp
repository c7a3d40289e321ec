/*
 * Supplies the video tests with clip files, their bytes and a pitch meter for the sound they
 * produce. The folder is built once, on the first request, and lives until the program ends. The
 * pitch meter works on interleaved 16-bit stereo and looks at the left channel only.
 */
#include "tests/platform/devices/bink/VideoClips.h"

#include "tools/videoclips/ClipWriter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace QNTest {

namespace {

class CClipFolder {
public:
    CClipFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-clips-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        // From here on the destructor deletes the folder, even when a later clip fails to write.
        m_folder = pattern;
        for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
            if (!QnVideoClips::WriteClip(clip, (m_folder / clip.file).string())) {
                return;
            }
        }
        m_ready = true;
    }
    ~CClipFolder() {
        std::error_code ignored;
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    // Callers see a folder with all clips or an empty path, nothing in between.
    const std::filesystem::path& Folder() const { return m_ready ? m_folder : m_none; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_none;
    bool m_ready = false;
};

}  // namespace

const std::filesystem::path& VideoClipFolder() {
    static const CClipFolder folder;
    return folder.Folder();
}

std::vector<uint8_t> ReadVideoClip(const std::string& file) {
    if (VideoClipFolder().empty()) {
        return {};
    }
    std::ifstream in(VideoClipFolder() / file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double ToneHertz(const std::vector<int16_t>& stereo, uint32_t rate) {
    // The median distance of rising zero crossings on the left channel, each
    // next to a loud sample: gaps of silence (a late frame) do not count.
    constexpr int16_t Loud = 2000;
    std::vector<size_t> rises;
    const size_t frames = stereo.size() / 2;
    // The bound leaves room for the eight-frame look-ahead below, and the sum cannot wrap on empty
    // input.
    for (size_t frame = 1; frame + 8 < frames; ++frame) {
        if (stereo[(frame - 1) * 2] < 0 && stereo[frame * 2] >= 0) {
            bool loud = false;
            // Only a positive peak above the threshold within eight frames counts, which drops
            // crossings made by faint noise.
            for (size_t k = frame; k < frame + 8 && !loud; ++k) {
                loud = stereo[k * 2] > Loud;
            }
            if (loud) {
                rises.push_back(frame);
            }
        }
    }
    // Three rises give two distances, the least this accepts as a pitch.
    if (rises.size() < 3) {
        return 0.0;
    }
    std::vector<size_t> periods;
    for (size_t i = 1; i < rises.size(); ++i) {
        periods.push_back(rises[i] - rises[i - 1]);
    }
    // Distances of 100, 100 and 5000 frames give a median of 100, so 441 Hz at a rate of 44100;
    // their mean of 1733 would give about 25 Hz. Neighbouring rises are at least two frames apart,
    // so the divisor is not zero.
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return static_cast<double>(rate) / static_cast<double>(periods[periods.size() / 2]);
}

}  // namespace QNTest
