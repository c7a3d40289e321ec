#pragma once

#include "render/core/RwTypes.h"

// The font module's part of Rt2DOpen and Rt2DClose, between the brushes and the device.
RwBool Rt2DFontModuleOpen();
void Rt2DFontModuleClose();
