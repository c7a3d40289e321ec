/*
 * Stands in for a render driver: SetUp points the device callbacks at three functions that log
 * state sets and primitives. The log is static because plain function pointers carry no fixture,
 * so SetUp empties it for each test. A state set goes both to the ordered list and to the map that
 * answers reads.
 */
#include "Im2DRecorder.h"

namespace RenderExtTest {

std::vector<Im2DRecorder::Primitive> Im2DRecorder::primitives;
std::vector<Im2DRecorder::StateSet> Im2DRecorder::states;
std::map<int32_t, uint32_t> Im2DRecorder::current;

namespace {

RwBool SetState(int32_t state, void* value) {
    const auto word = uint32_t(reinterpret_cast<uintptr_t>(value));
    Im2DRecorder::states.push_back({state, word});
    Im2DRecorder::current[state] = word;
    return 1;
}

// A state that was never set reads as 0, because indexing the map inserts a zero entry.
RwBool GetState(int32_t state, void* value) {
    *static_cast<uint32_t*>(value) = Im2DRecorder::current[state];
    return 1;
}

RwBool DrawPrimitive(int32_t type, RwIm2DVertex* vertices, int32_t count) {
    // The vertices are copied, so the record does not depend on the caller's array.
    Im2DRecorder::primitives.push_back({type, std::vector<RwIm2DVertex>(vertices, vertices + count)});
    return 1;
}

}  // namespace

void Im2DRecorder::SetUp() {
    primitives.clear();
    states.clear();
    current.clear();
    m_instance.device.zBufferNear = 0.25f;
    m_instance.device.setRenderState = SetState;
    m_instance.device.getRenderState = GetState;
    m_instance.device.im2DRenderPrimitive = DrawPrimitive;
    m_previous = g_rwEngineInstance;
    g_rwEngineInstance = &m_instance;
}

void Im2DRecorder::TearDown() {
    g_rwEngineInstance = m_previous;
}

}  // namespace RenderExtTest
