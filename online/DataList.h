#pragma once

#include "online/Data.h"
#include "online/PointerList.h"

#include <cstdint>

// A value list: the ordered, typed elements that form the body of a service
// message. It owns its elements (destroying or emptying it destroys them) and
// is itself an element of kind 3, so lists nest.
//
// Positions count from 0. Every reading operation answers false and leaves its
// output untouched when the position is not below Count or the element there
// is of another kind. Numbers travel as decimal texts: AddLong appends a text,
// and GetLong/GetShort/GetByte read texts only. A slot emptied by TakeList
// still counts and answers every reading operation with false.
class clDataList : public clData, public clPointerList<clData*> {
public:
    clDataList() : clData(CLDATA_LIST) {}
    // Deep copy: texts, bytes and lists are copied; references share their target.
    clDataList(const clDataList& other);
    // Destroys the own elements, then appends deep copies of the other's.
    clDataList& operator=(const clDataList& other);

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;
    virtual uint32_t Count() const;

    void AddString(const char* text);
    // Appends the number as a decimal text.
    void AddLong(const int32_t& value);
    void AddBinary(const void* bytes, uint32_t size);
    void AddBinary(const clDataBin& binary);
    // Appends a deep copy of the list as one element.
    void AddList(const clDataList& list);

    bool GetString(uint32_t position, clDataStr& text) const;
    // Copies at most `size` bytes of the text and its NUL; a text that does not
    // fit is cut, ends with a NUL in the last byte, and answers false.
    bool GetString(uint32_t position, char* buffer, uint32_t size) const;
    // Copies a text of at most `limit` characters (up to its first NUL) and its
    // NUL into `buffer` (limit + 1 bytes); a longer text or none answers false
    // and leaves the buffer as it was.
    bool GetText(uint32_t position, char* buffer, uint32_t limit) const;
    // The leading decimal number of a text (blanks skipped, optional sign; no
    // digits gives 0), cut to 32, 16 or 8 bits.
    bool GetLong(uint32_t position, int32_t& value) const;
    bool GetShort(uint32_t position, int16_t& value) const;
    bool GetByte(uint32_t position, uint8_t& value) const;
    bool GetBinary(uint32_t position, clDataBin& binary) const;
    // The element must be binary of exactly `size` bytes.
    bool GetBinary(uint32_t position, void* buffer, uint32_t size) const;
    // A binary element, or a reference to one; not handed over.
    bool GetBinaryPtr(uint32_t position, clDataBin*& binary) const;
    bool GetList(uint32_t position, clDataList& list) const;
    // A list element, or a reference to one; not handed over.
    bool GetListPtr(uint32_t position, clDataList*& list) const;
    // Hands a list element over to the caller (destroying the list `list`
    // held) and leaves its slot empty.
    bool TakeList(uint32_t position, clDataList*& list);
    // The element, or null when the position is out of range; not handed over.
    clData* GetElement(uint32_t position) const;
    // A text element's characters; not handed over.
    bool GetStringPtr(uint32_t position, const char*& text) const;

    // The list's bytes (two-call rule): with no buffer or a too small `size`,
    // stores the needed size and answers false. No `size` answers false; a
    // list that cannot be written sets `size` to 0 and answers false.
    bool ToBuffer(void* buffer, uint32_t* size) const;
    // Parses the bytes into this list; null bytes answer false.
    bool FromBuffer(const void* bytes, uint32_t size);

private:
    // Appends `element` when it was allocated; ownership passes to the list.
    void Append(clData* element);
    // The slot at `position`, a real one (forward from the front below half
    // the count, backward from the end otherwise).
    template <typename List>
    static auto SlotAt(List& list, uint32_t position);
    // The element at `position`, or null.
    clData* At(uint32_t position) const;
    const clDataStr* TextAt(uint32_t position) const;
    bool GetNumber(uint32_t position, uint32_t& value) const;
};

// Steps taken to reach `position` in a list of `count` elements: positive
// walks forward from the first element, negative backward from the end.
int64_t clDataListWalk(uint32_t count, uint32_t position);

// A deep copy of one element (null for null, or when an allocation fails).
clData* clDataCopy(const clData* element);
