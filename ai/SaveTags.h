#pragma once

#include "core/Formatter.h"

// The block descriptors of "ai.bin" that the computer players' small value
// types share. "GAIVectorTag", "GAITimer" and "GAIState" carry one block id:
// a reader tells them apart only by where they stand.
namespace GAI {

extern const QN::CBlockDesc VectorTag;
extern const QN::CBlockDesc TimerTag;
extern const QN::CBlockDesc StateTag;
extern const QN::CBlockDesc DeploymentTag;
extern const QN::CBlockDesc TimeLineEventTag;

}  // namespace GAI
