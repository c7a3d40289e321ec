/*
 * Compiles effect source on a device with the recording back end and checks what comes out: the
 * parameters, techniques, passes, annotations and shader tokens of a good effect, or the exact
 * error text of a bad one. Includes come from the fixture folder or from an in-memory map that
 * counts opens and closes, which lets the tests check that a failed compile closes what it opened.
 * A failed compile gives a null effect; one that succeeds belongs to the test, which releases it.
 * Several tests stand right at the compiler's limits on instructions, shaders, includes and text
 * size.
 */
#include "platform/devices/d3d9/DeviceFixture.h"
#include "platform/devices/d3dx9/EffectCompiler.h"
#include "platform/devices/d3dx9/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using namespace D3D9;
using namespace D3DX9;
using QNTest::CompileEffect;

// Base of the plain and the parameterised tests. Effects are released in the test bodies, so that
// none outlives m_device.
class EffectCompiler : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_device.Ready()); }
    IDirect3DDevice9& Device() { return m_device.Device(); }

    QNTest::DeviceFixture m_device{BackEnd::Recording};
};

std::string AnnotationString(ID3DXEffect& effect, D3DXHANDLE object, const char* name) {
    const char* text = nullptr;
    effect.GetString(effect.GetAnnotationByName(object, name), &text);
    return text ? text : "<none>";
}

// Queries one effect by index, name and semantic. The expected values mirror the fixture text and
// its include, so they have to change together.
TEST_F(EffectCompiler, TheFixtureAnswersAsWritten) {
    QNTest::FolderInclude include(QNTest::EffectFixtureFolder());
    std::string errors;
    ID3DXEffect* effect = CompileEffect(Device(), QNTest::EffectFixtureText(), &include, nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;

    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), S_OK);
    // The count takes in the parameter declared by the included file.
    EXPECT_EQ(desc.Parameters, 13u);
    EXPECT_EQ(desc.Techniques, 3u);

    // Names are case-sensitive, semantics are not.
    const D3DXHANDLE world = effect->GetParameterByName(nullptr, "World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "world"), nullptr);
    // The effect spells this semantic "World", yet "WORLD" finds it, while the name lookup with
    // "world" just above finds nothing.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "WORLD"), world);
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "diffuse0"),
              effect->GetParameterByName(nullptr, "Diffuse0Colour"));
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "Nothing"), nullptr);
    D3DXPARAMETER_DESC parameter;
    ASSERT_EQ(effect->GetParameterDesc(world, &parameter), S_OK);
    EXPECT_STREQ(parameter.Name, "World");
    EXPECT_STREQ(parameter.Semantic, "World");
    EXPECT_EQ(parameter.Class, D3DXPC_MATRIX_ROWS);
    EXPECT_EQ(parameter.Type, D3DXPT_FLOAT);
    EXPECT_EQ(parameter.Rows, 4u);
    EXPECT_EQ(parameter.Annotations, 1u);
    EXPECT_EQ(AnnotationString(*effect, world, "UIName"), "World matrix");

    // The included file's parameter comes first.
    const D3DXHANDLE light = effect->GetParameter(nullptr, 0);
    ASSERT_EQ(effect->GetParameterDesc(light, &parameter), S_OK);
    EXPECT_STREQ(parameter.Name, "LightColour");
    EXPECT_STREQ(parameter.Semantic, "LIGHT_DIRECT_DIFFUSE_0");

    // Initial values of every kind.
    D3DXVECTOR4 colour;
    ASSERT_EQ(effect->GetVector(effect->GetParameterByName(nullptr, "Diffuse0Colour"), &colour), S_OK);
    // Exact comparison works because 0.5 and 0.25, like -0.25 further down, have exact binary
    // values.
    EXPECT_EQ(colour.y, 0.5f);
    EXPECT_EQ(colour.z, 0.25f);
    // luminance, isUnit and priority start at values other than the expected ones, so a call that
    // reports success without writing its result is caught.
    float luminance = 0.0f;
    EXPECT_EQ(effect->GetFloat(effect->GetParameterBySemantic(nullptr, "Luminance"), &luminance), S_OK);
    EXPECT_EQ(luminance, 1.0f);
    BOOL isUnit = 0;
    EXPECT_EQ(effect->GetBool(effect->GetParameterByName(nullptr, "EffectProperty_IsUnit"), &isUnit), S_OK);
    EXPECT_EQ(isUnit, 1);
    int priority = 0;
    EXPECT_EQ(effect->GetInt(effect->GetParameterByName(nullptr, "EffectProperty_Priority"), &priority), S_OK);
    EXPECT_EQ(priority, -3);
    const char* ffp = nullptr;
    EXPECT_EQ(effect->GetString(effect->GetParameterByName(nullptr, "EffectProperty_FFPEffect"), &ffp), S_OK);
    EXPECT_STREQ(ffp, "SimpleObject");
    float uv[2] = {};
    EXPECT_EQ(effect->GetFloatArray(effect->GetParameterByName(nullptr, "UVOffset"), uv, 2), S_OK);
    EXPECT_EQ(uv[1], -0.25f);
    const D3DXHANDLE bones = effect->GetParameterBySemantic(nullptr, "bones");
    ASSERT_EQ(effect->GetParameterDesc(bones, &parameter), S_OK);
    EXPECT_EQ(parameter.Elements, 6u);
    // Six elements have the indices 0 to 5; asking for one more gives a null handle.
    EXPECT_NE(effect->GetParameterElement(bones, 5), nullptr);
    EXPECT_EQ(effect->GetParameterElement(bones, 6), nullptr);

    // Techniques, their annotations in both sign forms, passes.
    const char* names[] = {"Modern", "Classic", "fallback_Plain"};
    // Runs parallel to names: the second technique, Classic, is the one with two passes.
    const UINT passes[] = {1, 2, 1};
    for (UINT t = 0; t < 3; ++t) {
        const D3DXHANDLE technique = effect->GetTechnique(t);
        ASSERT_NE(technique, nullptr);
        // The lookups by index and by name must give the identical handle, not just handles that
        // describe the same technique.
        EXPECT_EQ(effect->GetTechniqueByName(names[t]), technique);
        D3DXTECHNIQUE_DESC techniqueDesc;
        ASSERT_EQ(effect->GetTechniqueDesc(technique, &techniqueDesc), S_OK);
        EXPECT_STREQ(techniqueDesc.Name, names[t]);
        EXPECT_EQ(techniqueDesc.Passes, passes[t]);
    }
    EXPECT_EQ(effect->GetTechnique(3), nullptr);
    EXPECT_EQ(AnnotationString(*effect, effect->GetTechnique(0), "Option"), "-NoPixelShader");
    EXPECT_EQ(AnnotationString(*effect, effect->GetTechnique(1), "Option"), "+NoPixelShader");
    D3DXPARAMETER_DESC annotation;
    ASSERT_EQ(effect->GetParameterDesc(effect->GetAnnotation(effect->GetTechnique(1), 0), &annotation), S_OK);
    EXPECT_EQ(annotation.Type, D3DXPT_STRING);
    // Annotations are described through the same GetParameterDesc as parameters, and this flag
    // tells the two apart.
    EXPECT_EQ(annotation.Flags, D3DXPARAMETER_ANNOTATION);
    const D3DXHANDLE lit = effect->GetPassByName(effect->GetTechnique(0), "Lit");
    ASSERT_NE(lit, nullptr);
    // Starts at -1 because the expected value is 0.
    int order = -1;
    EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(lit, "Order"), &order), S_OK);
    EXPECT_EQ(order, 0);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(effect->GetTechnique(2), 0), &pass), S_OK);
    // A pass written without a name reports a null pointer, not an empty string, so code that
    // prints pass names has to check for it.
    EXPECT_EQ(pass.Name, nullptr);
    // SetTechnique has not been called, so the first technique is the current one.
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
    // Zero means this was the last reference: none of the lookups above may have added one.
    EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectCompiler, HandlesOfAnotherKindOrNoHandleAtAllAreRefused) {
    QNTest::FolderInclude include(QNTest::EffectFixtureFolder());
    ID3DXEffect* effect = CompileEffect(Device(), QNTest::EffectFixtureText(), &include);
    ASSERT_NE(effect, nullptr);
    const D3DXHANDLE world = effect->GetParameterByName(nullptr, "World");
    float value = 0.0f;
    D3DXTECHNIQUE_DESC technique;
    // world is a valid handle, but a parameter's. Both technique calls have to look at the kind of
    // object behind a handle and not merely at whether it exists.
    EXPECT_EQ(effect->GetTechniqueDesc(world, &technique), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique(world), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetFloat(effect->GetTechnique(0), &value), D3DERR_INVALIDCALL);
    // D3DXHANDLE is a character pointer, so this addresses one byte past a valid handle; it
    // compiles but must match no object.
    EXPECT_EQ(effect->GetFloat(world + 1, &value), D3DERR_INVALIDCALL);
    // A name does not pass for a handle either; it has to be resolved first, for instance with
    // GetParameterByName.
    EXPECT_EQ(effect->GetFloat("Luminance", &value), D3DERR_INVALIDCALL);
    // Annotations are read-only; the wrong kind of value is refused.
    EXPECT_EQ(effect->SetString(effect->GetAnnotation(world, 0), "x"), D3DERR_INVALIDCALL);
    // World is a 4 x 4 float matrix, so neither a single float nor a string fits it.
    EXPECT_EQ(effect->SetFloat(world, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetString(world, "x"), D3DERR_INVALIDCALL);
    // Cloning answers with E_FAIL and not with the invalid-call code of the checks above.
    EXPECT_EQ(effect->CloneEffect(&Device(), nullptr), E_FAIL);
    effect->Release();
}

// text is the main source, which errors call "memory". message is the entire expected error with
// file, line and wording, so rewording a compiler message means changing it here as well.
struct CompileErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class EffectCompileErrors : public EffectCompiler, public ::testing::WithParamInterface<CompileErrorCase> {};

TEST_P(EffectCompileErrors, FailWithFileAndLine) {
    QNTest::MapInclude include;
    // Its second line is the broken one, so the error has to carry the include's own name and
    // line, Broken.fxh(2), and not the position of the #include.
    include.files["Broken.fxh"] = "float A;\nfloat B = ;\n";
    // Includes itself without end, so the nesting limit is what has to stop it.
    include.files["Self.fxh"] = "#include \"Self.fxh\"\n";
    std::string errors;
    ID3DXEffect* effect = CompileEffect(Device(), GetParam().text, &include, nullptr, &errors);
    EXPECT_EQ(effect, nullptr);
    // The whole string is compared, so a second message following the first would also fail the
    // case.
    EXPECT_EQ(errors, GetParam().message);
    // Checked after a failure, this shows that includes still open at the error were closed,
    // nested ones among them.
    EXPECT_EQ(include.opened, include.closed);
}

const CompileErrorCase kCompileErrors[] = {
    {"UnknownState", "technique T {\n pass {\n  ColourOp[0] = MODULATE;\n }\n}\n",
     "memory(3): unknown state 'ColourOp'"},
    {"StageOutOfRange", "technique T { pass {\n ColorOp[8] = MODULATE; } }",
     "memory(2): index of 'ColorOp' out of range (0 to 7)"},
    {"SamplerOutOfRange", "technique T { pass { MinFilter[16] = LINEAR; } }",
     "memory(1): index of 'MinFilter' out of range (0 to 15)"},
    {"UnterminatedString", "float A;\nstring Name = \"open;\n", "memory(2): unterminated string"},
    {"UnterminatedComment", "/* never\nclosed", "memory(1): unterminated comment"},
    {"UnknownConstant", "technique T { pass { SrcBlend = MODULATE; } }",
     "memory(1): unknown value 'MODULATE' for 'SrcBlend'"},
    {"MatrixForAFloat", "float4x4 M;\ntechnique T { pass { FogStart = <M>; } }",
     "memory(2): type mismatch: parameter 'M' cannot set 'FogStart'"},
    {"NumberForAMatrix", "technique T { pass { ViewTransform = 1; } }",
     "memory(1): type mismatch: 'ViewTransform' takes a parameter"},
    {"FloatForAnInteger", "technique T { pass { AlphaRef = 0.5; } }",
     "memory(1): type mismatch: 'AlphaRef' takes an integer"},
    {"UnknownParameter", "technique T { pass { Texture[0] = <Missing>; } }",
     "memory(1): unknown parameter 'Missing'"},
    {"ArrayTooLarge", "float4 Bones[4097];", "memory(1): array size must be 1 to 4096"},
    {"TooManyValues", "float2 A = {1, 2, 3};", "memory(1): too many initial values"},
    {"TooFewValues", "float3 A = {1, 2};", "memory(1): expected 3 initial values"},
    {"DeclaredTwice", "float A;\nint A;", "memory(2): parameter 'A' declared twice"},
    {"UnknownType", "double A;", "memory(1): unknown type 'double'"},
    {"StateWithoutIndex", "technique T { pass { Lighting[0] = TRUE; } }", "memory(1): 'Lighting' takes no index"},
    {"ErrorInAnInclude", "float Z;\n#include \"Broken.fxh\"\n", "Broken.fxh(2): number expected"},
    {"MissingInclude", "#include \"Missing.fxh\"\n", "memory(1): cannot open include \"Missing.fxh\""},
    {"IncludesTooDeep", "#include \"Self.fxh\"\n", "Self.fxh(1): includes nested deeper than 8"},
    {"OtherDirective", "#define A 1\n", "memory(1): only #include is supported"},
    {"TextAfterInclude", "#include \"Broken.fxh\" float A;\n", "memory(1): unexpected text after #include"},
    {"NumberOutOfRange", "float A = 1e39;", "memory(1): number out of range"},
    {"ArrayOfStrings", "string Names[2];", "memory(1): arrays of string are not supported"},
    {"AsmInstructionUnknown", "float A;\ntechnique T { pass { VertexShader = asm {\n vs_1_1\n\n frob r0, v0\n }; } }",
     "memory(5): vertex shader: unknown instruction 'frob'"},
    {"AsmTempOutOfRange", "vertexshader S = asm { vs_1_1\n mov r12, v0\n };",
     "memory(2): vertex shader: register 'r12' cannot be written here"},
    {"AsmConstantOutOfRange", "vertexshader S = asm { vs_1_1\n mov oPos, c[a0.x + 256]\n };",
     "memory(2): vertex shader: register 'c[a0.x + 256]' cannot be read here"},
    {"AsmInputOutOfRange", "vertexshader S = asm { vs_1_1\n dcl_position v16\n };",
     "memory(2): vertex shader: a declaration names an input register v0-v15"},
    {"AsmWithoutVersion", "vertexshader S = asm { // nothing\n };", "memory(1): vertex shader: no version line"},
    {"AsmPixelShaderVersion", "vertexshader S = asm { ps_1_1 };", "memory(1): vertex shader: unknown version 'ps_1_1'"},
    {"AsmUnterminated", "vertexshader S = asm {\n vs_1_1\n", "memory(1): unterminated asm block"},
    {"AsmWithoutBrace", "vertexshader S = asm vs_1_1;", "memory(1): '{' expected after asm"},
    {"CompiledShader", "technique T { pass { VertexShader = compile vs_1_1 Main(); } }",
     "memory(1): only asm { ... } vertex shaders are supported"},
    {"ShaderOfANumber", "technique T { pass { VertexShader = 3; } }", "memory(1): asm { ... } expected"},
    {"UnknownShader", "technique T { pass { VertexShader = <Missing>; } }",
     "memory(1): unknown vertex shader 'Missing'"},
    {"ParameterAsShader", "float4 P;\ntechnique T { pass { VertexShader = <P>; } }",
     "memory(2): unknown vertex shader 'P'"},
    {"ShaderNamedLikeAParameter", "float4 S;\nvertexshader S = asm { vs_1_1 };", "memory(2): 'S' declared twice"},
    {"PixelShaderAsm", "technique T { pass { PixelShader = asm { ps_1_1 }; } }",
     "memory(1): type mismatch: 'PixelShader' takes NULL"},
    {"ConstantOfAnInt", "int I;\ntechnique T { pass { VertexShaderConstant[0] = <I>; } }",
     "memory(2): type mismatch: parameter 'I' cannot set 'VertexShaderConstant'"},
    {"ConstantOfANumber", "technique T { pass { VertexShaderConstant4[0] = 1; } }",
     "memory(1): type mismatch: 'VertexShaderConstant4' takes a parameter"},
    {"ConstantPastTheLast", "float4 Bones[8];\ntechnique T { pass { VertexShaderConstantF[250] = <Bones>; } }",
     "memory(2): parameter 'Bones' runs past constant register 255"},
    {"ConstantIndexPastTheLast", "float4 A;\ntechnique T { pass { VertexShaderConstant[256] = <A>; } }",
     "memory(2): index of 'VertexShaderConstant' out of range (0 to 255)"},
};

// The case name becomes part of the test name, so a new case needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, EffectCompileErrors, ::testing::ValuesIn(kCompileErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// 129 instructions in a vs_1_1 block, 257 in a vs_2_0 one: one past each limit;
// and one shader more than an effect may hold.
TEST_F(EffectCompiler, AsmBlocksHoldAtMostTheirVersionsInstructions) {
    const auto effect = [](const char* version, int instructions) {
        std::string text = std::string("vertexshader S = asm {\n") + version + "\n";
        for (int i = 0; i < instructions; ++i)
            text += "add r0, r0, c1\n";
        return text + "};\n";
    };
    for (const auto& [version, limit] : {std::pair{"vs_1_1", 128}, std::pair{"vs_2_0", 256}}) {
        std::string errors;
        ID3DXEffect* fits = CompileEffect(Device(), effect(version, limit), nullptr, nullptr, &errors);
        EXPECT_NE(fits, nullptr) << errors;
        // The expectation above does not stop the test, so a failed compile reaches this point
        // with a null pointer.
        if (fits)
            fits->Release();
        EXPECT_EQ(CompileEffect(Device(), effect(version, limit + 1), nullptr, nullptr, &errors), nullptr);
        // Instruction number limit + 1 is the one refused, and it stands on line limit + 3: 131
        // for the limit of 128 and 259 for 256.
        EXPECT_EQ(errors, "memory(" + std::to_string(limit + 3) + "): vertex shader: more than " +
                              std::to_string(limit) + " instructions");
    }
    std::string many;
    for (uint32_t i = 0; i <= kMaxVertexShaders; ++i)
        many += "vertexshader S" + std::to_string(i) + " = asm { vs_1_1 };\n";
    std::string errors;
    EXPECT_EQ(CompileEffect(Device(), many, nullptr, nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "memory(65): more than 64 vertex shaders");
}

// The same shader written in a pass, through a variable and with the other
// spellings and comments gives the assembler's tokens; NULL gives none.
TEST_F(EffectCompiler, AsmVertexShadersGiveTheAssemblersTokens) {
    // The expected tokens come from calling the assembler directly, so the test holds the effect
    // compiler to the assembler's output and not to a fixed list of words.
    const char* const kShader = "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kShader, UINT(std::strlen(kShader)), nullptr, nullptr, 0, &code, nullptr), S_OK);
    const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
    // Copied before Release, because words points into the buffer.
    const std::vector<DWORD> expected(words, words + code->GetBufferSize() / sizeof(DWORD));
    code->Release();

    // The first three passes hold the same shader: written in place, taken from the variable, and
    // spelled with ASM in capitals, vs.1.1 and both comment forms. VERTEXSHADER in the second
    // shows that state names ignore case.
    const std::string text = std::string("vertexshader Named = asm {") + kShader +
                             "};\n"
                             "technique T {\n"
                             "  pass Inline { VertexShader = asm {\n" + kShader + "}; }\n"
                             "  pass Variable { VERTEXSHADER = <Named>; }\n"
                             "  pass Dotted { VertexShader = ASM { vs.1.1 // the same, commented\n"
                             "    dcl_position v0 ; the position\n"
                             "    m4x4 oPos, v0, c0\n    mov oD0, c4 }; }\n"
                             "  pass None { VertexShader = NULL; }\n"
                             "}\n";
    std::string errors;
    ID3DXEffect* effect = CompileEffect(Device(), text, nullptr, nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    const D3DXHANDLE technique = effect->GetTechnique(0);
    for (UINT pass = 0; pass < 4; ++pass) {
        D3DXPASS_DESC desc;
        ASSERT_EQ(effect->GetPassDesc(effect->GetPass(technique, pass), &desc), S_OK);
        // The pass that sets NULL must report a null pointer and not an empty shader.
        if (pass == 3) {
            EXPECT_EQ(desc.pVertexShaderFunction, nullptr);
            continue;
        }
        ASSERT_NE(desc.pVertexShaderFunction, nullptr) << desc.Name;
        // The pass description gives a pointer without a length, so as many tokens are read as are
        // expected. The last of them is the end token of the shader format, so a match also shows
        // that the pass's shader ends at the same place.
        const std::vector<DWORD> tokens(desc.pVertexShaderFunction, desc.pVertexShaderFunction + expected.size());
        EXPECT_EQ(tokens, expected) << desc.Name;
    }
    effect->Release();
}

// 75,000 parameters named p0 ... p74999, one a line, and a pass that reads the last.
std::string ManyParameters(const std::string& tail) {
    std::string text;
    for (int i = 0; i < 75000; ++i)
        text += "int p" + std::to_string(i) + ";\n";
    return text + tail;
}

TEST_F(EffectCompiler, SeventyFiveThousandParametersAreEachFoundByName) {
    std::string errors;
    // If each new name were compared with all those before it, 75,000 declarations would take
    // about 2.8 billion comparisons. A lookup that has become linear would therefore show in the
    // time this test takes.
    ID3DXEffect* effect =
        CompileEffect(Device(), ManyParameters("technique T { pass { AlphaRef = <p74999>; } }\n"), nullptr, nullptr,
                      &errors);
    ASSERT_NE(effect, nullptr) << errors;
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Parameters, 75000u);
    // Names count from 0 like the indices, so p74999 must sit at index 74999 if declaration order
    // is kept.
    EXPECT_EQ(effect->GetParameterByName(nullptr, "p74999"), effect->GetParameter(nullptr, 74999));
    effect->Release();

    // The repeated name is the very first one declared, so the duplicate check has to reach back
    // over the whole list.
    EXPECT_EQ(CompileEffect(Device(), ManyParameters("float p0;\n"), nullptr, nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "memory(75001): parameter 'p0' declared twice");
}

TEST_F(EffectCompiler, IncludeCountAndTextSizeAreBounded) {
    QNTest::MapInclude include;
    // Holds nothing but a comment, so the number of includes is the one thing that can fail.
    include.files["One.fxh"] = "// nothing\n";
    std::string many;
    for (int i = 0; i < 65; ++i)
        many += "#include \"One.fxh\"\n";
    std::string errors;
    EXPECT_EQ(CompileEffect(Device(), many, &include, nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "memory(65): more than 64 includes");

    // This is 524288 bytes, half the limit. Two copies make exactly 1048576, and the main text's
    // own bytes take the total over it, so the error falls on the second include.
    include.files["Big.fxh"] = std::string(1u << 19, ' ');
    EXPECT_EQ(CompileEffect(Device(), "#include \"Big.fxh\"\n#include \"Big.fxh\"\n", &include, nullptr, &errors),
              nullptr);
    EXPECT_EQ(errors, "memory(2): effect text with its includes larger than 1048576 bytes");
    // Covers both failures above, since the same include object served them and its counts carry
    // on.
    EXPECT_EQ(include.opened, include.closed);

    // The explicit length of 23 keeps the zero byte and what follows it; without it the string
    // would end at "One.fxh" and the compiler would see an unterminated name instead.
    const std::string zero("#include \"One.fxh\0.fx\"\n", 23);
    EXPECT_EQ(CompileEffect(Device(), zero, &include, nullptr, &errors), nullptr);
    EXPECT_EQ(errors, "memory(1): control character in an #include name");
}

TEST_F(EffectCompiler, AnIncludeHandlerThatThrowsLetsTheExceptionPassAndLeaksNothing) {
    QNTest::MapInclude include;
    include.files["Outer.fxh"] = "float A;\n#include \"Inner.fxh\"\n";
    // Outer.fxh opens normally and is still being read when the request for Inner.fxh throws, so
    // there is an open include to clean up at that moment.
    include.throwFor = "Inner.fxh";
    const std::string text = "float B;\n#include \"Outer.fxh\"\ntechnique T { pass { FogStart = <B>; } }\n";
    ID3DXEffect* effect = nullptr;
    EXPECT_THROW(D3DXCreateEffect(&Device(), text.data(), UINT(text.size()), nullptr, &include, 0, nullptr, &effect,
                                  nullptr),
                 std::runtime_error);
    EXPECT_EQ(effect, nullptr);
    // The open that throws is not counted. The single successful one, for Outer.fxh, must be
    // matched by a close even though the exception leaves the compiler.
    EXPECT_EQ(include.opened, 1);
    EXPECT_EQ(include.closed, 1);
}

TEST_F(EffectCompiler, EveryTruncationOfTheFixtureFailsCleanlyOrCompiles) {
    QNTest::FolderInclude include(QNTest::EffectFixtureFolder());
    const std::string text = QNTest::EffectFixtureText();
    // Starts at 1 because empty text has its own check below. Either outcome is accepted, so the
    // test is that the compiler returns for each prefix without crashing or hanging; a prefix that
    // happens to be complete yields an effect, which is released.
    for (size_t length = 1; length < text.size(); ++length) {
        ID3DXEffect* effect = CompileEffect(Device(), text.substr(0, length), &include);
        if (effect)
            effect->Release();
    }
}

TEST_F(EffectCompiler, MacrosAndEmptyTextAreRefused) {
    const std::string text = "float A;";
    // The null pair ends the macro list. Given a list with an entry in it, the call must fail and
    // not quietly compile without the macros.
    const D3DXMACRO macros[] = {{"A", "1"}, {nullptr, nullptr}};
    ID3DXEffect* effect = nullptr;
    EXPECT_EQ(D3DXCreateEffect(&Device(), text.data(), UINT(text.size()), macros, nullptr, 0, nullptr, &effect,
                               nullptr),
              D3DERR_INVALIDCALL);
    // The pointer is valid here, so it is the length of 0 that has to be refused.
    EXPECT_EQ(D3DXCreateEffect(&Device(), text.data(), 0, nullptr, nullptr, 0, nullptr, &effect, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(effect, nullptr);
}

}  // namespace
