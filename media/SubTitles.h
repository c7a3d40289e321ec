#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
class IStream;
}

// Subtitles of full-screen videos. "Data\Config\SubTitles.xml" links a video
// (its file name without folder and extension, compared exactly) to a text
// key; the key's text holds the subtitle lines, each closed by a marker
// "@cut:<start>,<duration>" in milliseconds from the first drawn frame.
namespace EVid {

struct CSubTitleLink {
    std::string video;
    std::string key;
};

struct CSubTitleCue {
    double start = 0.0;     // seconds from the first drawn frame
    double duration = 0.0;  // seconds
    std::string text;
    // Shown when the text is empty; parsed cues have none.
    std::string key;
};

// What the subtitles ask of the program; each member may be null.
struct CSubTitleServices {
    // The text of a text-table key in the current language; null when unknown.
    const char* (*getText)(const char* key) = nullptr;
    // Seconds on the core library's clock.
    double (*now)() = nullptr;
    // Draws a UTF-8 line at (x, y) of the 1024 x 768 screen in the colour (A8R8G8B8).
    void (*drawText)(void* context, const char* text, float x, float y, uint32_t colour) = nullptr;
    void* drawContext = nullptr;
};

// The services the playback uses: the core clock and the vector-font text
// by default, no texts until the framework gives them.
CSubTitleServices& SubTitleServices();

// Longest text parsed, in characters, and longest word.
constexpr size_t MaxSubTitleChars = 5000;
constexpr size_t MaxSubTitleWord = 200;
// Links read at most.
constexpr size_t MaxSubTitleLinks = 4096;

// The cues of a subtitle text, in text order.
std::vector<CSubTitleCue> ParseSubTitleCues(const char* text);

// Reads the links of an XML stream; false (with what was read) when it is not read whole.
bool ReadSubTitleLinks(QN::IStream* stream, std::vector<CSubTitleLink>& links);
// Reads "Data\Config\SubTitles.xml"; no links when it cannot be read (logged).
std::vector<CSubTitleLink> LoadSubTitleLinks();

// The subtitles of one full-screen playback.
class CSubTitleTrack {
public:
    // The cues of the first link whose video is `video` exactly; none without one.
    CSubTitleTrack(const std::vector<CSubTitleLink>& links, const std::string& video);
    explicit CSubTitleTrack(std::vector<CSubTitleCue> cues) : m_cues(std::move(cues)) {}

    // Once for every drawn video frame: advances the cues on the clock and
    // draws the current one at (10, 690) in white.
    void UpdateAndDraw();
    // The text shown by the last update; empty for none.
    const std::string& Shown() const { return m_shown; }
    size_t CueCount() const { return m_cues.size(); }

private:
    std::vector<CSubTitleCue> m_cues;
    double m_start = 0.0;
    std::string m_shown;
};

}  // namespace EVid
