/*
 * Attaches the display's data block to engine clumps through the plug-in mechanism and reads it
 * back. The engine calls Construct, Destruct and Copy as clumps are made, destroyed and cloned;
 * GetClumpDisplayData finds the block by its registered offset, and the info object passes an
 * extract to the display logic. Registration has to come first, as there is no block without it.
 */
#include "display/ModelClumpExtension.h"

#include "display/DisplayLogic.h"
#include "display/Model.h"
#include "render/world/objects/RpClump.h"

#include <cstring>
#include <type_traits>

namespace ED {

namespace {

static_assert(std::is_trivially_copyable_v<SClumpDisplayData>, "copied word by word");

SClumpDisplayData* DataAt(const void* object, int32_t offset) {
    return reinterpret_cast<SClumpDisplayData*>(static_cast<uint8_t*>(const_cast<void*>(object)) + offset);
}

void* Construct(void* object, int32_t offset, int32_t) {
    // All zero means no entity, no model and no valid ground height.
    std::memset(DataAt(object, offset), 0, sizeof(SClumpDisplayData));
    return object;
}

void* Destruct(void* object, int32_t, int32_t) {
    // Nothing to free: the block's pointers are not owned.
    return object;
}

void* Copy(void* destination, const void* source, int32_t offset, int32_t) {
    // A clone shares its source's model and also starts with the source's entity and id.
    std::memcpy(DataAt(destination, offset), DataAt(source, offset), sizeof(SClumpDisplayData));
    return destination;
}

class CClumpExtensionInfo final : public IClumpDisplayInfo {
public:
    void Get(const RpClump* clump, SClumpDisplayInfo& info) override {
        const SClumpDisplayData* data = GetClumpDisplayData(clump);
        // Fields without data stay as the caller set them.
        if (!data)
            return;
        if (data->flags & SClumpDisplayData::FlagGroundHeight) {
            info.hasGroundHeight = true;
            info.groundHeight = data->groundHeight;
        }
        if (const CModel* model = data->model) {
            info.modelFlags = model->flags;
            // Handed over squared, as the record stores it.
            info.onePassDistance = model->onePassDistanceSquared;
        }
    }
};

}  // namespace

IClumpDisplayInfo& GetClumpExtensionInfo() {
    static CClumpExtensionInfo info;
    return info;
}

int32_t RegisterClumpDisplayExtension() {
    return ClumpRegisterPlugin(int32_t(sizeof(SClumpDisplayData)), ClumpDisplayPluginID, Construct, Destruct, Copy);
}

SClumpDisplayData* GetClumpDisplayData(const RpClump* clump) {
    if (!clump)
        return nullptr;
    const int32_t offset = ClumpGetPluginOffset(ClumpDisplayPluginID);
    return offset < 0 ? nullptr : DataAt(clump, offset);
}

}  // namespace ED
