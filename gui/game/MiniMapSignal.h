#pragma once

#include <cstdint>

namespace GGUI {

// A short animated mark over the minimap. Positions are normalised map
// coordinates (0..1), sizes the edge of the drawn square in the same units,
// times seconds of the real-time clock, colours 0-255. Update answers
// whether the signal still lives; the owner removes (or restarts) a dead one.
class CMiniMapSignal {
public:
    enum EKind : int32_t { Default = 0, BattleRough = 1, BattleDetail = 2, BattleShort = 3, Pulse = 4 };

    CMiniMapSignal(float now, float x, float y, int32_t kind);
    virtual ~CMiniMapSignal() = default;
    // Animates the signal for the time `now`; false once it has run out.
    virtual bool Update(float now) = 0;

    // Index 0 red, 1 ochre, 2 blue, 3 white, 4 green, alpha 255; another index leaves the colour.
    void SetColorIndex(int32_t index);
    // Alpha, red, green, blue from the high byte down, each cut to 0-255.
    uint32_t GetPackedColor() const;

    float startTime;
    float x;
    float y;
    float size = 0.0f;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    int32_t alpha = 255;
    float rotation = 0.0f;
    int32_t kind;
};

// A script's plain mark: opaque for 2 s, faded out after 4, turning.
class CMiniMapSignalDefault final : public CMiniMapSignal {
public:
    CMiniMapSignalDefault(float now, float x, float y, int32_t colorIndex);
    bool Update(float now) override;

    float rotationStart;
};

// One of the three growing rings of a battle; `scale` stretches its 2.5 s life.
class CMiniMapSignalBattleRough final : public CMiniMapSignal {
public:
    CMiniMapSignalBattleRough(float now, float x, float y, int32_t colorIndex, float scale);
    bool Update(float now) override;

    float scale;
};

// The turning mark at a battle, 6 s long; a new battle nearby restarts it.
class CMiniMapSignalBattleDetail final : public CMiniMapSignal {
public:
    CMiniMapSignalBattleDetail(float now, float x, float y, int32_t colorIndex);
    bool Update(float now) override;

    float rotationStart;
};

// A red flash of half a second (the debug mode's sign of a merged battle).
class CMiniMapSignalBattleShort final : public CMiniMapSignal {
public:
    CMiniMapSignalBattleShort(float now, float x, float y);
    bool Update(float now) override;
};

// A map script's pulse (mode 1: grows and fades over 5 s, then is restarted
// by its owner) or marker (mode 2: a fixed square that never ends).
class CMiniMapSignalPulse final : public CMiniMapSignal {
public:
    enum EMode : int32_t { PulseMode = 1, MarkerMode = 2 };

    CMiniMapSignalPulse(float now, float x, float y, int32_t colorIndex, int32_t mode);
    bool Update(float now) override;

    float lifeFactor = 2.5f;
    float maxSize;
    int32_t mode;
    float period = 2.0f;
};

}  // namespace GGUI
