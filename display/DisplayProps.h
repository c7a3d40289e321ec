#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class IIDManager;
class IStream;
}

namespace ED {

// A colour as the display's files write it: "R", "G", "B", "A", one byte each.
struct SColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const SColor&) const = default;
};

// The display's global values from "Data\Config\Display.xml". What the file
// leaves out keeps its default. After reading, ShadowStrength is kept within
// 0..1 (the shadow colour is ShadowStrength x 255, truncated, in all four
// bytes) and the players' colours are filled up to 16 from a default table
// (black, red, green, blue, yellow, magenta, cyan, then white).
class CDisplayProps {
public:
    static constexpr uint32_t PlayerColorCount = 16;

    virtual ~CDisplayProps() = default;

    // Reads "Data\Config\Display.xml" with the model names of `modelIds`.
    // Throws QN::CFileException when the file is missing and
    // QN::CMessageException when it is malformed.
    static std::unique_ptr<CDisplayProps> Load(QN::IIDManager* modelIds);
    // The same from a stream; `sourceName` names it in the exception.
    static std::unique_ptr<CDisplayProps> Read(QN::IStream& stream, const char* sourceName,
                                               QN::IIDManager* modelIds);

    // The colour of a player index; black for an index without one.
    SColor GetPlayerColor(uint32_t index) const;
    // The minimap colour of a player index; black for an index without one.
    SColor GetMiniMapColor(uint32_t index) const;
    uint32_t GetShadowColor() const { return shadowColor; }

    bool shadowBlur = false;
    uint32_t shadowRasterSize = 64;
    float shadowStrength = 0.75f;
    SColor invalidPositionColorModulate{255, 0, 0, 255};
    SColor invalidPositionColorEmissive{127, 0, 0, 255};
    std::vector<SColor> playerColors;
    std::vector<SColor> miniMapColors;
    float selectionRadiusScaleForModelsWithDecal = 1.0f;
    int32_t fogOfWarNeverSeenLuminance = 32;
    int32_t fogOfWarSeenLuminance = 128;
    float auraRadius = 100.0f;
    float auraHeight = 20.0f;
    std::string auraTexture;
    uint32_t commandAcknowledgementModel = 0;
    float commandAcknowledgementDuration = 2.0f;
    uint32_t shadowColor = 0xBFBFBFBF;  // derived, not in the file

    // The after-read rules: clamps ShadowStrength, derives the shadow colour
    // and fills the players' colours up to 16.
    void ApplyAfterRead();
};

}  // namespace ED
