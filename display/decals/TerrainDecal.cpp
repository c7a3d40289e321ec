/*
 * Holds the decal side of the terrain decals: each decal owns up to four pieces, while the owning
 * set links them into its region lists. Placing a decal hands its rectangle to the set, which
 * calls back to take or drop pieces.
 */
#include "display/decals/TerrainDecal.h"

#include "display/decals/TerrainDecals.h"

namespace ED {

CTerrainDecalBase::CTerrainDecalBase(CTerrainDecals& owner, int32_t kind, RwTexture* texture)
    : m_owner(owner), m_kind(kind), m_texture(texture) {}

CTerrainDecalBase::~CTerrainDecalBase() {
    DropPieces();
}

int32_t CTerrainDecalBase::GetPieceCount() const {
    int32_t count = 0;
    for (const auto& piece : m_pieces)
        count += piece != nullptr;
    return count;
}

STerrainDecalPiece& CTerrainDecalBase::TakePiece(int32_t index) {
    auto& piece = m_pieces[static_cast<size_t>(index)];
    if (!piece) {
        piece = std::make_unique<STerrainDecalPiece>();
        piece->decal = this;
    }
    return *piece;
}

void CTerrainDecalBase::DropPiece(int32_t index) {
    auto& piece = m_pieces[static_cast<size_t>(index)];
    if (!piece)
        return;
    // The list neighbours and the list head point at the piece, so it must leave the list before
    // it is freed.
    CTerrainDecals::Unlink(*piece);
    piece.reset();
}

void CTerrainDecalBase::DropPieces() {
    for (int32_t i = 0; i < MaxPieces; ++i)
        DropPiece(i);
}

CTerrainDecal::CTerrainDecal(CTerrainDecals& owner, int32_t kind, RwTexture* texture, float hx, float hy)
    : CTerrainDecalBase(owner, kind, texture), m_hx(hx), m_hy(hy) {}

void CTerrainDecal::Place(float x, float y) {
    m_x = x;
    m_y = y;
    const bool secondLayer = GetKind() == DecalKindSelection && m_owner.IsSecondLayerCell(x, y);
    m_owner.SetDecalRect(*this, x - m_hx, y - m_hy, x + m_hx, y + m_hy, secondLayer);
}

void CTerrainDecal::SetPosition(float x, float y) {
    // A new decal stands at (0, 0) without pieces, so its first placement must go through Place;
    // this test would skip a move to (0, 0).
    if (x != m_x || y != m_y)
        Place(x, y);
}

void CTerrainDecal::Draw(RwTexture* texture) {
    SetTexture(texture);
    for (int32_t i = 0; i < MaxPieces; ++i) {
        const STerrainDecalPiece* piece = GetPiece(i);
        // A piece without a head has left its list, as happens when the set is destroyed first,
        // and m_owner must not be used then.
        if (piece && piece->head)
            m_owner.DrawPiece(*piece);
    }
}

}  // namespace ED
