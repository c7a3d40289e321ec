/*
 * Animates the marks shown over the minimap. Apart from fixed markers, size, alpha and rotation
 * follow from the time passed since a stored start and not from the previous frame, so uneven
 * frame times do no harm. Update answers false once a life is over and leaves the last values in
 * place; setting startTime to the present is enough to begin the life again.
 */
#include "gui/game/MiniMapSignal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace GGUI {
namespace {

struct SRgb {
    int32_t red, green, blue;
};

constexpr SRgb IndexColors[] = {{255, 0, 0}, {205, 150, 20}, {0, 0, 255}, {255, 255, 255}, {0, 255, 0}};

constexpr float RotationSpeed = 1.3f;

// min(255, trunc(value)) as the fades compute it.
int32_t FadeAlpha(float value) {
    return std::min(255, static_cast<int32_t>(value));
}

uint32_t Byte(int32_t value) {
    // The clamp keeps a channel out of its neighbour's bits, for example when a loaded colour
    // holds 300.
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

}  // namespace

CMiniMapSignal::CMiniMapSignal(float now, float x_, float y_, int32_t kind_)
    : startTime(now), x(x_), y(y_), kind(kind_) {}

void CMiniMapSignal::SetColorIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(IndexColors)))
        return;
    red = IndexColors[index].red;
    green = IndexColors[index].green;
    blue = IndexColors[index].blue;
    alpha = 255;
}

uint32_t CMiniMapSignal::GetPackedColor() const {
    // Alpha 127 with red 255 and no green or blue packs to 0x7FFF0000.
    return Byte(alpha) << 24 | Byte(red) << 16 | Byte(green) << 8 | Byte(blue);
}

CMiniMapSignalDefault::CMiniMapSignalDefault(float now, float x_, float y_, int32_t colorIndex)
    : CMiniMapSignal(now, x_, y_, Default), rotationStart(now) {
    SetColorIndex(colorIndex);
    size = 0.2f;
}

bool CMiniMapSignalDefault::Update(float now) {
    const float age = now - startTime;
    if (age > 4.0f)
        return false;
    // The doubled fade is cut to 255 until age 2; at age 3 it gives 0.25 * 510, so alpha 127.
    alpha = FadeAlpha((1.0f - age * 0.25f) * 2.0f * 255.0f);
    rotation = (now - rotationStart) * RotationSpeed;
    return true;
}

CMiniMapSignalBattleRough::CMiniMapSignalBattleRough(float now, float x_, float y_, int32_t colorIndex,
                                                     float scale_)
    : CMiniMapSignal(now, x_, y_, BattleRough), scale(scale_) {
    SetColorIndex(colorIndex);
}

bool CMiniMapSignalBattleRough::Update(float now) {
    const float age = now - startTime;
    const float life = scale * 2.5f;
    if (age > life)
        return false;
    // The scale must be above 0, since life is the divisor. The square shrinks from 2 to 0 while
    // alpha climbs, full from half its life on: at r 0.25 the size is 1.5 and alpha 127.
    const float r = age / life;
    size = 2.0f - 2.0f * r;
    alpha = FadeAlpha(r * 510.0f);
    return true;
}

CMiniMapSignalBattleDetail::CMiniMapSignalBattleDetail(float now, float x_, float y_, int32_t colorIndex)
    : CMiniMapSignal(now, x_, y_, BattleDetail), rotationStart(now) {
    SetColorIndex(colorIndex);
    size = 0.2f;
}

bool CMiniMapSignalBattleDetail::Update(float now) {
    const float age = now - startTime;
    if (age > 6.0f)
        return false;
    alpha = FadeAlpha((1.0f - age * 0.16666667f) * 2.0f * 255.0f);
    // The turn has its own start time, so resetting startTime renews the fade without making the
    // angle jump back.
    rotation = (now - rotationStart) * RotationSpeed;
    return true;
}

CMiniMapSignalBattleShort::CMiniMapSignalBattleShort(float now, float x_, float y_)
    : CMiniMapSignal(now, x_, y_, BattleShort) {
    red = 255;
    green = 0;
    blue = 0;
    alpha = 255;
}

bool CMiniMapSignalBattleShort::Update(float now) {
    const float age = now - startTime;
    if (age > 0.5f)
        return false;
    // The size reaches 0.025 at the end of the half second, while alpha is already full from 0.25
    // s on.
    size = 0.025f * 2.0f * age;
    alpha = FadeAlpha(2.0f * age * 510.0f);
    return true;
}

CMiniMapSignalPulse::CMiniMapSignalPulse(float now, float x_, float y_, int32_t colorIndex, int32_t mode_)
    : CMiniMapSignal(now, x_, y_, Pulse), maxSize(mode_ == MarkerMode ? 0.125f : 0.8f), mode(mode_) {
    SetColorIndex(colorIndex);
}

bool CMiniMapSignalPulse::Update(float now) {
    if (mode == MarkerMode) {
        size = maxSize;
        return true;
    }
    const float age = now - startTime;
    const float life = period * lifeFactor;
    if (age > life)
        return false;
    // Life is 2 * 2.5 = 5 s; at age 2.5 r is 0.5, the size 0.48 and alpha 255 - 127 = 128.
    const float r = age / life;
    size = r * maxSize + 0.08f;
    alpha = 255 - std::min(255, static_cast<int32_t>(r * 255.0f));
    return true;
}

}  // namespace GGUI
