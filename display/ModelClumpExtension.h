#pragma once

#include <cstdint>

struct RpClump;

namespace ED {

class CEntity;
class CModel;
class IClumpDisplayInfo;

// The display's data on every engine clump (clump extension 0x44574D01):
// zeroed when a clump is made, copied word by word when one is cloned. The
// model record and the display entity are not owned. Heights in world units.
struct SClumpDisplayData {
    enum Flag : uint8_t {
        FlagGroundHeight = 0x1,  // groundHeight is valid
    };

    uint32_t entityId;   // the logic entity's id, 0 for none
    uint32_t words[2];
    CModel* model;
    CEntity* entity;
    float groundHeight;
    uint8_t player;
    uint8_t placement;   // the logic's placement byte
    uint8_t flags;
    uint8_t auraCount;  // the auras drawn under the clump
};

constexpr uint32_t ClumpDisplayPluginID = 0x44574D01;

// Registers the extension; the engine start calls it through the display's
// plug-in registration, between attaching the plug-ins and opening. Answers
// the offset, negative when the registration failed.
int32_t RegisterClumpDisplayExtension();

// The clump's data; null for a null clump or while the extension is not registered.
SClumpDisplayData* GetClumpDisplayData(const RpClump* clump);

// What the display logic's walk reads of a clump, taken from its extension:
// the ground height when valid and the model record's flags and one-pass
// distance; the defaults for a clump without a model record.
IClumpDisplayInfo& GetClumpExtensionInfo();

}  // namespace ED
