#include "render/world/PluginAttach.h"

RwBool RpWorldPluginAttach() {
    return 1;
}
RwBool RtAnimInitialize() {
    return 1;
}
RwBool RpHAnimPluginAttach() {
    return 1;
}
RwBool RpSkinPluginAttach() {
    return 1;
}
RwBool RpPTankPluginAttach() {
    return 1;
}
RwBool RpPrtStdPluginAttach() {
    return 1;
}
RwBool RpPrtAdvPluginAttach() {
    return 1;
}
RwBool RpCollisionPluginAttach() {
    return 1;
}
RwBool RpMatFXPluginAttach() {
    return 1;
}
RwBool RpUVAnimPluginAttach() {
    return 1;
}
RwBool RtCompressedKeyFrameRegister() {
    return 1;
}
