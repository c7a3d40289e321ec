#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace QN {
class IStream;
}

namespace ESnd {

// What one ambient sound type plays: a sound per weather (0 normal, 1 rain,
// 2 snow; 0 plays nothing), looped or as random one-shots, how loud at the
// source (0..127) and the distance in world units where it fades to nothing.
struct CAmbientSoundTypeProps {
    uint32_t soundNormal = 0;
    uint32_t soundRain = 0;
    uint32_t soundSnow = 0;
    bool looped = false;
    int32_t probability = 0;  // one-shots: thousandths per try
    int32_t maxVolume = 0;
    float fallOffDistance = 10.0f;

    // The sound for a weather index; 0 outside 0..2.
    uint32_t SoundFor(int32_t weather) const;
};

// The ambient sound types of an XML file of "AmbientSound" elements, each
// with its "AmbientSoundType" name and "PropertyData". Type k's props are
// entry k - 1; a type without props (refused element, never described) has
// none. While the object lives its type names are the ones the
// "AmbientSoundType" field reads and writes.
class CAmbientSoundTypes {
public:
    CAmbientSoundTypes();
    ~CAmbientSoundTypes();
    CAmbientSoundTypes(const CAmbientSoundTypes&) = delete;
    CAmbientSoundTypes& operator=(const CAmbientSoundTypes&) = delete;

    // Reads the file through the mounted data; false when it cannot be
    // opened or is malformed (logged). Elements read before an error stay.
    bool Load(const char* path);
    // The same from a stream; `name` names the file in the log.
    bool Load(QN::IStream* stream, const char* name);
    // Null for a type without props.
    const CAmbientSoundTypeProps* Find(uint32_t typeId) const;
    QN::IIDManager& GetIDManager() { return *m_ids; }

private:
    QN::TReleasePtr<QN::CIDManagerEx> m_ids;
    std::vector<std::optional<CAmbientSoundTypeProps>> m_props;
};

// The ambient type names of the living CAmbientSoundTypes; null when none.
QN::IIDManager* GetAmbientSoundTypeIDManager();
// A u32 type id; reading a name enters it when new.
const QN::CFieldTypeHandler& GetAmbientSoundTypeFieldHandler();

}  // namespace ESnd
