#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>
#include <vector>

struct RpClump;
struct RwTexture;

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

class CDisplayProps;

class IAuras {
public:
    virtual ~IAuras() = default;
    virtual uint32_t GetId() const = 0;
    virtual void Release() = 0;
    virtual void Clear() = 0;
    virtual void Add(RpClump* clump) = 0;
    virtual void Render() = 0;
};

// Flat textured squares on the ground under the clumps whose display data
// asks for auras, drawn each frame with the effect "Aura" and the texture
// "AuraTexture" names: the display logic clears the list at the start of a
// frame, adds the visible clumps with an aura and renders after them.
class CAuras final : public IAuras {
public:
    static constexpr uint32_t Id = 0x17F36327;
    static constexpr uint32_t VertexFormat = 0x102;  // position, one texture coordinate set
    static constexpr uint32_t VerticesPerAura = 6;

    struct SVertex {
        float x, y, z, u, v;
    };
    static_assert(sizeof(SVertex) == 20);

    // One clump's auras: its world position, the squares' height and how many.
    struct SSquare {
        float x, y, z;
        uint32_t count;
    };

    // `engine` may be null (nothing is drawn); the properties must outlive the object.
    CAuras(const CDisplayProps& props, QNRw::IEngine* engine);
    ~CAuras() override;
    CAuras(const CAuras&) = delete;
    CAuras& operator=(const CAuras&) = delete;

    uint32_t GetId() const override { return Id; }
    void Release() override { delete this; }
    void Clear() override { m_clumps.clear(); }
    void Add(RpClump* clump) override { m_clumps.push_back(clump); }
    void Render() override;

    const std::vector<RpClump*>& GetClumps() const { return m_clumps; }
    QNRw::CEffect* GetEffect() { return m_effect.Get(); }
    RwTexture* GetTexture() const { return m_texture; }
    // The squares of the listed clumps, with the properties' height added.
    std::vector<SSquare> CollectSquares() const;
    // Writes two triangles per aura, VerticesPerAura vertices each, of side
    // 2 x radius around each square's position; answers the vertices written.
    static uint32_t WriteVertices(const std::vector<SSquare>& squares, float radius, SVertex* out);
    static uint32_t CountAuras(const std::vector<SSquare>& squares);

private:
    const CDisplayProps& m_props;
    std::vector<RpClump*> m_clumps;
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    RwTexture* m_texture = nullptr;
};

}  // namespace ED
