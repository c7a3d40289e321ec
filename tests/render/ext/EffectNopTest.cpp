/*
 * Checks that the effect from CreateEffectNop can stand in for a compiled D3DX effect. It has one
 * technique, its drawing calls succeed with a single pass, and its lookups answer null while the
 * value calls tried here fail. Each test gets a new effect from the fixture and talks to it only
 * through the ID3DXEffect interface.
 */
#include "render/ext/EffectNop.h"

#include <gtest/gtest.h>

namespace {

using namespace D3DX9;

class EffectNop : public testing::Test {
protected:
    // Drops the one reference that CreateEffectNop handed out, so a test that takes further
    // references must release them itself.
    ~EffectNop() override { effect->Release(); }
    ID3DXEffect* effect = QNRw::CreateEffectNop();
};

TEST_F(EffectNop, HasOneTechniqueThatValidatesAndIsTheOnlyOne) {
    const D3DXHANDLE technique = effect->GetCurrentTechnique();
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(effect->SetTechnique(technique), S_OK);
    EXPECT_EQ(effect->ValidateTechnique(technique), S_OK);
    EXPECT_EQ(effect->SetTechnique("other"), E_INVALIDARG);
    EXPECT_EQ(effect->ValidateTechnique(nullptr), E_INVALIDARG);
    // Starts out non-null, so that the later checks prove the call wrote to it.
    D3DXHANDLE next = "x";
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_EQ(next, technique);
    // Searching on from the only technique still succeeds; a null result marks the end of the
    // list.
    EXPECT_EQ(effect->FindNextValidTechnique(technique, &next), S_OK);
    EXPECT_EQ(next, nullptr);
    // Set again, because the failing call must also clear the output.
    next = "x";
    EXPECT_EQ(effect->FindNextValidTechnique("other", &next), E_INVALIDARG);
    EXPECT_EQ(next, nullptr);
}

TEST_F(EffectNop, DrawingSucceedsWithOnePass) {
    D3D9::UINT passes = 0;
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    // The pass count is optional, so a null pointer is accepted.
    EXPECT_EQ(effect->Begin(nullptr, 0), S_OK);
    EXPECT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(effect->OnLostDevice(), S_OK);
    EXPECT_EQ(effect->OnResetDevice(), S_OK);
}

TEST_F(EffectNop, LookupsAnswerNullAndValueOperationsFail) {
    EXPECT_EQ(effect->GetParameterByName(nullptr, "World"), nullptr);
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "World"), nullptr);
    EXPECT_EQ(effect->GetTechnique(0), nullptr);
    EXPECT_EQ(effect->GetPass(effect->GetCurrentTechnique(), 0), nullptr);
    EXPECT_EQ(effect->GetAnnotation(nullptr, 0), nullptr);
    EXPECT_EQ(effect->EndParameterBlock(), nullptr);
    EXPECT_FALSE(effect->IsParameterUsed(nullptr, nullptr));
    D3DXEFFECT_DESC desc;
    EXPECT_EQ(effect->GetDesc(&desc), E_FAIL);
    EXPECT_EQ(effect->SetFloat(nullptr, 1.0f), E_FAIL);
    EXPECT_EQ(effect->SetMatrix(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(effect->SetTexture(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(effect->SetStateManager(nullptr), E_FAIL);
    EXPECT_EQ(effect->GetDevice(nullptr), E_FAIL);
    EXPECT_EQ(effect->CloneEffect(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(effect->SetArrayRange(nullptr, 0, 1), E_FAIL);
}

TEST_F(EffectNop, AnswersBothEffectInterfacesAndCountsReferences) {
    void* out = nullptr;
    EXPECT_EQ(effect->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    for (const GUID& iid : {IID_IUnknown, IID_ID3DXBaseEffect, IID_ID3DXEffect}) {
        EXPECT_EQ(effect->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, effect);
        // QueryInterface raised the count from 1 to 2, so this release answers 1 and leaves the
        // fixture's reference in place.
        EXPECT_EQ(effect->Release(), 1u);
    }
    // Any non-null value will do; the refused query has to overwrite it with null.
    out = &out;
    EXPECT_EQ(effect->QueryInterface(IID_ID3DXEffectStateManager, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
