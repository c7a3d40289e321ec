/*
 * Reads the words of "advanced" lines into settings and builds particle emitters that carry them.
 * ParseAdvancedSetting fills the entry that AdvancedSettingsOf hands out; AddAllEmitters then
 * walks the emitters in order and sends those with settings through AddAdvanced, the others
 * through the standard step. AddAdvanced checks the settings against the emitter's standard ones,
 * has LayoutOf turn them into property sizes, creates an emitter of that layout and fills in the
 * standard values before the advanced ones. The byte sizes in LayoutOf and the copies in
 * FillAdvanced describe the same blocks of memory, so they have to change together.
 */
#include "tools/assetc/AdvParticleStep.h"

#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace QNTools {

namespace {

using Entries = std::vector<std::pair<int32_t, int32_t>>;

// Bounds that keep every table well inside the engine's block size.
constexpr size_t MaxPoints = 256;
// Counts for each list of keys on its own; the 33rd key of a list is refused as a bad value.
constexpr size_t MaxKeys = 32;
// Marks the classes this step makes; no set-up reads it.
constexpr int32_t AdvancedClassMark = 0x2000;

// The whole word has to be a number: "1.5x" stops short of the end and fails, and so does an empty
// word. from_chars ignores the locale but accepts "inf" and "nan", which the last test turns away.
bool Number(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

template <size_t N>
bool Floats(const std::vector<std::string>& words, size_t& next, std::array<float, N>& out) {
    // A word that fails is already consumed and earlier values are already stored; callers give up
    // on the whole line, so neither matters.
    for (size_t i = 0; i < N; ++i)
        if (next >= words.size() || !Number(words[next++], out[i]))
            return false;
    return true;
}

// Numbers up to the next word that is not one; their count must be a non-zero multiple of 3.
bool Triples(const std::vector<std::string>& words, size_t& next, std::vector<float>& out) {
    // Starting afresh means that a second "points" on an emitter replaces the first list, while
    // keys add up.
    out.clear();
    float value = 0.0f;
    // The word that ends the list is left in place, because it is the next setting's name: in "0 0
    // 0 1 0 0 triggered" six numbers are taken and next stays on "triggered".
    while (next < words.size() && Number(words[next], value)) {
        out.push_back(value);
        ++next;
    }
    return !out.empty() && out.size() % 3 == 0 && out.size() / 3 <= MaxPoints;
}

template <size_t N>
bool Key(const std::vector<std::string>& words, size_t& next, std::vector<std::array<float, N>>& keys) {
    std::array<float, N> key{};
    // The key is read before the list is checked for room, and it is stored when both tests pass.
    if (!Floats(words, next, key) || keys.size() >= MaxKeys)
        return false;
    keys.push_back(key);
    return true;
}

// Reads one setting, starting at its name, and leaves next behind its last value. An empty answer
// means success; after a failure the settings may be partly changed.
std::string Setting(const std::vector<std::string>& words, size_t& next, SAdvEmitterDescription& a) {
    const std::string key = words[next++];
    bool ok = true;
    if (key == "points") {
        const std::string order = next < words.size() ? words[next++] : "";
        // An unknown order word fails before any number is read.
        ok = (order == "random" || order == "sequential") && Triples(words, next, a.points);
        a.randomOrder = order == "random";
        a.shape = RpPrtAdvShapePointList;
    } else if (key == "pointdirections") {
        ok = Triples(words, next, a.directions);
    } else if (key == "sphere") {
        std::array<float, 2> values{};
        ok = Floats(words, next, values);
        // The third value is the radial flag; it starts at 0 here, so a later "sphere" without
        // "radial" clears an earlier one.
        a.sphere = {values[0], values[1], 0.0f};
        if (ok && next < words.size() && words[next] == "radial") {
            a.sphere[2] = 1.0f;
            ++next;
        }
        a.shape = RpPrtAdvShapeSphere;
    } else if (key == "trigger") {
        std::array<float, 4> values{};
        ok = Floats(words, next, values);
        // Being non-empty is what asks for the trigger property later, and FillAdvanced then reads
        // indices 0 to 3, so the list holds either four values or none.
        a.trigger.assign(values.begin(), values.end());
    } else if (key == "triggered") {
        a.triggered = true;
    } else if (key == "colourkey") {
        ok = Key(words, next, a.colourKeys);
    } else if (key == "uvkey") {
        ok = Key(words, next, a.uvKeys);
    } else if (key == "sizekey") {
        ok = Key(words, next, a.sizeKeys);
    } else if (key == "frame") {
        ok = Key(words, next, a.frames);
    } else {
        return "unknown advanced setting \"" + key + "\"";
    }
    return ok ? "" : "bad value for \"" + key + "\"";
}

// Unlike Setting, this starts behind the setting's name; ParseAdvancedSetting steps over "circle"
// before the call.
std::string Circle(const std::vector<std::string>& words, size_t& next, SAdvEmitterDescription& a) {
    std::array<float, 3> values{};
    if (!Floats(words, next, values))
        return "bad value for \"circle\"";
    a.circle = {values[0], values[1], values[2], 0.0f, 0.0f};
    if (next < words.size() && words[next] == "directions") {
        ++next;
        if (next >= words.size() || !Number(words[next++], a.circle[4]))
            return "bad value for \"circle\"";
        // Set to 1 when a tilt was given, so that a tilt of 0 still differs from having no
        // directions.
        a.circle[3] = 1.0f;
    }
    a.shape = RpPrtAdvShapeCircle;
    return "";
}

// The settings agree with each other and with the emitter's standard ones.
std::string Check(const SEmitterDescription& e, const SAdvEmitterDescription& a) {
    // Both lists hold plain floats, three to an entry, so equal sizes mean equal counts: two
    // points need six direction numbers.
    if (!a.directions.empty() && a.directions.size() != a.points.size())
        return "as many point directions as points are needed";
    if (!a.directions.empty() && a.points.empty())
        return "point directions without points";
    // Keys without their standard property are refused here, before anything is built.
    if (!a.colourKeys.empty() && e.colours.empty())
        return "colour keys need \"colours\"";
    if ((!a.uvKeys.empty() || !a.frames.empty()) && e.uvs.empty())
        return "texture keys and frames need \"uvs\"";
    if (!a.sizeKeys.empty() && e.sizes.empty())
        return "size keys need \"sizes\"";
    return "";
}

// The properties as pairs of id and size in bytes, one list for the emitter's block and one for a
// particle's, with the class id that goes with them.
struct SAdvLayout {
    int32_t classId = 0;
    Entries emitter;
    Entries particle;
};

SAdvLayout LayoutOf(const SEmitterDescription& e, const SAdvEmitterDescription& a) {
    const SParticleLayout standard = ParticleLayoutOf(e);
    // The standard properties come first and the advanced ones are appended, so FillEmitter finds
    // on this emitter what it expects on a standard one.
    SAdvLayout layout{0, standard.emitter, standard.particle};
    int32_t bits = 0;
    // Appends one property and its class bit when it is wanted. A particle size of 0 means that
    // the property exists on the emitter alone.
    auto add = [&](bool wanted, int32_t bit, int32_t id, size_t emitterBytes, size_t particleBytes) {
        if (!wanted)
            return;
        bits |= bit;
        layout.emitter.push_back({id, int32_t(emitterBytes)});
        if (particleBytes)
            layout.particle.push_back({id, int32_t(particleBytes)});
    };
    const size_t points = a.points.size() / 3;
    // 24 bytes of header, then 12 for a point and 12 for its direction. Room for directions is
    // kept even when there are none: two points take 24 + 48 = 72 bytes. The shapes pass bit 0
    // because the class id takes the shape as a number further down.
    add(a.shape == RpPrtAdvShapePointList, 0, rpPRTADVPROPERTYCODEEMITTERPOINTLIST, 24 + 24 * points, 0);
    add(a.shape == RpPrtAdvShapeCircle, 0, rpPRTADVPROPERTYCODEEMITTERCIRCLE, 20, 0);
    add(a.shape == RpPrtAdvShapeSphere, 0, rpPRTADVPROPERTYCODEEMITTERSPHERE, 12, 0);
    add(!a.trigger.empty(), RpPrtAdvClassPrtEmitter, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER, 20, 8);
    const size_t colours = a.colourKeys.size();
    const size_t uvs = a.uvKeys.size();
    const size_t sizes = a.sizeKeys.size();
    const size_t frames = a.frames.size();
    // An emitter's key is the ten floats of the description, 40 bytes. Three colour keys take 20 +
    // 120 = 140 bytes on the emitter and 4 + 108 = 112 on each particle.
    add(colours > 0, RpPrtAdvClassColorKeys, rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS, 20 + 40 * colours,
        4 + 36 * colours);
    add(uvs > 0, RpPrtAdvClassTexCoordKeys, rpPRTADVPROPERTYCODEEMITTERPRTTEXCOORDSKEYS, 28 + 40 * uvs, 4 + 36 * uvs);
    add(frames > 0, RpPrtAdvClassTexFrames, rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES, 28 + 40 * frames,
        4 + 20 * frames);
    add(sizes > 0, RpPrtAdvClassSizeKeys, rpPRTADVPROPERTYCODEEMITTERPRTSIZEKEYS, 20 + 24 * sizes, 4 + 20 * sizes);
    // The shape is shifted in as a value, not as one bit per shape, so an emitter has exactly one
    // shape or none.
    layout.classId = standard.classId | AdvancedClassMark | bits | (a.shape << RpPrtAdvShapeShift);
    return layout;
}

// Splits the pairs into the two parallel arrays the engine takes. Null when the engine refuses the
// table.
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

// Classes of their own for every emitter: ids of the same bits may come with other counts.
RpPrtStdEmitter* CreateEmitter(const SAdvLayout& layout, int32_t batch) {
    RpPrtStdPropertyTable* emitterTable = Table(layout.emitter, layout.classId);
    RpPrtStdPropertyTable* particleTable = Table(layout.particle, layout.classId | 0x4000);
    // A class is made once its table exists, so one test of both classes below also covers the
    // tables.
    RpPrtStdEmitterClass* emitterClass = emitterTable ? RpPrtStdEClassCreate() : nullptr;
    RpPrtStdParticleClass* particleClass = particleTable ? RpPrtStdPClassCreate() : nullptr;
    RpPrtStdEmitter* emitter = nullptr;
    if (emitterClass && particleClass) {
        emitterClass->id = layout.classId;
        particleClass->id = layout.classId;
        // Order matters: the classes get their tables before they are set up, and both set-ups
        // have to succeed before an emitter is created from them.
        RpPrtStdEClassSetPropTab(emitterClass, emitterTable);
        RpPrtStdPClassSetPropTab(particleClass, particleTable);
        if (RpPrtStdEClassSetup(emitterClass) && RpPrtStdPClassSetup(particleClass))
            emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, batch);
    }
    // Reached on success and failure alike: this function gives up its classes first, then the
    // tables they were given. On any failure the emitter is still null.
    if (emitterClass)
        RpPrtStdEClassDestroy(emitterClass);
    if (particleClass)
        RpPrtStdPClassDestroy(particleClass);
    if (emitterTable)
        RpPrtStdPropTabDestroy(emitterTable);
    if (particleTable)
        RpPrtStdPropTabDestroy(particleTable);
    return emitter;
}

template <size_t N>
void CopyKeys(RpPrtStdEmitter* emitter, int32_t id, int32_t headerBytes, const std::vector<std::array<float, N>>& keys) {
    // An empty list got no property in LayoutOf, so there would be no block to look up.
    if (keys.empty())
        return;
    // headerBytes has to be the constant part of the property's emitter size in LayoutOf, 20 or
    // 28. Keys follow it without gaps: with ten floats to a key, key 2 starts 80 bytes into the
    // storage.
    uint8_t* header = RpPrtStdEmitterProperty(emitter, id);
    for (size_t i = 0; i < keys.size(); ++i)
        std::memcpy(RpPrtAdvStorage(header, headerBytes) + i * N * sizeof(float), keys[i].data(), N * sizeof(float));
}

// A shape or trigger is filled in when the lookup finds its property, which LayoutOf added from
// the same settings. Lists need no bounds check here, as the block was sized from their lengths.
void FillAdvanced(RpPrtStdEmitter* emitter, const SAdvEmitterDescription& a) {
    if (auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(emitter, rpPRTADVPROPERTYCODEEMITTERPOINTLIST)) {
        const size_t count = a.points.size() / 3;
        list->random = a.randomOrder ? 1 : 0;
        list->useDirection = a.directions.empty() ? 0 : 1;
        list->directions = a.directions.empty() ? RpPrtAdvHandleNone : RpPrtAdvHandleStorage;
        // Points come first in the storage and directions follow right behind them: with two
        // points the directions start at float 6.
        float* storage = reinterpret_cast<float*>(RpPrtAdvStorage(list, sizeof(RpPrtAdvPointList)));
        std::memcpy(storage, a.points.data(), a.points.size() * sizeof(float));
        if (!a.directions.empty())
            std::memcpy(storage + 3 * count, a.directions.data(), a.directions.size() * sizeof(float));
    }
    if (auto* circle = RpPrtStdEmitterGet<RpPrtAdvCircle>(emitter, rpPRTADVPROPERTYCODEEMITTERCIRCLE))
        *circle = {a.circle[0], a.circle[1], a.circle[2], a.circle[3] != 0.0f ? 1 : 0, a.circle[4]};
    if (auto* sphere = RpPrtStdEmitterGet<RpPrtAdvSphere>(emitter, rpPRTADVPROPERTYCODEEMITTERSPHERE))
        *sphere = {a.sphere[0], a.sphere[1], a.sphere[2] != 0.0f ? 1 : 0};
    if (auto* trigger = RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(emitter, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER))
        *trigger = {a.trigger[0], a.trigger[1], a.trigger[2], a.trigger[3], RpPrtAdvHandleNone};
    CopyKeys(emitter, rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS, 20, a.colourKeys);
    CopyKeys(emitter, rpPRTADVPROPERTYCODEEMITTERPRTTEXCOORDSKEYS, 28, a.uvKeys);
    CopyKeys(emitter, rpPRTADVPROPERTYCODEEMITTERPRTSIZEKEYS, 20, a.sizeKeys);
    CopyKeys(emitter, rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES, 28, a.frames);
    if (a.triggered)
        emitter->flag &= ~uint32_t(rpPRTSTDEMITTERFLAGEMIT);
}

struct SFind {
    RwFrame* frame;
    RpAtomic* found;
};

// Returns the atomic so that the walk goes on; the test of found is what keeps the first match
// when several atomics share the frame.
RpAtomic* FirstOnFrame(RpAtomic* atomic, void* data) {
    auto* find = static_cast<SFind*>(data);
    if (!find->found && RpAtomicGetFrame(atomic) == find->frame)
        find->found = atomic;
    return atomic;
}

bool AddAdvanced(const SEmitterDescription& e, const SAdvEmitterDescription& a, RpClump* clump,
                 const std::vector<RwFrame*>& frames, std::string& error) {
    if (error = Check(e, a); !error.empty())
        return false;
    // The emitter's frame has to be a valid index into frames. An atomic is looked for before
    // anything is created, so this failure leaves nothing to clean up.
    SFind find{frames[size_t(e.frame)], nullptr};
    RpClumpForAllAtomics(clump, FirstOnFrame, &find);
    if (!find.found) {
        error = "an emitter's frame has no atomic";
        return false;
    }
    RpPrtStdEmitter* emitter = CreateEmitter(LayoutOf(e, a), e.batch);
    // FillEmitter can fail with an emitter already made, which then has to be destroyed here
    // because no atomic holds it yet.
    if (!emitter || !FillEmitter(emitter, e)) {
        if (emitter)
            RpPrtStdEmitterDestroy(emitter);
        error = "the engine refused an advanced emitter (is the advanced particle plug-in attached?)";
        return false;
    }
    FillAdvanced(emitter, a);
    // Comes last, so an emitter that could not be built or filled never reaches the atomic.
    RpPrtStdAtomicAddEmitter(find.found, emitter);
    return true;
}

}  // namespace

SAdvEmitterDescription& AdvancedSettingsOf(std::vector<SAdvEmitterDescription>& all, size_t emitter) {
    for (SAdvEmitterDescription& settings : all)
        if (settings.emitter == emitter)
            return settings;
    // The new entry may move the whole vector, so a reference from an earlier call must not be
    // kept across this one. Searching first keeps one entry per emitter.
    all.push_back(SAdvEmitterDescription{});
    all.back().emitter = emitter;
    return all.back();
}

std::string ParseAdvancedSetting(const std::string& line, SAdvEmitterDescription& settings) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return "an advanced setting is missing";
    // One line may hold several settings; next has no step of its own because the readers move it.
    // Settings before a failing one stay applied.
    for (size_t next = 0; next < words.size();) {
        std::string failed = words[next] == "circle" ? Circle(words, ++next, settings) : Setting(words, next, settings);
        if (!failed.empty())
            return failed;
    }
    return "";
}

bool AddAllEmitters(const std::vector<SEmitterDescription>& emitters,
                    const std::vector<SAdvEmitterDescription>& advanced, RpClump* clump,
                    const std::vector<RwFrame*>& frames, std::string& error) {
    // Emitters are added singly, standard ones too, because a trigger acts on the next emitter of
    // the atomic and grouping them by kind would change which one that is. After a failure the
    // emitters already added stay on their atomics.
    for (size_t i = 0; i < emitters.size(); ++i) {
        const SAdvEmitterDescription* settings = nullptr;
        for (const SAdvEmitterDescription& one : advanced)
            if (one.emitter == i)
                settings = &one;
        const bool added = settings ? AddAdvanced(emitters[i], *settings, clump, frames, error)
                                    : AddEmitters({emitters[i]}, clump, frames, error);
        if (!added)
            return false;
    }
    return true;
}

}  // namespace QNTools
