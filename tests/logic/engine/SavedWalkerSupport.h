#pragma once

#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/MovingEntity.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EngineTest {

// The entity written with the self-describing binary object stream.
std::vector<uint8_t> Save(EGL::CGLEEntity& entity);

// A fresh moving entity read from the bytes with its behaviours attached; null when refused.
EGL::CMovingEntity* Load(const std::vector<uint8_t>& bytes);

// Props of a moving entity with straight movement at the given speed and turn rate.
std::unique_ptr<EGL::CGLEEntityProps> WalkerProps(float speed, float rotationSpeed);

}  // namespace EngineTest
