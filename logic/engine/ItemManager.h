#pragma once

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace EGL {

// The id word of a store slot: bits 0-15 the slot, 16-29 a serial counting how
// often the slot was taken (mod 2^14), bit 30 freed, bit 31 freed or never
// ticked. An item's id is the word without bit 31; 0 means none.
namespace ItemId {
inline constexpr uint32_t SlotMask = 0xFFFF;
inline constexpr uint32_t SerialMask = 0x3FFF0000;
inline constexpr uint32_t SerialStep = 0x10000;
inline constexpr uint32_t FreedBit = 0x40000000;
inline constexpr uint32_t NoTickBit = 0x80000000;
}  // namespace ItemId

// One slot of a store: the id word and the item, which the store does not own
// (items register and unregister themselves) except in Clear.
template <class T>
struct TGLEItemSlot {
    uint32_t id = 0;
    T* item = nullptr;
};

// The slot array with the index the reader of a saved store is at.
template <class T, int MaxSlot>
struct TGLEItemSlotArray {
    TGLEItemSlot<T> slots[MaxSlot + 1];
    uint32_t listCount = 0;
};

// A store of at most MaxSlot items in fixed slots 1..MaxSlot (slot 0 never
// holds one), handing out ids with a generation count so that an id kept after
// its item died resolves to nothing. Lookup is one array access; scans run up
// to the highest used slot. No allocation after construction. The member
// definitions are in ItemManagerImpl.h, included where a store is instantiated.
template <class T, int MaxSlot>
class TGLEItemManager {
public:
    using Slot = TGLEItemSlot<T>;

    TGLEItemManager() = default;
    virtual ~TGLEItemManager() = default;
    TGLEItemManager(const TGLEItemManager&) = delete;
    TGLEItemManager& operator=(const TGLEItemManager&) = delete;

    // Ticks every item in slots 1..HighestUsedSlot whose word has bit 31 clear.
    virtual void Update();

    // Registers an item and answers its id; 0 when every slot is taken. While
    // loading, answers the saved id of the slot being read and changes nothing.
    uint32_t Add(T* item);
    // Frees the slot of a live id (the item is not deleted); nothing otherwise.
    void Remove(uint32_t id);
    bool IsIDValid(uint32_t id) const;
    // The item of a live id; null otherwise.
    T* Get(uint32_t id) const;
    // Deletes every item and empties the store.
    void Clear();
    // Sets bit 31 of a live item's word, so that Update never ticks it.
    void SetNoTick(uint32_t id);

    int32_t GetHighestUsedSlot() const { return m_highestUsedSlot; }
    int32_t GetFreeSlot() const { return m_freeSlot; }
    int32_t GetNumberOfItems() const { return m_numberOfItems; }
    const Slot& GetSlot(int32_t slot) const { return m_slots.slots[slot]; }

    // Saved-game reading: while loading, ids come from the file. FinishLoading
    // ends it and recounts the counters from the slots read, so that a damaged
    // file cannot point scans past the array.
    // A slot read with an object of another class is emptied (the object is
    // deleted) and counted: a saved game names the class of each item, and
    // one that is no item refuses the load.
    void BeginLoading();
    void FinishLoading();
    bool IsLoading() const { return m_loading; }
    // The slots emptied by the last FinishLoading.
    int32_t GetRefusedItemCount() const { return m_refusedItems; }

    // "HighestUsedSlot", "FreeSlot", "NumberOfItems", "ItemSlot" (all slots: "ID", "Item").
    static const QN::CFieldInfo* GetFieldTable();

protected:
    void RefuseForeignItems();

    int32_t m_highestUsedSlot = 0;
    int32_t m_freeSlot = 1;
    int32_t m_numberOfItems = 0;
    TGLEItemSlotArray<T, MaxSlot> m_slots;
    bool m_loading = false;
    int32_t m_refusedItems = 0;
};

}  // namespace EGL
