#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwFrame;

// The user data plug-in (id 0x11F): named arrays of integers, reals or
// strings on geometries, world sectors, frames, cameras, lights, materials
// and textures. Frames carry the modelling tool's user properties in the
// string array named "3dsmax User Properties", one "key=value" per element.
// Stream body: the array count, then per array the name length (terminator
// included, 0 for none), the name, the format, the element count and the
// elements; a string is its length (0 for none) and its bytes. Every count a
// stream gives is bounded by the bytes its sub-chunk has left.

enum RpUserDataFormat : uint32_t {
    rpNAUSERDATAFORMAT = 0,
    rpINTUSERDATA = 1,
    rpREALUSERDATA = 2,
    rpSTRINGUSERDATA = 3,
};

struct RpUserDataArray {
    char* name;  // null for a nameless array
    uint32_t format;
    int32_t numElements;
    void* data;  // i32, f32 or char* elements; null without data
};

// The user data of one object.
struct RpUserDataList {
    int32_t numArrays;
    RpUserDataArray* arrays;  // null when there are none
};

constexpr uint32_t RpPluginIdUserData = 0x11F;
constexpr const char* RpUserPropertiesName = "3dsmax User Properties";

// Registers the engine extension and the seven object extensions with their
// stream callbacks; false at the first registration that failed.
RwBool RpUserDataPluginAttach();

// The number of the frame's arrays that have data.
int32_t RpUserDataFrameCountArrays(RwFrame* frame);
// The index-th record (counting every record); null at or beyond the count.
RpUserDataArray* RpUserDataFrameGetArray(RwFrame* frame, int32_t index);
const char* RpUserDataArrayGetName(const RpUserDataArray* array);
uint32_t RpUserDataArrayGetFormat(const RpUserDataArray* array);
int32_t RpUserDataArrayGetNumElements(const RpUserDataArray* array);
// The caller keeps the index below the element count of a string array.
const char* RpUserDataArrayGetString(const RpUserDataArray* array, int32_t index);
// The rest of the first string of the frame's user properties that begins
// with `key` (such as "effect="), or null.
const char* RpUserDataFrameFindProperty(RwFrame* frame, const char* key);

// The user data of a frame; null before the plug-in is attached. The list may
// hold arrays made here or read from a stream.
RpUserDataList* RpUserDataFrameGetList(RwFrame* frame);
// Adds a string array of `count` copies of `strings` (a null entry stays
// null) to the list; false when memory ran out.
RwBool RpUserDataListAddStrings(RpUserDataList* list, const char* name, const char* const* strings, int32_t count);
// Frees every array of the list.
void RpUserDataListClear(RpUserDataList* list);
// Starts minus stops of the engine extension.
int32_t RpUserDataStartCount();
