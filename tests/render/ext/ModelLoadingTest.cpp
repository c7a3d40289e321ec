// Models loaded for the effect system: the atomic render data, the passes of
// the loader over the sample models and models written here, effect
// assignment with its fallbacks, and the display's per-atomic callbacks.
#include "ModelLoadingTestEngine.h"

#include "render/core/RpGeometry.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/EffectPipelineVS.h"
#include "render/ext/Effects.h"
#include "render/ext/ModelLoading.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/fs/RtDict.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/uvanim/RpUVAnim.h"
#include "tools/assetc/UVAnimStep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using QNRw::CEffect;
using QNRw::GetAtomicEffectData;
using QNRw::SAtomicEffectData;

// Collects a clump's atomics in the order the walk meets them. The callback returns the atomic
// because a null return would end the walk early.
std::vector<RpAtomic*> Atomics(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

// A null effect becomes "(none)", so a failing string comparison prints something readable.
const char* EffectName(RpAtomic* atomic) {
    CEffect* effect = GetAtomicEffectData(atomic)->effect.Get();
    return effect ? effect->GetName() : "(none)";
}

// The search resumes one character after each match, so overlapping occurrences count as well:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Loads models from a temporary folder and keeps every clump that loaded, so that TearDown can
// destroy them. A test therefore must not destroy a clump it got from one of the load helpers.
class ModelLoading : public ModelLoadingTest::Engine {
protected:
    void SetUp() override { StartEngine(); }
    void TearDown() override {
        for (RpClump* clump : clumps)
            RpClumpDestroy(clump);
    }

    // The path is spelled with backslashes and capitals while the folders are written in lower
    // case, so each load also relies on the file layer matching the two. A failed load returns
    // null and is not recorded.
    RpClump* Load(const std::string& name, uint32_t flags = 0) {
        RpClump* clump = QNRw::LoadClump(("Data\\Graphics\\Models\\" + name + ".dff").c_str(), flags);
        if (clump)
            clumps.push_back(clump);
        return clump;
    }
    RpClump* LoadSample(const std::string& name) {
        WriteSampleModel(name);
        return Load(name);
    }
    // A model from description lines, written as "graphics\models\<name>.dff" and loaded.
    RpClump* LoadWritten(const std::string& name, const std::string& description, uint32_t flags = 0) {
        // These are EXPECT checks because gtest's ASSERT macros need a function returning void.
        // After a failure the load still goes ahead, and the result may be null.
        QNTools::CModelDescription model;
        std::string error;
        EXPECT_TRUE(QNTools::ParseModelDescription(description, model, error)) << error;
        const std::string bytes = QNTools::WriteModel(model, error);
        EXPECT_FALSE(bytes.empty()) << error;
        dir.WriteFile("data/graphics/models/" + name + ".dff", bytes);
        return Load(name, flags);
    }
    // The properties are placed ahead of a minimal technique, which makes the text a complete
    // effect whatever properties a test passes.
    void WriteEffect(const std::string& name, const std::string& properties) {
        dir.WriteFile("data/graphics/effects/ffp/" + name + ".fx",
                      properties + "technique T { pass P0 { ZEnable = TRUE; } }\n");
    }
    QN::TResourcePtr<CEffect*> Handle(const char* name) { return QNRw::GetEngine()->effects->GetHandle(name); }

    std::vector<RpClump*> clumps;
};

// Describes one box on one frame. The extra text follows the frame line so that its property lines
// can name F, and each of those lines has to end with a newline. The geometry text lets a test
// vary the number of coordinate sets.
std::string Box(const std::string& extra, const std::string& geometry = "normals uvsets 1") {
    return "frame F\n" + extra + "material M colour 255 255 255 255\ngeometry G " + geometry +
           "\nbox G M 0.5 0.5 0.5\natomic F G\n";
}

// Describes a single particle emitter on a small box. As in Box, the property lines follow the
// frame they refer to and must end with a newline.
std::string Emitter(const std::string& properties) {
    return "frame F\n" + properties +
           "material M colour 90 90 90 255\ngeometry G\nbox G M 0.05 0.05 0.05\natomic F G flags 4\n"
           "emitter F\nparticle seed 1 max 16 batch 8 count 2 0 gap 0.1 0 life 1 0\n";
}

// One input and what both parsers make of it: the blend factor, and the alpha blend bits with 0
// for a name that is not a mode.
struct BlendCase {
    const char* value;
    uint8_t source;
    uint8_t alphaBlend;
};

class BlendParsers : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendParsers, TranslateWholeNamesWithoutRegardToCase) {
    // The second argument is the fallback. Null, the empty string and unknown names such as
    // "onepass" give back 5.
    EXPECT_EQ(QNRw::ParseBlendFactor(GetParam().value, 5), GetParam().source);
    EXPECT_EQ(QNRw::ParseAlphaBlendMode(GetParam().value), GetParam().alphaBlend);
}

// "zero " and "defaults" are near misses: neither trailing blanks nor longer words are accepted,
// so the first falls back to 5 and the second gives 0.
INSTANTIATE_TEST_SUITE_P(Values, BlendParsers,
                         testing::Values(BlendCase{"ZERO", 1, 0}, BlendCase{"zero ", 5, 0}, BlendCase{"One", 2, 0},
                                         BlendCase{"srcalpha", 5, 0}, BlendCase{"InvSrcAlpha", 6, 0},
                                         BlendCase{"", 5, 0}, BlendCase{nullptr, 5, 0},
                                         BlendCase{"onepass", 5, 0x40}, BlendCase{"TwoPass", 5, 0x80},
                                         BlendCase{"building", 5, 0x80}, BlendCase{"ornamental", 5, 0x80},
                                         BlendCase{"default", 5, 0x80}, BlendCase{"defaults", 5, 0}));

TEST_F(ModelLoading, AModelNoMountHasIsNullWithOneLogLineNamingIt) {
    EXPECT_EQ(QNRw::LoadClump(nullptr, 0), nullptr);
    EXPECT_EQ(QNRw::LoadClump("", 0), nullptr);
    EXPECT_EQ(Load("Missing"), nullptr);
    const std::string log = Log();
    // Three loads failed but only one line is expected: a null or empty path returns null without
    // logging.
    EXPECT_EQ(Count(log, "Model \""), 1u) << log;
    EXPECT_NE(log.find("Model \"Data\\Graphics\\Models\\Missing.dff\" not loaded: "), std::string::npos) << log;
}

TEST_F(ModelLoading, AFileWithoutAClumpIsNullAndLoggedWithTheEngineError) {
    // The length is given explicitly because the bytes contain zeros, and a plain literal would
    // end at the first one.
    dir.WriteFile("data/graphics/models/Broken.dff", std::string("\x10\0\0\0\xFF\xFF\0\0\x03\x18\x03\x18", 12));
    dir.WriteFile("data/graphics/models/Empty.dff", "");
    EXPECT_EQ(Load("Broken"), nullptr);
    EXPECT_EQ(Load("Empty"), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("Model \"Data\\Graphics\\Models\\Broken.dff\" not loaded: the file is damaged "
                       "(no clump read; engine error: "),
              std::string::npos)
        << log;
}

TEST_F(ModelLoading, TheSampleModelsGetTheirEffectsOnTheFixedFunctionPipeline) {
    ASSERT_TRUE(QNRw::GetEngine()->effects->UsesFixedFunction());
    struct Sample {
        const char* name;
        const char* effect;
        uint8_t objectFlags;
        uint8_t dataFlags;
    };
    // Nonzero dataFlags mark the skinned sample. The checks below use them to choose the expected
    // pipeline and the expected answer of IsSkinnedAtomic.
    for (const Sample& sample : {Sample{"Crate", "SimpleObject", 0x05, 0},
                                 Sample{"Puppet", "SkinnedObject", 0x05, 0x18},
                                 Sample{"BannerStrip", "SimpleObjectUVAnim", 0x15, 0}}) {
        SCOPED_TRACE(sample.name);
        RpClump* clump = LoadSample(sample.name);
        ASSERT_NE(clump, nullptr);
        RpAtomic* atomic = Atomics(clump)[0];
        EXPECT_EQ(atomic->object.object.flags, sample.objectFlags);
        RpClumpForAllAtomics(clump, QNRw::AssignUserEffectFFP, nullptr);
        EXPECT_STREQ(EffectName(atomic), sample.effect);
        EXPECT_EQ(GetAtomicEffectData(atomic)->flags, sample.dataFlags);
        EXPECT_EQ(QNRw::IsSkinnedAtomic(atomic), sample.dataFlags != 0);
        const QNRw::IEffects& effects = *QNRw::GetEngine()->effects;
        ASSERT_NE(effects.GetPipelineFFP(), nullptr);
        // The fixed-function path keeps separate pipelines for skinned and plain atomics, so
        // assignment has to choose between them.
        EXPECT_EQ(atomic->pipeline, sample.dataFlags ? effects.GetPipelineFFP()->GetSkinnedPipeline()
                                                     : effects.GetPipelineFFP()->GetAtomicPipeline());
        // Both kinds draw through the one vertex-shader pipeline.
        RpClumpForAllAtomics(clump, QNRw::AssignUserEffectVS, nullptr);
        ASSERT_NE(effects.GetPipelineVS(), nullptr);
        EXPECT_EQ(atomic->pipeline, effects.GetPipelineVS()->GetAtomicPipeline());
        EXPECT_TRUE(QNRw::IsSkinnedAtomic(atomic) == (sample.dataFlags != 0));
    }
}

// Follows the blend properties from the model's frame into the atomic's record and on to the
// emitter's particle tank, then checks that effect assignment passes such an atomic by.
TEST_F(ModelLoading, AParticleModelTakesItsBlendFromItsPropertiesAndKeepsItsEffectAndPipeline) {
    RpClump* clump = LoadWritten("Puffs", Emitter("property F srcblend=ZERO\nproperty F destblend=invsrcalpha\n"
                                                  "property F effect=SimpleObject\n"));
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = Atomics(clump)[0];
    // The loader marks this emitter atomic with 0x08, the same bit that keeps
    // SetAtomicObjectFlag02 from setting 0x02.
    EXPECT_EQ(atomic->object.object.flags & 0x08, 0x08);
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    // "ZERO" parses to 1 and "invsrcalpha" to 6, whatever the case of the letters.
    EXPECT_EQ(record->srcBlend, 1);
    EXPECT_EQ(record->dstBlend, 6);
    RpPrtStdEmitter* emitter = nullptr;
    // Returning the emitter continues the walk, so the last one found is kept. The description
    // holds only one.
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* e, void* data) {
            *static_cast<RpPrtStdEmitter**>(data) = e;
            return e;
        },
        &emitter);
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(emitter->pTank, nullptr);
    // The tank carries blend factors of its own, so the record's values have to be copied into it
    // as well.
    EXPECT_EQ(RpPTankAtomicGetProperties(emitter->pTank)->srcBlend, 1);
    EXPECT_EQ(RpPTankAtomicGetProperties(emitter->pTank)->dstBlend, 6);
    EXPECT_TRUE(RpPTankAtomicGetData(emitter->pTank)->updateFlags & 0x10000000u);

    // Remembered because neither assignment may replace the pipeline, even though the model names
    // SimpleObject as its effect.
    RwPipeline* pipeline = atomic->pipeline;
    RpClumpForAllAtomics(clump, QNRw::AssignUserEffectFFP, nullptr);
    RpClumpForAllAtomics(clump, QNRw::AssignUserEffectVS, nullptr);
    EXPECT_TRUE(record->effect.IsEmpty());
    EXPECT_EQ(atomic->pipeline, pipeline);
}

TEST_F(ModelLoading, TheDisplaysLoadLeavesTheTanksToTheClones) {
    // With this flag the blend properties are still parsed into the record, "one" giving 2, but
    // the emitter gets no tank during the load.
    RpClump* clump =
        LoadWritten("Puffs", Emitter("property F srcblend=one\n"), QNRw::LoadClumpSkipEmitterBlend);
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = Atomics(clump)[0];
    EXPECT_EQ(GetAtomicEffectData(atomic)->srcBlend, 2);
    RpPrtStdEmitter* emitter = nullptr;
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* e, void* data) {
            *static_cast<RpPrtStdEmitter**>(data) = e;
            return e;
        },
        &emitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->pTank, nullptr);
    // This call creates the missing tank and gives it the blend already held in the record. It is
    // the step a load with the skip flag leaves to its caller, to be made for each atomic that is
    // to draw.
    QNRw::ApplyAtomicEmitterBlend(atomic, nullptr);
    ASSERT_NE(emitter->pTank, nullptr);
    EXPECT_EQ(RpPTankAtomicGetProperties(emitter->pTank)->srcBlend, 2);
}

TEST_F(ModelLoading, AModelWithoutEmittersKeepsTheDefaultBlendWhateverItsPropertiesSay) {
    RpClump* clump = LoadWritten("Plain", Box("property F srcblend=zero\nproperty F destblend=zero\n"
                                              "property F alphablendmode=Default\n"));
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = Atomics(clump)[0];
    // Both properties ask for zero, which would be 1, yet the record keeps its defaults of 5 and
    // 2: without an emitter they are not applied.
    EXPECT_EQ(GetAtomicEffectData(atomic)->srcBlend, 5);
    EXPECT_EQ(GetAtomicEffectData(atomic)->dstBlend, 2);
    // The alpha blend mode does not depend on emitters: "Default" gives 0x80 in the top two bits
    // of the object flags.
    EXPECT_EQ(atomic->object.object.flags & 0xC0, 0x80);
}

TEST_F(ModelLoading, TheFixedFunctionFallbackReplacesTheEffectOnlyBelowTwoCoordinateSets) {
    // The effect names a different replacement under each property, so the result shows which of
    // the two was followed.
    WriteEffect("Both", "string EffectProperty_FallbackEffect = \"Fallback\";\n"
                        "string EffectProperty_FFPEffect = \"SimpleObjectEmissive\";\n");
    for (int sets : {0, 1, 2}) {
        SCOPED_TRACE(sets);
        // A name for each count gives every pass a model file of its own.
        const std::string name = "Sets" + std::to_string(sets);
        RpClump* clump = LoadWritten(name, Box("property F effect=Both\n", "normals uvsets " + std::to_string(sets)));
        ASSERT_NE(clump, nullptr);
        RpClumpForAllAtomics(clump, QNRw::AssignUserEffectFFP, nullptr);
        // With 0 or 1 coordinate sets the FallbackEffect name is used, with 2 the FFPEffect name.
        EXPECT_STREQ(EffectName(Atomics(clump)[0]), sets < 2 ? "Fallback" : "SimpleObjectEmissive");
    }
}

TEST_F(ModelLoading, TheVertexShaderRulesGiveFallbackWithoutCoordinatesWhateverTheModelNames) {
    WriteEffect("Named", "string EffectProperty_FallbackEffect = \"SimpleObjectEmissive\";\n");
    // Indexed by the number of coordinate sets. With none the result is the general Fallback, with
    // one it is the fallback the effect itself names, and with two the effect the model asked for.
    const char* expected[] = {"Fallback", "SimpleObjectEmissive", "Named"};
    for (int sets : {0, 1, 2}) {
        SCOPED_TRACE(sets);
        RpClump* clump = LoadWritten("Vs" + std::to_string(sets),
                                     Box("property F effect=Named\n", "normals uvsets " + std::to_string(sets)));
        ASSERT_NE(clump, nullptr);
        RpClumpForAllAtomics(clump, QNRw::AssignUserEffectVS, nullptr);
        EXPECT_STREQ(EffectName(Atomics(clump)[0]), expected[sets]);
    }
    // Named through the model's handle: the same rule.
    RpClump* clump = LoadWritten("Bare", Box("", "normals uvsets 0"));
    QN::TResourcePtr<CEffect*> handle = Handle("SimpleObject");
    // Here the effect comes in as a handle through the callback's data pointer and not from the
    // model's properties. A model without coordinates still ends up with Fallback.
    RpClumpForAllAtomics(clump, QNRw::AssignModelEffectVS, &handle);
    EXPECT_STREQ(EffectName(Atomics(clump)[0]), "Fallback");
}

TEST_F(ModelLoading, AUnitEffectMarksTheAtomicAndAnUnknownEffectGivesAnEmptyEffect) {
    RpClump* clump = LoadWritten("Unit", Box("property F effect=SkinnedObject\n"));
    ASSERT_NE(clump, nullptr);
    RpClumpForAllAtomics(clump, QNRw::AssignUserEffectFFP, nullptr);
    // The box has no skin but names a skinned effect. The atomic must carry this one flag alone,
    // unlike the skinned Puppet sample with its 0x18.
    EXPECT_EQ(GetAtomicEffectData(Atomics(clump)[0])->flags, SAtomicEffectData::FlagUnit);
    RpClump* unknown = LoadWritten("Unknown", Box("property F effect=NoSuchEffect\n"));
    RpClumpForAllAtomics(unknown, QNRw::AssignUserEffectFFP, nullptr);
    // The record holds a handle even though no such effect exists, and only Get tells the
    // difference. Code that checks IsEmpty alone would go on to use a null effect.
    EXPECT_FALSE(GetAtomicEffectData(Atomics(unknown)[0])->effect.IsEmpty());
    EXPECT_EQ(GetAtomicEffectData(Atomics(unknown)[0])->effect.Get(), nullptr);
}

// Reads the seed stored in the emitter's standard properties. With several emitters the last one
// visited would win, and with none the result is 0.
uint32_t Seed(RpAtomic* atomic) {
    uint32_t seed = 0;
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* e, void* data) {
            auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
            *static_cast<uint32_t*>(data) = standard->seed;
            return e;
        },
        &seed);
    return seed;
}

TEST_F(ModelLoading, EmitterSeedsComeFromTheExtensionsOwnGenerator) {
    RpClump* clump = LoadWritten("Seeded", Emitter(""));
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = Atomics(clump)[0];
    std::srand(5);
    const int first = std::rand();
    std::vector<uint32_t> seeds;
    for (int run = 0; run < 2; ++run) {
        // Seeding with the same value at the start of both runs must make the second 50 seeds
        // repeat the first 50.
        QNRw::SeedAtomicEmitterGenerator(42);
        for (int i = 0; i < 50; ++i) {
            QNRw::SeedAtomicEmitters(atomic, nullptr);
            seeds.push_back(Seed(atomic));
            // Seeds stay within 15 bits: 32767 is 2^15 - 1.
            EXPECT_LE(seeds.back(), 32767u);
        }
    }
    EXPECT_EQ(std::vector<uint32_t>(seeds.begin(), seeds.begin() + 50),
              std::vector<uint32_t>(seeds.begin() + 50, seeds.end()));
    // Keeps a generator that returns one constant value from passing the comparison of the two
    // runs.
    EXPECT_NE(seeds[0], seeds[1]);
    std::srand(5);
    EXPECT_EQ(std::rand(), first);  // the C library's sequence is untouched
}

// Builds an animation dictionary from its text source, loads the banner with that dictionary
// current, moves the animation on and checks that the reset returns to the starting matrix.
TEST_F(ModelLoading, TheUVAnimationDictionaryLetsTheBannerAnimateAndResetPutsItBack) {
    // Null, empty and missing paths all give null, without an exception reaching the caller.
    EXPECT_EQ(QNRw::LoadUVAnimDictionary(nullptr), nullptr);
    EXPECT_EQ(QNRw::LoadUVAnimDictionary(""), nullptr);
    EXPECT_EQ(QNRw::LoadUVAnimDictionary("Data\\Graphics\\Animations\\None.uva"), nullptr);
    QNTools::CUVAnimDescription animations;
    std::string error;
    ASSERT_TRUE(QNTools::ParseUVAnimDescription(
        QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "uvanimations" / "BannerStrip.txt"), animations,
        error))
        << error;
    dir.WriteFile("data/graphics/animations/bannerstrip.uva", QNTools::WriteUVAnimDictionary(animations, error));
    RtDict* dictionary = QNRw::LoadUVAnimDictionary("Data\\Graphics\\Animations\\BannerStrip.uva");
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(RtDictGetNumEntries(dictionary), 2);
    // The dictionary has to be current while the model is read, because that is when materials
    // look up their animations by name. It is taken away again straight after the load, so later
    // loads do not see it.
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), dictionary);
    RpClump* clump = LoadSample("BannerStrip");
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), nullptr);
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = Atomics(clump)[0];
    RpMaterial* cloth = nullptr;
    // Not every material need be animated, so the list is searched. If several were, the last
    // would be used.
    for (int32_t i = 0; i < atomic->geometry->matList.numMaterials; ++i)
        if (RpUVAnimMaterialIsAnimated(atomic->geometry->matList.materials[i]))
            cloth = atomic->geometry->matList.materials[i];
    ASSERT_NE(cloth, nullptr);
    // Setting the time changes no matrix by itself. The interpolators have to be applied before
    // the matrix is read, here and after the time is moved on.
    RpUVAnimMaterialSetCurrentTime(cloth, 0.0f);
    RpUVAnimMaterialApplyInterpolators(cloth);
    // Copied by value, because the next apply writes into the same matrix.
    const RwMatrix start = *RpUVAnimMaterialGetExtension(cloth)->uv[0];
    RpUVAnimMaterialAddAnimTime(cloth, 0.4f);
    RpUVAnimMaterialApplyInterpolators(cloth);
    // Proves that 0.4 of animation time really moved the matrix. Without this, the comparison
    // after the reset could hold with nothing having happened.
    EXPECT_NE(RpUVAnimMaterialGetExtension(cloth)->uv[0]->pos.x, start.pos.x);
    // The reset has to update the matrix as well as the time, since no apply follows it before the
    // checks.
    QNRw::ResetAtomicUVAnimation(atomic);
    EXPECT_EQ(RpUVAnimMaterialGetExtension(cloth)->uv[0]->pos.x, start.pos.x);
    EXPECT_EQ(RpUVAnimMaterialGetExtension(cloth)->uv[0]->pos.y, start.pos.y);
    RtDictDestroy(dictionary);
}

}  // namespace
