#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>

namespace D3D9 {
class IDirect3DQuery9;
class IDirect3DVertexBuffer9;
}

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

class ISynchronizer {
public:
    virtual ~ISynchronizer() = default;
    virtual void Release() = 0;
    virtual void Synchronize() = 0;
    virtual void SetNumberOfFrames(int32_t frames) = 0;
};

// Keeps the processor at most one frame ahead of the graphics card: each
// frame Synchronize waits (with flush) for the event query issued behind the
// previous frame's tiny triangle, then draws a new triangle with the effect
// "Synchronizer" and issues the query again. It is off (0 frames) until its
// three vertices are written into a 96-byte slice of stride 32 of the
// engine's vertex-buffer pool, whose offset must be a multiple of 32; it is
// off again with 0 frames. A device loss releases the query; the restore
// makes it again while frames are on. Without an engine it stays off.
class CSynchronizer final : public ISynchronizer {
public:
    static constexpr uint32_t Stride = 32;
    static constexpr uint32_t SliceBytes = 96;
    // Position, normal and one texture set.
    static constexpr uint32_t VertexFormat = 0x112;

    explicit CSynchronizer(QNRw::IEngine* engine);
    ~CSynchronizer() override;
    CSynchronizer(const CSynchronizer&) = delete;
    CSynchronizer& operator=(const CSynchronizer&) = delete;

    void Release() override { delete this; }
    void Synchronize() override;
    // -1 toggles (1 from 0, else 0); other values are clamped into 0..1. A
    // result of 1 makes the query when there is none.
    void SetNumberOfFrames(int32_t frames) override;

    int32_t GetNumberOfFrames() const { return m_frames; }
    bool HasQuery() const { return m_query != nullptr; }
    bool HasSlice() const { return m_buffer != nullptr; }

private:
    void MakeSlice();
    void MakeQuery();
    void OnDeviceReleased();
    void OnDeviceRestored();

    QNRw::IEngine* m_engine;
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    int32_t m_frames = 0;
    D3D9::IDirect3DVertexBuffer9* m_buffer = nullptr;
    uint32_t m_offset = 0;
    D3D9::IDirect3DQuery9* m_query = nullptr;
};

}  // namespace ED
