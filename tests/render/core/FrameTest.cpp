/*
 * Checks the frame hierarchy: its links, its lazily computed world matrices, the objects attached
 * to frames, cloning and plugin blocks. An edit only marks a frame and puts its root on the
 * engine's dirty list; RwFrameGetWorldMatrix or RwFrameSyncDirty does the computing later, and the
 * sync also tells the objects and empties the list. Most checks therefore follow the order edit,
 * read or sync, then look at DirtyRoots and the flags. The bounding-box tests at the end need no
 * engine.
 */
#include "render/core/RwBBox.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwObjectHasFrame.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Frame : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
};

// The roots on the dirty-frame list, front first.
std::vector<RwFrame*> DirtyRoots() {
    std::vector<RwFrame*> roots;
    RwLLLink* head = &g_rwEngineInstance->dirtyFrameList.link;
    // The list is circular, so the walk ends on coming back to the head, which belongs to no frame
    // and must not be turned into one.
    for (RwLLLink* link = head->next; link != head; link = link->next)
        roots.push_back(RW_LINK_OWNER(link, RwFrame, inDirtyListLink));
    return roots;
}

int g_multiplies = 0;

// Counts the call and passes it on to the default routine, so the results stay real while the
// tests see how often a matrix is computed.
void CountingMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b) {
    ++g_multiplies;
    RwMatrixDefaultMultiply(out, a, b);
}

const RwV3d X1 = {1, 0, 0};
const RwV3d Y10 = {0, 10, 0};

TEST_F(Frame, ANewFrameIsAnUnlistedIdentityRoot) {
    RwFrame* frame = RwFrameCreate();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->root, frame);
    EXPECT_EQ(frame->object.parent, nullptr);
    EXPECT_EQ(frame->modelling.flags, 0x20003u);
    EXPECT_EQ(RwFrameGetDirtyFlags(frame), 0u);
    EXPECT_TRUE(DirtyRoots().empty());
    RwFrameDestroy(frame);
}

TEST_F(Frame, WorldMatricesAreComputedOncePerChangeAndTheRootStaysListed) {
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrameAddChild(root, child);
    RwFrameTranslate(root, &Y10, RwCombineReplace);
    RwFrameSyncDirty();
    // Installed after the first sync, so the work of building the hierarchy is not counted and the
    // root's matrix is already up to date.
    RwMatrixSetMultiplyRoutine(CountingMultiply);
    g_multiplies = 0;
    RwFrameTranslate(child, &X1, RwCombinePostConcat);
    RwFrameTranslate(child, &X1, RwCombinePostConcat);
    EXPECT_EQ(g_multiplies, 0);
    const RwMatrix* world = RwFrameGetWorldMatrix(child);
    // Two edits cost one multiply, made on the first read. The child has moved 1 + 1 = 2 in x and
    // takes y = 10 from its root; the second read finds the matrix current and computes nothing.
    EXPECT_EQ(g_multiplies, 1);
    EXPECT_FLOAT_EQ(world->pos.x, 2.0f);
    EXPECT_FLOAT_EQ(world->pos.y, 10.0f);
    RwFrameGetWorldMatrix(child);
    EXPECT_EQ(g_multiplies, 1);
    // The read settles the matrices but not the objects, which only a sync tells. The root has to
    // stay listed, or that sync would pass this hierarchy by.
    EXPECT_EQ(RwFrameGetDirtyFlags(child), uint32_t(RwFrameHierarchyObjects));
    EXPECT_EQ(DirtyRoots(), std::vector<RwFrame*>{root});
    RwFrameSyncDirty();
    EXPECT_EQ(g_multiplies, 1);
    EXPECT_TRUE(DirtyRoots().empty());
    EXPECT_EQ(RwFrameGetDirtyFlags(child), 0u);
    RwFrameDestroyHierarchy(root);
}

TEST_F(Frame, AListedRootAddedAsAChildLeavesTheListForItsNewRoot) {
    RwFrame* a = RwFrameCreate();
    RwFrame* b = RwFrameCreate();
    RwFrameTranslate(b, &X1, RwCombineReplace);
    EXPECT_EQ(DirtyRoots(), std::vector<RwFrame*>{b});
    RwFrameAddChild(a, b);
    EXPECT_EQ(DirtyRoots(), std::vector<RwFrame*>{a});
    // Only a root may be on the dirty list, so b loses its root mark and a takes its place. b
    // keeps both bits of 0x0C, marks that stay until a sync clears them.
    EXPECT_EQ(b->object.privateFlags & RwFrameRootDirty, 0);
    EXPECT_EQ(b->object.privateFlags & 0x0C, 0x0C);
    EXPECT_EQ(b->root, a);
    RwFrameDestroyHierarchy(a);
}

// The tree is top, middle, then left and right, with leaf under left. Destroying middle must cut
// its link to top, the sibling links between left and right, and the root pointers below them.
TEST_F(Frame, DestroyingAFrameLeavesEachChildTheRootOfItsSubtree) {
    RwFrame* top = RwFrameCreate();
    RwFrame* middle = RwFrameCreate();
    RwFrame* left = RwFrameCreate();
    RwFrame* right = RwFrameCreate();
    RwFrame* leaf = RwFrameCreate();
    RwFrameAddChild(top, middle);
    RwFrameAddChild(middle, left);
    RwFrameAddChild(middle, right);
    RwFrameAddChild(left, leaf);
    RwFrameTranslate(middle, &Y10, RwCombineReplace);
    RwFrameTranslate(left, &X1, RwCombineReplace);
    RwFrameSyncDirty();
    // leaf gets y = 10 from middle. Once middle is gone only left's move remains, so leaf ends at
    // x = 1 and y = 0.
    EXPECT_FLOAT_EQ(leaf->ltm.pos.y, 10.0f);
    RwFrameDestroy(middle);
    EXPECT_EQ(top->child, nullptr);
    for (RwFrame* root : {left, right}) {
        EXPECT_EQ(root->object.parent, nullptr);
        EXPECT_EQ(root->root, root);
        EXPECT_EQ(root->next, nullptr);
    }
    EXPECT_EQ(leaf->root, left);
    EXPECT_FLOAT_EQ(RwFrameGetWorldMatrix(leaf)->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(RwFrameGetWorldMatrix(leaf)->pos.x, 1.0f);
    RwFrameSyncDirty();
    // The tree has fallen into three separate ones, so each root needs its own destroy.
    for (RwFrame* root : {top, left, right})
        RwFrameDestroyHierarchy(root);
}

TEST_F(Frame, RemovingAMiddleChildKeepsItsSiblings) {
    RwFrame* parent = RwFrameCreate();
    RwFrame* children[3];
    for (RwFrame*& child : children) {
        child = RwFrameCreate();
        RwFrameAddChild(parent, child);
    }
    // The list is children[2], [1], [0].
    RwFrameRemoveChild(children[1]);
    EXPECT_EQ(parent->child, children[2]);
    EXPECT_EQ(children[2]->next, children[0]);
    EXPECT_EQ(children[1]->root, children[1]);
    // A removed child becomes a root and is listed as dirty, since its world matrix no longer
    // includes the parent.
    EXPECT_EQ(RwFrameGetDirtyFlags(children[1]), uint32_t(RwFrameRootDirty));
    RwFrameDestroyHierarchy(parent);
    RwFrameDestroy(children[1]);
    // No sync has run, so the list is empty only because destroying a frame takes it off.
    EXPECT_TRUE(DirtyRoots().empty());
}

// While cloning, each source frame's root field is pointed at its own copy, which lets the test
// reach a's copy as a->root. Until RwFrameUpdateRoots has run the source hierarchy has no valid
// roots, so that call must come before any further edit or destroy of it.
TEST_F(Frame, ACloneHasItsChildrenReversedAndSourceRootsNameCopiesUntilUpdated) {
    RwFrame* root = RwFrameCreate();
    RwFrame* a = RwFrameCreate();
    RwFrame* b = RwFrameCreate();
    RwFrame* grandchild = RwFrameCreate();
    RwFrameAddChild(root, b);
    RwFrameAddChild(root, a);  // children A then B
    RwFrameAddChild(a, grandchild);
    RwFrameTranslate(b, &X1, RwCombineReplace);
    RwFrameTranslate(root, &Y10, RwCombineReplace);
    root->object.privateFlags |= 0x40;
    RwFrameSyncDirty();
    RwFrame* copy = RwFrameCloneHierarchy(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(root->root, copy);
    EXPECT_EQ(a->root->object.parent, copy);
    // Each copied child is added at the front, so the source order a, b becomes b, a.
    EXPECT_EQ(copy->child, b->root);
    EXPECT_EQ(copy->child->next, a->root);
    EXPECT_EQ(a->root->child, grandchild->root);
    EXPECT_EQ(grandchild->root->root, copy);
    EXPECT_EQ(copy->object.privateFlags & 0x40, 0x40);
    EXPECT_EQ(DirtyRoots(), std::vector<RwFrame*>{copy});
    RwFrameUpdateRoots(root);
    for (RwFrame* frame : {root, a, b, grandchild})
        EXPECT_EQ(frame->root, root);
    RwFrameSyncDirty();
    // copy->child is b's copy: x = 1 is its own move and y = 10 comes from the copied root.
    EXPECT_FLOAT_EQ(copy->child->ltm.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(copy->child->ltm.pos.y, 10.0f);
    RwFrameDestroyHierarchy(copy);
    RwFrameDestroyHierarchy(root);
}

// An attached object that counts how often it is told.
struct CountedObject {
    // Must stay the first member: CountSync gets a pointer to base and casts it to the whole
    // object.
    RwObjectHasFrame base;
    int told;
};

RwObjectHasFrame* CountSync(RwObjectHasFrame* object) {
    ++reinterpret_cast<CountedObject*>(object)->told;
    return object;
}

// The object is copied out while still unattached. After RwObjectSetFrame the frame's list refers
// to it by address, so it must not be moved.
CountedObject MakeObject() {
    CountedObject object{};
    object.base.sync = CountSync;
    return object;
}

TEST_F(Frame, SyncTellsEveryObjectOfADirtyHierarchyOnce) {
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrame* other = RwFrameCreate();
    RwFrameAddChild(root, child);
    CountedObject onRoot = MakeObject(), onChild = MakeObject(), onOther = MakeObject();
    RwObjectSetFrame(&onRoot.base, root);
    RwObjectSetFrame(&onChild.base, child);
    RwObjectSetFrame(&onOther.base, other);
    // Attaching an object marks its frame, so this first sync tells all three although no frame
    // was moved.
    RwFrameSyncDirty();
    EXPECT_EQ(onRoot.told, 1);
    EXPECT_EQ(onChild.told, 1);
    EXPECT_EQ(onOther.told, 1);
    RwFrameTranslate(root, &X1, RwCombineReplace);
    RwFrameSyncDirty();
    EXPECT_EQ(onRoot.told, 2);
    EXPECT_EQ(onChild.told, 2);  // its frame did not change, its hierarchy did
    EXPECT_EQ(onOther.told, 1);
    EXPECT_FLOAT_EQ(child->ltm.pos.x, 1.0f);
    // After a world-matrix read the objects are still told.
    RwFrameTranslate(child, &X1, RwCombineReplace);
    // The read brings the matrix up to date but leaves the object mark, so onChild goes from 2 to
    // 3 in the next sync. The sync after that finds nothing marked and tells no one.
    RwFrameGetWorldMatrix(child);
    RwFrameSyncDirty();
    EXPECT_EQ(onChild.told, 3);
    EXPECT_EQ(child->object.privateFlags & 0x0F, 0);
    RwFrameSyncDirty();
    EXPECT_EQ(onChild.told, 3);
    // The objects live on this function's stack and are linked into the frames, so they are
    // detached before the frames are destroyed.
    for (CountedObject* object : {&onRoot, &onChild, &onOther})
        RwObjectRemoveFromFrame(&object->base);
    RwFrameDestroyHierarchy(root);
    RwFrameDestroy(other);
}

TEST_F(Frame, SettingAnObjectsFrameMovesItToTheFrontAndMarksTheFrame) {
    RwFrame* frame = RwFrameCreate();
    CountedObject first = MakeObject(), second = MakeObject();
    RwObjectSetFrame(&first.base, frame);
    RwObjectSetFrame(&second.base, frame);
    RwFrameSyncDirty();
    std::vector<RwObjectHasFrame*> order;
    auto collect = [](RwObjectHasFrame* object, void* data) {
        static_cast<std::vector<RwObjectHasFrame*>*>(data)->push_back(object);
        return object;
    };
    RwFrameForAllObjects(frame, collect, &order);
    EXPECT_EQ(order, (std::vector<RwObjectHasFrame*>{&second.base, &first.base}));
    // Setting the frame an object already has is not a no-op: the object moves to the front and
    // the frame is marked again.
    RwObjectSetFrame(&first.base, frame);
    EXPECT_EQ(DirtyRoots(), std::vector<RwFrame*>{frame});
    order.clear();
    RwFrameForAllObjects(frame, collect, &order);
    EXPECT_EQ(order, (std::vector<RwObjectHasFrame*>{&first.base, &second.base}));
    RwFrameSyncDirty();
    // Setting a null frame unlinks the object and clears its parent, without marking the frame it
    // leaves.
    RwObjectSetFrame(&first.base, nullptr);
    EXPECT_EQ(first.base.object.parent, nullptr);
    EXPECT_TRUE(DirtyRoots().empty());
    order.clear();
    RwFrameForAllObjects(frame, collect, &order);
    EXPECT_EQ(order, std::vector<RwObjectHasFrame*>{&second.base});
    // Unlike setting a null frame, this only unlinks the object: its parent still points at the
    // frame and must not be used once the frame is destroyed.
    RwObjectRemoveFromFrame(&second.base);
    EXPECT_EQ(second.base.object.parent, frame);
    EXPECT_TRUE(RwLinkListEmpty(&frame->objectList));
    RwFrameDestroy(frame);
}

TEST_F(Frame, ForAllChildrenStopsAtANullAnswer) {
    RwFrame* parent = RwFrameCreate();
    for (int i = 0; i < 3; ++i)
        RwFrameAddChild(parent, RwFrameCreate());
    int calls = 0;
    RwFrameForAllChildren(
        parent,
        [](RwFrame* child, void* data) -> RwFrame* { return ++*static_cast<int*>(data) == 2 ? nullptr : child; },
        &calls);
    EXPECT_EQ(calls, 2);
    RwFrameDestroyHierarchy(parent);
}

TEST_F(Frame, EditsWithABadCombineMarkNothing) {
    RwFrame* frame = RwFrameCreate();
    // Neither 7 nor 3 is a combine mode. The edit answers null before marking the frame, so the
    // dirty list stays empty.
    EXPECT_EQ(RwFrameTranslate(frame, &X1, 7), nullptr);
    EXPECT_EQ(RwFrameRotate(frame, &X1, 10.0f, 3), nullptr);
    EXPECT_TRUE(DirtyRoots().empty());
    EXPECT_EQ(RwFrameRotate(frame, &X1, 10.0f, RwCombinePreConcat), frame);
    RwFrameOrthoNormalize(frame);
    EXPECT_EQ(frame->modelling.flags & 3, 3u);
    RwFrameSetIdentity(frame);
    EXPECT_EQ(frame->modelling.flags, 0x20003u);
    RwFrameDestroy(frame);
    EXPECT_TRUE(DirtyRoots().empty());
}

// A walk that called itself for each level could run out of stack at 50000 frames, so reading,
// cloning, updating roots, syncing and destroying all have to use loops.
TEST_F(Frame, ADeepChainNeedsNoRecursion) {
    constexpr int Depth = 50000;
    RwFrame* root = RwFrameCreate();
    RwFrame* last = root;
    for (int i = 0; i < Depth; ++i) {
        RwFrame* frame = RwFrameCreate();
        // The frame is moved while still a root, so it is on the dirty list when added, and each
        // add hands that place over to the chain's root.
        RwFrameTranslate(frame, &X1, RwCombineReplace);
        RwFrameAddChild(last, frame);
        last = frame;
    }
    // Each frame adds 1, so the last one is at 50000, a sum that a float holds exactly.
    EXPECT_FLOAT_EQ(RwFrameGetWorldMatrix(last)->pos.x, float(Depth));
    RwFrame* copy = RwFrameCloneHierarchy(root);
    ASSERT_NE(copy, nullptr);
    RwFrameUpdateRoots(root);
    RwFrameSyncDirty();
    RwFrameDestroyHierarchy(copy);
    RwFrameDestroyHierarchy(root);
    EXPECT_TRUE(DirtyRoots().empty());
}

// Frame plugins: constructors, copies and destructors in their order.
std::vector<std::string> g_calls;

// Starts the block at 5, a value the copy tests can trace.
void* PluginConstruct(void* object, int32_t offset, int32_t) {
    *reinterpret_cast<int32_t*>(static_cast<char*>(object) + offset) = 5;
    g_calls.push_back("construct");
    return object;
}

void* PluginDestruct(void* object, int32_t, int32_t) {
    g_calls.push_back("destruct");
    return object;
}

// Stores the source value plus one, so a block filled by this callback can be told from a plain
// byte copy and from a new block holding 5.
void* PluginCopy(void* destination, const void* source, int32_t offset, int32_t) {
    const int32_t value = *reinterpret_cast<const int32_t*>(static_cast<const char*>(source) + offset);
    *reinterpret_cast<int32_t*>(static_cast<char*>(destination) + offset) = value + 1;
    g_calls.push_back("copy");
    return destination;
}

class FramePlugin : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(FramePlugin, BlocksAreConstructedCopiedChildrenFirstAndDestroyed) {
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    const int32_t offset = RwFrameRegisterPlugin(4, 0x7101, PluginConstruct, PluginDestruct, PluginCopy);
    // Plugin blocks lie behind the frame's own fields, so a smaller offset would overwrite them.
    ASSERT_GE(offset, int32_t(sizeof(RwFrame)));
    EXPECT_EQ(RwFrameGetPluginOffset(0x7101), offset);
    ASSERT_TRUE(RwEngineOpen(&params));
    // The size of a frame is fixed once the engine is open, so a late registration gets a negative
    // answer.
    EXPECT_LT(RwFrameRegisterPlugin(4, 0x7102, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(RwEngineStart());
    g_calls.clear();
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrameAddChild(root, child);
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(child) + offset) = 40;
    RwFrame* copy = RwFrameCloneHierarchy(root);
    RwFrameUpdateRoots(root);
    // The child's block was set to 40, so its copy holds 41; the root's still had 5 from
    // construction, so its copy holds 6.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(copy->child) + offset), 41);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(copy) + offset), 6);
    RwFrameDestroyHierarchy(copy);
    RwFrameDestroyHierarchy(root);
    // The first two constructs are the source frames. Each clone is then constructed before its
    // block is copied, because the copy writes over the constructed value. Four frames give four
    // destructs.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"construct", "construct", "construct", "copy", "construct", "copy",
                                                 "destruct", "destruct", "destruct", "destruct"}));
}

// Boxes are written with sup, the largest coordinates, before inf, the smallest. The points (1, 5,
// -2) and (3, -1, 0) give (3, 5, 0) and (1, -1, -2), each axis taken on its own.
struct BoxCase {
    const char* name;
    std::vector<RwV3d> points;
    RwBBox box;
};

class BoundingBox : public testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBox, HoldsEveryPoint) {
    // The nines lie outside the points of the other cases, so a start value that leaked into the
    // result would show. With no points the box must come back unchanged.
    RwBBox box = {{9, 9, 9}, {9, 9, 9}};
    const BoxCase& c = GetParam();
    EXPECT_EQ(RwBBoxCalculate(&box, c.points.data(), int32_t(c.points.size())), &box);
    for (const auto& [actual, expected] : {std::pair{box.sup, c.box.sup}, std::pair{box.inf, c.box.inf}}) {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    }
}

INSTANTIATE_TEST_SUITE_P(All, BoundingBox,
                         testing::Values(BoxCase{"OnePoint", {{1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}},
                                         BoxCase{"TwoPoints", {{1, 5, -2}, {3, -1, 0}}, {{3, 5, 0}, {1, -1, -2}}},
                                         BoxCase{"Equal", {{1, 1, 1}, {1, 1, 1}, {0, 2, 1}}, {{1, 2, 1}, {0, 1, 1}}},
                                         BoxCase{"NoPoints", {}, {{9, 9, 9}, {9, 9, 9}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
