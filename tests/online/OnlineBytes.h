#pragma once

#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/hooks/SdkAlloc.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace OnlineTest {

using Bytes = std::vector<uint8_t>;

// The list's bytes as the writer makes them.
inline Bytes Written(const clDataList& list) {
    clDataBin binary;
    clDataSerialize().Write(list, binary);
    return Bytes(binary.Bytes().begin(), binary.Bytes().end());
}

// A list's compact text as a standard string.
inline std::string CompactText(const clData& element) {
    ExtAlloc::string text;
    element.AppendText(text);
    return std::string(text.c_str());
}

// Takes a block of Encode and returns it to the hooks.
inline Bytes TakeBlock(uint8_t* block, uint32_t size) {
    Bytes bytes(block, block + size);
    ENetworkVexlink::SdkFree(block);
    return bytes;
}

}  // namespace OnlineTest
