#pragma once

#include "gui/game/FeedbackEvents.h"
#include "gui/game/FeedbackSound.h"

#include "core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QN {
class IStream;
}

// The sound rules of the feedback events: one list per event, read from
// "Data\Config\FeedbackEventSoundData\" + event name + ".xml". Each rule
// answers, for an event, a sound id (above 0), 0 ("this event cannot be
// told": the event stays silent) or -1 ("not mine": ask the next rule).
// Objects held by a rule are owned by it. A rule whose "ParameterIndex" lies
// outside 0-3, or a value rule without its value object, does not apply (-1);
// the load logs it once.
namespace GGUI::SoundFeedback {

// The abstract rule: "Warn" (kept, not consulted) and "StopOnValid" (a sound
// of this rule ends the walk).
class AData : public QN::IObject {
public:
    virtual int32_t GetSoundID(const SFeedbackEvent& event) const = 0;
    // Checks the rule and the rules it holds after reading: false when an
    // object of the wrong kind stands where a rule or value belongs. A data
    // error that makes the rule not apply is logged here, once.
    virtual bool Check(const char* path) = 0;

    static const QN::CFieldInfo* GetFieldTable();

    bool Warn = false;
    bool StopOnValid = false;
};

// A value and its sound: "SoundID" (by sound name) and one value field.
class AValueSound : public QN::IObject {
public:
    virtual int32_t GetValue() const = 0;

    static const QN::CFieldInfo* GetFieldTable();

    uint32_t SoundID = 0;
};

// The rule as an AData when the object is one; null otherwise.
AData* AsData(QN::IObject* object);
AValueSound* AsValueSound(QN::IObject* object);

class CSingleSound final : public AData {
public:
    static constexpr uint32_t ClassId = 0xD8C12453;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetSoundID(const SFeedbackEvent& event) const override;
    bool Check(const char* path) override;
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t SoundID = 0;
};

// The event's word at ParameterIndex equal to ParameterValue: the sound of
// Data, when it answers one; otherwise -1 with CanBeIgnored, else 0.
class CParamValueSound final : public AData {
public:
    static constexpr uint32_t ClassId = 0x90C03583;
    CParamValueSound() = default;
    ~CParamValueSound() override;
    CParamValueSound(const CParamValueSound&) = delete;
    CParamValueSound& operator=(const CParamValueSound&) = delete;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetSoundID(const SFeedbackEvent& event) const override;
    bool Check(const char* path) override;
    static const QN::CFieldInfo* GetFieldTable();

    int32_t ParameterIndex = 0;
    int32_t ParameterValue = 0;
    bool CanBeIgnored = false;
    QN::IObject* Data = nullptr;  // an AData; owned

private:
    bool m_broken = false;
};

// As CParamValueSound with the value of the ParameterValue object.
class CParamValueExSound final : public AData {
public:
    static constexpr uint32_t ClassId = 0x49C94153;
    CParamValueExSound() = default;
    ~CParamValueExSound() override;
    CParamValueExSound(const CParamValueExSound&) = delete;
    CParamValueExSound& operator=(const CParamValueExSound&) = delete;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetSoundID(const SFeedbackEvent& event) const override;
    bool Check(const char* path) override;
    static const QN::CFieldInfo* GetFieldTable();

    int32_t ParameterIndex = 0;
    QN::IObject* ParameterValue = nullptr;  // an AValueSound; owned
    bool CanBeIgnored = false;
    QN::IObject* Data = nullptr;  // an AData; owned

private:
    bool m_broken = false;
};

// The sound of the first value equal to the event's word at ParameterIndex; 0 for none.
class CData final : public AData {
public:
    static constexpr uint32_t ClassId = 0x85435E63;
    CData() = default;
    ~CData() override;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetSoundID(const SFeedbackEvent& event) const override;
    bool Check(const char* path) override;
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<QN::IObject*> ValueSound;  // AValueSounds; owned
    int32_t ParameterIndex = 0;

private:
    bool m_broken = false;
};

// The value sounds, each with its value field named after what it holds.
class CNormalValue final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0x70295D23;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return Value; }
    static const QN::CFieldInfo* GetFieldTable();
    int32_t Value = 0;
};

class CEntityType final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0x034AECF3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return static_cast<int32_t>(EntityType); }
    static const QN::CFieldInfo* GetFieldTable();
    uint32_t EntityType = 0;
};

class CGoodType final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0x67C6B5C3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return static_cast<int32_t>(GoodType); }
    static const QN::CFieldInfo* GetFieldTable();
    uint32_t GoodType = 0;
};

class CTechnologyType final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0x451B5863;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return static_cast<int32_t>(TechnologyType); }
    static const QN::CFieldInfo* GetFieldTable();
    uint32_t TechnologyType = 0;
};

class CUpgradeCategory final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0xCD0D0AC3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return static_cast<int32_t>(UpgradeCategory); }
    static const QN::CFieldInfo* GetFieldTable();
    uint32_t UpgradeCategory = 0;
};

class CAbilityType final : public AValueSound {
public:
    static constexpr uint32_t ClassId = 0x3FF3BAC3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetValue() const override { return static_cast<int32_t>(AbilityType); }
    static const QN::CFieldInfo* GetFieldTable();
    uint32_t AbilityType = 0;
};

// The rules of one feedback event, in file order; owns them.
class CSoundList {
public:
    CSoundList() = default;
    ~CSoundList();
    CSoundList(const CSoundList&) = delete;
    CSoundList& operator=(const CSoundList&) = delete;

    // Reads the event's file (one row, "Sound": a list of rules); raises
    // QN::CFileException naming `path` when it is damaged or holds an object
    // that is no rule where a rule belongs.
    void Read(QN::IStream& stream, const char* path);
    const std::vector<QN::IObject*>& GetRules() const { return Sound; }
    // Takes a rule (tests and tools).
    void Add(std::unique_ptr<AData> rule);

    static const QN::CFieldInfo* GetFieldTable();

private:
    std::vector<QN::IObject*> Sound;
};

// The sound data of the feedback events, by feedback event id.
using CSoundData = std::map<uint32_t, std::unique_ptr<CSoundList>>;

// Plays the event: false when it has no list or a rule answers 0 (nothing is
// queued then); otherwise every sound collected is queued in order on the
// feedback channel (nothing without one) and the answer is true, also when
// nothing was collected.
bool PlayEventSounds(const CSoundData& soundData, const SFeedbackEvent& event, IFeedbackSound* sound);

}  // namespace GGUI::SoundFeedback
