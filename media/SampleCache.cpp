/*
 * Keeps the bytes of sound files in memory, one slot per sound id, from first use until the cache
 * is cleared or shrunk below the id. Get reads a file and remembers failures, Refuse empties an
 * entry the player could not use, and GetPcm adds a decoded image on demand. The audio library is
 * told to forget a buffer's address before the buffer is freed, so that order must stay.
 */
#include "media/SampleCache.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "platform/devices/mss/SoundLibrary.h"
#include "platform/devices/mss/WavCodec.h"

#include <cstdio>

namespace ESnd {
namespace {

// The file's bytes; empty when it is missing or unreadable, and then
// `damaged` tells whether it was there.
std::vector<uint8_t> ReadSampleFile(const char* path, bool& damaged) {
    std::vector<uint8_t> bytes;
    damaged = false;
    try {
        QN::CMemoryStream stream;
        QN::IFileSystem* files = QN::CFileSystemMgr::CreateInstance();
        if (files != nullptr && QN::IFileSystem::LoadToMemory(*files, stream, path, QN::OpenMode::ReadExistingSilent)) {
            bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
            // A file that loads but holds no bytes counts as damaged, while a missing one does not
            // and stays out of the log.
            damaged = bytes.empty();
        }
    } catch (const QN::CException&) {
        bytes.clear();
        damaged = true;
    }
    return bytes;
}

void Forget(const CSampleData& data) {
    if (!data.file.empty()) {
        Mss::ForgetFileImage(data.file.data());
    }
    if (!data.pcm.empty()) {
        Mss::ForgetFileImage(data.pcm.data());
    }
}

}  // namespace

CSampleCache::~CSampleCache() {
    Clear();
}

void CSampleCache::Resize(uint32_t count) {
    // Only shrinking enters this loop: the entries past the new end are about to be destroyed.
    for (uint32_t id = count; id < m_entries.size(); ++id) {
        if (m_entries[id] != nullptr) {
            Forget(*m_entries[id]);
        }
    }
    m_entries.resize(count);
}

CSampleData* CSampleCache::Get(int32_t soundId, const QN::IIDManager& ids, bool lowQuality) {
    // Id 0 has a slot but is never a sound. Testing for less than 1 first also keeps negative ids
    // out of the unsigned cast.
    if (soundId < 1 || static_cast<uint32_t>(soundId) >= m_entries.size()) {
        return nullptr;
    }
    std::unique_ptr<CSampleData>& entry = m_entries[static_cast<uint32_t>(soundId)];
    if (entry != nullptr) {
        return entry->failed ? nullptr : entry.get();
    }
    const char* name = ids.GetNameByID(static_cast<uint32_t>(soundId));
    if (name == nullptr) {
        return nullptr;
    }
    char path[1024];
    const int length = std::snprintf(path, sizeof(path), "%s%s%s", lowQuality ? "sounds_low\\" : "sounds\\", name, ".wav");
    // snprintf returns the length it needed, so a path that was cut short is refused instead of
    // opening another file.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
        return nullptr;
    }
    bool damaged = false;
    std::vector<uint8_t> file = ReadSampleFile(path, damaged);
    // Made before the result is checked, so that a failed read also leaves an entry and is not
    // repeated.
    entry = std::make_unique<CSampleData>();
    entry->path = path;
    if (file.empty()) {
        entry->failed = true;
        if (damaged) {
            QN::Log("The sound \"%s\" is damaged; it is not played.\n", path);
        }
        return nullptr;
    }
    entry->file = std::move(file);
    return entry.get();
}

void CSampleCache::Refuse(CSampleData& data) {
    if (data.failed) {
        return;
    }
    QN::Log("The sound \"%s\" is damaged; it is not played.\n", data.path.c_str());
    Forget(data);
    data.failed = true;
    // Assigning a new vector releases the memory, which clear() would keep. The entry itself
    // stays, so pointers from Get remain valid.
    data.file = std::vector<uint8_t>();
    data.pcm = std::vector<uint8_t>();
}

const std::vector<uint8_t>* CSampleCache::GetPcm(CSampleData& data) {
    if (!data.pcmTried) {
        // Set before decoding, so a file that fails is not decoded again on each call.
        data.pcmTried = true;
        Mss::CWavInfo info;
        if (!Mss::WavInfo(data.file.data(), static_cast<uint32_t>(data.file.size()), info) ||
            !Mss::DecompressAdpcm(info, data.pcm)) {
            data.pcm.clear();
        }
    }
    return data.pcm.empty() ? nullptr : &data.pcm;
}

void CSampleCache::Clear() {
    for (const auto& entry : m_entries) {
        if (entry != nullptr) {
            Forget(*entry);
        }
    }
    m_entries.clear();
}

}  // namespace ESnd
