/*
 * Runs the same checks on the recording and the OpenGL device: the life of an event query, its
 * effect on Reset, and the V8U8 texture format. A query is created, issued and then polled with
 * GetData, which answers S_FALSE until the work before it is done. The recording interface can
 * also force delayed answers and a lost device.
 */
#include "platform/devices/d3d9/DeviceFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;

// Each back end's device: event queries and the V8U8 texture format.
class EventQuery : public testing::TestWithParam<BackEnd> {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()) << "no device of this back end"; }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }

    // The test parameter is set before the fixture is constructed, so the back end can be chosen
    // in a member initializer.
    DeviceFixture m_fixture{GetParam()};
};

TEST_P(EventQuery, OnlyEventQueriesExistAndANullOutAsksWhetherTheyDo) {
    // With a null out pointer nothing is created, so there is nothing to release.
    EXPECT_EQ(Device().CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(Device().CreateQuery(static_cast<D3DQUERYTYPE>(9), &query), D3DERR_NOTAVAILABLE);
    // A refused query must leave the caller's pointer null.
    EXPECT_EQ(query, nullptr);
    ASSERT_EQ(Device().CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    EXPECT_EQ(query->GetType(), D3DQUERYTYPE_EVENT);
    EXPECT_EQ(query->GetDataSize(), sizeof(BOOL));
    EXPECT_EQ(query->Issue(0x4), D3DERR_INVALIDCALL);
    // Zero proves that the test held the only reference.
    EXPECT_EQ(query->Release(), 0u);
}

TEST_P(EventQuery, AnIssuedQueryIsDoneOnceTheWorkBeforeItIs) {
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(Device().CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    BOOL done = 0;
    // A query that was not issued has nothing to wait for and answers at once.
    EXPECT_EQ(query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH), D3D_OK) << "never issued";
    m_fixture.BeginFrame(0xFF000000);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    HRESULT result = S_FALSE;
    // S_FALSE means try again. The limit turns an answer that does not come into a failed test
    // instead of a hang.
    for (int i = 0; i < 100000 && result == S_FALSE; ++i)
        result = query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH);
    EXPECT_EQ(result, D3D_OK);
    EXPECT_EQ(done, 1);
    Device().EndScene();
    query->Release();
}

TEST_P(EventQuery, TheDeviceCanOweNotYetAnswersAndALostDeviceAnswersLost) {
    m_fixture.Recording().SetQueryNotYetAnswers(2);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(Device().CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // A null buffer of size 0 asks only for the state. The two answers owed are used up here,
    // before the query's real state is reported.
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_FALSE);
    HRESULT result = S_FALSE;
    for (int i = 0; i < 100000 && result == S_FALSE; ++i)
        result = query->GetData(nullptr, 0, D3DGETDATA_FLUSH);
    EXPECT_EQ(result, D3D_OK);
    // The recording device has no work to wait for.
    if (GetParam() == BackEnd::Recording)
        EXPECT_EQ(m_fixture.Recording().Log().CountOf(Call::QueryGetData), 3u);
    m_fixture.Recording().LoseDevice();
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), D3DERR_DEVICELOST);
    query->Release();
}

TEST_P(EventQuery, ALiveQueryKeepsAResetFromWorking) {
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(Device().CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = m_fixture.Parameters();
    // Reset fails while a query is alive and works with the same settings once it is released.
    EXPECT_EQ(Device().Reset(&parameters), D3DERR_INVALIDCALL);
    query->Release();
    // Taken afresh, so nothing the refused Reset may have written carries over.
    parameters = m_fixture.Parameters();
    EXPECT_EQ(Device().Reset(&parameters), D3D_OK);
}

TEST_P(EventQuery, V8U8IsATextureFormatOfTheAdapter) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(m_fixture.Direct3D().GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(m_fixture.Direct3D().CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE,
                                                     D3DFMT_V8U8),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(4, 4, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Four texels of two bytes make 8; rows may be padded beyond that.
    EXPECT_GE(locked.Pitch, 8);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // Drawing with it uploads it on the OpenGL back end.
    m_fixture.BeginFrame(0xFF000000);
    EXPECT_EQ(Device().SetTexture(0, texture), D3D_OK);
    // Positions are already in screen space, so no matrices are needed. Six floats, 24 bytes, must
    // match the vertex format: four for XYZRHW and two for TEX1.
    const struct {
        float x, y, z, rhw, u, v;
    } triangle[3] = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {0, 8, 0, 1, 0, 1}};
    EXPECT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
    EXPECT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(triangle[0])), D3D_OK);
    Device().EndScene();
    // The device keeps a reference to a bound texture, so it is unbound before the test gives its
    // own back.
    Device().SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(BackEnds, EventQuery, testing::Values(BackEnd::Recording, BackEnd::OpenGL),
                         [](const testing::TestParamInfo<BackEnd>& info) {
                             return std::string(info.param == BackEnd::Recording ? "Recording" : "OpenGl");
                         });

}  // namespace
