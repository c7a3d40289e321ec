/*
 * Writes the sample clips into a fresh temporary folder on first use, reads them back as bytes,
 * and measures the pitch of recorded stereo sound. A function-local static owns the folder, so
 * every caller shares one copy, which is deleted at program exit. A failed setup shows up as an
 * empty path, which the reader turns into empty bytes.
 */
#include "tests/platform/bink/VideoClips.h"

#include "tools/videoclips/ClipWriter.h"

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
        // Set before any clip is written, so the destructor also removes a half-filled folder.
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
    // A partly written folder is hidden behind the empty path.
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

// Counts rising zero crossings of the left channel between the first and last loud frame. With 100
// rises over 10000 frames at 44100 Hz the answer is 441. Silence inside that span lowers the
// result.
double ToneHertz(const std::vector<int16_t>& stereo, uint32_t rate) {
    constexpr int16_t Loud = 2000;
    size_t first = 0;
    size_t last = 0;
    bool found = false;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        if (std::abs(stereo[i]) > Loud) {
            last = i / 2;
            if (!found) {
                first = i / 2;
                found = true;
            }
        }
    }
    if (!found || last <= first) {
        return 0.0;
    }
    uint32_t rises = 0;
    for (size_t frame = first + 1; frame <= last; ++frame) {
        if (stereo[(frame - 1) * 2] < 0 && stereo[frame * 2] >= 0) {
            ++rises;
        }
    }
    return static_cast<double>(rises) * rate / static_cast<double>(last - first);
}

}  // namespace QNTest
