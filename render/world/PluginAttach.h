#pragma once

#include "render/core/RwTypes.h"

// The world subsystem's plug-ins, attached once between RwEngineInit and
// RwEngineOpen. Each answers true when its registrations succeeded. Until a
// plug-in's own code arrives, its attach registers nothing and succeeds.
RwBool RpWorldPluginAttach();
RwBool RpMorphPluginAttach();
RwBool RtAnimInitialize();
RwBool RpHAnimPluginAttach();
RwBool RpSkinPluginAttach();
RwBool RpPTankPluginAttach();
RwBool RpPrtStdPluginAttach();
RwBool RpPrtAdvPluginAttach();
RwBool RpCollisionPluginAttach();
RwBool RpMatFXPluginAttach();
RwBool RpUVAnimPluginAttach();
RwBool RpUserDataPluginAttach();
RwBool RtCompressedKeyFrameRegister();
