#pragma once

struct RwTexture;

// Reads a texture from a ".dds" file found along the image search path, with
// an optional mask name; null when it cannot. Until the DDS reader arrives it
// reads nothing and answers null.
RwTexture* RtDDSTextureRead(const char* name, const char* maskName);
