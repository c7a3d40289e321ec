/*
 * Keeps the GUI's videos in memory and decodes the current one into a shared texture. AddVideo
 * loads a file and files its entry under an id from the id manager; Play looks the id up by name,
 * rewinds the video and shows its first frame. Regular calls of Update then carry it on, decoding
 * whenever the video library says a frame is due. Id 0 stands for no current video. Frames advance
 * only while there is a texture, so CreateTexture has to come before a video can move.
 */
#include "media/VideoCollection.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/StreamOpenMode.h"
#include "platform/devices/bink/Video.h"

#include <algorithm>

namespace EVid {

namespace {

constexpr uint32_t FormatA8R8G8B8 = 21;
constexpr uint32_t CopyFlags = 0x80000005;
constexpr uint32_t MinTextureSide = 16;
constexpr uint32_t MaxExactSide = 256;

// The whole file of a data path; null when it is missing, too large or unreadable.
std::unique_ptr<QN::CMemoryStream> ReadWhole(const char* name) {
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (files == nullptr) {
        return nullptr;
    }
    try {
        QN::SFileInfo info;
        files->GetFileInfo(info, name, 0, nullptr);
        // An empty file is refused like a missing one; a file of exactly MaxCollectionVideoBytes
        // is still accepted.
        if (!info.exists || info.isFolder || info.size == 0 || info.size > MaxCollectionVideoBytes) {
            return nullptr;
        }
        auto memory = std::make_unique<QN::CMemoryStream>();
        // The size is compared with the one reported before loading, so a partly read file is not
        // handed to the video library.
        if (!QN::IFileSystem::LoadToMemory(*files, *memory, name, QN::OpenMode::ReadExistingSilent) ||
            memory->GetSize() != info.size) {
            return nullptr;
        }
        memory->SetReadOnly();
        return memory;
    } catch (const QN::CException&) {
        return nullptr;
    }
}

}  // namespace

CVideoEntry::CVideoEntry() = default;

CVideoEntry::~CVideoEntry() {
    // Runs before the members are destroyed, so the video is closed while the memory it was opened
    // on still exists.
    Bink::Close(video);
}

CVideoCollectionRW::CVideoCollectionRW(IVideoRasterFactory& rasters)
    : m_rasters(rasters), m_ids(QN::CIDManagerEx::Create()) {}

CVideoCollectionRW::~CVideoCollectionRW() {
    m_texture.reset();
    m_entries.clear();
    m_ids->Release();
}

void CVideoCollectionRW::Release() {
    delete this;
}

uint32_t CVideoCollectionRW::AddVideo(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    // A name already known returns its old id without touching the file. A failed load is never
    // registered, so a later call with that name tries the file again.
    if (const uint32_t known = m_ids->GetIDByName(name); known != 0) {
        return known;
    }
    auto entry = std::make_unique<CVideoEntry>();
    entry->memory = ReadWhole(name);
    if (entry->memory) {
        entry->video = Bink::OpenMemory(entry->memory->GetBuffer(), entry->memory->GetSize(), {});
    }
    if (entry->video == nullptr) {
        QN::Log("The video \"%.200s\" cannot be loaded.\n", name);
        return 0;
    }
    const uint32_t id = m_ids->AddID(name, 0);
    // The id is the index into the vector. Growing to id + 1 may leave empty slots, which
    // CurrentEntry reports as null.
    if (m_entries.size() <= id) {
        m_entries.resize(id + 1);
    }
    m_entries[id] = std::move(entry);
    return id;
}

CVideoEntry* CVideoCollectionRW::CurrentEntry() const {
    return m_current < m_entries.size() ? m_entries[m_current].get() : nullptr;
}

void CVideoCollectionRW::ClearTexture() {
    if (m_texture) {
        m_texture->Clear();
    }
}

void CVideoCollectionRW::Play(const char* name, bool looped) {
    if (m_current != 0) {
        ClearTexture();
        m_current = 0;
    }
    m_current = name != nullptr ? m_ids->GetIDByName(name) : 0;
    CVideoEntry* entry = CurrentEntry();
    if (entry == nullptr) {
        return;
    }
    Bink::Goto(entry->video, 1);
    // A video without frames starts as ended: nothing is decoded and the next Update drops it,
    // even when looped.
    entry->ended = Bink::Frames(entry->video) == 0 ? 1 : 0;
    entry->looped = looped ? 1 : 0;
    DecodeIntoTexture();
}

void CVideoCollectionRW::Stop() {
    if (m_current != 0) {
        ClearTexture();
        m_current = 0;
    }
}

void CVideoCollectionRW::Update() {
    CVideoEntry* entry = CurrentEntry();
    if (entry == nullptr) {
        return;
    }
    // The ended mark is set when the last frame is decoded, and the video is dropped one Update
    // later. The texture is not cleared here, so that last frame stays visible.
    if (entry->ended != 0) {
        m_current = 0;
    } else if (Bink::Wait(entry->video) == 0) {
        DecodeIntoTexture();
    }
}

void CVideoCollectionRW::DecodeIntoTexture() {
    CVideoEntry* entry = CurrentEntry();
    // Without a texture the video does not step on either; it waits at its frame until one is
    // made.
    if (entry == nullptr || entry->ended != 0 || !m_texture) {
        return;
    }
    Bink::HVideo video = entry->video;
    uint32_t pitch = 0;
    if (Bink::DoFrame(video) == 0) {
        if (uint8_t* pixels = m_texture->Lock(pitch)) {
            // A picture larger than the texture is cut at the right and bottom, which keeps the
            // copy inside the locked pixels. A smaller one covers just the top left part.
            const uint32_t width = std::min(Bink::Width(video), m_texture->Width());
            const uint32_t height = std::min(Bink::Height(video), m_texture->Height());
            Bink::CopyToBufferRect(video, pixels, pitch, m_texture->Height(), 0, 0, 0, 0, width, height, CopyFlags);
            m_texture->Unlock();
        }
    }
    // Checked even when decoding or locking failed, so a bad frame is skipped and playback goes
    // on. With three frames and no loop, frames 1 and 2 step on and frame 3 sets ended. A looped
    // video calls NextFrame on its last frame too.
    if (entry->looped == 0 && Bink::FrameNum(video) == Bink::Frames(video)) {
        entry->ended = 1;
    } else {
        Bink::NextFrame(video);
    }
}

void CVideoCollectionRW::GetTextureSize(uint32_t& width, uint32_t& height) {
    width = m_texture ? m_texture->Width() : 0;
    height = m_texture ? m_texture->Height() : 0;
}

void CVideoCollectionRW::GetVideoSize(uint32_t& width, uint32_t& height) {
    const CVideoEntry* entry = CurrentEntry();
    width = entry != nullptr ? Bink::Width(entry->video) : 0;
    height = entry != nullptr ? Bink::Height(entry->video) : 0;
}

std::unique_ptr<CVideoTextureRW> CVideoCollectionRW::MakeTexture(uint32_t width, uint32_t height) {
    std::unique_ptr<IVideoRaster> raster(m_rasters.CreateRaster());
    if (!raster || width == 0 || height == 0 || !raster->Create(width, height, FormatA8R8G8B8)) {
        return nullptr;
    }
    return std::make_unique<CVideoTextureRW>(std::move(raster), width, height);
}

void CVideoCollectionRW::CreateTexture(uint32_t width, uint32_t height) {
    // The old texture goes first, so a size below 1 or a refused one leaves none. Fetch GetTexture
    // again after this call.
    m_texture.reset();
    if (width < 1 || height < 1) {
        return;
    }
    width = std::max(width, MinTextureSide);
    height = std::max(height, MinTextureSide);
    if (width <= MaxExactSide && height <= MaxExactSide) {
        m_texture = MakeTexture(width, height);
    }
    // Reached for a side above 256 or a refused exact size: 10 x 300 is raised to 16 x 300 and
    // then made as 16 x 512. A side too large for a power of two becomes 0, which MakeTexture
    // refuses.
    if (!m_texture) {
        m_texture = MakeTexture(NextPowerOfTwo(width), NextPowerOfTwo(height));
    }
    ClearTexture();
}

RwTexture* CVideoCollectionRW::GetTexture() {
    return m_texture ? m_texture->Texture() : nullptr;
}

}  // namespace EVid
