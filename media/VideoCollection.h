#pragma once

#include "media/VideoInterfaces.h"
#include "media/VideoTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class CIDManagerEx;
class CMemoryStream;
}

namespace Bink {
struct CVideo;
}

namespace EVid {

// One loaded video: the whole file in memory and the video opened on it.
struct CVideoEntry {
    CVideoEntry();
    ~CVideoEntry();
    CVideoEntry(const CVideoEntry&) = delete;
    CVideoEntry& operator=(const CVideoEntry&) = delete;

    std::unique_ptr<QN::CMemoryStream> memory;
    Bink::CVideo* video = nullptr;
    uint8_t looped = 0;
    uint8_t ended = 1;
};

// Largest video file a collection reads into memory.
constexpr uint32_t MaxCollectionVideoBytes = 64u << 20;

// The GUI's videos: each read once into memory by its data path and opened
// from there, one of them current and decoded into the texture in place.
class CVideoCollectionRW final : public IVideoCollectionRW {
public:
    explicit CVideoCollectionRW(IVideoRasterFactory& rasters);
    ~CVideoCollectionRW() override;
    CVideoCollectionRW(const CVideoCollectionRW&) = delete;
    CVideoCollectionRW& operator=(const CVideoCollectionRW&) = delete;

    void Release() override;
    uint32_t AddVideo(const char* name) override;
    void Play(const char* name, bool looped) override;
    void Stop() override;
    void Update() override;
    void GetTextureSize(uint32_t& width, uint32_t& height) override;
    void GetVideoSize(uint32_t& width, uint32_t& height) override;
    void CreateTexture(uint32_t width, uint32_t height) override;
    RwTexture* GetTexture() override;

    // The current video's id; 0 for none.
    uint32_t Current() const { return m_current; }

private:
    CVideoEntry* CurrentEntry() const;
    void ClearTexture();
    // Decodes the current frame into the texture and steps on.
    void DecodeIntoTexture();
    // A texture of exactly that size; null when refused.
    std::unique_ptr<CVideoTextureRW> MakeTexture(uint32_t width, uint32_t height);

    IVideoRasterFactory& m_rasters;
    QN::CIDManagerEx* m_ids;
    std::vector<std::unique_ptr<CVideoEntry>> m_entries;
    uint32_t m_current = 0;
    std::unique_ptr<CVideoTextureRW> m_texture;
};

}  // namespace EVid
