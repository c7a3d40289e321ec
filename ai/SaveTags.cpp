/*
 * Defines the shared descriptors in one place, so that writing and reading a block use the same
 * id, version and name.
 */
#include "ai/SaveTags.h"

namespace GAI {

const QN::CBlockDesc VectorTag(0xEFC835AE, 1, "GAIVectorTag");
const QN::CBlockDesc TimerTag(0xEFC835AE, 1, "GAITimer");
const QN::CBlockDesc StateTag(0xEFC835AE, 1, "GAIState");
const QN::CBlockDesc DeploymentTag(0x30A3E16E, 1, "GAIDeploymentTag");
const QN::CBlockDesc TimeLineEventTag(0x5F85DEBE, 1, "GAITimeLineEventTag");

}  // namespace GAI
