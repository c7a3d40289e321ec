/*
 * Turns the words of "particle" lines into emitter descriptions, and finished descriptions into
 * engine emitters hung on a clump's atomics. ParseParticleSetting hands a line's words to Setting,
 * which fills the description. AddEmitters later finds the atomic and has MakeEmitter fetch or
 * build the two classes for the layout, create the emitter and pass it to FillEmitter. The
 * optional vectors (colours, uvs, rotation, sizes) tie the halves together: ParticleLayoutOf
 * reserves a table for each one that is not empty, and FillStandard writes to a table under the
 * same test, so the two must change together.
 */
#include "tools/assetc/ParticleStep.h"

#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace QNTools {

namespace {

using Entries = std::vector<std::pair<int32_t, int32_t>>;

// The whole word has to be consumed, so "1.5x" is refused. from_chars also accepts "inf" and
// "nan", which the last test keeps out.
bool Number(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// "1.5" fails here because parsing stops at the dot, and a number too large for 32 bits fails
// through the error code.
bool Number(const std::string& word, int32_t& out) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Reads `count` numbers from `words` starting at `next` into `out`.
template <typename T>
bool Numbers(const std::vector<std::string>& words, size_t& next, T* out, size_t count) {
    // Checked before anything is read, so a line that ends too early leaves both `next` and `out`
    // untouched.
    if (next + count > words.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!Number(words[next++], out[i]))
            return false;
    return true;
}

// Consumes one key and its values, leaving `next` on the following key; the caller guarantees that
// a word is there. Returns "" or the reason. After a failure the description may hold part of the
// new values.
std::string Setting(const std::vector<std::string>& words, size_t& next, SEmitterDescription& e) {
    const std::string key = words[next++];
    auto floats = [&](float* out, size_t count) { return Numbers(words, next, out, count); };
    // Gives the vector its exact size before reading. FillStandard copies fixed byte counts from
    // these vectors (16 floats are 64 bytes), so any other size would make it read out of bounds.
    auto list = [&](std::vector<float>& out, size_t count) {
        out.assign(count, 0.0f);
        return floats(out.data(), count);
    };
    bool ok = true;
    if (key == "seed") {
        int32_t seed = 0;
        ok = Numbers(words, next, &seed, 1);
        // Read as a signed number and then wrapped: -1 becomes 4294967295, while 3000000000
        // written out is refused.
        e.seed = uint32_t(seed);
    } else if (key == "max") {
        ok = Numbers(words, next, &e.maxParticles, 1) && e.maxParticles >= 0 && e.maxParticles <= 65536;
    } else if (key == "batch") {
        ok = Numbers(words, next, &e.batch, 1) && e.batch > 0 && e.batch <= RpPrtStdMaxBatchSize;
    } else if (key == "count") {
        ok = Numbers(words, next, e.count.data(), 2);
    } else if (key == "gap") {
        ok = floats(e.gap.data(), 2);
    } else if (key == "life") {
        ok = floats(e.life.data(), 2);
    } else if (key == "speed") {
        ok = floats(e.speed.data(), 2);
    } else if (key == "direction") {
        ok = floats(e.direction.data(), 6);
    } else if (key == "box") {
        ok = floats(e.box.data(), 6);
    } else if (key == "force") {
        ok = floats(e.force.data(), 3);
    } else if (key == "size") {
        ok = floats(e.size.data(), 2);
    } else if (key == "colour") {
        // Read as 32-bit numbers first, so that 256 is seen as out of range instead of wrapping to
        // 0 in a byte.
        int32_t channels[4] = {};
        ok = Numbers(words, next, channels, 4);
        for (int32_t i = 0; i < 4 && ok; ++i) {
            ok = channels[i] >= 0 && channels[i] <= 255;
            e.colour[size_t(i)] = uint8_t(channels[i]);
        }
    } else if (key == "spin") {
        ok = floats(&e.spin, 1);
    } else if (key == "texture") {
        // Takes the next word whatever it is, even one that is also a key.
        ok = next < words.size();
        if (ok)
            e.texture = words[next++];
    } else if (key == "pointsprites") {
        e.pointSprites = true;
    } else if (key == "colours") {
        ok = list(e.colours, 16);
    } else if (key == "sizes") {
        ok = list(e.sizes, 8);
    } else if (key == "rotation") {
        ok = list(e.rotation, 4);
    } else if (key == "uvs") {
        ok = list(e.uvs, 16);
    } else {
        return "unknown particle setting \"" + key + "\"";
    }
    return ok ? "" : "bad value for \"" + key + "\"";
}

// The engine call wants ids and sizes as two parallel arrays, so the pairs are split here with
// their order kept.
RpPrtStdPropertyTable* Table(const Entries& entries, int32_t id) {
    std::vector<int32_t> ids;
    std::vector<int32_t> sizes;
    for (const auto& entry : entries) {
        ids.push_back(entry.first);
        sizes.push_back(entry.second);
    }
    RpPrtStdPropertyTable* table = RpPrtStdPropTabCreate(int32_t(entries.size()), ids.data(), sizes.data());
    if (table)
        table->id = id;
    return table;
}

// The class of that id (a reference taken), or a new one of that layout.
template <typename Class>
Class* ClassOf(const SParticleLayout& layout, const Entries& entries, int32_t tableId, Class* (*get)(int32_t),
               Class* (*create)(), Class* (*setTable)(Class*, RpPrtStdPropertyTable*), Class* (*setup)(Class*),
               RwBool (*destroy)(Class*)) {
    // The class is found by id alone, without comparing layouts, so an id must stand for exactly
    // one layout. Counting the reference up lets MakeEmitter release a found class and a new one
    // in the same way.
    if (Class* found = get(layout.classId)) {
        ++found->refCount;
        return found;
    }
    RpPrtStdPropertyTable* table = Table(entries, tableId);
    Class* made = table ? create() : nullptr;
    if (made) {
        made->id = layout.classId;
        setTable(made, table);
        // Setup comes after the id and the table are set; a class that fails it is destroyed and
        // null is returned.
        if (!setup(made)) {
            destroy(made);
            made = nullptr;
        }
    }
    // Runs whether or not a class was made, so this function keeps no hold on the table
    // afterwards.
    if (table)
        RpPrtStdPropTabDestroy(table);
    return made;
}

// The byte count comes from the source array; the destination must have room for N floats in a
// row.
template <typename T, size_t N>
void Copy(T* to, const std::array<float, N>& from) {
    std::memcpy(to, from.data(), sizeof(float) * N);
}

// Expects an emitter whose classes were built from ParticleLayoutOf for the same description.
// Pairs are split into a base value and its variation: "life 2 0.5" gives prtLife 2 and
// prtLifeBias 0.5.
void FillStandard(RpPrtStdEmitter* emitter, const SEmitterDescription& e) {
    auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    standard->seed = e.seed;
    standard->maxPrt = e.maxParticles;
    Copy(&standard->force, e.force);
    standard->emtPos = {e.box[0], e.box[1], e.box[2]};
    standard->emtSize = {e.box[3], e.box[4], e.box[5]};
    standard->emtEmitGap = e.gap[0];
    standard->emtEmitGapBias = e.gap[1];
    standard->emtPrtEmit = e.count[0];
    standard->emtPrtEmitBias = e.count[1];
    standard->prtInitVel = e.speed[0];
    standard->prtInitVelBias = e.speed[1];
    standard->prtLife = e.life[0];
    standard->prtLifeBias = e.life[1];
    standard->prtInitDir = {e.direction[0], e.direction[1], e.direction[2]};
    standard->prtInitDirBias = {e.direction[3], e.direction[4], e.direction[5]};
    standard->prtSize = {e.size[0], e.size[1]};
    std::memcpy(standard->prtColor, e.colour.data(), 4);
    standard->prtRotSpeed = e.spin;
    // The property is looked up only when the description has the data, since otherwise the
    // emitter's table has no such entry.
    if (!e.colours.empty())
        std::memcpy(RpPrtStdEmitterProperty(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR), e.colours.data(), 64);
    if (!e.uvs.empty())
        std::memcpy(RpPrtStdEmitterProperty(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS), e.uvs.data(), 64);
    if (!e.rotation.empty())
        std::memcpy(RpPrtStdEmitterProperty(emitter, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE), e.rotation.data(), 16);
    if (!e.sizes.empty())
        std::memcpy(RpPrtStdEmitterProperty(emitter, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE), e.sizes.data(), 32);
    auto* tank = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    tank->platformFlags = e.pointSprites ? rpPTANKPFLAGPOINTSPRITES : 0;
}

// Returns null when a class, the emitter or its texture could not be made, with everything taken
// on the way given back.
RpPrtStdEmitter* MakeEmitter(const SEmitterDescription& e) {
    const SParticleLayout layout = ParticleLayoutOf(e);
    RpPrtStdEmitterClass* emitterClass =
        ClassOf(layout, layout.emitter, layout.classId, RpPrtStdEClassGet, RpPrtStdEClassCreate,
                RpPrtStdEClassSetPropTab, RpPrtStdEClassSetup, RpPrtStdEClassDestroy);
    // Class ids run from 1 to 16, so emitter tables use 1 to 16 and particle tables 0x21 to 0x30;
    // the two ranges do not meet.
    RpPrtStdParticleClass* particleClass =
        ClassOf(layout, layout.particle, 0x20 + layout.classId, RpPrtStdPClassGet, RpPrtStdPClassCreate,
                RpPrtStdPClassSetPropTab, RpPrtStdPClassSetup, RpPrtStdPClassDestroy);
    RpPrtStdEmitter* emitter = emitterClass && particleClass
                                   ? RpPrtStdEmitterCreate(emitterClass, particleClass, e.batch)
                                   : nullptr;
    // Both references from ClassOf are given back here, whether or not the emitter was created.
    if (emitterClass)
        RpPrtStdEClassDestroy(emitterClass);
    if (particleClass)
        RpPrtStdPClassDestroy(particleClass);
    if (emitter && !FillEmitter(emitter, e)) {
        RpPrtStdEmitterDestroy(emitter);
        return nullptr;
    }
    return emitter;
}

struct SFind {
    RwFrame* frame;
    RpAtomic* found;
};

// Returns the atomic even after a match, so the walk runs on; the test on `found` keeps a later
// atomic on the same frame from replacing the first.
RpAtomic* FirstOnFrame(RpAtomic* atomic, void* data) {
    auto* find = static_cast<SFind*>(data);
    if (!find->found && RpAtomicGetFrame(atomic) == find->frame)
        find->found = atomic;
    return atomic;
}

}  // namespace

// Each optional setting owns one bit of the mask, so equal sets of settings share a class id and
// different sets never do. With colours and sizes the mask is 1 + 8 = 9 and the id 10; the emitter
// table gains entries of 64 and 32 bytes, the particle table entries of 32 and 24. A new optional
// table needs a bit of its own.
SParticleLayout ParticleLayoutOf(const SEmitterDescription& e) {
    SParticleLayout layout;
    int32_t mask = 0;
    auto add = [&](bool wanted, int32_t bit, int32_t id, int32_t emitterBytes, int32_t particleBytes) {
        if (!wanted)
            return;
        mask |= bit;
        layout.emitter.push_back({id, emitterBytes});
        layout.particle.push_back({id, particleBytes});
    };
    add(!e.colours.empty(), 1, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR, 64, 32);
    add(!e.uvs.empty(), 2, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS, 64, 32);
    add(!e.rotation.empty(), 4, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE, 16, 8);
    add(!e.sizes.empty(), 8, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE, 32, 24);
    // The tank entry is always added, and only to the emitter's table, because FillStandard writes
    // its platform flags for every emitter.
    layout.emitter.push_back({rpPRTSTDPROPERTYCODEEMITTERPTANK, 52});
    layout.classId = 1 + mask;
    return layout;
}

bool FillEmitter(RpPrtStdEmitter* emitter, const SEmitterDescription& e) {
    FillStandard(emitter, e);
    // Like an emitter read from a file, it owns its texture.
    emitter->flag |= rpPRTSTDEMITTERFLAGSTREAMREAD;
    if (e.texture.empty())
        return true;
    // Created without a raster: the texture only carries the name.
    RwTexture* texture = RwTextureCreate(nullptr);
    if (!texture)
        return false;
    RwTextureSetName(texture, e.texture.c_str());
    emitter->texture = texture;
    // The standard property gets the handle constant, while the real pointer lives in the
    // emitter's own field.
    RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD)->texture =
        RpPrtStdHandleTexture;
    return true;
}

// A line may hold several settings: "size 2 3 spin 1" takes two rounds, with `next` going from 0
// to 3 to 5. Those before a failing one stay applied.
std::string ParseParticleSetting(const std::string& line, SEmitterDescription& emitter) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return "a particle setting is missing";
    for (size_t next = 0; next < words.size();)
        if (std::string failed = Setting(words, next, emitter); !failed.empty())
            return failed;
    return "";
}

bool AddEmitters(const std::vector<SEmitterDescription>& emitters, RpClump* clump,
                 const std::vector<RwFrame*>& frames, std::string& error) {
    for (const SEmitterDescription& description : emitters) {
        // `frames` is indexed by the description's frame number, so it must list the engine frames
        // in the order they were declared.
        SFind find{frames[size_t(description.frame)], nullptr};
        RpClumpForAllAtomics(clump, FirstOnFrame, &find);
        if (!find.found) {
            error = "an emitter's frame has no atomic";
            return false;
        }
        // Emitters added before a failure stay on their atomics; the caller has to discard the
        // clump or accept it half filled.
        RpPrtStdEmitter* emitter = MakeEmitter(description);
        if (!emitter) {
            error = "the engine refused an emitter (is the particle plug-in attached?)";
            return false;
        }
        RpPrtStdAtomicAddEmitter(find.found, emitter);
    }
    return true;
}

}  // namespace QNTools
