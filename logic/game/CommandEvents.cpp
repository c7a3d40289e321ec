#include "logic/interfaces/CommandEvents.h"

#include "logic/interfaces/TechnologyResearchedEvent.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace GGL {

using QN::CFieldInfo;

namespace {

// Stored sizes of the bases in the 32-bit formats.
constexpr uint32_t StoredEntityIdSize = 12;
constexpr uint32_t StoredCreatorSize = 28;
constexpr uint32_t StoredEntityAndPlayerSize = 16;
constexpr uint32_t StoredTwoPlayersSize = 16;
constexpr uint32_t StoredEventSize = 8;
constexpr uint32_t StoredVectorSize = 16;

CFieldInfo Int(const char* name, uint32_t offset, uint32_t stored) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler).Stored(stored, 4);
}

CFieldInfo UInt(const char* name, uint32_t offset, uint32_t stored) {
    return CFieldInfo::Member(name, offset, 4, &QN::UIntFieldHandler).Stored(stored, 4);
}

CFieldInfo Float(const char* name, uint32_t offset, uint32_t stored) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler).Stored(stored, 4);
}

CFieldInfo Position(const char* name, uint32_t offset, uint32_t stored) {
    return CFieldInfo::Embedded(name, offset, sizeof(EGL::C2DVector), EGL::GetPositionFieldTable()).Stored(stored, 8);
}

// Command id - 0x11002 -> class id; 0 where the id carries no command.
constexpr uint32_t CommandClasses[LastCommandId - FirstCommandId + 1] = {
    EGL::CNetEventEntityAndPosArray::ClassId,             // 0x11002 move
    CNetEventBuildingCreator::ClassId,                    // 0x11003 place a building
    EGL::CNetEventEntityIDAndPlayerID::ClassId,           // 0x11004 buy a serf
    EGL::CNetEventPlayerID::ClassId,                      // 0x11005 sell a serf
    EGL::CNetEventEntityIDAndPlayerID::ClassId,           // 0x11006 sell a building
    EGL::CNetEventEntityIDAndPlayerID::ClassId,           // 0x11007 upgrade a building's category
    EGL::CNetEventEntityID::ClassId,                      // 0x11008 upgrade one building
    EGL::CNetEventIntegerAndPlayerID::ClassId,            // 0x11009 building category upgrade
    EGL::CNetEventIntegerAndPlayerID::ClassId,            // 0x1100A unit category upgrade
    CNetEventEntityIDAndUpgradeCategory::ClassId,         // 0x1100B buy a leader
    EGL::CNetEventEntityID::ClassId,                      // 0x1100C buy a soldier
    EGL::CNetEventPlayerID::ClassId,                      // 0x1100D levy taxes
    EGL::CNetEventIntegerAndPlayerID::ClassId,            // 0x1100E tax level
    EGL::CNetEventEntityID::ClassId,                      // 0x1100F expel
    EGL::CNetEventEntityID::ClassId,                      // 0x11010 bless one unit
    EGL::CNetEventEntityID::ClassId,                      // 0x11011 force to work
    EGL::CNetEvent2Entities::ClassId,                     // 0x11012 attack
    EGL::CNetEventEntityID::ClassId,                      // 0x11013 leader takes a soldier
    EGL::CNetEventEntityID::ClassId,                      // 0x11014 leader releases a soldier
    EGL::CNetEventEntityIDAndInteger::ClassId,            // 0x11015 formation
    EGL::CNetEventPlayerIDGoodTypeAndInteger::ClassId,    // 0x11016 sell a lorry (not handled)
    EGL::CNetEvent2Entities::ClassId,                     // 0x11017 serf builds
    EGL::CNetEvent2Entities::ClassId,                     // 0x11018 serf repairs
    CNetEventExtractResource::ClassId,                    // 0x11019 serf extracts
    CNetEventTechnologyAndEntityID::ClassId,              // 0x1101A start research
    EGL::CNetEventEntityID::ClassId,                      // 0x1101B cancel research
    CNetEventTransaction::ClassId,                        // 0x1101C trade
    EGL::CNetEventEntityID::ClassId,                      // 0x1101D cancel the trade
    EGL::CNetEventEntityID::ClassId,                      // 0x1101E cancel an upgrade
    EGL::CNetEventEntityAndPos::ClassId,                  // 0x1101F attack-move
    EGL::CNetEvent2Entities::ClassId,                     // 0x11020 guard
    EGL::CNetEventEntityID::ClassId,                      // 0x11021 stand
    EGL::CNetEventEntityID::ClassId,                      // 0x11022 aggressive
    EGL::CNetEventEntityID::ClassId,                      // 0x11023 defend
    EGL::CNetEventEntityAndPos::ClassId,                  // 0x11024 place a bomb
    EGL::CNetEventEntityAndPosArray::ClassId,             // 0x11025 patrol
    EGL::CNetEventPlayerIDAndInteger::ClassId,            // 0x11026 pay a tribute
    EGL::CNetEvent2PlayerIDsAndInteger::ClassId,          // 0x11027 diplomacy
    EGL::CNetEventEntityIDAndInteger::ClassId,            // 0x11028 worker limit
    0,                                                    // 0x11029 not assigned
    EGL::CNetEventPlayerID::ClassId,                      // 0x1102A serf alarm on
    EGL::CNetEventPlayerID::ClassId,                      // 0x1102B serf alarm off
    EGL::CNetEventEntityAndPos::ClassId,                  // 0x1102C hawk
    EGL::CNetEventEntityID::ClassId,                      // 0x1102D back to a serf
    EGL::CNetEventEntityID::ClassId,                      // 0x1102E to a battle serf
    CNetEventCannonCreator::ClassId,                      // 0x1102F build a cannon
    EGL::CNetEventPlayerID::ClassId,                      // 0x11030 worker alarm on
    EGL::CNetEventPlayerID::ClassId,                      // 0x11031 worker alarm off
    EGL::CNetEventEntityID::ClassId,                      // 0x11032 camouflage
    EGL::CNetEventEntityID::ClassId,                      // 0x11033 overtime
    EGL::CNetEventEntityIDAndInteger::ClassId,            // 0x11034 buy a cannon
    EGL::CNetEventEntityID::ClassId,                      // 0x11035 summon
    EGL::CNetEventIntegerAndPlayerID::ClassId,            // 0x11036 weather machine
    EGL::CNetEventIntegerAndPlayerID::ClassId,            // 0x11037 bless a category
    EGL::CNetEvent2Entities::ClassId,                     // 0x11038 talk
    EGL::CNetEventEntityID::ClassId,                      // 0x11039 area ability
    EGL::CNetEventEntityID::ClassId,                      // 0x1103A circular attack
    CNetEventPlayerResourceDonation::ClassId,             // 0x1103B donation
    EGL::CNetEventEntityIDAndPlayerIDAndEntityType::ClassId,  // 0x1103C buy a hero
    EGL::CNetEvent2Entities::ClassId,                     // 0x1103D convert a building
    EGL::CNetEventEntityID::ClassId,                      // 0x1103E inflict fear
    EGL::CNetEvent2Entities::ClassId,                     // 0x1103F convert a unit
    EGL::CNetEventEntityID::ClassId,                      // 0x11040 auto-fill on
    EGL::CNetEventEntityID::ClassId,                      // 0x11041 auto-fill off
    CNetEventEntityIDPlayerIDAndInteger::ClassId,         // 0x11042 merchant offer
    EGL::CNetEvent2Entities::ClassId,                     // 0x11043 steal
    EGL::CNetEvent2Entities::ClassId,                     // 0x11044 secure stolen goods
    EGL::CNetEvent2Entities::ClassId,                     // 0x11045 place a keg
    EGL::CNetEvent2Entities::ClassId,                     // 0x11046 disarm a keg
    EGL::CNetEventEntityID::ClassId,                      // 0x11047 motivate workers
    EGL::CNetEventEntityAndPos::ClassId,                  // 0x11048 binoculars
    EGL::CNetEvent2Entities::ClassId,                     // 0x11049 snipe
    EGL::CNetEventEntityAndPos::ClassId,                  // 0x1104A torch
    EGL::CNetEventEntityID::ClassId,                      // 0x1104B point to resources
    EGL::CNetEvent2Entities::ClassId,                     // 0x1104C shuriken
};

}  // namespace

uint32_t GetCommandClassId(uint32_t commandId) {
    if (commandId < FirstCommandId || commandId > LastCommandId)
        return 0;
    return CommandClasses[commandId - FirstCommandId];
}

const CFieldInfo* CNetEventBuildingCreator::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityCreator), EGL::CNetEventEntityCreator::GetFieldTable())
            .Stored(0, StoredCreatorSize),
        CFieldInfo::Member("Serf", QN_FIELD_OFFSET(CNetEventBuildingCreator, serfs), 4, &QN::UIntFieldHandler,
                           QN::GetVectorListHandler<uint32_t>())
            .Stored(StoredCreatorSize, StoredVectorSize),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventCannonCreator::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityID), EGL::CNetEventEntityID::GetFieldTable())
            .Stored(0, StoredEntityIdSize),
        UInt("FoundationType", QN_FIELD_OFFSET(CNetEventCannonCreator, foundationType), 12),
        UInt("CannonType", QN_FIELD_OFFSET(CNetEventCannonCreator, cannonType), 16),
        Position("Position", QN_FIELD_OFFSET(CNetEventCannonCreator, position), 20),
        Float("Orientation", QN_FIELD_OFFSET(CNetEventCannonCreator, orientation), 28),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventTechnologyAndEntityID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityID), EGL::CNetEventEntityID::GetFieldTable())
            .Stored(0, StoredEntityIdSize),
        UInt("TechnologyType", QN_FIELD_OFFSET(CNetEventTechnologyAndEntityID, technologyType), 12),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventEntityIDAndUpgradeCategory::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityID), EGL::CNetEventEntityID::GetFieldTable())
            .Stored(0, StoredEntityIdSize),
        UInt("UpgradeCategory", QN_FIELD_OFFSET(CNetEventEntityIDAndUpgradeCategory, upgradeCategory), 12),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventExtractResource::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        UInt("SerfID", QN_FIELD_OFFSET(CNetEventExtractResource, serfId), 8),
        UInt("ResourceType", QN_FIELD_OFFSET(CNetEventExtractResource, resourceType), 12),
        Position("Position", QN_FIELD_OFFSET(CNetEventExtractResource, position), 16),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventTransaction::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, StoredEventSize),
        UInt("MarketID", QN_FIELD_OFFSET(CNetEventTransaction, marketId), 8),
        UInt("SellResource", QN_FIELD_OFFSET(CNetEventTransaction, sellResource), 12),
        UInt("BuyResource", QN_FIELD_OFFSET(CNetEventTransaction, buyResource), 16),
        Float("BuyAmount", QN_FIELD_OFFSET(CNetEventTransaction, buyAmount), 20),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventPlayerResourceDonation::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEvent2PlayerIDs), EGL::CNetEvent2PlayerIDs::GetFieldTable())
            .Stored(0, StoredTwoPlayersSize),
        UInt("ResourceType", QN_FIELD_OFFSET(CNetEventPlayerResourceDonation, resourceType), 16),
        Int("ResourceAmount", QN_FIELD_OFFSET(CNetEventPlayerResourceDonation, resourceAmount), 20),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventEntityIDPlayerIDAndInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityIDAndPlayerID), EGL::CNetEventEntityIDAndPlayerID::GetFieldTable())
            .Stored(0, StoredEntityAndPlayerSize),
        Int("Value", QN_FIELD_OFFSET(CNetEventEntityIDPlayerIDAndInteger, value), 16),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNetEventEventTechnologyPlayerIDAndEntityID::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CNetEventEntityIDAndPlayerID), EGL::CNetEventEntityIDAndPlayerID::GetFieldTable())
            .Stored(0, StoredEntityAndPlayerSize),
        UInt("TechnologyType", QN_FIELD_OFFSET(CNetEventEventTechnologyPlayerIDAndEntityID, technologyType), 16),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CNetEventEventTechnologyPlayerIDAndEntityID);
QN_REGISTER_CLASS(GGL::CNetEventBuildingCreator);
QN_REGISTER_CLASS(GGL::CNetEventCannonCreator);
QN_REGISTER_CLASS(GGL::CNetEventTechnologyAndEntityID);
QN_REGISTER_CLASS(GGL::CNetEventEntityIDAndUpgradeCategory);
QN_REGISTER_CLASS(GGL::CNetEventExtractResource);
QN_REGISTER_CLASS(GGL::CNetEventTransaction);
QN_REGISTER_CLASS(GGL::CNetEventPlayerResourceDonation);
QN_REGISTER_CLASS(GGL::CNetEventEntityIDPlayerIDAndInteger);
