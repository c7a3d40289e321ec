/*
 * Describes to the QN field system which members of a building are saved, and registers the class.
 * GetFieldTable hands out one static table: the base entity's fields come first, then the
 * CBuilding members by name, offset and size. Builder slots live in a std::map, whose entries have
 * no fixed offset, so SlotListHandler passes each one through a CSlotRecord. On the way in,
 * AddSlot lends the container's single pending record and AfterAddSlot stores it once filled, so
 * the two must alternate for each slot. On the way out, a CSlotIterator copies one entry at a
 * time.
 */
#include "logic/entities/Building.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/entities/BuildingProps.h"
#include "logic/interfaces/NetEvents.h"

// The saved fields of a building and its registration.
namespace GGL {

using QN::CFieldInfo;

namespace {

using CSlotRecord = CBuilderSlotMap::CRecord;

// Saved games are untrusted: a building has a few builder slots.
void* AddSlot(void* container) {
    auto& map = *static_cast<CBuilderSlotMap*>(container);
    // The index is not known yet at this point, so a full map refuses even a record that would
    // only replace an existing slot.
    if (map.slots.size() >= CBuilderSlotMap::MaxSlots)
        return nullptr;
    // Clearing the shared record keeps values of the previous slot from leaking into one that
    // lacks a field.
    map.pending = {};
    return &map.pending;
}

void AfterAddSlot(void* container) {
    auto& map = *static_cast<CBuilderSlotMap*>(container);
    // A repeated index overwrites the earlier serf, so duplicates do not make the map grow.
    map.slots[map.pending.index] = map.pending.serfId;
}

struct CSlotIterator {
    CBuilderSlotMap* map;
    std::map<int32_t, int32_t>::iterator position;
    bool started = false;
    CSlotRecord current;
};

const QN::CFieldListHandler SlotListHandler = {
    &AddSlot,
    nullptr,
    [](void* container) -> void* {
        auto* map = static_cast<CBuilderSlotMap*>(container);
        // The iterator is owned by whoever asked for it and must be given back to the deleting
        // callback below.
        return new CSlotIterator{map, map->slots.begin(), false, {}};
    },
    [](void* iterator) {
        auto& it = *static_cast<CSlotIterator*>(iterator);
        // The first advance stays on begin() and later ones step forward. With slots 0 and 2,
        // three calls give slot 0, slot 2 and then false; an empty map gives false at once.
        if (!it.started)
            it.started = true;
        else if (it.position != it.map->slots.end())
            ++it.position;
        if (it.position == it.map->slots.end())
            return false;
        // The table's offsets fit CSlotRecord and not a map pair, hence the copy. Writing to it
        // does not change the map.
        it.current = {it.position->first, it.position->second};
        return true;
    },
    [](void* iterator) -> void* {
        auto& it = *static_cast<CSlotIterator*>(iterator);
        // Null before the first advance and after the last entry. Otherwise the address is the
        // same each time, and the next advance overwrites what it holds.
        return it.started && it.position != it.map->slots.end() ? &it.current : nullptr;
    },
    [](void* iterator) { delete static_cast<CSlotIterator*>(iterator); },
    &AfterAddSlot,
    [](const void* container) {
        return static_cast<uint32_t>(static_cast<const CBuilderSlotMap*>(container)->slots.size());
    },
};

const CFieldInfo* SlotRecordTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Index", QN_FIELD_OFFSET(CSlotRecord, index), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SerfID", QN_FIELD_OFFSET(CSlotRecord, serfId), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Buildings are made from building props.
const QN::CPropsRegistration s_buildingFieldsProps(CBuilding::ClassId, CGLBuildingProps::ClassId);

}  // namespace

struct CBuildingFields {
    // The helpers fix the size at 1 byte for bools and 4 for ints and floats, so a member whose
    // type changes needs another entry here. The Slots entry gives the size of one record, not of
    // the map, because its handler walks the container.
    static const CFieldInfo* Table() {
        using B = CBuilding;
        auto Bool = [](const char* name, uint32_t offset) {
            return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
        };
        auto Int = [](const char* name, uint32_t offset) {
            return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
        };
        auto Float = [](const char* name, uint32_t offset) {
            return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
        };
        static const CFieldInfo table[] = {
            CFieldInfo::BaseClass(sizeof(EGL::CGLEEntity), EGL::CGLEEntity::GetFieldTable()),
            CFieldInfo::Embedded("ApproachPosition", QN_FIELD_OFFSET(B, approachPosition), sizeof(EGL::C2DVector),
                                 EGL::GetPositionFieldTable()),
            CFieldInfo::Embedded("LeavePosition", QN_FIELD_OFFSET(B, leavePosition), sizeof(EGL::C2DVector),
                                 EGL::GetPositionFieldTable()),
            Bool("IsActive", QN_FIELD_OFFSET(B, isActive)),
            Bool("IsRegistered", QN_FIELD_OFFSET(B, isRegistered)),
            Bool("IsBeingUpgraded", QN_FIELD_OFFSET(B, isBeingUpgraded)),
            Bool("IsOvertimeActive", QN_FIELD_OFFSET(B, isOvertimeActive)),
            Int("MaxNumWorkers", QN_FIELD_OFFSET(B, maxNumWorkers)),
            Int("CurrentTechnology", QN_FIELD_OFFSET(B, currentTechnology)),
            Int("LatestAttackTurn", QN_FIELD_OFFSET(B, latestAttackTurn)),
            Float("ConstructionProgress", QN_FIELD_OFFSET(B, m_constructionProgress)),
            Float("RepairProgress", QN_FIELD_OFFSET(B, repairProgress)),
            Float("UpgradeProgress", QN_FIELD_OFFSET(B, upgradeProgress)),
            Bool("WorkerAlarmModeActive", QN_FIELD_OFFSET(B, workerAlarmModeActive)),
            Int("MostRecentDepartureTurn", QN_FIELD_OFFSET(B, mostRecentDepartureTurn)),
            Int("OvertimeRechargeTime", QN_FIELD_OFFSET(B, overtimeRechargeTime)),
            CFieldInfo::Embedded("Slots", QN_FIELD_OFFSET(B, slots), sizeof(CSlotRecord), SlotRecordTable(),
                                 &SlotListHandler),
            CFieldInfo::End(),
        };
        return table;
    }
};

const CFieldInfo* CBuilding::GetFieldTable() {
    return CBuildingFields::Table();
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBuilding);
