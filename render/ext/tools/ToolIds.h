#pragma once

#include <cstdint>

// Interface and marker ids of the tools, answered by QN::IObject::CastToIdentifier.
namespace EToolsManager {

inline constexpr uint32_t ClassInfoId = 0x425513F0;
inline constexpr uint32_t InputDrivenId = 0x42713332;
inline constexpr uint32_t InputHandlerId = 0xA441A05E;
inline constexpr uint32_t AcceleratorsManagerId = 0x403BE441;
// A tool's tool link (ITool).
inline constexpr uint32_t ToolLinkId = 0x425576F4;
// The tool host that a tool link announces itself to.
inline constexpr uint32_t ToolHostId = 0x457413FE;
// A tool that answers this with any non-null value is the single instance of its class.
inline constexpr uint32_t SingleInstanceMarkerId = 0x151861E7;
// A tool's runtime class object.
inline constexpr uint32_t RuntimeClassId = 0x3A74B6ED;
// The class id of every runtime class object.
inline constexpr uint32_t RuntimeClassObjectClassId = 0x42543653;

}  // namespace EToolsManager
