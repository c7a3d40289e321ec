#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>

struct RpAtomic;

namespace QNRw {

class CEffect;

// The game's render data on every atomic (atomic extension 0x44574D02): the
// effect it is drawn with, its colour, its blend factors (engine blend codes:
// 1 zero, 2 one, 5 source alpha, 6 inverse source alpha), the player it
// belongs to (an index into the display's player colours) and marks. Copying
// an atomic copies the record and takes a new reference on the effect;
// destroying it releases the effect. The fields keep their order; the record
// is as large as the effect handle makes it on this platform.
struct SAtomicEffectData {
    enum Flag : uint8_t {
        FlagUVAnimated = 0x01,  // the display's UV-animation behaviours
        Flag02 = 0x02,          // the display's model loader and passes
        Flag04 = 0x04,
        FlagSkinned = 0x08,     // drawn by the skin pipeline
        FlagUnit = 0x10,        // the effect is a unit effect
        Flag20 = 0x20,          // the display's model loader
    };

    QN::TResourcePtr<CEffect*> effect;
    uint8_t colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    uint8_t srcBlend = 5;
    uint8_t dstBlend = 2;
    uint8_t player = 0;
    uint8_t flags = 0;
    float uvAnimTime = 0.0f;
};

// Bits of the atomic's object flags that the game gives a meaning, beside
// the engine's render bit 0x04.
enum AtomicObjectFlag : uint8_t {
    AtomicFlag02 = 0x02,           // SetAtomicObjectFlag02
    AtomicFlagEmitters = 0x08,     // carries standard-particle emitters; effect assignment leaves it
    AtomicFlagUVAnimated = 0x10,   // its geometry has a UV-animated material
    AtomicFlag20 = 0x20,           // set with the blend-mode bits by the display
    AtomicFlagOnePass = 0x40,      // "alphablendmode=": one pass
    AtomicFlagTwoPasses = 0x80,    // "alphablendmode=": two passes
    AtomicAlphaBlendMask = 0xC0,
};

constexpr uint32_t AtomicEffectPluginID = 0x44574D02;

// Registers the extension; called by the engine start-up after the plug-ins.
// The offset is kept for AtomicEffectDataOffset (Engine.h); negative when
// the registration failed.
int32_t RegisterAtomicEffectExtension();

// The atomic's record; null for a null atomic or while the extension is not registered.
SAtomicEffectData* GetAtomicEffectData(RpAtomic* atomic);

// Callbacks for RpClumpForAllAtomics; each answers the atomic so the walk goes on.
// data: one byte. Sets object flag 0x02 when the byte is not 0 and the atomic
// is rendered, no particle atomic and not one-pass blended; else clears it.
RpAtomic* SetAtomicObjectFlag02(RpAtomic* atomic, void* data);
// data: one byte; object flag bits 5 to 7 come from it.
RpAtomic* SetAtomicBlendModeBits(RpAtomic* atomic, void* data);
// data: one byte, the player's index.
RpAtomic* SetAtomicPlayer(RpAtomic* atomic, void* data);
RpAtomic* SetAtomicDataFlag02(RpAtomic* atomic, void* data);
RpAtomic* SetAtomicDataFlag04(RpAtomic* atomic, void* data);
// data: where to store the atomic (RpAtomic**); answers null to stop the walk.
RpAtomic* GetFirstAtomicCallBack(RpAtomic* atomic, void* data);

}  // namespace QNRw
