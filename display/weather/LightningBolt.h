#pragma once

#include <cstdint>
#include <vector>

namespace GD {

// The shape of a lightning bolt: textured quads in the bolt's own plane
// (x across, y up, world units), a trunk climbing from (0, 0) and branches
// hanging from it. The pieces come from a list of textures: entries 0 and 1
// start branches, 2 and 3 lean to side 0, 4 and above to side 1; a piece is
// its texture's width and height over the larger of the two, times the
// scale. Random numbers come from the weather's 15-bit generator.
//
// A list that lacks the pieces of a kind takes the nearest kind it has
// (side 1, then side 0, then branch starts), so a short list never picks
// past its end; an empty list builds no bolt.
class CLightningBolt {
public:
    static constexpr uint32_t MaxQuads = 1000;
    static constexpr float TrunkScale = 500.0f;
    static constexpr float Top = 5000.0f;

    // A texture's size in texels; a missing texture counts 1 x 1.
    struct SPiece {
        float width = 1.0f;
        float height = 1.0f;
    };
    struct SQuad {
        float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
        uint32_t piece = 0;  // index into the list
    };

    // Builds the bolt anew from the list.
    void Build(const std::vector<SPiece>& pieces);
    const std::vector<SQuad>& GetQuads() const { return m_quads; }

private:
    enum class EKind { Start, Side0, Side1 };

    uint32_t Pick(EKind kind);
    uint32_t SidePiece(int32_t side) { return Pick(side == 0 ? EKind::Side0 : EKind::Side1); }
    void Trunk(float x, float y, int32_t side, float scale);
    void Branch(float x, float y, int32_t side, float width);
    void Add(float left, float bottom, float right, float top, uint32_t piece);
    float Width(uint32_t piece) const;
    float Height(uint32_t piece) const;

    const std::vector<SPiece>* m_pieces = nullptr;
    std::vector<SQuad> m_quads;
};

}  // namespace GD
