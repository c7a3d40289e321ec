/*
 * Registers the projectile creation record with the class factory.
 */
#include "logic/behaviours/effects/ProjectileEffectCreator.h"

#include "core/ClassFactory.h"

QN_REGISTER_CLASS(CProjectileEffectCreator);
