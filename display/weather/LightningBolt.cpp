/*
 * Builds a bolt by a random walk that leaves its result as a flat list of quads. Build lends the
 * piece list to the helpers for the length of the call, then Trunk climbs from the origin and
 * starts a Branch at some of its pieces, which hangs downward. Both append to the same m_quads and
 * stop at the same cap. Each choice draws from the shared weather generator, so adding, dropping
 * or reordering a draw changes the bolts that a given seed produces.
 */
#include "display/weather/LightningBolt.h"

#include "display/weather/WeatherRandom.h"

#include <algorithm>

namespace GD {

namespace {

constexpr float FlipChance = 0.4f;
constexpr float BranchChance = 0.3f;
constexpr float EndChance = 0.3f;
constexpr float OverlapPerScale = 20.0f / 500.0f;
constexpr float BranchEndWidth = 450.0f;

float Unit() {
    return WeatherRandomIn(0.0f, 1.0f);
}

int32_t NextSide(int32_t side) {
    return Unit() < FlipChance ? 1 - side : side;
}

}  // namespace

void CLightningBolt::Build(const std::vector<SPiece>& pieces) {
    m_quads.clear();
    m_quads.reserve(MaxQuads);
    // Pick, Width and Height read the list through this pointer without a null check, so they may
    // run only between here and the reset below.
    m_pieces = &pieces;
    if (!pieces.empty())
        Trunk(0.0f, 0.0f, 1, TrunkScale);
    m_pieces = nullptr;
}

// One piece of the kind, or of the nearest kind the list has.
uint32_t CLightningBolt::Pick(EKind kind) {
    const uint32_t count = static_cast<uint32_t>(m_pieces->size());
    if (kind == EKind::Side1 && count <= 4)
        kind = EKind::Side0;
    if (kind == EKind::Side0 && count <= 2)
        kind = EKind::Start;
    uint32_t first = 0, end = std::min(count, 2u);
    if (kind == EKind::Side0) {
        first = 2;
        end = std::min(count, 4u);
    } else if (kind == EKind::Side1) {
        first = 4;
        end = count;
    }
    const uint32_t choices = end - first;
    // Unit() can return exactly 1, so with 2 choices the product can be 2; the cap brings it back
    // to offset 1, inside the range.
    const uint32_t offset = std::min(static_cast<uint32_t>(Unit() * static_cast<float>(choices)), choices - 1);
    return first + offset;
}

float CLightningBolt::Width(uint32_t piece) const {
    const SPiece& p = (*m_pieces)[piece];
    const float larger = std::max(p.width, p.height);
    // A 64 x 256 piece gives 0.25 here and 1 from Height; a piece with no positive side counts as
    // 1 x 1 instead of dividing by zero.
    return larger > 0.0f ? p.width / larger : 1.0f;
}

float CLightningBolt::Height(uint32_t piece) const {
    const SPiece& p = (*m_pieces)[piece];
    const float larger = std::max(p.width, p.height);
    return larger > 0.0f ? p.height / larger : 1.0f;
}

void CLightningBolt::Add(float left, float bottom, float right, float top, uint32_t piece) {
    m_quads.push_back({left, bottom, right, top, piece});
}

void CLightningBolt::Trunk(float x, float y, int32_t side, float scale) {
    const float overlap = OverlapPerScale * scale;
    for (;;) {
        const int32_t next = NextSide(side);
        const bool branch = Unit() < BranchChance;
        const uint32_t piece = branch ? Pick(EKind::Start) : SidePiece(side);
        const float w = Width(piece) * scale, h = Height(piece) * scale;
        // Side 0 steps right and side 1 left, each overlapping the last centre a little. With x =
        // 0, scale 500 and a square piece on side 0, the quad spans -20 to 480 and the next x is
        // 230.
        const float left = side == 0 ? x - overlap : x - w + overlap;
        const float right = left + w;
        Add(left, y, right, y + h, piece);
        const float bottom = y;
        y += h;
        x = (left + right) * 0.5f;
        // Branch adds a quad before it tests the cap, so a full list must be caught here. The
        // branch starts at the foot of this piece, hence the saved bottom.
        if (branch && m_quads.size() < MaxQuads)
            Branch(side == 0 ? right - overlap : left + overlap, bottom, side,
                   scale * WeatherRandomIn(0.9f, 0.95f));
        if (y >= Top || m_quads.size() >= MaxQuads)
            return;
        side = next;
    }
}

void CLightningBolt::Branch(float x, float y, int32_t side, float width) {
    // The trunk passes in at most 500 x 0.95 = 475, so the first piece is at most 451.25 wide and
    // the second at most about 429. That is below BranchEndWidth, so a branch has one or two
    // pieces.
    for (;;) {
        int32_t next = NextSide(side);
        const float w = width * WeatherRandomIn(0.9f, 0.95f);
        bool end = next == side && Unit() < EndChance;
        if (w <= BranchEndWidth) {
            end = true;
            next = side;
        }
        // Here end implies next == side, so a closing piece comes from the opposite side's kind: a
        // branch on side 0 takes a Side1 piece.
        const uint32_t piece = end ? SidePiece(1 - next) : Pick(EKind::Start);
        const float pw = Width(piece), ph = Height(piece);
        const float left = x - w * pw / 2.0f, right = x + w * pw / 2.0f;
        // y is the top edge here, unlike in Trunk, so a branch from the lowest trunk piece reaches
        // below 0.
        Add(left, y - w * ph, right, y, piece);
        x = side == 0 ? right - OverlapPerScale * w : left + OverlapPerScale * w;
        y -= w * ph;
        side = next;
        if (w <= BranchEndWidth || m_quads.size() >= MaxQuads)
            return;
        width = w;
    }
}

}  // namespace GD
