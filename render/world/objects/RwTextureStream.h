#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

struct RwStream;
struct RwTexture;
struct RwMatrix;

// Texture chunks (type 6): a struct of one word (bits 0-7 filter mode, 8-11
// addressing in u, 12-15 in v or 0 for the same as u, bit 16 no generated
// mip levels), the name and mask strings and the texture's extension chunk.
// Errors are raised with the common codes (0x8000001a read, 0x8000001c write).

// Reads the chunk whose header was found. The texture comes from
// RwTextureRead; one that was already loaded keeps its filtering and plug-in
// data and the chunk's extension is skipped. The mip settings are restored.
// Null when the struct, a string or the texture could not be read.
RwTexture* RwTextureStreamRead(RwStream* stream);
RwTexture* RwTextureStreamWrite(RwTexture* texture, RwStream* stream);
// The chunk's length without its own header.
uint32_t RwTextureStreamGetSize(const RwTexture* texture);
// The extension's offset, or -1 when no texture plug-in has the id.
int32_t RwTextureSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB);

// Matrix chunks (type 13, 64 bytes in all): a struct of right, up, at and
// position (three floats each) and the type (bits 0-1; 3 orthonormal).
// Fills `matrix`, or a new one when it is null; null and {1, 0x8000001a} when short.
RwMatrix* RwMatrixStreamRead(RwStream* stream, RwMatrix* matrix);
// Writes a copy, orthonormalised when its type is 3; null and {1, 0x8000001c} on failure.
const RwMatrix* RwMatrixStreamWrite(const RwMatrix* matrix, RwStream* stream);
uint32_t RwMatrixStreamGetSize(const RwMatrix* matrix);
