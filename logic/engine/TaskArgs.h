#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

// The argument classes of tasks: plain records read from task-list files by
// their field tables (each class's base fields first). Ids are written as
// names and read through their id tables (EngineFieldTypes.h); an unknown name
// reads as 0. Numbers start at 0 unless a default is given.
namespace EGL {

// The base: the task id ("TaskType"). Every argument class, also the game's,
// answers CastToIdentifier(CGLETaskArgs::ClassId) with itself, so that
// AsTaskArgs can tell task arguments from other objects.
class CGLETaskArgs : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x7CE66308;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // True when the arguments switch something off (handlers tell on from off by it).
    virtual bool IsEmpty() const { return false; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskType = 0;
};

// The task arguments of an object; null for null and for any other class.
CGLETaskArgs* AsTaskArgs(QN::IObject* object);

class CGLETaskArgsPosition : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x5CC25F38;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    C2DVector position;  // world units
};

class CGLETaskArgsPosAndOrientation : public CGLETaskArgsPosition {
public:
    static constexpr uint32_t ClassId = 0x2F706FDD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float orientation = 0.0f;  // radians; degrees in files
};

class CGLETaskArgsAnimation : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x4D90ECB8;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t animId = 0;
    bool playBackwards = false;
    uint32_t category = 0;  // animation category
};

class CGLETaskArgsSubAnim : public CGLETaskArgsAnimation {
public:
    static constexpr uint32_t ClassId = 0x23F8242D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // True without an animation.
    bool IsEmpty() const override { return animId == 0; }
    static const QN::CFieldInfo* GetFieldTable();

    bool isLooped = false;
    int32_t subAnimIdx = 0;
};

class CGLETaskArgsThousandths : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x230862D8;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t thousandths = 0;
};

class CTaskArgsRandomWaitForAnim : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0xEAA8FC97;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t lowerBound = 0;
    int32_t upperBound = 1;
};

class CGLETaskArgsTaskListID : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x6385EA0D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskList = 0;
};

class CGLETaskArgsSound : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x2CFEDFCD;
    static constexpr uint32_t StopSoundTask = 11;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // True for "TASK_STOP_SOUND".
    bool IsEmpty() const override { return taskType == StopSoundTask; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t soundId = 0;
    int32_t volume = 0;
    bool looped = false;
};

class CGLETaskArgsEntityType : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x999044AD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityType = 0;
};

class CGLETaskArgsEntityTypeAndPos : public CGLETaskArgsEntityType {
public:
    static constexpr uint32_t ClassId = 0x4C44439D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    C2DVector position;
};

class CTaskArgsInteger : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0xB3F8356D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
};

class CTaskArgsFloat : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0xA2787EED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float value = 0.0f;
};

class CTaskArgsModelID : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x3D17C8CD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t model = 0;
};

class CTaskArgsParticleEffectIndex : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0xBFC2EBB7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t effectIndex = 0;
};

class CTaskArgsParticleEffectIndexAndType : public CTaskArgsParticleEffectIndex {
public:
    static constexpr uint32_t ClassId = 0xF92B2027;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t effectType = 0;
};

class CTaskArgsEffectType : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x442AFA07;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t effectType = 0;
};

class CTaskArgsUVAnim : public CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x3631D59D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // True when it switches the animation off.
    bool IsEmpty() const override { return !activate; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t slotIndex = 0;
    bool activate = false;
};

}  // namespace EGL
