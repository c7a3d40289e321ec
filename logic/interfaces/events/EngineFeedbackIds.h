#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// The engine logic's feedback (block 0x23000): posted through the global event
// poster.
namespace EGL::FeedbackEvents {

inline constexpr uint32_t MapLoaded = 0x23001;
inline constexpr uint32_t GameLoaded = 0x23002;
inline constexpr uint32_t Simple = 0x23003;      // CFeedbackEventSimple
inline constexpr uint32_t EntityHurt = 0x23004;

}  // namespace EGL::FeedbackEvents
