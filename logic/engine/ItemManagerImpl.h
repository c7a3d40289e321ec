/*
 * Keeps item pointers in a fixed slot array and turns ids back into items. Add, Remove and Clear
 * keep three counters in step with the slots: the lowest free slot, the highest used one and the
 * number of items. A saved store is read through the field table and the list handler between
 * BeginLoading and FinishLoading. In that span Add hands back ids already read instead of taking
 * slots; FinishLoading then drops foreign objects and recounts the counters.
 */
#pragma once

// Member definitions of TGLEItemManager; included by the source file that
// instantiates a store explicitly.

#include "core/FieldTable.h"
#include "core/Object.h"
#include "core/TypeHandler.h"
#include "logic/engine/ItemManager.h"

#include <cstring>
#include <type_traits>

namespace EGL {

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::Update() {
    // The bound is taken once, so an item that a Tick adds above it waits for the next Update. One
    // removed meanwhile is skipped, as Remove nulls its slot.
    const int32_t highest = m_highestUsedSlot;
    for (int32_t s = 1; s <= highest; ++s) {
        const Slot& slot = m_slots.slots[s];
        if (!(slot.id & ItemId::NoTickBit) && slot.item)
            slot.item->Tick();
    }
}

template <class T, int MaxSlot>
uint32_t TGLEItemManager<T, MaxSlot>::Add(T* item) {
    if (m_loading) {
        // The slot being read is the one at listCount; its word has to be filled before its item
        // registers here.
        const uint32_t index = m_slots.listCount;
        return index <= static_cast<uint32_t>(MaxSlot) ? m_slots.slots[index].id & ~ItemId::NoTickBit : 0;
    }
    if (m_freeSlot > MaxSlot || m_freeSlot < 1)
        return 0;
    const int32_t s = m_freeSlot;
    Slot& slot = m_slots.slots[s];
    slot.item = item;
    // The mask drops the freed and no-tick bits and a carry out of the serial. Slot 5 first gives
    // 0x10005, holds 0xC0010005 once freed, and gives 0x20005 when taken again.
    slot.id = ((slot.id + ItemId::SerialStep) & ItemId::SerialMask) | static_cast<uint32_t>(s);
    ++m_numberOfItems;
    if (s > m_highestUsedSlot)
        m_highestUsedSlot = s;
    // The slots below m_freeSlot are all taken. A full store leaves it at MaxSlot + 1, which makes
    // the next Add answer 0.
    while (m_freeSlot <= MaxSlot && m_slots.slots[m_freeSlot].item)
        ++m_freeSlot;
    return slot.id & ~ItemId::NoTickBit;
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::Remove(uint32_t id) {
    const int32_t s = static_cast<int32_t>(id & ItemId::SlotMask);
    Slot& slot = m_slots.slots[s];
    // Bit 31 is left out of the comparison, so an item marked no-tick can still be removed by its
    // id.
    if (!slot.item || (slot.id & ~ItemId::NoTickBit) != id)
        return;
    slot.item = nullptr;
    // The serial stays in the freed word for the next Add to count on from.
    slot.id |= ItemId::FreedBit | ItemId::NoTickBit;
    --m_numberOfItems;
    if (s < m_freeSlot)
        m_freeSlot = s;
    // With slots 1, 2 and 5 used, removing 5 brings the bound down to 2.
    if (s == m_highestUsedSlot) {
        while (m_highestUsedSlot > 0 && !m_slots.slots[m_highestUsedSlot].item)
            --m_highestUsedSlot;
    }
}

template <class T, int MaxSlot>
bool TGLEItemManager<T, MaxSlot>::IsIDValid(uint32_t id) const {
    // An untouched slot 0 holds the word 0, which would match id 0 without the first test.
    return id != 0 && (m_slots.slots[id & ItemId::SlotMask].id & ~ItemId::NoTickBit) == id;
}

template <class T, int MaxSlot>
T* TGLEItemManager<T, MaxSlot>::Get(uint32_t id) const {
    const Slot& slot = m_slots.slots[id & ItemId::SlotMask];
    return (slot.id & ~ItemId::NoTickBit) == id ? slot.item : nullptr;
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::Clear() {
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        T* item = m_slots.slots[s].item;
        // Nulled before the delete, so that a destructor calling Remove finds the slot empty and
        // leaves the counters alone.
        m_slots.slots[s].item = nullptr;
        delete item;
    }
    m_highestUsedSlot = 0;
    m_freeSlot = 1;
    m_numberOfItems = 0;
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::SetNoTick(uint32_t id) {
    // The mark lasts until the slot is taken again, since Add builds the word without it.
    if (IsIDValid(id))
        m_slots.slots[id & ItemId::SlotMask].id |= ItemId::NoTickBit;
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::BeginLoading() {
    m_loading = true;
    m_slots.listCount = 0;
    m_refusedItems = 0;
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::FinishLoading() {
    m_loading = false;
    m_highestUsedSlot = 0;
    // Means a full store until the loop meets the first empty slot, which lowers it.
    m_freeSlot = MaxSlot + 1;
    m_numberOfItems = 0;
    RefuseForeignItems();
    m_slots.slots[0] = Slot{};
    for (int32_t s = 1; s <= MaxSlot; ++s) {
        Slot& slot = m_slots.slots[s];
        // A word 0x40010007 read into slot 5 becomes 0x00010005. Bit 31 is kept, so the no-tick
        // mark survives a load.
        if (slot.item) {
            // A live item's word names its own slot and is not marked freed.
            slot.id = (slot.id & ~(ItemId::SlotMask | ItemId::FreedBit)) | static_cast<uint32_t>(s);
            ++m_numberOfItems;
            m_highestUsedSlot = s;
        } else if (s < m_freeSlot) {
            m_freeSlot = s;
        }
    }
}

template <class T, int MaxSlot>
void TGLEItemManager<T, MaxSlot>::RefuseForeignItems() {
    // Only stores of objects are read from saved games; the reader stores the
    // objects it makes as QN::IObject pointers.
    if constexpr (!std::is_base_of_v<QN::IObject, T>)
        return;
    for (int32_t s = 0; s <= MaxSlot; ++s) {
        Slot& slot = m_slots.slots[s];
        if (!slot.item)
            continue;
        QN::IObject* object = nullptr;
        // Takes the bits as the IObject pointer the reader wrote; a cast from T* could shift the
        // address.
        std::memcpy(&object, &slot.item, sizeof(object));
        T* item = dynamic_cast<T*>(object);
        // The slot is later used as a T*, so the T must also begin at the object's own address.
        // Slot 0 may hold nothing, so even a proper item there goes.
        if (item && static_cast<void*>(item) == static_cast<void*>(object) && s != 0)
            continue;
        slot.item = nullptr;
        delete object;
        ++m_refusedItems;
    }
}

namespace ItemSlotList {

// The list handler of the slot array: always all slots, in slot order. The
// reader's index is the array's list count, which Add reads while loading.
template <class T, int MaxSlot>
struct Handler {
    using Array = TGLEItemSlotArray<T, MaxSlot>;
    struct Iterator {
        Array* array;
        int32_t index;
    };

    static void* AddElement(void* container) {
        auto* array = static_cast<Array*>(container);
        return array->listCount <= static_cast<uint32_t>(MaxSlot) ? &array->slots[array->listCount] : nullptr;
    }
    static void* CreateIterator(void* container) { return new Iterator{static_cast<Array*>(container), -1}; }
    static bool Next(void* iterator) {
        auto& it = *static_cast<Iterator*>(iterator);
        // Stops at MaxSlot + 1, so further calls after the end keep answering false.
        if (it.index <= MaxSlot)
            ++it.index;
        return it.index <= MaxSlot;
    }
    static void* Current(void* iterator) {
        auto& it = *static_cast<Iterator*>(iterator);
        return it.index >= 0 && it.index <= MaxSlot ? &it.array->slots[it.index] : nullptr;
    }
    static void DestroyIterator(void* iterator) { delete static_cast<Iterator*>(iterator); }
    // Moves on after an element is read; until then Add finds its id at this index.
    static void AfterAdd(void* container) { ++static_cast<Array*>(container)->listCount; }
    static uint32_t Size(const void*) { return MaxSlot + 1; }

    static constexpr QN::CFieldListHandler Table = {
        &AddElement, nullptr, &CreateIterator, &Next, &Current, &DestroyIterator, &AfterAdd, &Size,
    };
};

}  // namespace ItemSlotList

template <class T, int MaxSlot>
const QN::CFieldInfo* TGLEItemManager<T, MaxSlot>::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = TGLEItemManager<T, MaxSlot>;
    // Stored layout of the 32-bit format: the interface word, three counters,
    // then 8 bytes a slot.
    static const CFieldInfo slotTable[] = {
        CFieldInfo::Member("ID", QN_FIELD_OFFSET(Slot, id), 4, &QN::UIntFieldHandler).Stored(0, 4),
        CFieldInfo::Pointer("Item", QN_FIELD_OFFSET(Slot, item)).Stored(4, 4),
        CFieldInfo::End(),
    };
    // The loading flag and the refused count are not saved. With MaxSlot 100 the slots take 808
    // stored bytes from offset 16.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("HighestUsedSlot", QN_FIELD_OFFSET(Self, m_highestUsedSlot), 4, &QN::IntFieldHandler)
            .Stored(4, 4),
        CFieldInfo::Member("FreeSlot", QN_FIELD_OFFSET(Self, m_freeSlot), 4, &QN::IntFieldHandler).Stored(8, 4),
        CFieldInfo::Member("NumberOfItems", QN_FIELD_OFFSET(Self, m_numberOfItems), 4, &QN::IntFieldHandler)
            .Stored(12, 4),
        CFieldInfo::Embedded("ItemSlot", QN_FIELD_OFFSET(Self, m_slots), sizeof(Slot), slotTable,
                             &ItemSlotList::Handler<T, MaxSlot>::Table)
            .Stored(16, 8 * (MaxSlot + 1)),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL
