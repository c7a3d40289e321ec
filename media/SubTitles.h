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
// "@cut:<start>,<duration>" in milliseconds of the video's time (its first
// frame at 0). A cue shows on every frame whose time is at or after its start
// and before its end.
namespace EVid {

struct CSubTitleLink {
    std::string video;
    std::string key;
};

struct CSubTitleCue {
    double start = 0.0;     // seconds of the video's time
    double duration = 0.0;  // seconds
    std::string text;
    // Shown when the text is empty; parsed cues have none.
    std::string key;
};

// Characters of the text parsed, with the terminator (longer texts are cut).
constexpr size_t MaxSubTitleChars = 5000;
// Links read at most.
constexpr size_t MaxSubTitleLinks = 4096;

// The cues of a subtitle text, in text order.
std::vector<CSubTitleCue> ParseSubTitleCues(const char* text);

// Reads the links of an XML stream; false (with what was read) when it is not read whole.
bool ReadSubTitleLinks(QN::IStream* stream, std::vector<CSubTitleLink>& links);
// Reads "Data\Config\SubTitles.xml"; no links when it cannot be read (logged).
std::vector<CSubTitleLink> LoadSubTitleLinks();

// Draws the line a subtitle track shows over a video frame, inside the
// camera's update: white, at (10, 690) of the 1024 x 768 screen, in the
// subtitle font. The GUI engine draws it (EGUIX::CSubTitleDrawer).
class ISubTitleDrawer {
public:
    virtual void Draw(const std::string& text) = 0;

protected:
    ~ISubTitleDrawer() = default;
};

// The subtitles of one full-screen playback: which cue shows on which frame.
// Texts come from the string tables.
class CSubTitleTrack {
public:
    // The cues of the text of the first link whose video is `video` exactly;
    // none without one or without its text.
    CSubTitleTrack(const std::vector<CSubTitleLink>& links, const std::string& video);
    explicit CSubTitleTrack(std::vector<CSubTitleCue> cues);

    // Once for every drawn video frame, with the frame's time in milliseconds
    // (its number from 0 x 1000 over the frame rate): drops the cues ended by
    // then and shows the first started one of the rest (in text order). Cue
    // times count in whole milliseconds, as the text gives them.
    void Update(double frameMs);
    // The text shown by the last update; empty for none.
    const std::string& Shown() const { return m_shown; }
    size_t CueCount() const { return m_cues.size(); }

private:
    std::vector<CSubTitleCue> m_cues;
    std::string m_shown;
};

}  // namespace EVid
