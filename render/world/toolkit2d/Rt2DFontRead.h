#pragma once

struct Rt2DFont;

// Reads the font `name` through the module's reader, which is Rt2DFontReadFile.
Rt2DFont* Rt2DFontRead(const char* name);

// Tries each folder of the font search path in order (prefixes separated by
// semicolons, used as written) for name + ".met" through the file-system
// manager, and reads the first that opens with the reader its first line
// names. Textures are read with RwTextureRead into the font texture
// dictionary, the image search path set to the font search path. Null when
// no file opens, the first line names no format, the reader fails, or the
// name would leave the search path (a ".." component, a leading separator or
// a device colon); such a name opens no file.
Rt2DFont* Rt2DFontReadFile(const char* name);
