#pragma once

#include <cstdint>

// The events of heroes and their abilities. The payload class of each is
// given beside it; handlers still check it, since commands come from peers.
namespace GGL::HeroEvent {

// The battle commands an ability or a talk sets.
inline constexpr int32_t CommandTalk = 8;
inline constexpr int32_t CommandAbility = 10;

}  // namespace GGL::HeroEvent
