#pragma once

#include "Main/Replay/ReplayForm.h"
#include "Main/StartOptions.h"
#include "core/Event.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

// Reads and rewrites game replay files in tests.
namespace QNTest {

struct CReplayContents {
    GK3VTools::CMapData map;
    // Every object after the header in order, turn markers included.
    std::vector<std::unique_ptr<QN::CEvent>> objects;
};

// False when the file or its header cannot be read; reads either form.
bool ReadReplayFile(const std::filesystem::path& path, CReplayContents& contents);
// Writes the header and the objects as the replay handler would (in the
// keyed form as earlier builds did).
void WriteReplayFile(const std::filesystem::path& path, const CReplayContents& contents,
                     ECore::EReplayForm form = ECore::EReplayForm::Inline);
// The recorded checksums (event 0x50002) by the turn of their marker.
std::map<int32_t, int32_t> ReplayChecksums(const CReplayContents& contents);

}  // namespace QNTest
