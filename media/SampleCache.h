#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class IIDManager;
}

namespace ESnd {

// One sound's file, read once: the whole WAV image and, after the first 3D
// use, its 16-bit PCM image (empty until then, and when decoding failed).
struct CSampleData {
    std::vector<uint8_t> file;
    std::vector<uint8_t> pcm;
    bool pcmTried = false;
    std::string path;
    // Missing, unreadable or refused by the player: not read or played again.
    bool failed = false;
};

// The sample files by sound id, one slot per id of the sound id table;
// entries are made on first use and kept until the cache goes. Files are
// "sounds\<name>.wav" (or "sounds_low\...") of the mounted data. A file
// that is missing, cannot be read or that the 2D player refuses is tried
// once while the cache lives; one that is there but fails is logged once as
// damaged.
class CSampleCache {
public:
    CSampleCache() = default;
    ~CSampleCache();
    CSampleCache(const CSampleCache&) = delete;
    CSampleCache& operator=(const CSampleCache&) = delete;

    // One slot per id 0..count-1; entries already read are kept.
    void Resize(uint32_t count);
    uint32_t Size() const { return static_cast<uint32_t>(m_entries.size()); }
    // The id's data, read on first use; null for an id out of range, a
    // nameless id or a file that cannot be read or was refused.
    CSampleData* Get(int32_t soundId, const QN::IIDManager& ids, bool lowQuality);
    // The player cannot use the entry's file: it is logged as damaged and
    // its bytes freed; Get answers null for it from now on.
    static void Refuse(CSampleData& data);
    // The entry's PCM image, decoded on first call; null when the file is refused.
    static const std::vector<uint8_t>* GetPcm(CSampleData& data);
    // Frees every entry (the audio library forgets their images).
    void Clear();

private:
    std::vector<std::unique_ptr<CSampleData>> m_entries;
};

}  // namespace ESnd
