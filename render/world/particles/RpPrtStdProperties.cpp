/*
 * Moves the standard emitter's properties between memory and stream, clones and destroys them, and
 * builds the particle tank an emitter draws through. The stream callbacks visit the properties in
 * one fixed order and skip those the emitter lacks, so reading, writing and sizing have to change
 * together. The real texture and tank pointers live on the emitter, while the 32-bit records hold
 * only handle values that tell whether a link exists. RpPrtStdEmitterCreatePTank turns the
 * properties into tank flags and constants, RpPrtStdEmitterLockPTank then fills the array
 * pointers, and RpPrtStdEmitterStdRenderCB draws. A tank lasts until RpPrtStdEmitterDestroyPTank,
 * which releases its frame and lock too.
 */
#include "render/world/particles/RpPrtStdProperties.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RwTextureStream.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdGlobals.h"
#include "render/world/ptank/RpPTank.h"

#include <cstring>

namespace {

// The standard record up to the texture flag, in 32-bit words.
constexpr int32_t StandardWords = 38;
// 38 * 4 + 4 = 156 bytes. The record in memory is 172, because times, handles and the unused word
// are not streamed while the colour is streamed twice.
constexpr int32_t StandardBytes = StandardWords * 4 + 4;  // with the rotation speed
// Four vectors of three floats and the spin: 4 * 3 + 1 = 13 words, which follow the matrix's own
// chunk.
constexpr int32_t MatrixWords = 13;

template <typename T>
T* Prop(RpPrtStdEmitter* emitter, int32_t id) {
    return RpPrtStdEmitterGet<T>(emitter, id);
}

// Words of a record, in the order they are streamed.
class CWords {
public:
    // None of the appending methods checks the room left, so a record may hold at most
    // StandardWords words. WriteStandard fills exactly that many, so a new field there needs a
    // larger constant.
    void Int(int32_t value) { m_words[m_count++] = uint32_t(value); }
    void Word(uint32_t value) { m_words[m_count++] = value; }
    // Copies the bit pattern, so the float reaches the stream unconverted among the integer words.
    void Float(float value) { std::memcpy(&m_words[m_count++], &value, 4); }
    void Floats(const float* values, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Float(values[i]);
    }
    // Sends just the words appended so far, which lets the 13-word matrix record share a buffer
    // sized for 38.
    bool Write(RwStream* stream) const {
        return RwStreamWriteInt32(stream, reinterpret_cast<const int32_t*>(m_words), uint32_t(m_count) * 4) != nullptr;
    }

private:
    uint32_t m_words[StandardWords];
    int32_t m_count = 0;
};

// Reads words from a record that was read whole.
class CReader {
public:
    // Keeps only a pointer, so the record has to outlive the reader. Reads are not counted against
    // its length; the caller must take no more words than it loaded.
    explicit CReader(const uint32_t* words) : m_words(words) {}
    int32_t Int() { return int32_t(m_words[m_next++]); }
    uint32_t Word() { return m_words[m_next++]; }
    float Float() {
        float value;
        std::memcpy(&value, &m_words[m_next++], 4);
        return value;
    }
    void Floats(float* values, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            values[i] = Float();
    }

private:
    const uint32_t* m_words;
    int32_t m_next = 0;
};

// A short read counts as failure: the error is raised with the record's name and the caller gets
// false.
bool ReadWords(RwStream* stream, void* words, uint32_t bytes, const char* what) {
    if (RwStreamRead(stream, words, bytes) == bytes)
        return true;
    RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "%s record", what);
    return false;
}

bool WriteStandard(RpPrtStdEmitter* emitter, const RpPrtStdEmitterStandard& standard, RwStream* stream) {
    CWords words;
    words.Word(standard.seed);
    words.Int(standard.maxPrt);
    // Passing the address of x with a count of 3 relies on x, y and z lying next to each other;
    // the eight texture coordinate floats below rely on the same for the four pairs.
    words.Floats(&standard.force.x, 3);
    words.Floats(&standard.emtPos.x, 3);
    words.Floats(&standard.emtSize.x, 3);
    words.Float(standard.emtEmitGap);
    words.Float(standard.emtEmitGapBias);
    words.Int(standard.emtPrtEmit);
    words.Int(standard.emtPrtEmitBias);
    words.Float(standard.prtInitVel);
    words.Float(standard.prtInitVelBias);
    words.Float(standard.prtLife);
    words.Float(standard.prtLifeBias);
    words.Floats(&standard.prtInitDir.x, 3);
    words.Floats(&standard.prtInitDirBias.x, 3);
    words.Float(standard.prtSize.width);
    words.Float(standard.prtSize.height);
    // The colour goes out twice: first as its four bytes lie in memory, then as a word with red on
    // top. Red 255, green 128, blue 0, alpha 64 packs to 0xFF800040 whatever the byte order of the
    // machine.
    uint32_t asStored = 0;
    std::memcpy(&asStored, standard.prtColor, 4);
    words.Word(asStored);
    const uint8_t* c = standard.prtColor;
    words.Word(uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3]);
    words.Floats(&standard.texCoords[0].u, 8);
    // The flag tells the reader whether to look for a texture chunk between the fixed words and
    // the rotation speed. It comes from the emitter's pointer, not from the handle in the record.
    words.Int(emitter->texture ? 1 : 0);
    if (!words.Write(stream))
        return false;
    if (emitter->texture && !RwTextureStreamWrite(emitter->texture, stream))
        return false;
    // Comes after the optional texture, not among the 38 words, since streams of version 2 and
    // below end without it. The writer always adds it.
    return RwStreamWriteReal(stream, &standard.prtRotSpeed, 4) != nullptr;
}

// Mirrors WriteStandard word for word. The fields that are not streamed, such as the current time
// and the emission times, keep the values they had before the call.
bool ReadStandard(RpPrtStdEmitter* emitter, RpPrtStdEmitterStandard& standard, RwStream* stream) {
    uint32_t record[StandardWords];
    if (!ReadWords(stream, record, sizeof(record), "standard emitter"))
        return false;
    CReader words(record);
    standard.seed = words.Word();
    standard.maxPrt = words.Int();
    // This count later sizes the tank's arrays, so a negative or oversized one ends the read
    // before the rest of the record is used. Zero and the maximum itself are accepted.
    if (standard.maxPrt < 0 || standard.maxPrt > RpPrtStdMaxTankSize) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "standard emitter of %d particles", standard.maxPrt);
        return false;
    }
    words.Floats(&standard.force.x, 3);
    words.Floats(&standard.emtPos.x, 3);
    words.Floats(&standard.emtSize.x, 3);
    standard.emtEmitGap = words.Float();
    standard.emtEmitGapBias = words.Float();
    standard.emtPrtEmit = words.Int();
    standard.emtPrtEmitBias = words.Int();
    standard.prtInitVel = words.Float();
    standard.prtInitVelBias = words.Float();
    standard.prtLife = words.Float();
    standard.prtLifeBias = words.Float();
    words.Floats(&standard.prtInitDir.x, 3);
    words.Floats(&standard.prtInitDirBias.x, 3);
    standard.prtSize.width = words.Float();
    standard.prtSize.height = words.Float();
    // The word still has to be consumed, or each later field would be taken from one word too
    // early.
    words.Word();  // the bytes as they lay in memory; the packed word below holds
    const uint32_t packed = words.Word();
    standard.prtColor[0] = uint8_t(packed >> 24);
    standard.prtColor[1] = uint8_t(packed >> 16);
    standard.prtColor[2] = uint8_t(packed >> 8);
    standard.prtColor[3] = uint8_t(packed);
    words.Floats(&standard.texCoords[0].u, 8);
    const int32_t hasTexture = words.Int();
    // Handles mean nothing outside the running program, so both start as none; the texture handle
    // is set again below only when a texture was really read.
    standard.texture = RpPrtStdHandleNone;
    standard.ltm = RpPrtStdHandleNone;
    if (hasTexture > 0 && RwStreamFindChunk(stream, RwChunkTexture, nullptr, nullptr)) {
        // A texture that cannot be found leaves the emitter without one.
        emitter->texture = RwTextureStreamRead(stream);
        if (emitter->texture)
            standard.texture = RpPrtStdHandleTexture;
    }
    // The version is shared state that must describe this stream before the callback runs. For an
    // older stream prtRotSpeed keeps its earlier value and no bytes are consumed.
    if (RpPrtStdState().version > 2)
        return ReadWords(stream, &standard.prtRotSpeed, 4, "rotation speed");
    return true;
}

// Has to match what WriteStandard emits: 156 bytes without a texture, otherwise those plus a chunk
// header and the size the texture reports.
int32_t StandardSize(const RpPrtStdEmitter* emitter) {
    if (!emitter->texture)
        return StandardBytes;
    return StandardBytes + int32_t(RwChunkHeaderSize) + int32_t(RwTextureStreamGetSize(emitter->texture));
}

bool WriteMatrix(const RpPrtStdEmitterPrtMatrix& matrix, RwStream* stream) {
    if (!RwMatrixStreamWrite(&matrix.matrix, stream))
        return false;
    CWords words;
    words.Floats(&matrix.at.x, 3);
    words.Floats(&matrix.atVar.x, 3);
    words.Floats(&matrix.up.x, 3);
    words.Floats(&matrix.upVar.x, 3);
    words.Int(matrix.spin);
    return words.Write(stream);
}

bool ReadMatrix(RpPrtStdEmitterPrtMatrix& matrix, RwStream* stream) {
    // The matrix is a chunk of its own and is searched for by type, whereas the 13 words after it
    // have no header and must follow directly.
    if (!RwStreamFindChunk(stream, RwChunkMatrix, nullptr, nullptr) || !RwMatrixStreamRead(stream, &matrix.matrix)) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "emitter matrix");
        return false;
    }
    uint32_t record[MatrixWords];
    if (!ReadWords(stream, record, sizeof(record), "emitter matrix"))
        return false;
    CReader words(record);
    words.Floats(&matrix.at.x, 3);
    words.Floats(&matrix.atVar.x, 3);
    words.Floats(&matrix.up.x, 3);
    words.Floats(&matrix.upVar.x, 3);
    matrix.spin = words.Int();
    return true;
}

// Records of plain 32-bit fields are streamed as they lie.
template <typename T>
bool WritePlain(const T* record, RwStream* stream) {
    // A null record means the emitter lacks the property: nothing is written and the call
    // succeeds, so callers can chain every property without testing each one.
    return !record || RwStreamWriteInt32(stream, reinterpret_cast<const int32_t*>(record), sizeof(T));
}

template <typename T>
bool ReadPlain(T* record, RwStream* stream, const char* what) {
    // Reads exactly sizeof(T) bytes over the record, so T may hold only 32-bit fields without
    // padding. An absent property consumes nothing and succeeds.
    return !record || ReadWords(stream, record, sizeof(T), what);
}

// Copies a property both emitters have.
template <typename T>
void CopyProperty(RpPrtStdEmitter* to, RpPrtStdEmitter* from, int32_t id) {
    T* target = Prop<T>(to, id);
    const T* source = Prop<T>(from, id);
    // When either side lacks the property the target keeps what it has, which lets emitters of
    // different classes be cloned.
    if (target && source)
        *target = *source;
}

// Turns an index of the lock tables into the tank's array flag, for example index 3 into 8. The
// lock tables are therefore indexed by bit number, not by the tank's internal slot.
constexpr uint32_t TankArrayBit(int32_t index) {
    return 1u << index;
}

}  // namespace

// These are sizes in memory, not in the stream: the standard property takes 172 bytes here but 156
// in a stream. An unknown id gives 0.
int32_t RpPrtStdEmitterPropertySize(int32_t id) {
    switch (id) {
    case rpPRTSTDPROPERTYCODEEMITTERSTANDARD:
        return int32_t(sizeof(RpPrtStdEmitterStandard));
    case rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR:
        return int32_t(sizeof(RpPrtStdEmitterPrtColor));
    case rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS:
        return int32_t(sizeof(RpPrtStdEmitterPrtTexCoords));
    case rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE:
        return int32_t(sizeof(RpPrtStdEmitterPrt2DRotate));
    case rpPRTSTDPROPERTYCODEEMITTERPRTSIZE:
        return int32_t(sizeof(RpPrtStdEmitterPrtSize));
    case rpPRTSTDPROPERTYCODEEMITTERPTANK:
        return int32_t(sizeof(RpPrtStdEmitterPTank));
    case rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX:
        return int32_t(sizeof(RpPrtStdEmitterPrtMatrix));
    default:
        return 0;  // the header lives outside the block
    }
}

// Position and velocity are plain vectors and the matrix a plain RwMatrix, so they need no record
// type of their own. An unknown id needs no room and gives 0.
int32_t RpPrtStdParticlePropertySize(int32_t id) {
    switch (id) {
    case rpPRTSTDPROPERTYCODEPARTICLESTANDARD:
        return int32_t(sizeof(RpPrtStdParticleStandard));
    case rpPRTSTDPROPERTYCODEPARTICLEPOSITION:
    case rpPRTSTDPROPERTYCODEPARTICLEVELOCITY:
        return int32_t(sizeof(RwV3d));
    case rpPRTSTDPROPERTYCODEPARTICLECOLOR:
        return int32_t(sizeof(RpPrtStdParticleColor));
    case rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS:
        return int32_t(sizeof(RpPrtStdParticleTexCoords));
    case rpPRTSTDPROPERTYCODEPARTICLE2DROTATE:
        return int32_t(sizeof(RpPrtStdParticle2DRotate));
    case rpPRTSTDPROPERTYCODEPARTICLESIZE:
        return int32_t(sizeof(RpPrtStdParticleSize));
    case rpPRTSTDPROPERTYCODEPARTICLEMATRIX:
        return int32_t(sizeof(RwMatrix));
    default:
        return 0;
    }
}

const RpPrtStdEmitterCallBacks& RpPrtStdEmitterStandardCallBacks() {
    // Entries are matched to their slots by position, so the null one must stay to keep create and
    // all after it in place. The set is built on the first call and the returned reference stays
    // valid afterwards.
    static const RpPrtStdEmitterCallBacks standard = {{
        RpPrtStdEmitterStdEmitCB,
        RpPrtStdEmitterStdBeginUpdateCB,
        RpPrtStdEmitterStdEndUpdateCB,
        RpPrtStdEmitterStdRenderCB,
        nullptr,
        RpPrtStdEmitterStdCreateCB,
        RpPrtStdEmitterStdDestroyCB,
        RpPrtStdEmitterStdStreamReadCB,
        RpPrtStdEmitterStdStreamWriteCB,
        RpPrtStdEmitterStdStreamGetSizeCB,
        RpPrtStdEmitterStdCloneCB,
    }};
    return standard;
}

RpPrtStdEmitterClass* RpPrtStdEClassStdSetup(RpPrtStdEmitterClass* emitterClass) {
    return RpPrtStdEClassSetCallBacks(emitterClass, 1, &RpPrtStdEmitterStandardCallBacks());
}

RpPrtStdParticleClass* RpPrtStdPClassStdSetup(RpPrtStdParticleClass* particleClass) {
    const RpPrtStdParticleCallBacks standard = {{RpPrtStdParticleStdUpdateCB}};
    return RpPrtStdPClassSetCallBacks(particleClass, 1, &standard);
}

void RpPrtStdPTankSetDefaults(RpPrtStdEmitterPTank* tank) {
    *tank = RpPrtStdEmitterPTank{};
    // All bits set lets both the update and the emission write every array. TankDataFlags later
    // clears the constant rotation bit again unless the emitter needs it.
    tank->updateFlags = 0xFFFFFFFFu;
    tank->emitFlags = 0xFFFFFFFFu;
    // Both factors are one, so particles are added to what is already drawn until the emitter
    // chooses another blend.
    tank->srcBlend = 2;
    tank->dstBlend = 2;
    tank->vertexAlpha = 1;
}

RpPrtStdEmitter* RpPrtStdEmitterStdCreateCB(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    // An emitter without the standard property is no error: it is returned with its flags
    // untouched.
    if (!standard)
        return emitter;
    emitter->flag |= 0x7F;
    standard->seed = 1;
    standard->prtSize = {1.0f, 1.0f};
    std::memset(standard->prtColor, 255, 4);
    // Two opposite corners are enough, as the tank's constant coordinates use only the first two
    // pairs; together they span the whole texture.
    standard->texCoords[0] = {0.0f, 0.0f};
    standard->texCoords[1] = {1.0f, 1.0f};
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdDestroyCB(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    // Only an emitter read from a stream holds its own texture reference. Any other merely borrows
    // the pointer, and dropping a reference here would take one that belongs to someone else.
    if ((emitter->flag & rpPRTSTDEMITTERFLAGSTREAMREAD) && emitter->texture)
        RwTextureDestroy(emitter->texture);
    emitter->texture = nullptr;
    if (auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))
        standard->texture = RpPrtStdHandleNone;
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdCloneCB(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    auto* source = static_cast<RpPrtStdEmitter*>(data);
    // The whole record is copied, including the seed and the times, so the clone continues the
    // same random sequence from the same moment. The links are corrected below.
    CopyProperty<RpPrtStdEmitterStandard>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    CopyProperty<RpPrtStdEmitterPrtColor>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR);
    CopyProperty<RpPrtStdEmitterPrtTexCoords>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS);
    CopyProperty<RpPrtStdEmitterPrtMatrix>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX);
    CopyProperty<RpPrtStdEmitterPrtSize>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE);
    CopyProperty<RpPrtStdEmitterPrt2DRotate>(emitter, source, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE);
    if (auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD)) {
        standard->ltm = RpPrtStdHandleNone;  // the copy takes its own frame's at its first update
        emitter->texture = source->texture;
        // The copy owns a reference exactly when its destroy slot drops one.
        if (emitter->texture && (emitter->flag & rpPRTSTDEMITTERFLAGSTREAMREAD))
            ++emitter->texture->refCount;
        standard->texture = emitter->texture ? RpPrtStdHandleTexture : RpPrtStdHandleNone;
    }
    auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    const auto* from = Prop<RpPrtStdEmitterPTank>(source, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    // Only settings are copied. The handles and numPrt describe the source's own tank; the copy
    // gets its own through RpPrtStdEmitterCreatePTank.
    if (tank && from) {
        tank->dataFlags = from->dataFlags;
        tank->platformFlags = from->platformFlags;
        tank->maxPrt = from->maxPrt;
        tank->updateFlags = from->updateFlags;
        tank->emitFlags = from->emitFlags;
        tank->srcBlend = from->srcBlend;
        tank->dstBlend = from->dstBlend;
        tank->vertexAlpha = from->vertexAlpha;
    }
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdStreamReadCB(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    auto* stream = static_cast<RwStream*>(data);
    auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    auto* matrix = Prop<RpPrtStdEmitterPrtMatrix>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX);
    auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    // The order is the format: standard, colour, texture coordinates, matrix, size, rotation,
    // tank. No marker says which are present, so the emitter must have the same properties as the
    // one written. The first failure stops the chain, leaving earlier properties already filled.
    if ((standard && !ReadStandard(emitter, *standard, stream)) ||
        !ReadPlain(Prop<RpPrtStdEmitterPrtColor>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR), stream, "colour") ||
        !ReadPlain(Prop<RpPrtStdEmitterPrtTexCoords>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS), stream,
                   "texture coordinates") ||
        (matrix && !ReadMatrix(*matrix, stream)) ||
        !ReadPlain(Prop<RpPrtStdEmitterPrtSize>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE), stream, "size") ||
        !ReadPlain(Prop<RpPrtStdEmitterPrt2DRotate>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE), stream,
                   "rotation"))
        return nullptr;
    if (tank) {
        // Five words, 20 bytes. The capacity, platform flags and handles are left out; the
        // capacity is set again when the tank is created.
        uint32_t record[5];
        if (!ReadWords(stream, record, sizeof(record), "particle tank"))
            return nullptr;
        tank->updateFlags = record[0];
        tank->emitFlags = record[1];
        tank->srcBlend = int32_t(record[2]);
        tank->dstBlend = int32_t(record[3]);
        tank->vertexAlpha = int32_t(record[4]);
    }
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdStreamWriteCB(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    auto* stream = static_cast<RwStream*>(data);
    const auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    const auto* matrix = Prop<RpPrtStdEmitterPrtMatrix>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX);
    const auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    // Must keep the order used by RpPrtStdEmitterStdStreamReadCB. Absent properties write nothing,
    // and the first failed write ends the call with null.
    if ((standard && !WriteStandard(emitter, *standard, stream)) ||
        !WritePlain(Prop<RpPrtStdEmitterPrtColor>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR), stream) ||
        !WritePlain(Prop<RpPrtStdEmitterPrtTexCoords>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS), stream) ||
        (matrix && !WriteMatrix(*matrix, stream)) ||
        !WritePlain(Prop<RpPrtStdEmitterPrtSize>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE), stream) ||
        !WritePlain(Prop<RpPrtStdEmitterPrt2DRotate>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE), stream))
        return nullptr;
    if (tank) {
        const int32_t record[5] = {int32_t(tank->updateFlags), int32_t(tank->emitFlags), tank->srcBlend,
                                   tank->dstBlend, tank->vertexAlpha};
        if (!RwStreamWriteInt32(stream, record, sizeof(record)))
            return nullptr;
    }
    return emitter;
}

// Adds up what the write callback would emit for the same emitter and stores it through data. With
// a standard property without texture, a colour and a tank that is 156 + 64 + 20 = 240 bytes.
RpPrtStdEmitter* RpPrtStdEmitterStdStreamGetSizeCB(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    int32_t size = 0;
    if (Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))
        size += StandardSize(emitter);
    if (Prop<RpPrtStdEmitterPrtColor>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR))
        size += 64;
    if (Prop<RpPrtStdEmitterPrtTexCoords>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS))
        size += 64;
    if (auto* matrix = Prop<RpPrtStdEmitterPrtMatrix>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX))
        size += 64 + int32_t(RwMatrixStreamGetSize(&matrix->matrix));
    if (Prop<RpPrtStdEmitterPrtSize>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE))
        size += 32;
    if (Prop<RpPrtStdEmitterPrt2DRotate>(emitter, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE))
        size += 16;
    if (Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK))
        size += 20;
    *static_cast<int32_t*>(data) = size;
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdRenderCB(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    // Nothing alive is a success, not a failure; null is kept for an emitter without the tank
    // property or a draw that failed.
    if (emitter->prtActive <= 0)
        return emitter;
    const auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    if (!tank)
        return nullptr;
    // The call goes through the atomic's render slot, which tank creation set to
    // PTankAtomicRender. A tank with nothing written in this update is skipped.
    if (tank->numPrt > 0 && emitter->pTank && !emitter->pTank->renderCallBack(emitter->pTank))
        return nullptr;
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterLockPTank(RpPrtStdEmitter* emitter) {
    auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    if (!tank || !emitter->pTank || !emitter->lock)
        return nullptr;
    // Rebuilt from the arrays that really lock, so flags for constants, which
    // RpPrtStdEmitterCreatePTank had stored here, drop out.
    tank->dataFlags = 0;
    RpPrtStdTankLock* lock = emitter->lock;
    for (int32_t index = 0; index < RpPrtStdTankArrays; ++index) {
        RpPTankArrayLock array{};
        if (RpPTankAtomicLock(emitter->pTank, &array, TankArrayBit(index), rpPTANKLOCKWRITE)) {
            // Reading and writing start at the same address, so the update works in place. The
            // write lock only notes the change; it reaches the renderer once RpPTankAtomicUnlock
            // has run.
            lock->read[index] = lock->write[index] = array.data;
            lock->stride[index] = array.stride;
            tank->dataFlags |= TankArrayBit(index);
        } else {
            // A missing array is normal, as a tank has only those it was created with. Clearing
            // the entry keeps a pointer from an earlier lock from being used.
            lock->read[index] = lock->write[index] = nullptr;
            lock->stride[index] = 0;
        }
    }
    return emitter;
}

namespace {

uint32_t TankDataFlags(RpPrtStdEmitter* emitter, const RpPrtStdEmitterStandard& standard,
                       RpPrtStdEmitterPTank& tank) {
    auto has = [emitter](int32_t id) { return RpPrtStdEmitterProperty(emitter, id) != nullptr; };
    // Matrix and position exclude each other. Size and rotation arrays go only with positions, so
    // an emitter with a matrix property gets neither, even when it has those properties.
    uint32_t flags = has(rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX) ? rpPTANKDFLAGMATRIX : rpPTANKDFLAGPOSITION;
    if (has(rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR))
        flags |= rpPTANKDFLAGCOLOR;
    if (emitter->texture)
        flags |= has(rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS) ? rpPTANKDFLAGVTX2TEXCOORDS
                                                              : rpPTANKDFLAGCNSVTX2TEXCOORDS;
    if (has(rpPRTSTDPROPERTYCODEEMITTERPRTSIZE) && (flags & rpPTANKDFLAGPOSITION))
        flags |= rpPTANKDFLAGSIZE;
    // Cleared first so that a bit from an earlier tank, or from the all-ones default, does not
    // survive when this emitter has no constant rotation.
    tank.updateFlags &= ~rpPTANKDFLAGCNS2DROTATE;
    if (flags & rpPTANKDFLAGPOSITION) {
        if (has(rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE)) {
            flags |= rpPTANKDFLAG2DROTATE;
        } else if (standard.prtRotSpeed > 0.00001f || standard.prtRotSpeed < -0.00001f) {
            flags |= rpPTANKDFLAGCNS2DROTATE;
            tank.updateFlags |= rpPTANKDFLAGCNS2DROTATE;
        }
    }
    return flags;
}

// The tank's constants from the standard property where no array carries them.
void SetConstants(RpPrtStdEmitter* emitter, RpAtomic* atomic, const RpPrtStdEmitterStandard& standard) {
    // Has to run after the tank's creation, which fills in its own defaults and clears the
    // material's texture. Each value written also sets its bit in updateFlags, so that the next
    // instancing takes it over.
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    RpPTankProperties& properties = data->tank.properties;
    RpMaterial* material = atomic->geometry && atomic->geometry->matList.numMaterials > 0
                               ? atomic->geometry->matList.materials[0]
                               : nullptr;
    properties.center[0] = properties.center[1] = 0.0f;
    data->updateFlags |= rpPTANKIFLAGCENTER;
    const uint32_t flags = properties.dataFlags;
    if (!(flags & rpPTANKDFLAGCOLOR)) {
        properties.color = {standard.prtColor[0], standard.prtColor[1], standard.prtColor[2], standard.prtColor[3]};
        // The first material gets the same colour, so the tank's constant and the material do not
        // disagree.
        if (material)
            material->color = {standard.prtColor[0], standard.prtColor[1], standard.prtColor[2], standard.prtColor[3]};
        data->updateFlags |= rpPTANKIFLAGCNSCOLOR;
    }
    if (flags & rpPTANKDFLAGCNSVTX2TEXCOORDS) {
        properties.texCoords[0] = {standard.texCoords[0].u, standard.texCoords[0].v};
        properties.texCoords[1] = {standard.texCoords[1].u, standard.texCoords[1].v};
        data->updateFlags |= rpPTANKIFLAGCNSVTX2TEXCOORDS;
    }
    // Also true for each matrix tank, since TankDataFlags gives those no size array; they take the
    // size from the standard property.
    if (!(flags & rpPTANKDFLAGSIZE)) {
        properties.size[0] = standard.prtSize.width;
        properties.size[1] = standard.prtSize.height;
        data->updateFlags |= rpPTANKIFLAGCNSSIZE;
    }
    if (emitter->texture && material)
        MaterialSetTexture(material, emitter->texture);
}

}  // namespace

RpPrtStdEmitter* RpPrtStdEmitterCreatePTank(RpPrtStdEmitter* emitter) {
    // A linked tank is kept as it is, so a changed maxPrt or property takes effect only after
    // RpPrtStdEmitterDestroyPTank.
    if (emitter->pTank)
        return emitter;
    auto* standard = Prop<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    if (!standard || !tank)
        return nullptr;
    const uint32_t dataFlags = TankDataFlags(emitter, *standard, *tank);
    RpAtomic* atomic = RpPTankAtomicCreate(standard->maxPrt, dataFlags, tank->platformFlags);
    if (!atomic)
        return nullptr;
    RwFrame* frame = RwFrameCreate();
    auto* lock = static_cast<RpPrtStdTankLock*>(RwMalloc(sizeof(RpPrtStdTankLock), RpPrtStdMemoryHint));
    // The emitter is linked only after all three allocations have succeeded. Until then each
    // failure releases what exists and leaves pTank and lock as they were.
    if (!frame || !lock) {
        if (frame)
            RwFrameDestroy(frame);
        if (lock)
            RwFree(lock);
        RpAtomicDestroy(atomic);
        return nullptr;
    }
    RwMatrixSetIdentity(&frame->modelling);
    frame->modelling.flags = RwMatrixFlagsIdentity;
    RpAtomicSetFrame(atomic, frame);
    SetConstants(emitter, atomic, *standard);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    *lock = RpPrtStdTankLock{};
    emitter->pTank = atomic;
    emitter->lock = lock;
    // Capacity and flags are read back from the tank, because creation may adjust the flags that
    // were asked for.
    tank->maxPrt = data->maxParticles;
    tank->tank = RpPrtStdHandleTank;
    tank->readPositions = RpPrtStdHandleReadPositions;
    tank->writePositions = RpPrtStdHandleWritePositions;
    tank->strides = RpPrtStdHandleStrides;
    tank->dataFlags = data->tank.properties.dataFlags;
    tank->numPrt = 0;
    data->updateFlags |= rpPTANKIFLAGACTNUMCHG;
    data->inUse = 0;
    // Replaces the blend states that creation took from the engine, so the emitter's own settings
    // decide how it draws.
    data->tank.properties.srcBlend = tank->srcBlend;
    data->tank.properties.dstBlend = tank->dstBlend;
    data->tank.properties.vertexAlpha = tank->vertexAlpha;
    data->updateFlags |= rpPTANKIFLAGALPHABLENDING;
    return emitter;
}

void RpPrtStdEmitterDestroyPTank(RpPrtStdEmitter* emitter) {
    if (emitter->pTank) {
        // The frame has to be fetched before the atomic is detached from it, and detached before
        // it is destroyed, or the atomic would refer to a freed frame.
        RwFrame* frame = RpAtomicGetFrame(emitter->pTank);
        RpAtomicSetFrame(emitter->pTank, nullptr);
        if (frame)
            RwFrameDestroy(frame);
        RpAtomicDestroy(emitter->pTank);
        emitter->pTank = nullptr;
    }
    // Outside the tank test, so the lock goes even without a tank. Nulling both pointers makes a
    // repeated call free nothing twice.
    if (emitter->lock)
        RwFree(emitter->lock);
    emitter->lock = nullptr;
    if (auto* tank = Prop<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK))
        tank->tank = tank->readPositions = tank->writePositions = tank->strides = RpPrtStdHandleNone;
}
