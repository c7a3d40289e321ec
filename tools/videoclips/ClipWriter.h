#pragma once

#include "tools/videoclips/Clips.h"

#include <string>

namespace QnVideoClips {

// Writes the clip as a NUT file: MPEG-4 pictures, one MP2 stream per track
// (mono, 44,100 Hz) tagged with its language. False (with a line on the
// error output) when FFmpeg refuses a step.
bool WriteClip(const CClip& clip, const std::string& path);

}  // namespace QnVideoClips
