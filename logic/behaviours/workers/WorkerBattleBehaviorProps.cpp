/*
 * Registers the worker battle props class with the class factory.
 */
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"

#include "core/ClassFactory.h"

QN_REGISTER_CLASS(GGL::CWorkerBattleBehaviorProps);
