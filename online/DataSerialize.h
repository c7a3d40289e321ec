#pragma once

#include "online/ExtAlloc.h"

#include <cstddef>
#include <cstdint>

class clDataBin;
class clDataList;

// The byte format of value lists. A list is its elements back to back (no
// brackets at the top level; an empty list is no bytes), each element:
//   text        's' (0x73), the characters, 0x00
//   binary      'b' (0x62), the count as u32 big-endian, the bytes
//   list        '[' (0x5B), the elements, ']' (0x5D)
//   integer     'L' (0x4C), four bytes in network order
// A text reference is written as a text, an element reference as its target.
//
// Parsing reads untrusted bytes: counts are checked against the bytes present
// before anything is allocated, and lists nested deeper than kMaxDepth fail.
// A failed parse keeps the elements read up to the failure (a text cut short
// keeps its characters, a bad binary count appends an empty binary, a nested
// list is appended with what it holds). A nested list ends at its ']' or at
// the end of the bytes. Stateless: make one on the stack for each use.
class clDataSerialize : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kMaxDepth = 64;

    virtual ~clDataSerialize() = default;

    // Empties `binary` and appends the list's bytes; false when an element
    // of no known kind (or an emptied slot) was met.
    bool Write(const clDataList& list, clDataBin& binary) const;
    // Empties `list` and appends the parsed elements; true when the bytes
    // were well formed.
    bool Parse(const clDataBin& binary, clDataList& list) const;
    bool Parse(const uint8_t* bytes, std::size_t size, clDataList& list) const;
};
