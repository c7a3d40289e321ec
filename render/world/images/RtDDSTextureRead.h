#pragma once

struct RwTexture;

// Reads the texture `name` from "<name>.dds" in the first folder of the image
// search path that holds it (the bare name when the path is empty) through
// DDSRasterStreamRead. The texture is named `name` (the part behind the last
// '\' when the path is empty) and filtered linearly, between mip levels too
// when it has them. Absolute names and names with a ".." component are not
// looked up. No file found: error {1, 22} with the name, null; a file that
// cannot be read: null. The mask name is not used.
RwTexture* RtDDSTextureRead(const char* name, const char* maskName);
