/*
 * Carries player orders that need fields of their own beyond the engine's shared payloads. Most of
 * the classes extend an engine command; the extraction and trade orders start from the bare event
 * and name their acting entity themselves. A constructor sets only the event id and the numeric
 * fields start at 0, so the rest is filled in afterwards through the public members.
 * GetCommandClassId gives the class an id must arrive with, which is the match the check in
 * CommandCheck.h demands.
 */
#pragma once

#include "core/Event.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/NetEvents.h"

#include <cstdint>
#include <vector>

// The game's own player-command classes (the engine's are in
// logic/interfaces/NetEvents.h). Plain data with field tables, registered with the
// class factory; types travel as their 32-bit ids.
namespace GGL {

class CNetEventBuildingCreator : public EGL::CNetEventEntityCreator {
public:
    static constexpr uint32_t ClassId = 0xF446A1A3;
    explicit CNetEventBuildingCreator(uint32_t eventId = 0) : EGL::CNetEventEntityCreator(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Static, so the table is chosen by the class named in the call, not by the object. Each
    // derived class needs its own, or the base's table would be used and the added fields left
    // out.
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<uint32_t> serfs;  // "Serf": the serfs that are to build it
};

class CNetEventCannonCreator : public EGL::CNetEventEntityID {
public:
    static constexpr uint32_t ClassId = 0xA0E8444D;
    explicit CNetEventCannonCreator(uint32_t eventId = 0) : EGL::CNetEventEntityID(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t foundationType = 0;
    uint32_t cannonType = 0;
    EGL::C2DVector position;
    float orientation = 0.0f;
};

class CNetEventTechnologyAndEntityID : public EGL::CNetEventEntityID {
public:
    static constexpr uint32_t ClassId = 0x070DF356;
    explicit CNetEventTechnologyAndEntityID(uint32_t eventId = 0) : EGL::CNetEventEntityID(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t technologyType = 0;
};

class CNetEventEntityIDAndUpgradeCategory : public EGL::CNetEventEntityID {
public:
    static constexpr uint32_t ClassId = 0xE0855817;
    explicit CNetEventEntityIDAndUpgradeCategory(uint32_t eventId = 0) : EGL::CNetEventEntityID(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t upgradeCategory = 0;
};

class CNetEventExtractResource : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x315F6EB7;
    explicit CNetEventExtractResource(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // A field of its own, as this class does not derive from CNetEventEntityID; code that reads
    // the actor through that base needs a separate case here.
    uint32_t serfId = 0;
    uint32_t resourceType = 0;
    EGL::C2DVector position;
};

class CNetEventTransaction : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0xF18688D7;
    explicit CNetEventTransaction(uint32_t eventId = 0) : QN::CEvent(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t marketId = 0;
    uint32_t sellResource = 0;
    uint32_t buyResource = 0;
    // A float can also hold a negative value or NaN, so a range test on it has to be written so
    // that NaN fails.
    float buyAmount = 0.0f;
};

class CNetEventPlayerResourceDonation : public EGL::CNetEvent2PlayerIDs {
public:
    static constexpr uint32_t ClassId = 0x531EF206;
    explicit CNetEventPlayerResourceDonation(uint32_t eventId = 0) : EGL::CNetEvent2PlayerIDs(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t resourceType = 0;
    // Signed, so a negative amount fits the field and an upper bound alone does not limit it.
    int32_t resourceAmount = 0;
};

class CNetEventEntityIDPlayerIDAndInteger : public EGL::CNetEventEntityIDAndPlayerID {
public:
    static constexpr uint32_t ClassId = 0x7766FA33;
    explicit CNetEventEntityIDPlayerIDAndInteger(uint32_t eventId = 0) : EGL::CNetEventEntityIDAndPlayerID(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
};

// The command ids.
inline constexpr uint32_t FirstCommandId = 0x11002;
// 0x1104C - 0x11002 is 74, so with both ends counted the range spans 75 ids, one of which,
// 0x11029, is no command.
inline constexpr uint32_t LastCommandId = 0x1104C;

// The class id a command id is sent with; 0 for an id that is no command
// (outside the range, or 0x11029).
uint32_t GetCommandClassId(uint32_t commandId);

}  // namespace GGL
