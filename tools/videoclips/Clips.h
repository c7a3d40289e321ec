#pragma once

#include <array>
#include <cstdint>

// The sample videos the tool writes and the tests play: their sizes, frames
// and sound tracks, and the picture of every frame.
namespace QnVideoClips {

struct CTrack {
    const char* language;  // "" for an untagged track
    uint32_t hertz;        // the track's sine tone
};

struct CClip {
    const char* file;
    uint32_t width;
    uint32_t height;
    uint32_t framesPerSecond;
    uint32_t frames;
    uint32_t trackCount;
    std::array<CTrack, 2> tracks;
};

// "Intro.vid": a full-screen video with a German and an English track.
inline constexpr std::array<CClip, 5> Clips{{
    {"Intro.vid", 640, 480, 10, 30, 2, {{{"de", 440}, {"en", 880}}}},
    {"EnglishOnly.vid", 160, 120, 15, 10, 1, {{{"en", 660}, {"", 0}}}},
    {"Untagged.vid", 160, 120, 15, 10, 1, {{{"", 550}, {"", 0}}}},
    {"OneFrame.vid", 160, 120, 15, 1, 0, {}},
    {"Loop320.vid", 320, 240, 15, 20, 0, {}},
}};

struct CColour {
    uint8_t r, g, b;
};

// Frame `frame` (from 0): the left half in a green that grows lighter frame
// by frame, the right half in an orange that does the same. Flat areas keep
// their colours through the encoder within a few steps.
inline CColour PictureColour(uint32_t frame, uint32_t x, uint32_t width) {
    const auto step = static_cast<uint8_t>(20 + (frame * 4) % 200);
    return x < width / 2 ? CColour{step, 200, 60} : CColour{220, 110, step};
}

}  // namespace QnVideoClips
