#pragma once

// Installs the world plug-in's atomic, light, world-sector and world-object
// services in place of the engine core's null services (before anything
// registers on the light, geometry or sector registries through them).
void RpWorldInstallServices();
