// qnvideoclips <output folder>: writes the sample videos of Clips.h.
#include "tools/videoclips/ClipWriter.h"

#include <cstdio>
#include <filesystem>

// Writes the clips in table order and stops at the first failure with 1, leaving earlier files in
// place. A folder that cannot be created is noticed only when a clip fails to open there.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qnvideoclips <output folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
        const std::string path = (std::filesystem::path(argv[1]) / clip.file).string();
        if (!QnVideoClips::WriteClip(clip, path)) {
            std::fprintf(stderr, "qnvideoclips: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
