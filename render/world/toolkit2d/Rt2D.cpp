/*
 * Opens the toolkit's four modules and closes them in reverse. The camera must be set after the
 * device is opened, because Rt2DDeviceOpen clears the current camera.
 */
#include "render/world/toolkit2d/Rt2D.h"

#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DPath.h"

RwBool Rt2DOpen(RwCamera* camera) {
    // Each module guards its own use against a failed opening.
    Rt2DPathModuleOpen();
    Rt2DBrushModuleOpen();
    Rt2DFontModuleOpen();
    Rt2DDeviceOpen();
    return Rt2DDeviceSetCamera(camera);
}

void Rt2DClose() {
    Rt2DDeviceClose();
    Rt2DFontModuleClose();
    Rt2DBrushModuleClose();
    Rt2DPathModuleClose();
    Rt2DDeviceSetCamera(nullptr);
}
