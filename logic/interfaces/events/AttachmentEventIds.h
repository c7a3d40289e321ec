#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Attachments (block 0x1A000): queries carry their answer.
namespace GGL::AttachmentEvents {

inline constexpr uint32_t Attach = 0x1A002;
inline constexpr uint32_t Detach = 0x1A003;
inline constexpr uint32_t CanTakeOneMore = 0x1A004;
inline constexpr uint32_t IsActive = 0x1A005;
inline constexpr uint32_t SetLimit = 0x1A006;
inline constexpr uint32_t GetLimit = 0x1A007;        // CEventAttachmentTypeGetInteger
inline constexpr uint32_t GetFreePlaces = 0x1A008;
inline constexpr uint32_t Activate = 0x1A009;
inline constexpr uint32_t Deactivate = 0x1A00A;

}  // namespace GGL::AttachmentEvents
