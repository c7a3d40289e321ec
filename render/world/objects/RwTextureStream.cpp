/*
 * Reads and writes textures and matrices as binary stream chunks. Both readers take their fixed
 * record through ReadStruct; a texture then reads its name and mask, is loaded by them and last
 * gets its extension data, in the order RwTextureStreamWrite puts them out. The readers start
 * after the outer header, while the writers emit it themselves, so the length given there must
 * agree with the bytes that follow. Failures return null, and struct and write failures also raise
 * an error.
 */
#include "render/world/objects/RwTextureStream.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwStringStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpPluginStreams.h"

#include <cstring>

namespace {

constexpr uint32_t NoGeneratedMips = 0x10000;
constexpr uint32_t MatrixStructBytes = 52;
constexpr uint32_t RasterFormatAutoMips = 0x1000;

// Reads a struct chunk into a zeroed record of `size` bytes; a longer chunk's
// excess is skipped so the stream stays in step. False when short.
bool ReadStruct(RwStream* stream, void* record, uint32_t size) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, nullptr))
        return false;
    std::memset(record, 0, size);
    // A matrix chunk of 60 bytes fills the 52-byte record and skips 8. One of 48 bytes fills 48
    // and leaves the last word at the zero set above.
    const uint32_t kept = length < size ? length : size;
    if (RwStreamRead(stream, record, kept) != kept || (length > kept && !RwStreamSkip(stream, length - kept)))
        return false;
    return true;
}

bool MipmappedFilter(uint32_t filter) {
    return filter >= 3 && filter <= 6;
}

// Keeps the engine's two mip settings and puts them back when it goes.
class MipSettings {
public:
    MipSettings() : m_read(RwTextureGetReadMipLevels()), m_generate(RwTextureGetGenerateMipLevels()) {}
    ~MipSettings() {
        RwTextureSetReadMipLevels(m_read);
        RwTextureSetGenerateMipLevels(m_generate);
    }
    // A copy would put the settings back a second time, possibly over values set in between.
    MipSettings(const MipSettings&) = delete;
    MipSettings& operator=(const MipSettings&) = delete;

private:
    RwBool m_read;
    RwBool m_generate;
};

RwTexture* LoadTexture(RwStream* stream, uint32_t word) {
    // Must be built before the setters below, since it captures the values to restore; its
    // destructor covers the early return as well.
    MipSettings saved;
    const bool mipmapped = MipmappedFilter(word & 0xFF);
    RwTextureSetReadMipLevels(mipmapped);
    // A word of 0x11106 has filter 6 and bit 16 set, so mip levels are read but not generated;
    // 0x1106 turns both on and 0x1102 neither.
    RwTextureSetGenerateMipLevels(mipmapped && !(word & NoGeneratedMips));
    char name[RwTextureReadNameLength];
    char mask[RwTextureReadNameLength];
    if (!RwStringStreamRead(name, sizeof(name), stream) || !RwStringStreamRead(mask, sizeof(mask), stream))
        return nullptr;
    return RwTextureRead(name, mask);
}

}  // namespace

RwTexture* RwTextureStreamRead(RwStream* stream) {
    uint32_t word = 0;
    if (!ReadStruct(stream, &word, sizeof(word))) {
        RwErrorRaise(0, RwErrStreamRead, "texture struct");
        return nullptr;
    }
    // Fills an absent v mode from u: 0x0106 becomes 0x1106.
    if ((word & 0xF000) == 0)
        word |= (word & 0x0F00) << 4;
    RwTexture* texture = LoadTexture(stream, word);
    if (!texture) {
        RwPluginRegistrySkipDataChunks(RwTextureGetRegistry(), stream);
        return nullptr;
    }
    // A count other than 1 means the texture is held elsewhere too, so this chunk's word and
    // extension must not change it.
    if (texture->refCount != 1) {
        if (RwPluginRegistrySkipDataChunks(RwTextureGetRegistry(), stream))
            return texture;
        RwTextureDestroy(texture);
        return nullptr;
    }
    // Bit 16 only steers the loading and is dropped here; the writer works it out again from the
    // raster.
    texture->filterAddressing = word & 0xFFFF;
    if (!RpRegistryReadDataChunks(RwTextureGetRegistry(), stream, texture)) {
        RwTextureDestroy(texture);
        return nullptr;
    }
    return texture;
}

uint32_t RwTextureStreamGetSize(const RwTexture* texture) {
    // The 16 bytes are the struct's 12-byte header and its 4-byte word; the three headers added
    // after it belong to the name, the mask and the extension.
    return 16 + RwChunkHeaderSize + RwStringStreamSize(texture->name) + RwChunkHeaderSize +
           RwStringStreamSize(texture->mask) + RwChunkHeaderSize +
           uint32_t(RwPluginRegistryGetSize(RwTextureGetRegistry(), texture));
}

RwTexture* RwTextureStreamWrite(RwTexture* texture, RwStream* stream) {
    uint32_t word = texture->filterAddressing & 0xFFFF;
    // Without a raster there is no format to ask, and the bit stays clear.
    if (texture->raster && !(uint32_t(RwRasterGetFormat(texture->raster)) & RasterFormatAutoMips))
        word |= NoGeneratedMips;
    const int32_t stored = int32_t(word);
    if (!RwStreamWriteChunkHeader(stream, RwChunkTexture, RwTextureStreamGetSize(texture), RwLibraryVersion,
                                  RwLibraryBuild) ||
        !RwStreamWriteChunkHeader(stream, RwChunkStruct, 4, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteInt32(stream, &stored, sizeof(stored)) || !RwStringStreamWrite(texture->name, stream) ||
        !RwStringStreamWrite(texture->mask, stream) ||
        !RwPluginRegistryWriteDataChunks(RwTextureGetRegistry(), stream, texture)) {
        RwErrorRaise(0, RwErrStreamWrite, "texture %s", texture->name);
        return nullptr;
    }
    return texture;
}

int32_t RwTextureSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RpRegistrySetStreamCallbacks(RwTextureGetRegistry(), pluginID, readCB, writeCB, getSizeCB);
}

RwMatrix* RwMatrixStreamRead(RwStream* stream, RwMatrix* matrix) {
    // Thirteen words: twelve floats and the type, whose integer bits are copied out unconverted
    // below.
    float record[MatrixStructBytes / 4];
    if (!ReadStruct(stream, record, MatrixStructBytes)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamRead, "matrix struct");
        return nullptr;
    }
    // Created only after the struct was read, so a failed read leaves no new matrix behind.
    RwMatrix* target = matrix ? matrix : RwMatrixCreate();
    if (!target)
        return nullptr;
    uint32_t type = 0;
    std::memcpy(&type, &record[12], sizeof(type));
    target->right = {record[0], record[1], record[2]};
    target->up = {record[3], record[4], record[5]};
    target->at = {record[6], record[7], record[8]};
    target->pos = {record[9], record[10], record[11]};
    target->flags = type & RwMatrixFlagRotation;
    if ((type & RwMatrixFlagRotation) == RwMatrixFlagRotation) {
        // The source is a copy so that the target is not read while it is being written.
        const RwMatrix read = *target;
        RwMatrixOrthoNormalize(target, &read);
    }
    return target;
}

uint32_t RwMatrixStreamGetSize(const RwMatrix*) {
    return RwChunkHeaderSize + MatrixStructBytes;
}

const RwMatrix* RwMatrixStreamWrite(const RwMatrix* matrix, RwStream* stream) {
    RwMatrix copy = *matrix;
    const uint32_t type = matrix->flags & RwMatrixFlagRotation;
    if (type == RwMatrixFlagRotation)
        RwMatrixOrthoNormalize(&copy, matrix);
    // Packs the vectors without whatever lies between them in RwMatrix; 12 floats and the type
    // make up the 52 bytes.
    const float record[12] = {copy.right.x, copy.right.y, copy.right.z, copy.up.x,  copy.up.y,  copy.up.z,
                              copy.at.x,    copy.at.y,    copy.at.z,    copy.pos.x, copy.pos.y, copy.pos.z};
    const int32_t storedType = int32_t(type);
    if (!RwStreamWriteChunkHeader(stream, RwChunkMatrix, RwChunkHeaderSize + MatrixStructBytes, RwLibraryVersion,
                                  RwLibraryBuild) ||
        !RwStreamWriteChunkHeader(stream, RwChunkStruct, MatrixStructBytes, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteReal(stream, record, sizeof(record)) ||
        !RwStreamWriteInt32(stream, &storedType, sizeof(storedType))) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamWrite, "matrix");
        return nullptr;
    }
    return matrix;
}
