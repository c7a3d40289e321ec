#pragma once

#include "core/Object.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace ERwTools {

class ICameraSettings;

inline constexpr uint32_t SetSettingsId = 0x4A9019A4;
inline constexpr uint32_t LoadSaveId = 0x5A47E3F4;

// Hands a configuration to its receiver.
class ISetSettings {
public:
    virtual ~ISetSettings() = default;
    // A non-null target becomes the stored one; the values go to the stored target, if any.
    virtual void Apply(ICameraSettings* target) = 0;
};

// A configuration kept in a file; false when the file cannot be read or written.
class ILoadSave {
public:
    virtual ~ILoadSave() = default;
    virtual bool Load(const char* path) = 0;
    virtual bool Save(const char* path) = 0;
};

// A starting configuration of the camera (class 0x94C55EE4, a single
// instance of the tools): pitch, field of view, the camera's offset, the
// rotation limit and the height limits. Kept as an XML file under the class
// name "CCameraSettings"; the offset is the member "DeafultPosition", spelt so
// in every file. A file that does not read whole, or holds a number that is
// not finite, leaves the values as they were. The target is not owned.
class CCameraSettings : public QN::IObject, public ISetSettings, public ILoadSave {
public:
    static constexpr uint32_t ClassId = 0x94C55EE4;

    struct SVector {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };
    // The saved members, under their saved names.
    struct SValues {
        int32_t Angle = 0;
        float FOV = 60.0f;
        SVector DeafultPosition{0.0f, -700.0f, 1000.0f};
        int32_t RotationLimit = 60;
        bool ScrollingDirection = true;
        float UpLowLimit = 0.0f;
        float UpHighLimit = 10000.0f;
    };

    CCameraSettings() = default;
    ~CCameraSettings() override;
    CCameraSettings(const CCameraSettings&) = delete;
    CCameraSettings& operator=(const CCameraSettings&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Apply(ICameraSettings* target) override;
    bool Load(const char* path) override;
    bool Save(const char* path) override;

    const SValues& Values() const { return m_values; }
    SValues& Values() { return m_values; }
    // The member table the runtime class registers.
    static const QN::CFieldInfo* GetFieldTable();

private:
    ICameraSettings* m_target = nullptr;
    SValues m_values;
};

}  // namespace ERwTools
