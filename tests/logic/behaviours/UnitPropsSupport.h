#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {
class CGLEEntityProps;
class CGLETaskListMgr;
}  // namespace EGL
namespace GGL {
class CGLDorvainProps;
}

// Props makers the behaviour test worlds share.
namespace BehavioursTest {

// A person unit of the given health, access category 1.
std::unique_ptr<GGL::CGLDorvainProps> PersonProps(int32_t health);

// Behaviour props of type P with the given behaviour class.
template <class P>
std::unique_ptr<P> Behavior(uint32_t behaviorClass) {
    auto props = std::make_unique<P>();
    props->behaviorClass = behaviorClass;
    return props;
}

// The person movement (speed 400) on `moveList` and the walk command behaviour.
void AddMovement(EGL::CGLEEntityProps& props, uint32_t moveList, float rotationSpeed = 18.0f);

// Installs `name` as a list of argument-less tasks of the given types.
void AddList(EGL::CGLETaskListMgr& lists, const char* name, const std::vector<uint32_t>& tasks);

}  // namespace BehavioursTest
