/*
 * Gives each new particle its own randomised course of colour, texture coordinates and size over
 * its life. The emitter holds the shared records, and emission turns them into per-particle state:
 * a next-key word, ages in seconds, then arrays of values. The update callbacks walk that state by
 * its next-key word. Both halves find the arrays through the offsets in the emitter's header, so
 * count and offsets must not change while particles emitted under them are alive. The tables Kinds
 * and Frames let the same code serve the different record layouts.
 */
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtAdvInternal.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdGlobals.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <cstring>

// Keys and texture frames. At emission every new particle draws its own key
// times and values; the segments between them become start-and-slope pairs
// over the normalised age, which the particle update hands to the standard
// interpolation one at a time. Frames draw their times and coordinates the
// same way and replace the texture coordinates outright.
namespace {

// One keyed property: the emitter header's id, the particle property it
// drives, and where its values lie in the records and the particle state.
// Header words: count, storage handle, age offset, then a start and a slope
// offset per group of `perArray` components.
struct SKeyKind {
    int32_t id;
    int32_t baseId;  // the particle property whose start and delta the keys set
    int32_t components;
    int32_t headerBytes;
    int32_t recordBytes;
    int32_t perArray;
    // In texture-coordinate records the pairs are not adjacent: floats 2 and 3 hold the first, 4
    // and 5 its variation, 6 and 7 the second, 8 and 9 its variation.
    int8_t value[4];  // record floats: 0 time, 1 time variation, then these
    int8_t variation[4];
    // Colours form 4 / 4 = 1 group, texture coordinates 4 / 2 = 2, sizes 2 / 2 = 1.
    int32_t Groups() const { return components / perArray; }
    // The state's bytes for n keys: next key, ages, and a start and slope array per group.
    int64_t StateBytes(int64_t n) const { return 4 + 4 * n + 2 * int64_t(Groups()) * 4 * perArray * n; }
};

// This order is both that of the properties in a stream and that of the random draws, so
// reordering the rows changes both. The zeros in the size row are not read, as the loops stop at
// its 2 components.
constexpr SKeyKind Kinds[] = {
    {rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS, rpPRTSTDPROPERTYCODEPARTICLECOLOR, 4, 20, 40, 4, {2, 3, 4, 5},
     {6, 7, 8, 9}},
    {rpPRTADVPROPERTYCODEEMITTERPRTTEXCOORDSKEYS, rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS, 4, 28, 40, 2,
     {2, 3, 6, 7}, {4, 5, 8, 9}},
    {rpPRTADVPROPERTYCODEEMITTERPRTSIZEKEYS, rpPRTSTDPROPERTYCODEPARTICLESIZE, 2, 20, 24, 2, {2, 3, 0, 0},
     {4, 5, 0, 0}},
};
// Texture frames: records of the texture-coordinate key layout; state ages, uA-vA and uB-vB.
constexpr SKeyKind Frames = {rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES, rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS, 4, 28,
                             40, 2, {2, 3, 6, 7}, {4, 5, 8, 9}};
constexpr int32_t FrameUV0Word = 3;
constexpr int32_t FrameUV1Word = 5;

// The header's words.
int32_t* Header(RpPrtStdEmitter* emitter, const SKeyKind& kind) {
    return RpPrtAdvEmitterProp<int32_t>(emitter, kind.id);
}

const float* Record(const int32_t* header, const SKeyKind& kind, int32_t index) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(header) + kind.headerBytes +
                                          index * kind.recordBytes);
}

// The records the emitter's table gives room for, -1 when not even the header fits.
int32_t RoomFor(RpPrtStdEmitter* emitter, const SKeyKind& kind) {
    // An absent property has a room of -1 and fails the same test. With 148 bytes a colour
    // property holds (148 - 20) / 40 = 3 keys, and 8 bytes stay unused.
    const int32_t room = RpPrtAdvPropertyRoom(emitter->emtClass->propTab, kind.id);
    return room < kind.headerBytes ? -1 : (room - kind.headerBytes) / kind.recordBytes;
}

void SetOffsets(int32_t* header, const SKeyKind& kind, int32_t count) {
    // Offsets count bytes from the start of the particle's state. Three colour keys put the ages
    // at 4, the starts at 4 + 12 = 16 and the slopes at 16 + 48 = 64, ending at 112. Three texture
    // frames put their two coordinate arrays at 16 and 40, ending at 64.
    header[2] = 4;
    const int32_t arrays = kind.id == Frames.id ? 2 : 2 * kind.Groups();
    for (int32_t j = 0; j < arrays; ++j) {
        const int32_t offset = 4 + 4 * count + j * 4 * kind.perArray * count;
        // Frames keep a word that is not used after each coordinate array's offset.
        if (kind.id == Frames.id) {
            header[3 + 2 * j] = offset;
            header[4 + 2 * j] = 0;
        } else {
            header[3 + j] = offset;
        }
    }
}

int64_t StateBytes(const SKeyKind& kind, int32_t count) {
    // Must equal the end of the last array that SetOffsets lays out. A frame takes one age and two
    // coordinate pairs, 4 + 16 = 20 bytes, and has no slopes.
    return kind.id == Frames.id ? 4 + 20 * int64_t(count) : kind.StateBytes(count);
}

// Create: as many records as the room holds, the storage after the header,
// the state offsets for that many. A header without room, or a particle
// state too small for the records, is refused.
bool CreateKind(RpPrtStdEmitter* emitter, const SKeyKind& kind) {
    int32_t* header = Header(emitter, kind);
    if (!header)
        return true;
    const int32_t count = RoomFor(emitter, kind);
    const int32_t state = RpPrtAdvPropertyRoom(emitter->prtClass->propTab, kind.id);
    // The check covers a full room, so a smaller count read later fits the state too. A particle
    // class without the property gives -1 and passes, since emission then leaves the kind out.
    if (count < 0 || (state >= 0 && state < StateBytes(kind, count))) {
        RpPrtAdvRefuse("keys or frames", count, state);
        return false;
    }
    std::memset(header, 0, size_t(kind.headerBytes));
    header[0] = count;
    header[1] = int32_t(RpPrtAdvHandleStorage);
    SetOffsets(header, kind, count);
    return true;
}

bool ReadKind(RpPrtStdEmitter* emitter, const SKeyKind& kind, RwStream* stream) {
    int32_t* header = Header(emitter, kind);
    if (!header)
        return true;
    int32_t count = 0;
    if (!RpPrtAdvRead(stream, &count, 4, "key count"))
        return false;
    const int32_t room = RoomFor(emitter, kind);
    // Tested before the header is touched, so a refused count leaves the old one in place. A room
    // of -1 refuses even a count of 0.
    if (count < 0 || count > room) {
        RpPrtAdvRefuse("keys or frames", count, room);
        return false;
    }
    // From version 3 on, the offsets stay as creation made them for the full room, and a smaller
    // count just uses the front of each array.
    header[0] = count;
    header[1] = int32_t(RpPrtAdvHandleStorage);
    // Old streams leave the offsets to the count read; it is within the room checked at creation.
    if (RpPrtStdState().version < 3)
        SetOffsets(header, kind, count);
    return RpPrtAdvRead(stream, RpPrtAdvStorage(header, kind.headerBytes), uint32_t(count * kind.recordBytes),
                        "keys");
}

bool WriteKind(RpPrtStdEmitter* emitter, const SKeyKind& kind, RwStream* stream) {
    // The handle and offsets stay out of the stream. Three colour keys write 4 + 3 * 40 = 124
    // bytes; an absent property writes nothing and still succeeds, matching the 0 that SizeOfKind
    // reports.
    int32_t* header = Header(emitter, kind);
    return !header || (RpPrtAdvWrite(stream, header, 4) &&
                       RpPrtAdvWrite(stream, RpPrtAdvStorage(header, kind.headerBytes),
                                     uint32_t(header[0] * kind.recordBytes)));
}

int32_t SizeOfKind(RpPrtStdEmitter* emitter, const SKeyKind& kind) {
    const int32_t* header = Header(emitter, kind);
    return header ? 4 + header[0] * kind.recordBytes : 0;
}

void CloneKind(RpPrtStdEmitter* emitter, RpPrtStdEmitter* source, const SKeyKind& kind) {
    int32_t* to = Header(emitter, kind);
    int32_t* from = Header(source, kind);
    if (!to || !from)
        return;
    const int32_t room = RoomFor(emitter, kind);
    // The records have to fit the target's own room: 5 source keys and room for 3 give the first
    // 3.
    const int32_t count = from[0] < room ? from[0] : room;
    std::memcpy(to, from, size_t(kind.headerBytes));
    to[0] = count;
    to[1] = int32_t(RpPrtAdvHandleStorage);
    std::memcpy(RpPrtAdvStorage(to, kind.headerBytes), RpPrtAdvStorage(from, kind.headerBytes),
                size_t(count) * size_t(kind.recordBytes));
}

// A keyed property the emitter and its particle class both carry, with keys to give.
struct SKeyed {
    const SKeyKind* kind = nullptr;
    int32_t* header = nullptr;
    int32_t state = -1;  // particle offsets
    int32_t base = -1;
};

SKeyed Keyed(RpPrtStdEmitter* emitter, const SKeyKind& kind) {
    SKeyed keyed;
    keyed.header = Header(emitter, kind);
    keyed.state = RpPrtAdvParticleOffset(emitter->prtClass, kind.id);
    keyed.base = RpPrtStdParticleOffsets(emitter->prtClass->propTab)[kind.baseId];
    keyed.kind = &kind;
    if (!keyed.header || keyed.header[0] <= 0 || keyed.state < 0 || keyed.base < 0)
        keyed.kind = nullptr;
    return keyed;
}

// The offset counts bytes and the index floats, so offset 16 with index 5 is byte 36.
float* At(uint8_t* state, int32_t offset, int32_t index) {
    return reinterpret_cast<float*>(state + offset) + index;
}

// Steps 1-4 of a particle's keys: the key segments, then the way from its start to key 0.
void EmitKeys(const SKeyed& keyed, uint8_t* state, float* property, float life, RpPrtStdRandom& random) {
    const SKeyKind& kind = *keyed.kind;
    const int32_t* header = keyed.header;
    const int32_t count = header[0];
    const int32_t n = kind.components;
    float* delta = property + n;
    // Component 3 of texture coordinates is group 1, place 1: its starts are found through header
    // word 5, at float key * 2 + 1.
    auto start = [&](int32_t key, int32_t c) {
        return At(state, header[3 + 2 * (c / kind.perArray)], key * kind.perArray + c % kind.perArray);
    };
    auto slope = [&](int32_t key, int32_t c) {
        return At(state, header[4 + 2 * (c / kind.perArray)], key * kind.perArray + c % kind.perArray);
    };
    float* ages = At(state, header[2], 0);
    const float* record = Record(header, kind, 0);
    // The draws run in a fixed order, time first and then the components, so that a seed gives the
    // same particle again; moving one shifts those after it.
    const float first = record[0] + random.Signed() * record[1];
    // firstValue is kept for the approach to key 0, while previous moves on from key to key. A
    // particle starting at 0 whose key 0 is worth 1 at time 0.25 ends up with a delta of 4.
    float firstValue[4] = {};
    float previous[4] = {};
    for (int32_t c = 0; c < n; ++c)
        previous[c] = firstValue[c] = record[kind.value[c]] + random.Signed() * record[kind.variation[c]];
    float time = first;
    for (int32_t key = 1; key < count; ++key) {
        record = Record(header, kind, key);
        const float next = record[0] + random.Signed() * record[1];
        // Ages are in seconds, so that the update can compare them directly, while the segments
        // stay in fractions of life. With a life of 4, a key at 0.25 is due at 1 second.
        ages[key - 1] = time * life;
        const float span = next - time;
        for (int32_t c = 0; c < n; ++c) {
            const float value = record[kind.value[c]] + random.Signed() * record[kind.variation[c]];
            // A segment is a line over normalised age t, start + slope * t. From value 1 at 0.25
            // to value 0 at 0.75 the slope is -1 / 0.5 = -2 and the start 1 - 0.25 * -2 = 1.5,
            // which gives 0.5 at t = 0.5. Keys drawn at the same time or out of order get slope 0,
            // which avoids a division by zero and holds the earlier value.
            const float s = span > 0.0f ? (value - previous[c]) / span : 0.0f;
            *start(key - 1, c) = previous[c] - time * s;
            *slope(key - 1, c) = s;
            previous[c] = value;
        }
        time = next;
    }
    // The last segment leads from the last key to the property's own end value at age 1; a last
    // key at 1 or later holds its value instead.
    ages[count - 1] = time * life;
    const float rest = 1.0f - time;
    for (int32_t c = 0; c < n; ++c) {
        // This is the end value only while delta still holds the whole change over the life, so it
        // must run before the loop at the end that overwrites delta.
        const float end = property[c] + delta[c];
        const float s = rest > 0.0f ? (end - previous[c]) / rest : 0.0f;
        *start(count - 1, c) = previous[c] - time * s;
        *slope(count - 1, c) = s;
    }
    *reinterpret_cast<int32_t*>(state) = 0;
    // A first key at time 0 takes over at the first update; until then the value holds.
    for (int32_t c = 0; c < n; ++c)
        delta[c] = first > 0.0f ? (firstValue[c] - property[c]) / first : 0.0f;
}

// Draws each frame's time and coordinates; the texture coordinates stop interpolating.
void EmitFrames(const SKeyed& keyed, uint8_t* state, float* texCoords, float life, RpPrtStdRandom& random) {
    const int32_t* header = keyed.header;
    float* ages = At(state, header[2], 0);
    float* uv0 = At(state, header[FrameUV0Word], 0);
    float* uv1 = At(state, header[FrameUV1Word], 0);
    for (int32_t frame = 0; frame < header[0]; ++frame) {
        const float* record = Record(header, Frames, frame);
        // Frames drawn out of order are not sorted; the update takes them in record order, so an
        // early one waits for those before it.
        const float time = record[0] + random.Signed() * record[1];
        float values[4];
        for (int32_t c = 0; c < 4; ++c)
            values[c] = record[Frames.value[c]] + random.Signed() * record[Frames.variation[c]];
        ages[frame] = time * life;
        uv0[2 * frame] = values[0];
        uv0[2 * frame + 1] = values[1];
        uv1[2 * frame] = values[2];
        uv1[2 * frame + 1] = values[3];
    }
    *reinterpret_cast<int32_t*>(state) = 0;
    // The second four floats are the deltas; clearing them keeps the coordinates still between
    // frames.
    if (texCoords)
        std::memset(texCoords + 4, 0, 4 * sizeof(float));
}

RpPrtStdEmitterStandard* StandardOf(RpPrtStdEmitter* emitter) {
    const int32_t offset = RpPrtStdEmitterOffsets(emitter->emtClass->propTab)[rpPRTSTDPROPERTYCODEEMITTERSTANDARD];
    return offset < 0 ? nullptr : reinterpret_cast<RpPrtStdEmitterStandard*>(emitter->block + offset);
}

// Runs `each` on every particle of this emission whose age is still 0, once
// the emission is due; one step of the random state goes first.
template <typename Each>
RpPrtStdEmitter* ForNewParticles(RpPrtStdEmitter* emitter, Each each) {
    RpPrtStdEmitterStandard* standard = StandardOf(emitter);
    const RpPrtAdvNewParticles made = RpPrtAdvNewlyEmitted(emitter);
    const int32_t life = RpPrtStdParticleOffsets(emitter->prtClass->propTab)[rpPRTSTDPROPERTYCODEPARTICLESTANDARD];
    // Leaves before the seed is touched, so a call with nothing to emit uses up no random numbers.
    if (!standard || standard->currTime < standard->emtEmitTime || made.Count() <= 0 || life < 0)
        return emitter;
    // Works on a copy of the emitter's seed that is stored back after the loop; otherwise the next
    // draws from this seed would repeat these.
    RpPrtStdRandom random{standard->seed};
    random.Step();
    for (int32_t i = made.first; i < made.last; ++i) {
        uint8_t* block = RpPrtStdParticleAt(made.batch, i);
        const auto* age = reinterpret_cast<const RpPrtStdParticleStandard*>(block + life);
        if (age->currTime == 0.0f)
            each(block, age->endTime, random);
    }
    standard->seed = random.seed;
    return emitter;
}

RpPrtStdEmitter* KeysEmit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    SKeyed keyed[3];
    bool any = false;
    for (int32_t k = 0; k < 3; ++k) {
        keyed[k] = Keyed(emitter, Kinds[k]);
        any = any || keyed[k].kind;
    }
    if (!any)
        return emitter;
    return ForNewParticles(emitter, [&keyed](uint8_t* block, float life, RpPrtStdRandom& random) {
        for (const SKeyed& one : keyed)
            if (one.kind)
                EmitKeys(one, block + one.state, reinterpret_cast<float*>(block + one.base), life, random);
    });
}

RpPrtStdEmitter* KeysCreate(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    for (const SKeyKind& kind : Kinds)
        if (!CreateKind(emitter, kind))
            return nullptr;
    return emitter;
}

RpPrtStdEmitter* KeysRead(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    for (const SKeyKind& kind : Kinds)
        if (!ReadKind(emitter, kind, static_cast<RwStream*>(stream)))
            return nullptr;
    return emitter;
}

RpPrtStdEmitter* KeysWrite(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    // Must visit the kinds in the order KeysRead expects, as no id is written to tell them apart.
    for (const SKeyKind& kind : Kinds)
        if (!WriteKind(emitter, kind, static_cast<RwStream*>(stream)))
            return nullptr;
    return emitter;
}

RpPrtStdEmitter* KeysSize(RpAtomic*, RpPrtStdEmitter* emitter, void* size) {
    int32_t bytes = 0;
    for (const SKeyKind& kind : Kinds)
        bytes += SizeOfKind(emitter, kind);
    *static_cast<int32_t*>(size) = bytes;
    return emitter;
}

RpPrtStdEmitter* KeysClone(RpAtomic*, RpPrtStdEmitter* emitter, void* source) {
    for (const SKeyKind& kind : Kinds)
        CloneKind(emitter, static_cast<RpPrtStdEmitter*>(source), kind);
    return emitter;
}

RpPrtStdEmitter* FramesEmit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    const SKeyed keyed = Keyed(emitter, Frames);
    // Tests the fields rather than kind, because frames are drawn even when the particle class has
    // no texture coordinates; EmitFrames then gets null for them.
    if (!keyed.header || keyed.header[0] <= 0 || keyed.state < 0)
        return emitter;
    return ForNewParticles(emitter, [&keyed](uint8_t* block, float life, RpPrtStdRandom& random) {
        float* texCoords = keyed.base >= 0 ? reinterpret_cast<float*>(block + keyed.base) : nullptr;
        EmitFrames(keyed, block + keyed.state, texCoords, life, random);
    });
}

RpPrtStdEmitter* FramesCreate(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    return CreateKind(emitter, Frames) ? emitter : nullptr;
}

RpPrtStdEmitter* FramesRead(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    return ReadKind(emitter, Frames, static_cast<RwStream*>(stream)) ? emitter : nullptr;
}

RpPrtStdEmitter* FramesWrite(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    return WriteKind(emitter, Frames, static_cast<RwStream*>(stream)) ? emitter : nullptr;
}

RpPrtStdEmitter* FramesSize(RpAtomic*, RpPrtStdEmitter* emitter, void* size) {
    *static_cast<int32_t*>(size) = SizeOfKind(emitter, Frames);
    return emitter;
}

RpPrtStdEmitter* FramesClone(RpAtomic*, RpPrtStdEmitter* emitter, void* source) {
    CloneKind(emitter, static_cast<RpPrtStdEmitter*>(source), Frames);
    return emitter;
}

RpPrtStdEmitterCallBacks Set(RpPrtStdEmitterCallBack emit, RpPrtStdEmitterCallBack create,
                             RpPrtStdEmitterCallBack read, RpPrtStdEmitterCallBack write,
                             RpPrtStdEmitterCallBack size, RpPrtStdEmitterCallBack clone) {
    // Slots not assigned here stay null. The six parameters share one type, so the compiler will
    // not notice two swapped arguments.
    RpPrtStdEmitterCallBacks set{};
    set.slots[rpPRTSTDEMITTERCALLBACKEMIT] = emit;
    set.slots[rpPRTSTDEMITTERCALLBACKCREATE] = create;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = read;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = write;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = size;
    set.slots[rpPRTSTDEMITTERCALLBACKCLONE] = clone;
    return set;
}

// Live particles of the batch (age < life) with the age they will have after this update.
template <typename Each>
void ForLiveParticles(RpPrtStdParticleBatch* batch, RpPrtStdEmitter* emitter, float dt, Each each) {
    const int32_t life = RpPrtStdParticleOffsets(emitter->prtClass->propTab)[rpPRTSTDPROPERTYCODEPARTICLESTANDARD];
    if (life < 0)
        return;
    for (int32_t i = 0; i < batch->numPrt; ++i) {
        uint8_t* block = RpPrtStdParticleAt(batch, i);
        const auto* age = reinterpret_cast<const RpPrtStdParticleStandard*>(block + life);
        if (age->currTime < age->endTime)
            each(block, age->currTime + dt);
    }
}

}  // namespace

RpPrtStdParticleBatch* RpPrtAdvKeyUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch, void* data) {
    SKeyed keyed[3];
    bool any = false;
    for (int32_t k = 0; k < 3; ++k) {
        keyed[k] = Keyed(emitter, Kinds[k]);
        any = any || keyed[k].kind;
    }
    if (!any)
        return batch;
    ForLiveParticles(batch, emitter, *static_cast<const float*>(data), [&keyed](uint8_t* block, float nextAge) {
        for (const SKeyed& one : keyed) {
            if (!one.kind)
                continue;
            uint8_t* state = block + one.state;
            int32_t& next = *reinterpret_cast<int32_t*>(state);
            const int32_t* header = one.header;
            // A key due at 1.0 seconds is taken at age 0.98 with a step of 0.03, since the age
            // will be 1.01 after this update. A particle moves one key of a kind per call, so a
            // second key passed in the same step follows at the next call. Once next equals the
            // count, the last segment stays in force.
            if (next < 0 || next >= header[0] || *At(state, header[2], next) > nextAge)
                continue;
            const SKeyKind& kind = *one.kind;
            auto* property = reinterpret_cast<float*>(block + one.base);
            // The value half gets the line's value at age 0, not at the present age: 1.5 with a
            // delta of -2 in the example in EmitKeys.
            for (int32_t c = 0; c < kind.components; ++c) {
                const int32_t index = next * kind.perArray + c % kind.perArray;
                property[c] = *At(state, header[3 + 2 * (c / kind.perArray)], index);
                property[kind.components + c] = *At(state, header[4 + 2 * (c / kind.perArray)], index);
            }
            ++next;
        }
    });
    return batch;
}

RpPrtStdParticleBatch* RpPrtAdvTexFrameUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                void* data) {
    const SKeyed keyed = Keyed(emitter, Frames);
    if (!keyed.kind)
        return batch;
    ForLiveParticles(batch, emitter, *static_cast<const float*>(data), [&keyed](uint8_t* block, float nextAge) {
        uint8_t* state = block + keyed.state;
        int32_t& next = *reinterpret_cast<int32_t*>(state);
        const int32_t* header = keyed.header;
        if (next < 0 || next >= header[0] || *At(state, header[2], next) > nextAge)
            return;
        auto* texCoords = reinterpret_cast<float*>(block + keyed.base);
        texCoords[0] = *At(state, header[FrameUV0Word], 2 * next);
        texCoords[1] = *At(state, header[FrameUV0Word], 2 * next + 1);
        texCoords[2] = *At(state, header[FrameUV1Word], 2 * next);
        texCoords[3] = *At(state, header[FrameUV1Word], 2 * next + 1);
        ++next;
    });
    return batch;
}

const RpPrtStdEmitterCallBacks& RpPrtAdvKeyCallBacks() {
    // Built at the first call; later calls return the same object, so the reference stays usable.
    static const RpPrtStdEmitterCallBacks set = Set(KeysEmit, KeysCreate, KeysRead, KeysWrite, KeysSize, KeysClone);
    return set;
}

const RpPrtStdEmitterCallBacks& RpPrtAdvTexFrameCallBacks() {
    static const RpPrtStdEmitterCallBacks set =
        Set(FramesEmit, FramesCreate, FramesRead, FramesWrite, FramesSize, FramesClone);
    return set;
}
