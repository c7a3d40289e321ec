#pragma once

#include "render/world/anim/RtAnim.h"

// The scheme records of the two UV key kinds.
const RtAnimKeyFrameScheme& RpUVAnimLinearScheme();
const RtAnimKeyFrameScheme& RpUVAnimParamScheme();
