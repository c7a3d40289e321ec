// libFuzzer harness: subtitle texts as the cue parser takes them, and the
// same bytes as a subtitle link file. Seeds: the sample subtitles and links.
#include "core/MemoryStream.h"
#include "media/SubTitles.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<EVid::CSubTitleCue> cues = EVid::ParseSubTitleCues(text.c_str());
    QnFuzz::Check(cues.size() <= EVid::MaxSubTitleChars);
    for (const EVid::CSubTitleCue& cue : cues) {
        QnFuzz::Check(cue.start >= 0.0 && cue.duration >= 0.0 && cue.text.size() <= 4 * EVid::MaxSubTitleChars + 1);
    }
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    std::vector<EVid::CSubTitleLink> links;
    EVid::ReadSubTitleLinks(&stream, links);
    QnFuzz::Check(links.size() <= EVid::MaxSubTitleLinks);
    return 0;
}
