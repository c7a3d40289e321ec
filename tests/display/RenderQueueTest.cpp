/*
 * Runs CRenderQueue against a table of fake operations and judges it mostly by the order of
 * entries in a log. Plain structs take the place of effects and atomics, cast to the engine's
 * pointer types. The operations that begin, end, draw or set state write to the log of the running
 * fixture, while the others answer from the structs. Each test starts a frame, queues atomics and
 * then either renders and compares the log or asks the queue for its groups. Two shadow tests
 * probe the coverage that the queue marks while it draws casters.
 */
#include "display/DisplayLogic.h"
#include "display/RenderQueue.h"
#include "display/shadow/ShadowCoverage.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwTypes.h"
#include "render/ext/AtomicEffectData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using ED::CRenderQueue;
using ED::SRenderQueueShared;
using QNRw::CEffect;

// The queue sees this as a CEffect pointer and learns about it through the operations. The
// defaults give a usable effect with sort key 0 and no shadow effect, so a test states just what
// differs.
struct SFakeEffect {
    std::string name;
    uint32_t flags = CRenderQueue::FlagUsable;
    uint32_t sortKey = 0;
    SFakeEffect* shadow = nullptr;
    bool canBegin = true;
};

// The expected logs rely on the default of data.colour: its fourth component is never set here and
// must come out as 255, as in "factor 200,255".
struct SFakeAtomic {
    std::string name;
    SFakeEffect* effect = nullptr;
    bool hasCallBack = true;
    QNRw::SAtomicEffectData data;
    RwMatrix world{};
    RpClump* clump = nullptr;
    RwSphere sphere{};
    // Null makes the shadow coverage fall back to the sphere instead of the triangles.
    const RpGeometry* geometry = nullptr;
};

// Every operation of the queue goes into one log.
std::vector<std::string>* g_log = nullptr;

// The result is a token to pass around and hand back to Fake. It must not be dereferenced as a
// CEffect, since no such object lies behind it.
CEffect* AsEffect(SFakeEffect* effect) {
    return reinterpret_cast<CEffect*>(effect);
}
const SFakeEffect* Fake(const CEffect* effect) {
    return reinterpret_cast<const SFakeEffect*>(effect);
}
SFakeAtomic* Fake(RpAtomic* atomic) {
    return reinterpret_cast<SFakeAtomic*>(atomic);
}
void Log(const std::string& text) {
    g_log->push_back(text);
}

// The entries are positional and must follow the member order of SRenderQueueOps. The lambdas
// capture nothing, so they reach the running test through g_log. The constants 30 and 0 are the
// ground heights that the shadow tests subtract.
const ED::SRenderQueueOps FakeOps{
    [](RpAtomic* atomic) -> const QNRw::SAtomicEffectData* { return &Fake(atomic)->data; },
    [](RpAtomic* atomic) { return AsEffect(Fake(atomic)->effect); },
    [](const CEffect* effect) { return Fake(effect)->flags; },
    [](const CEffect* effect) { return Fake(effect)->sortKey; },
    [](CEffect* effect) { return AsEffect(Fake(effect)->shadow); },
    [](CEffect* effect) {
        // Logged before the answer is given, so a refused begin leaves a trace as well.
        Log((Fake(effect)->canBegin ? "begin " : "cannot begin ") + Fake(effect)->name);
        return Fake(effect)->canBegin;
    },
    [](CEffect* effect) { Log("end " + Fake(effect)->name); },
    [](CEffect* effect, const float colour[4]) {
        char text[96];
        std::snprintf(text, sizeof text, "colour %s %.2f %.2f %.2f %.2f", Fake(effect)->name.c_str(), colour[0],
                      colour[1], colour[2], colour[3]);
        Log(text);
    },
    [](CEffect* effect, const RwMatrix& matrix) {
        char text[96];
        std::snprintf(text, sizeof text, "matrix %s z %.1f", Fake(effect)->name.c_str(), matrix.pos.z);
        Log(text);
    },
    [](RpAtomic* atomic) { return Fake(atomic)->hasCallBack; },
    [](RpAtomic* atomic) { Log("draw " + Fake(atomic)->name); },
    [](RpAtomic* atomic) { Log("default " + Fake(atomic)->name); },
    [](uint32_t state, uint32_t value) { Log("state " + std::to_string(state) + "=" + std::to_string(value)); },
    [](const RwRGBA* colour) {
        // The queue passes null to put the default factor back after group 0.
        Log(colour ? "factor " + std::to_string(colour->red) + "," + std::to_string(colour->alpha) : "factor default");
    },
    [](QNRw::IEffects*, bool forced) { Log(forced ? "forced" : "own"); },
    [](RpAtomic* atomic) -> const RwMatrix* { return &Fake(atomic)->world; },
    [](RpAtomic* atomic) { return Fake(atomic)->clump; },
    [](RpClump*) { return 30.0f; },
    [](float, float) { return 0.0f; },
    [](RpAtomic* atomic) -> const RwSphere* { return &Fake(atomic)->sphere; },
    [](RpAtomic* atomic) { return Fake(atomic)->geometry; },
};

class StoredGround final : public ED::IClumpDisplayInfo {
public:
    // 12 differs from the 30 of the clump operation, so the logged matrix tells which height was
    // used: 40 - 12 = 28 against 40 - 30 = 10.
    void Get(const RpClump*, ED::SClumpDisplayInfo& info) override {
        info.hasGroundHeight = true;
        info.groundHeight = 12.0f;
    }
};

class RenderQueue : public testing::Test {
protected:
    // The operations need g_log before a queue runs. Queues are locals of the test bodies, so they
    // are gone before the destructor clears the pointer.
    RenderQueue() {
        g_log = &m_log;
        m_shared.ops = &FakeOps;
    }
    ~RenderQueue() override { g_log = nullptr; }

    SFakeEffect& Effect(const std::string& name, uint32_t flags = CRenderQueue::FlagUsable, uint32_t key = 0) {
        // The braces fill name, flags and sortKey in declaration order, while shadow and canBegin
        // keep their defaults. A field inserted before these three would shift the values.
        return m_effects.emplace_back(SFakeEffect{name, flags, key});
    }
    RpAtomic* Atomic(const std::string& name, SFakeEffect* effect) {
        SFakeAtomic& atomic = m_atomics.emplace_back();
        atomic.name = name;
        atomic.effect = effect;
        return reinterpret_cast<RpAtomic*>(&atomic);
    }
    void BeginFrame(std::initializer_list<CRenderQueue*> queues) {
        // The queues of a frame draw their group numbers from one counter, so it goes back to 0
        // once, before the first Begin. A reset between queues could give two effects the same
        // number.
        m_shared.nextGroup = 0;
        for (CRenderQueue* queue : queues)
            queue->Begin();
        // Entries of an earlier frame go away here, so a later comparison covers this frame alone.
        m_log.clear();
    }

    std::vector<std::string> m_log;
    SRenderQueueShared m_shared;
    // A deque keeps references to its elements valid when emplace_back adds more. Tests hold
    // effects by reference and queues hold atomics by pointer while others are still being made,
    // which a growing vector would break.
    std::deque<SFakeEffect> m_effects;
    std::deque<SFakeAtomic> m_atomics;
};

using Log_ = std::vector<std::string>;

// Adding x gives effect a group 1, adding y gives b group 2, and z finds a's number already given
// although another queue gave it. The atomic without effect goes to group 0. The second round
// repeats the same numbers, so nothing carries over from the frame before.
TEST_F(RenderQueue, TwoQueuesOfOneFrameGiveOneEffectTheSameGroup) {
    CRenderQueue first(nullptr, &m_shared);
    CRenderQueue second(nullptr, &m_shared);
    SFakeEffect& a = Effect("a");
    SFakeEffect& b = Effect("b");
    for (int frame = 0; frame < 2; ++frame) {
        BeginFrame({&first, &second});
        first.Add(Atomic("x", &a));
        second.Add(Atomic("y", &b));
        second.Add(Atomic("z", &a));
        first.Add(Atomic("w", nullptr));
        EXPECT_EQ(first.GetGroup(AsEffect(&a)), 1) << frame;
        EXPECT_EQ(second.GetGroup(AsEffect(&a)), 1) << frame;
        EXPECT_EQ(second.GetGroup(AsEffect(&b)), 2) << frame;
        // The first queue never received an atomic with b, yet it answers the number the second
        // queue caused.
        EXPECT_EQ(first.GetGroup(AsEffect(&b)), 2) << frame;
        EXPECT_EQ(second.GetGroupAtomics(1).size(), 1u);
        EXPECT_EQ(first.GetGroupAtomics(0).size(), 1u);
        EXPECT_EQ(first.Size(), 2u);
        // Groups 0, 1 and 2 are counted even though group 0 of this queue is empty.
        EXPECT_EQ(second.GetGroupCount(), 3u);
    }
}

// The sort keys 9 and 1 oppose the order of adding, so "early" must be drawn before "late"
// although it was queued after it. Group 0 comes before both and before the effects are forced.
// The silent atomic sits in group 0 as well, but having no callback it leaves no entry.
TEST_F(RenderQueue, WithEveryPassTheAtomicsWithoutEffectDrawFirstInTheirColour) {
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& late = Effect("late", CRenderQueue::FlagUsable, 9);
    SFakeEffect& early = Effect("early", CRenderQueue::FlagUsable, 1);
    BeginFrame({&queue});
    queue.Add(Atomic("l", &late));
    queue.Add(Atomic("plain", nullptr));
    queue.Add(Atomic("e", &early));
    RpAtomic* silent = Atomic("silent", nullptr);
    Fake(silent)->hasCallBack = false;
    queue.Add(silent);
    // Element 0 is "plain", the first atomic added without an effect. Its colour changes after
    // Add, so the expected 200 also shows that the colour is read at Render.
    Fake(queue.GetGroupAtomics(0)[0])->data.colour[0] = 200;
    queue.Render(CRenderQueue::AllPasses, 0);
    EXPECT_EQ(m_log, (Log_{"factor 200,255", "draw plain", "factor default", "forced", "begin early", "draw e",
                           "end early", "begin late", "draw l", "end late", "own"}));

    // Another pass leaves group 0 alone and draws the effects sharing a bit with it.
    m_log.clear();
    queue.Render(0x8, 0);
    EXPECT_EQ(m_log, (Log_{"forced", "begin early", "draw e", "end early", "begin late", "draw l", "end late", "own"}));
    m_log.clear();
    // The second argument takes bits away from the pass. With 0x8 removed from 0x8 nothing is left
    // to match, yet the forcing and its undoing still happen as a pair.
    queue.Render(0x8, 0x8);
    EXPECT_EQ(m_log, (Log_{"forced", "own"}));
}

// Both effects match the pass, and the broken one comes first through its key of 0. Its refusal
// must not stop the group after it, and an end without a begin would be unbalanced. The callback
// count of 1 for two groups shows that the refused group is not counted in addition to the good
// one.
TEST_F(RenderQueue, AGroupWhoseEffectCannotBeginIsSkippedWithoutAnEnd) {
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& broken = Effect("broken");
    broken.canBegin = false;
    SFakeEffect& good = Effect("good", CRenderQueue::FlagUsable, 1);
    BeginFrame({&queue});
    queue.Add(Atomic("b", &broken));
    queue.Add(Atomic("g", &good));
    int heard = 0;
    queue.Render(
        CRenderQueue::FlagUsable, 0, [](CEffect*, void* data) { ++*static_cast<int*>(data); }, &heard);
    EXPECT_EQ(m_log, (Log_{"forced", "cannot begin broken", "begin good", "draw g", "end good", "own"}));
    EXPECT_EQ(heard, 1);
}

// One way of drawing: flags join FlagUsable on the effect, marker and player go into the atomic's
// data, and log holds the entries expected between begin and end.
struct SDrawingCase {
    const char* name;
    uint32_t flags;
    uint8_t marker;
    uint8_t player;
    Log_ log;
};

class RenderQueueDrawing : public RenderQueue, public testing::WithParamInterface<SDrawingCase> {};

TEST_P(RenderQueueDrawing, DrawsTheGroupInItsWay) {
    const SDrawingCase& c = GetParam();
    // Set to 3 so that the cases with player 3 match the viewer and the case with player 2 does
    // not.
    m_shared.viewingPlayer = 3;
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& effect = Effect("e", CRenderQueue::FlagUsable | c.flags);
    BeginFrame({&queue});
    RpAtomic* atomic = Atomic("a", &effect);
    QNRw::SAtomicEffectData& data = Fake(atomic)->data;
    data.flags = c.marker;
    data.player = c.player;
    // The components reach the effect divided by 255, so 255, 0 and 51 read 1.00, 0.00 and 0.20.
    // The fourth keeps its default and reads 1.00.
    data.colour[0] = 255;
    data.colour[1] = 0;
    data.colour[2] = 51;
    queue.Add(atomic);
    queue.Render(CRenderQueue::FlagUsable, 0);
    Log_ expected{"forced", "begin e"};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    expected.insert(expected.end(), {"end e", "own"});
    EXPECT_EQ(m_log, expected);
}

// Marking needs both sides to agree. Effect flag 0x400 goes with marker 2 whatever the player, and
// 0x100 goes with marker 4 if the player is the viewing one. Crossed pairs, such as 0x100 with
// marker 2, draw unmarked even for player 3. State 52 goes back to 0 after the draw, so marking
// does not spill over to the next atomic.
INSTANTIATE_TEST_SUITE_P(
    Ways, RenderQueueDrawing,
    testing::Values(
        SDrawingCase{"Plain", 0, 2, 0, {"draw a"}},
        SDrawingCase{"PlayerColour", 0x80000, 0, 0, {"colour e 1.00 0.00 0.20 1.00", "draw a"}},
        SDrawingCase{"MarkAlways", 0x400, 2, 0, {"state 52=1", "draw a", "state 52=0"}},
        SDrawingCase{"UnmarkedAtomic", 0x400, 4, 3, {"draw a"}},
        SDrawingCase{"MarkViewingPlayer", 0x100, 4, 3, {"state 52=1", "draw a", "state 52=0"}},
        SDrawingCase{"OtherPlayer", 0x100, 4, 2, {"draw a"}},
        SDrawingCase{"ByPlayerNotAlways", 0x100, 2, 3, {"draw a"}},
        SDrawingCase{"ColourAndMark", 0x80400, 2, 0,
                     {"colour e 1.00 0.00 0.20 1.00", "state 52=1", "draw a", "state 52=0"}}),
    [](const testing::TestParamInfo<SDrawingCase>& info) { return std::string(info.param.name); });

TEST_F(RenderQueue, TheExcludeMaskTurnsStencilMarkingOff) {
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& effect = Effect("e", CRenderQueue::FlagUsable | 0x400);
    BeginFrame({&queue});
    RpAtomic* atomic = Atomic("a", &effect);
    Fake(atomic)->data.flags = CRenderQueue::MarkAlways;
    queue.Add(atomic);
    // 0x500 covers both marking flags, 0x100 and 0x400. The effect carries one of them and is
    // still drawn, so the mask removes the marking and not the effect.
    queue.Render(CRenderQueue::FlagUsable, 0x500);
    EXPECT_EQ(m_log, (Log_{"forced", "begin e", "draw a", "end e", "own"}));
}

// Casters are drawn with the shadow effect of their own effect, through the default operation and
// not their callback. Atomics without an effect, without a shadow effect or with an unusable one
// are left out. All keys are 0, and the groups come out in the order they were queued.
TEST_F(RenderQueue, ShadowCastersDrawWithTheUsableShadowEffects) {
    StoredGround ground;
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& unusable = Effect("unusable", 0);
    SFakeEffect& flat = Effect("flat");
    SFakeEffect& lifted = Effect("lifted", CRenderQueue::FlagUsable | CRenderQueue::FlagShadowAboveGround);
    SFakeEffect& small = Effect("small", CRenderQueue::FlagUsable | CRenderQueue::FlagNoShadowOnSmallMap);
    SFakeEffect& noShadow = Effect("noShadow");
    SFakeEffect& a = Effect("a");
    a.shadow = &unusable;
    SFakeEffect& b = Effect("b");
    b.shadow = &flat;
    SFakeEffect& c = Effect("c");
    c.shadow = &lifted;
    SFakeEffect& d = Effect("d");
    d.shadow = &small;
    BeginFrame({&queue});
    queue.Add(Atomic("plain", nullptr));
    queue.Add(Atomic("none", &noShadow));
    queue.Add(Atomic("a1", &a));
    queue.Add(Atomic("b1", &b));
    // Without a clump the ground height is the 0 of the position operation, so the matrix keeps
    // its z of 40.
    RpAtomic* free = Atomic("c1", &c);
    Fake(free)->world.pos.z = 40.0f;
    queue.Add(free);
    RpAtomic* inClump = Atomic("c2", &c);
    Fake(inClump)->world.pos.z = 40.0f;
    // The clump operations ignore what they are given, so any address that is not null will do.
    Fake(inClump)->clump = reinterpret_cast<RpClump*>(&m_log);
    queue.Add(inClump);
    queue.Add(Atomic("d1", &d));

    queue.RenderShadowCasters();
    EXPECT_EQ(m_log, (Log_{"forced", "begin flat", "default b1", "end flat", "begin lifted", "matrix lifted z 40.0",
                           "default c1", "matrix lifted z 10.0", "default c2", "end lifted", "begin small",
                           "default d1", "end small", "own"}));

    // A stored ground height wins over the clump's frame; a small shadow map drops "small".
    m_shared.smallShadowMap = true;
    // The lookup applies to casters with a clump: c2 now lands at 40 - 12 = 28, while c1, which
    // has none, stays at 40.
    m_shared.clumpInfo = &ground;
    m_log.clear();
    queue.RenderShadowCasters();
    EXPECT_EQ(m_log, (Log_{"forced", "begin flat", "default b1", "end flat", "begin lifted", "matrix lifted z 40.0",
                           "default c1", "matrix lifted z 28.0", "default c2", "end lifted", "own"}));
}

// The drawn casters' spheres mark the coverage, those of shadows above the
// ground lowered as their matrices are; casters not drawn mark nothing.
TEST_F(RenderQueue, ShadowCastersMarkTheCoverageWhereTheyAreDrawn) {
    // The flat shadow keeps the caster's height, so b1 lands at (300 + 40) / 1000 = 0.34. The
    // lifted one loses the ground height of 30, so c1 lands at (500 + 40 - 30) / 1000 = 0.51.
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& unusable = Effect("unusable", 0);
    SFakeEffect& flat = Effect("flat");
    SFakeEffect& lifted = Effect("lifted", CRenderQueue::FlagUsable | CRenderQueue::FlagShadowAboveGround);
    SFakeEffect& a = Effect("a");
    a.shadow = &unusable;
    SFakeEffect& b = Effect("b");
    b.shadow = &flat;
    SFakeEffect& c = Effect("c");
    c.shadow = &lifted;
    const auto add = [&](const char* name, SFakeEffect* effect, float x, float z) {
        RpAtomic* atomic = Atomic(name, effect);
        // Sphere and matrix share one position, since the sphere marks the coverage and the matrix
        // places the drawn shadow. Both have to be lowered by the same amount.
        Fake(atomic)->sphere = {{x, 500.0f, z}, 5.0f};
        Fake(atomic)->world.pos = {x, 500.0f, z};
        Fake(atomic)->clump = reinterpret_cast<RpClump*>(&m_log);  // ground 30
        queue.Add(atomic);
    };
    BeginFrame({&queue});
    add("a1", &a, 100.0f, 0.0f);
    add("b1", &b, 300.0f, 40.0f);
    add("c1", &c, 500.0f, 40.0f);

    // u = (x + z) / 1000: the light shears heights along x.
    D3DX9::D3DXMATRIX map{};
    // Points are row vectors, so column 0 gathers x from row 0 and z from row 2.
    map.m[0][0] = map.m[2][0] = 0.001f;
    map.m[1][1] = 0.001f;
    map.m[2][2] = map.m[3][3] = 1.0f;
    ED::CShadowCoverage coverage;
    coverage.Reset(map, 1024);
    queue.RenderShadowCasters(&coverage);
    const auto touches = [&coverage](float u) {
        // The probe lies at height 0, where u is x / 1000 alone. It is a box 4 wide around the
        // wanted u, at the y of 500 where the casters stand.
        const float min[3] = {u * 1000.0f - 2.0f, 498.0f, 0.0f}, max[3] = {u * 1000.0f + 2.0f, 502.0f, 0.0f};
        return coverage.Touches(min, max);
    };
    EXPECT_FALSE(touches(0.1f));   // a1: its shadow effect is not usable
    EXPECT_TRUE(touches(0.34f));   // b1 at its height
    EXPECT_TRUE(touches(0.51f));   // c1 lowered by the ground, 30
    EXPECT_FALSE(touches(0.54f));  // where c1 would be without
}

// A rigid caster marks the map under its triangles only; one without such
// a geometry (skinned, morphed) under its whole sphere.
TEST_F(RenderQueue, RigidCastersMarkTheCoverageUnderTheirTriangles) {
    // Placed at (300, 500, 40), the triangle covers x + z from 340 to 350 and y from 500 to 510.
    // The sphere is far larger than it on purpose, so the two ways of marking can be told apart.
    RwV3d verts[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    RpMorphTarget target{};
    target.verts = verts;
    RpTriangle triangle{{0, 1, 2}, 0};
    RpGeometry geometry{};
    geometry.numTriangles = 1;
    geometry.numVertices = 3;
    // A single morph target makes the geometry count as rigid, so its vertices can be used as they
    // are.
    geometry.numMorphTargets = 1;
    geometry.triangles = &triangle;
    geometry.morphTarget = &target;

    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& flat = Effect("flat");
    SFakeEffect& a = Effect("a");
    a.shadow = &flat;
    // u = (x + z) / 1000: the light shears heights along x.
    D3DX9::D3DXMATRIX map{};
    map.m[0][0] = map.m[2][0] = 0.001f;
    map.m[1][1] = 0.001f;
    map.m[2][2] = map.m[3][3] = 1.0f;
    const auto touches = [](const ED::CShadowCoverage& coverage, float x) {
        // At y 504 the slanted edge has come in to 346, so the probe around 343 still meets the
        // triangle.
        const float min[3] = {x - 2.0f, 503.0f, 0.0f}, max[3] = {x + 2.0f, 505.0f, 0.0f};
        return coverage.Touches(min, max);
    };
    for (const bool rigid : {true, false}) {
        SCOPED_TRACE(rigid ? "rigid" : "sphere");
        // The frame is begun again in each round. Otherwise the atomic of the rigid round would
        // still be queued and would mark its triangle in the sphere round too.
        BeginFrame({&queue});
        RpAtomic* atomic = Atomic("a1", &a);
        Fake(atomic)->sphere = {{300.0f, 500.0f, 40.0f}, 200.0f};
        // The fake's matrix starts as zeros, which would collapse the triangle to one point, so
        // the axes have to be set to identity.
        Fake(atomic)->world.right = {1, 0, 0};
        Fake(atomic)->world.up = {0, 1, 0};
        Fake(atomic)->world.at = {0, 0, 1};
        Fake(atomic)->world.pos = {300.0f, 500.0f, 40.0f};
        Fake(atomic)->geometry = rigid ? &geometry : nullptr;
        queue.Add(atomic);
        ED::CShadowCoverage coverage;
        coverage.Reset(map, 1024);
        queue.RenderShadowCasters(&coverage);
        EXPECT_TRUE(touches(coverage, 343.0f));  // the triangle, moved by its height
        // 480 and 200 lie 140 to either side of the centre at 340. That is inside the sphere's
        // radius of 200 and well outside the triangle.
        EXPECT_EQ(touches(coverage, 480.0f), !rigid);
        EXPECT_EQ(touches(coverage, 200.0f), !rigid);
    }
}

// Atomics with the default effect join group 0 like those without any effect, so the first other
// effect gets number 1.
TEST_F(RenderQueue, BeginEmptiesTheGroupsAndKeepsTheDefaultEffectInGroupZero) {
    SFakeEffect& fallback = Effect("default");
    m_shared.defaultEffect = AsEffect(&fallback);
    CRenderQueue queue(nullptr, &m_shared);
    SFakeEffect& other = Effect("other");
    BeginFrame({&queue});
    queue.Add(Atomic("d", &fallback));
    queue.Add(Atomic("o", &other));
    EXPECT_EQ(queue.GetGroupAtomics(0).size(), 1u);
    EXPECT_EQ(queue.GetGroup(AsEffect(&other)), 1);
    BeginFrame({&queue});
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.GetGroupCount(), 1u);
    EXPECT_TRUE(queue.GetGroupAtomics(0).empty());
    // An effect not yet added in this frame answers -1, even though it had number 1 in the frame
    // before. The default effect needs no Add to have its 0.
    EXPECT_EQ(queue.GetGroup(AsEffect(&other)), -1);
    EXPECT_EQ(queue.GetGroup(AsEffect(&fallback)), 0);
}

}  // namespace
