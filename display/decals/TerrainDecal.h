#pragma once

#include "display/terrain/TerrainRegion.h"

#include <array>
#include <cstdint>
#include <memory>

struct RwTexture;

namespace ED {

class CTerrainDecals;
class CTerrainDecalBase;

// What a terrain decal is; the index into the decal set's effect table.
enum ETerrainDecalKind : int32_t {
    DecalKindNone = 0,
    DecalKindShadow = 1,     // "DecalShadow"
    DecalKindSelection = 2,  // "DecalSelection"
    DecalKindDoodad = 3,     // "DecalDoodad"
    DecalKindCount = 4,
};

// One part of a decal inside one landscape region: linked into the region's
// list for the decal's kind. `rect` holds the nodes (0-32, inclusive,
// relative to the region) and the texture mapping per cell.
struct STerrainDecalPiece {
    STerrainDecalPiece** head = nullptr;  // the list the piece is in; null while unlinked
    STerrainDecalPiece* previous = nullptr;
    STerrainDecalPiece* next = nullptr;
    int32_t regionX = -1;
    int32_t regionY = -1;
    CTerrainDecalBase* decal = nullptr;
    bool useSecondLayer = false;
    STerrainDecalRect rect;
};

// A texture laid on the ground over the landscape's own surface. Owned by
// whoever made it; Release destroys it and takes its pieces off the regions.
class ITerrainDecal {
public:
    virtual ~ITerrainDecal() = default;
    virtual void Release() = 0;
    // Moves the decal's centre to (x, y), world units.
    virtual void SetPosition(float x, float y) = 0;
    // Draws the decal with `texture` through the decal effect the caller has begun.
    virtual void Draw(RwTexture* texture) = 0;
};

// Kind, texture, owning set and up to four pieces (null where the decal
// touches no region there). The base moves and draws nothing.
class CTerrainDecalBase : public ITerrainDecal {
public:
    static constexpr int32_t MaxPieces = 4;

    CTerrainDecalBase(CTerrainDecals& owner, int32_t kind, RwTexture* texture);
    ~CTerrainDecalBase() override;
    CTerrainDecalBase(const CTerrainDecalBase&) = delete;
    CTerrainDecalBase& operator=(const CTerrainDecalBase&) = delete;

    void Release() override { delete this; }
    void SetPosition(float, float) override {}
    void Draw(RwTexture*) override {}

    int32_t GetKind() const { return m_kind; }
    RwTexture* GetTexture() const { return m_texture; }
    void SetTexture(RwTexture* texture) { m_texture = texture; }
    // Half extents for the texture transform, world units; 0 when the decal has none.
    virtual float GetHalfWidth() const { return 0.0f; }
    virtual float GetHalfHeight() const { return 0.0f; }
    // Piece `index` (0-3), null when there is none.
    STerrainDecalPiece* GetPiece(int32_t index) const { return m_pieces[static_cast<size_t>(index)].get(); }
    int32_t GetPieceCount() const;
    // The piece slot, made on first use.
    STerrainDecalPiece& TakePiece(int32_t index);
    // Unlinks and drops piece `index`.
    void DropPiece(int32_t index);
    void DropPieces();

protected:
    CTerrainDecals& m_owner;

private:
    int32_t m_kind;
    RwTexture* m_texture;
    std::array<std::unique_ptr<STerrainDecalPiece>, MaxPieces> m_pieces;
};

// A free decal: a rectangle of half extents hx, hy centred on (x, y).
class CTerrainDecal final : public CTerrainDecalBase {
public:
    CTerrainDecal(CTerrainDecals& owner, int32_t kind, RwTexture* texture, float hx, float hy);

    // Places the decal again when the position differs.
    void SetPosition(float x, float y) override;
    // Keeps the texture and draws every piece over its terrain at once.
    void Draw(RwTexture* texture) override;
    float GetHalfWidth() const override { return m_hx; }
    float GetHalfHeight() const override { return m_hy; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    // Places the rectangle around (x, y) without comparing to the old position.
    void Place(float x, float y);

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_hx;
    float m_hy;
};

// A decal lying on whole grid cells (the doodads of models).
class CTerrainDecalAligned final : public CTerrainDecalBase {
public:
    using CTerrainDecalBase::CTerrainDecalBase;
};

}  // namespace ED
