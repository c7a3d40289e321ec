/*
 * Builds small node graphs and checks what happens when they are unlocked, run and locked again.
 * Adding nodes needs a locked pipeline; unlocking checks and sorts the graph, gives clusters their
 * slots and sets the nodes up, and locking takes that down. Callbacks write their names into a
 * shared list, so tests can compare the order of calls, and two shared pointers make a chosen
 * callback fail. Later tests cover the scratch heap and a memory allocator that moves its blocks
 * on each reallocation.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwPipelineHeap.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the node callbacks saw, in order.
std::vector<std::string> g_calls;
// Name of the definition whose node init is to fail; null lets them all succeed.
const char* g_failInit = nullptr;
// The same for the configure callback, kept apart so that a test can fail one stage after the
// other has passed.
const char* g_failConfig = nullptr;

// Always succeeds; the log entry is the only trace of a run.
RwBool Body(RwPipelineNode* node, const RwPipelineExecParams*) {
    g_calls.push_back(std::string("run ") + node->definition->name);
    return 1;
}
RwBool DefinitionInit(RwNodeDefinition* definition) {
    g_calls.push_back(std::string("definit ") + definition->name);
    return 1;
}
void DefinitionTerm(RwNodeDefinition* definition) {
    g_calls.push_back(std::string("defterm ") + definition->name);
}
// Logs before it decides, so a failing call appears in the list too. Names are compared by
// content, not by pointer.
RwBool NodeInit(RwPipelineNode* node) {
    g_calls.push_back(std::string("init ") + node->definition->name);
    return !g_failInit || std::strcmp(g_failInit, node->definition->name) != 0;
}
void NodeTerm(RwPipelineNode* node) {
    g_calls.push_back(std::string("term ") + node->definition->name);
}
// Also logs first, so the list shows how far configuration got.
RwBool NodeConfig(RwPipelineNode* node, RwPipeline*) {
    g_calls.push_back(std::string("config ") + node->definition->name);
    return !g_failConfig || std::strcmp(g_failConfig, node->definition->name) != 0;
}

// Outputs that pass every cluster through.
const RwOutputSpec g_passOutputs[40] = {};

// Value-initialisation leaves the callbacks null and the cluster count zero, so a test sets just
// what it needs. The name is borrowed and must outlive the definition; string literals do.
RwNodeDefinition Definition(const char* name, int32_t outputs) {
    RwNodeDefinition definition{};
    definition.name = name;
    definition.body = Body;
    definition.numOutputs = outputs;
    // The shared array has 40 elements, enough for the 33 outputs that one test asks for in order
    // to be refused.
    definition.outputs = g_passOutputs;
    return definition;
}

// Adds the logging callbacks for both levels: those run for a definition and those run for each
// node that uses it.
RwNodeDefinition Tracked(const char* name, int32_t outputs) {
    RwNodeDefinition definition = Definition(name, outputs);
    definition.definitionInit = DefinitionInit;
    definition.definitionTerm = DefinitionTerm;
    definition.nodeInit = NodeInit;
    definition.nodeTerm = NodeTerm;
    definition.nodeConfig = NodeConfig;
    return definition;
}

uint32_t LastError() {
    RwError error;
    return RwErrorGet(&error)->errorCode;
}

// Lists the names in storage order, which unlocking may change; that makes it the simplest check
// of the sort.
std::vector<std::string> Names(const RwPipeline* pipeline) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < pipeline->numNodes; ++i)
        names.emplace_back(pipeline->nodes[i].definition->name);
    return names;
}

class Pipeline : public testing::Test, public RenderTest::EngineFixture {
protected:
    // The call list and failure names are globals that would carry over from the test before, so
    // they are reset here.
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        g_calls.clear();
        g_failInit = g_failConfig = nullptr;
        // The result is dropped on purpose: the call is there so that an error left over from
        // starting up is not taken for the test's own.
        LastError();
    }
    // A locked pipeline, destroyed before the test's definitions go out of scope.
    using Owned = std::unique_ptr<RwPipeline, void (*)(RwPipeline*)>;
    // Nodes point to definitions held in local variables. Callers therefore declare the
    // definitions first and the owner after them, as locals are destroyed in reverse order.
    static Owned Locked() {
        Owned pipeline(RwPipelineCreate(), RwPipelineDestroy);
        EXPECT_NE(pipeline, nullptr);
        EXPECT_EQ(RwPipelineLock(pipeline.get()), pipeline.get());
        return pipeline;
    }
};

TEST_F(Pipeline, OneNodeWithoutOutputsUnlocksWithoutSlotsAndRuns) {
    RwNodeDefinition only = Definition("only", 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    int32_t first = -1;
    // The list of definitions ends with a null pointer, which the variable argument list needs to
    // know where to stop.
    ASSERT_EQ(RwPipelineAddNodes(pipeline, &first, &only, nullptr), pipeline);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_FALSE(pipeline->locked);
    EXPECT_EQ(pipeline->numClusterSlots, 0);
    // A node without outputs gets a null pointer after unlocking, not an empty array.
    EXPECT_EQ(pipeline->nodes[0].outputs, nullptr);
    ASSERT_EQ(RwPipelineExecute(pipeline, nullptr, 1), pipeline);
    EXPECT_EQ(g_calls, std::vector<std::string>{"run only"});
}

TEST_F(Pipeline, AChainOfThreeIsConnectedThroughOutputZero) {
    // a has a spare second output. Adding connects only output 0 to the next node, and -1 marks an
    // output that leads nowhere.
    RwNodeDefinition a = Definition("a", 2), b = Definition("b", 1), c = Definition("c", 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, &c, nullptr), pipeline);
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1);
    EXPECT_EQ(pipeline->nodes[0].outputs[1], -1);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(Names(pipeline), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1);
    EXPECT_EQ(pipeline->nodes[0].outputs[1], -1);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2);
    // Packed behind the node records, one after another.
    EXPECT_EQ(pipeline->nodes[1].outputs, pipeline->nodes[0].outputs + 2);
}

TEST_F(Pipeline, AChainWhoseMiddleHasNoOutputsAddsNothing) {
    RwNodeDefinition kept = Definition("kept", 1), a = Definition("a", 1), b = Definition("b", 0),
                     c = Definition("c", 1);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &kept, nullptr), pipeline);
    // b has no output to lead on to c. The whole call is refused, so a is not left behind either
    // and the earlier node keeps its open output.
    EXPECT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, &c, nullptr), nullptr);
    EXPECT_EQ(Names(pipeline), std::vector<std::string>{"kept"});
    EXPECT_EQ(pipeline->nodes[0].outputs[0], -1);
}

struct AddFailure {
    const char* name;
    int32_t outputs;
    int32_t clusters;
    // Number of nodes added successfully before the call that is meant to fail.
    int32_t present;
    uint32_t error;
};

// Pipeline already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of Test.
class PipelineAddFailure : public Pipeline, public testing::WithParamInterface<AddFailure> {};

TEST_P(PipelineAddFailure, RefusesAndKeepsWhatWasThere) {
    const AddFailure& row = GetParam();
    RwNodeDefinition filler = Definition("filler", 1);
    RwNodeDefinition bad = Definition("bad", row.outputs);
    static const RwClusterDefinition cluster{"cluster", 0};
    // All references name the same cluster. That is fine here, because duplicates are reported at
    // unlock and this pipeline stays locked.
    std::vector<RwClusterRef> refs(size_t(row.clusters), RwClusterRef{&cluster, 0, 0});
    bad.numClusters = row.clusters;
    bad.clusters = refs.data();
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    for (int32_t i = 0; i < row.present; ++i)
        ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &filler, nullptr), pipeline);
    LastError();
    // The good filler comes before the bad definition in one call, so a refusal must also take
    // back what was accepted first. In the node row, 63 present plus these 2 make 65.
    EXPECT_EQ(RwPipelineAddNodes(pipeline, nullptr, &filler, &bad, nullptr), nullptr);
    EXPECT_EQ(LastError(), row.error);
    EXPECT_EQ(pipeline->numNodes, row.present);
}

INSTANTIATE_TEST_SUITE_P(Rows, PipelineAddFailure,
                         testing::Values(AddFailure{"TooManyOutputs", 33, 0, 0, RwErrTooManyOutputs},
                                         AddFailure{"TooManyClusters", 1, 33, 0, RwErrTooManyClusters},
                                         AddFailure{"TooManyNodes", 1, 0, 63, RwErrTooManyNodes}),
                         [](const testing::TestParamInfo<AddFailure>& info) { return info.param.name; });

TEST_F(Pipeline, AddingNeedsALockedPipeline) {
    RwNodeDefinition a = Definition("a", 1);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    // An empty list adds nothing and counts as a failure.
    EXPECT_EQ(RwPipelineAddNodes(pipeline, nullptr, nullptr), nullptr);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, nullptr), nullptr);
    EXPECT_EQ(LastError(), RwErrPipelineNotLocked);
    // Unlocking twice fails with the same error as adding to an unlocked pipeline.
    EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
    EXPECT_EQ(LastError(), RwErrPipelineNotLocked);
    EXPECT_EQ(RwPipelineAddNodes(nullptr, nullptr, &a, nullptr), nullptr);
    EXPECT_EQ(LastError(), RwErrNullArgument);
    // Locking a locked pipeline and destroying null change nothing.
    ASSERT_EQ(RwPipelineLock(pipeline), pipeline);
    // Locking again must not rebuild the block, so its address is compared before and after.
    void* block = pipeline->nodeBlock;
    EXPECT_EQ(RwPipelineLock(pipeline), pipeline);
    EXPECT_EQ(pipeline->nodeBlock, block);
    RwPipelineDestroy(nullptr);
}

// Unlock failures of the graph: a, b and c chained, then edited by hand.
struct GraphFailure {
    const char* name;
    // Index of the node whose output is changed; -1 leaves the chain as it is.
    int32_t from;
    int32_t output;
    // New target of that output; -1 disconnects it.
    int32_t to;
    // The entry node to set before unlocking, which may lie outside the pipeline on purpose.
    int32_t entry;
    uint32_t error;
};

class PipelineGraphFailure : public Pipeline, public testing::WithParamInterface<GraphFailure> {};

// Breaks a valid chain in one place, expects a refusal, then repairs the same pipeline and unlocks
// it, so a failed unlock must leave the node records usable.
TEST_P(PipelineGraphFailure, LeavesThePipelineLockedAndEditable) {
    const GraphFailure& row = GetParam();
    RwNodeDefinition a = Definition("a", 2), b = Definition("b", 2), c = Definition("c", 2);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, &c, nullptr), pipeline);
    if (row.from >= 0)
        pipeline->nodes[row.from].outputs[row.output] = row.to;
    pipeline->entryNode = row.entry;
    EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
    EXPECT_EQ(LastError(), row.error);
    EXPECT_TRUE(pipeline->locked);
    // Mended, it unlocks.
    for (int32_t i = 0; i < 3; ++i)
        pipeline->nodes[i].outputs[1] = -1;
    for (int32_t i = 0; i < 3; ++i)
        pipeline->nodes[i].outputs[0] = -1;
    // The failed unlock may have reordered the nodes, so they are found again by letter: 'a' fills
    // order[0], 'b' order[1] and 'c' order[2].
    int32_t order[3] = {-1, -1, -1};
    for (int32_t i = 0; i < 3; ++i)
        order[pipeline->nodes[i].definition->name[0] - 'a'] = i;
    pipeline->nodes[order[0]].outputs[0] = order[1];
    pipeline->nodes[order[1]].outputs[0] = order[2];
    // Must follow the nodes as well, since the entry is stored as an index.
    pipeline->entryNode = order[0];
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(Names(pipeline), (std::vector<std::string>{"a", "b", "c"}));
}

// The chain starts as a to b to c. Sending c back to b closes a loop behind the entry, and sending
// it to a gives the entry an input. Entry 5 does not exist among three nodes, and cutting a's
// output leaves b without an input.
INSTANTIATE_TEST_SUITE_P(Rows, PipelineGraphFailure,
                         testing::Values(GraphFailure{"Cycle", 2, 0, 1, 0, RwErrPipelineCycle},
                                         GraphFailure{"EntryWithInput", 2, 0, 0, 0, RwErrEntryNode},
                                         GraphFailure{"EntryOutOfRange", -1, 0, 0, 5, RwErrEntryNode},
                                         GraphFailure{"NodeWithoutInput", 0, 0, -1, 0, RwErrNodeWithoutInput}),
                         [](const testing::TestParamInfo<GraphFailure>& info) { return info.param.name; });

// Chains are linked within one call only. b starts a chain of its own, and as it is neither fed
// nor the entry node, unlocking refuses.
TEST_F(Pipeline, TwoAddCallsLeaveTheSecondChainWithoutInput) {
    RwNodeDefinition a = Definition("a", 1), b = Definition("b", 1);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    int32_t first = -1;
    ASSERT_EQ(RwPipelineAddNodes(pipeline, &first, &a, nullptr), pipeline);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(RwPipelineAddNodes(pipeline, &first, &b, nullptr), pipeline);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
    EXPECT_EQ(LastError(), RwErrNodeWithoutInput);
}

TEST_F(Pipeline, UnlockSortsFromTheEntryNodeAndRenamesOutputs) {
    RwNodeDefinition x = Definition("x", 1), y = Definition("y", 1), z = Definition("z", 1);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &x, nullptr), pipeline);
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &y, &z, nullptr), pipeline);
    // Gives y to z to x while the storage order is x, y, z.
    pipeline->nodes[2].outputs[0] = 0;  // z feeds x
    pipeline->entryNode = 1;
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(Names(pipeline), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(pipeline->entryNode, 0);
    // Outputs hold indices, so sorting has to rewrite them: z pointed to x at 0 and now points to
    // 2.
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2);
    EXPECT_EQ(pipeline->nodes[2].outputs[0], -1);
}

TEST_F(Pipeline, FindsNodesByExactNameFromAStart) {
    RwNodeDefinition a = Definition("same", 1), b = Definition("other", 1), c = Definition("same", 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, &c, nullptr), pipeline);
    int32_t index = 7;
    RwPipelineNode* found = RwPipelineFindNodeByName(pipeline, "same", nullptr, &index);
    EXPECT_EQ(found, &pipeline->nodes[0]);
    EXPECT_EQ(index, 0);
    // The start node itself is skipped. Passing the last match back in therefore walks through all
    // nodes of that name until null is returned.
    found = RwPipelineFindNodeByName(pipeline, "same", found, &index);
    EXPECT_EQ(found, &pipeline->nodes[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(RwPipelineFindNodeByName(pipeline, "same", found, &index), nullptr);
    // A failed search overwrites the index with -1, so a stale match cannot be used by mistake.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(RwPipelineFindNodeByName(pipeline, "SAME", nullptr, &index), nullptr);
}

TEST_F(Pipeline, NodesAreSetUpLastFirstAndTakenDownAtLock) {
    RwNodeDefinition a = Tracked("a", 1), b = Tracked("b", 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    // Each definition is initialised just before its first node, starting from the last node.
    // Configuration begins only when all nodes are initialised, so a configure callback can rely
    // on the others being ready.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"definit b", "init b", "definit a", "init a", "config b",
                                                  "config a"}));
    EXPECT_EQ(a.instanceCount, 1);
    g_calls.clear();
    ASSERT_EQ(RwPipelineLock(pipeline), pipeline);
    // Taking down runs from the first node to the last, the exact reverse of the set-up, and a
    // definition ends after its last node.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"term a", "defterm a", "term b", "defterm b"}));
    EXPECT_EQ(a.instanceCount, 0);
}

// Nodes are set up from the last to the first, so b is complete when a fails at either stage.
// Undoing must reach b and bring both instance counts back to 0.
TEST_F(Pipeline, AFailedInitOrConfigureUndoesTheSetUp) {
    for (bool config : {false, true}) {
        RwNodeDefinition a = Tracked("a", 1), b = Tracked("b", 0);
        Owned owner = Locked();
        RwPipeline* pipeline = owner.get();
        ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, &b, nullptr), pipeline);
        (config ? g_failConfig : g_failInit) = "a";
        g_calls.clear();
        EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
        EXPECT_TRUE(pipeline->locked);
        EXPECT_EQ(a.instanceCount, 0);
        EXPECT_EQ(b.instanceCount, 0);
        EXPECT_EQ(g_calls.back(), "defterm b");
        // Lifts the failure so that the second unlock shows the pipeline was left in a state that
        // can be retried.
        g_failInit = g_failConfig = nullptr;
        ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
        EXPECT_EQ(Names(pipeline), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(pipeline->nodes[0].outputs[0], 1);
        // Destroys the pipeline early, while the definitions still exist, so that the count can be
        // checked afterwards.
        owner.reset();
        EXPECT_EQ(a.instanceCount, 0);
    }
}

// --- Clusters ----------------------------------------------------------------

const RwClusterDefinition g_clusters[3] = {{"first", 0x11}, {"second", 0x22}, {"third", 0x33}};
// The three clusters are elements of one array, so their addresses rise from C1 to C3. The test
// that sorts by address relies on this.
const RwClusterDefinition* const C1 = &g_clusters[0];
const RwClusterDefinition* const C2 = &g_clusters[1];
const RwClusterDefinition* const C3 = &g_clusters[2];

// A definition with up to three cluster references and one output.
struct ClusterNode {
    RwClusterRef refs[3];
    // Runs parallel to refs: element i says how strongly the node needs cluster i.
    uint32_t needs[3];
    // Also parallel to refs: element i says what the output does with cluster i.
    uint32_t modes[3];
    RwOutputSpec output;
    RwNodeDefinition definition;

    struct Use {
        const RwClusterDefinition* cluster;
        uint32_t creates;
        uint32_t need;
        uint32_t mode;  // on the output
    };
    // Fills the parallel arrays and points the definition at them. There is room for three uses
    // and one output, so callers must pass no more than that.
    ClusterNode(const char* name, std::initializer_list<Use> uses, int32_t outputs = 1,
                uint32_t defaultMode = RwClusterPassThrough) {
        int32_t n = 0;
        for (const Use& use : uses) {
            refs[n] = RwClusterRef{use.cluster, use.creates, 0};
            needs[n] = use.need;
            modes[n] = use.mode;
            ++n;
        }
        output = RwOutputSpec{0, modes, defaultMode};
        definition = Definition(name, outputs);
        definition.numClusters = n;
        definition.clusters = refs;
        definition.requirements = needs;
        // Points at the single member, so only 0 or 1 outputs may be given.
        definition.outputs = &output;
    }
    // The definition holds pointers into this very object, and a copy would keep pointing into the
    // original.
    ClusterNode(const ClusterNode&) = delete;
};

// a declares C1 invalid on its output while b requires it, so nothing can supply it. The refusal
// must leave the pipeline locked with its connection intact.
TEST_F(Pipeline, ARequiredClusterMeetingAnInvalidOutputFails) {
    ClusterNode a("a", {{C1, 0, RwClusterNeedNone, RwClusterInvalid}});
    ClusterNode b("b", {{C1, 0, RwClusterNeedRequired, RwClusterPassThrough}}, 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a.definition, &b.definition, nullptr), pipeline);
    EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
    EXPECT_EQ(LastError(), RwErrClusterRequirement);
    EXPECT_TRUE(pipeline->locked);
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1);
}

TEST_F(Pipeline, AnOptionalClusterMeetingAnInvalidOutputIsDropped) {
    ClusterNode a("a", {{C1, 0, RwClusterNeedNone, RwClusterInvalid}});
    ClusterNode b("b", {{C1, 0, RwClusterNeedOptional, RwClusterPassThrough}}, 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a.definition, &b.definition, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(pipeline->numClusterSlots, 0);
    // A dropped reference keeps its place in the node's list but gets slot -1, so a node has to
    // check for that before using it.
    EXPECT_EQ(pipeline->nodes[1].clusterSlots[0], -1);
    // b's wish is not passed up to the caller either, as a stands between the entry and b and ends
    // the cluster.
    EXPECT_EQ(pipeline->numEntryRequirements, 0);
}

TEST_F(Pipeline, BadClusterReferencesFail) {
    ClusterNode twice("twice", {{C1, 0, 0, 0}, {C1, 0, 0, 0}}, 0);
    ClusterNode missing("missing", {{nullptr, 0, 0, 0}}, 0);
    // Both mistakes are accepted when the node is added and reported at unlock. Each case gets its
    // own pipeline, and the definitions live outside the loop so that they outlive it.
    for (auto [definition, error] : {std::pair{&twice.definition, RwErrClusterTwice},
                                     std::pair{&missing.definition, RwErrClusterMissing}}) {
        const Owned owner = Locked();
        RwPipeline* pipeline = owner.get();
        ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, definition, nullptr), pipeline);
        EXPECT_EQ(RwPipelineUnlock(pipeline), nullptr);
        EXPECT_EQ(LastError(), error);
    }
}

// a makes C1 for b, which ends it; c makes C2 for d.
struct FourNodes {
    // C1 is needed from a to b and C2 from c to d. The two never exist on the same connection,
    // which is what allows one slot to serve both.
    ClusterNode a{"a", {{C1, 1, RwClusterNeedNone, RwClusterValid}}};
    ClusterNode b{"b", {{C1, 0, RwClusterNeedRequired, RwClusterInvalid}}};
    ClusterNode c{"c", {{C2, 1, RwClusterNeedNone, RwClusterValid}}};
    ClusterNode d{"d", {{C2, 0, RwClusterNeedRequired, RwClusterPassThrough}}, 0};
};

TEST_F(Pipeline, ClustersThatNeverMeetShareOneSlot) {
    FourNodes nodes;
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &nodes.a.definition, &nodes.b.definition, &nodes.c.definition,
                                 &nodes.d.definition, nullptr),
              pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(pipeline->numClusterSlots, 1);
    ASSERT_NE(pipeline->packet, nullptr);
    // The packet is as large as the number of slots, not the number of clusters: one here for two
    // clusters.
    EXPECT_EQ(pipeline->packet->slotsTotal, 1);
    EXPECT_EQ(pipeline->packet->pipeline, pipeline);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pipeline->nodes[i].clusterSlots[0], 0) << i;
    // The slot number is the same for all four nodes, but what it stands for depends on the node:
    // C1 at the start of the chain, C2 at the end. The attributes come from the cluster's
    // definition.
    EXPECT_EQ(pipeline->nodes[0].slotMap[0]->cluster, C1);
    EXPECT_EQ(pipeline->nodes[0].slotMap[0]->attributes, 0x11u);
    EXPECT_EQ(pipeline->nodes[3].slotMap[0]->cluster, C2);
    // a keeps its cluster valid on its output and b ends it, so this word is 1 for a and 0 for b.
    EXPECT_EQ(pipeline->nodes[0].outputMasks[1], 1u);
    EXPECT_EQ(pipeline->nodes[1].outputMasks[1], 0u);
}

TEST_F(Pipeline, ClustersThatMeetTakeTheirOwnSlots) {
    // Both clusters travel over the connection from a to b, so they overlap and cannot share a
    // slot.
    ClusterNode a("a", {{C1, 1, RwClusterNeedNone, RwClusterValid}, {C2, 1, RwClusterNeedNone, RwClusterValid}});
    ClusterNode b("b", {{C1, 0, RwClusterNeedRequired, 0}, {C2, 0, RwClusterNeedRequired, 0}}, 0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a.definition, &b.definition, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(pipeline->numClusterSlots, 2);
    // A cluster keeps its slot from one node to the next; otherwise b would read the data a wrote
    // for the other cluster.
    EXPECT_EQ(pipeline->nodes[1].clusterSlots[0], pipeline->nodes[0].clusterSlots[0]);
    EXPECT_NE(pipeline->nodes[1].clusterSlots[0], pipeline->nodes[1].clusterSlots[1]);
    EXPECT_EQ(pipeline->nodes[0].outputMasks[0], 1u);
}

TEST_F(Pipeline, EntryRequirementsAreSortedByClusterAddress) {
    // Listed as C3, C1, C2 so that the expected order differs from the order of the references. No
    // node creates them, so all three become demands on whoever starts the pipeline.
    ClusterNode a("a", {{C3, 0, RwClusterNeedRequired, 0}, {C1, 0, RwClusterNeedOptional, 0},
                        {C2, 0, RwClusterNeedRequired, 0}},
                  0);
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a.definition, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    ASSERT_EQ(pipeline->numEntryRequirements, 3);
    EXPECT_EQ(pipeline->entryRequirements[0].cluster, C1);
    // The kind must move along with its cluster: C1 is the optional one.
    EXPECT_EQ(pipeline->entryRequirements[0].kind, RwClusterNeedOptional);
    EXPECT_EQ(pipeline->entryRequirements[1].cluster, C2);
    EXPECT_EQ(pipeline->entryRequirements[2].cluster, C3);
    EXPECT_EQ(pipeline->numClusterSlots, 3);
}

TEST_F(Pipeline, ManyEntryRequirementsAreSortedByClusterAddress) {
    // The elements have no names or attributes to tell them apart, so address is their only
    // identity, and an array puts the addresses in rising order.
    static const std::array<RwClusterDefinition, 12> many{};
    const int order[12] = {7, 2, 11, 0, 5, 9, 1, 10, 3, 8, 6, 4};
    RwClusterRef refs[12];
    uint32_t needs[12];
    for (int i = 0; i < 12; ++i) {
        refs[i] = RwClusterRef{&many[size_t(order[i])], 0, 0};
        needs[i] = RwClusterNeedRequired;
    }
    RwNodeDefinition a = Definition("a", 0);
    a.numClusters = 12;
    a.clusters = refs;
    a.requirements = needs;
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    ASSERT_EQ(pipeline->numEntryRequirements, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pipeline->entryRequirements[i].cluster, &many[size_t(i)]) << i;
        // Checks that the slot was sorted along with the cluster: looking it up in the node's map
        // must lead back to the same definition.
        EXPECT_EQ(pipeline->nodes[0].slotMap[pipeline->entryRequirements[i].slot]->cluster, &many[size_t(i)]);
    }
}

TEST_F(Pipeline, AnAllocatedDefinitionIsFreedOnceWithItsLastNode) {
    // Runs once for a pipeline that was never unlocked and once for an unlocked one, as the nodes
    // are given up in different states.
    for (bool unlock : {false, true}) {
        auto* shared = static_cast<RwNodeDefinition*>(RwMalloc(sizeof(RwNodeDefinition), 0));
        ASSERT_NE(shared, nullptr);
        *shared = Definition("shared", 1);
        // Marks the definition as one to be freed by the pipeline. It comes from RwMalloc for that
        // reason, and the test must not touch it after the pipeline is destroyed.
        shared->allocated = 1;
        Owned owner = Locked();
        // Three nodes share the definition, so freeing it with the first or second would leave the
        // rest with a dangling pointer.
        ASSERT_EQ(RwPipelineAddNodes(owner.get(), nullptr, shared, shared, shared, nullptr), owner.get());
        if (unlock) {
            ASSERT_EQ(RwPipelineUnlock(owner.get()), owner.get());
        }
        // The leak checker and the address checker see a missing or a second free.
        owner.reset();
    }
}

TEST_F(Pipeline, LockAndUnlockOfAnUnchangedPipelineKeepOrderAndSlots) {
    FourNodes nodes;
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &nodes.a.definition, &nodes.b.definition, &nodes.c.definition,
                                 &nodes.d.definition, nullptr),
              pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    const std::vector<std::string> names = Names(pipeline);
    const uint32_t size = pipeline->nodeBlockSize;
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < 4; ++i)
        slots.push_back(pipeline->nodes[i].clusterSlots[0]);
    ASSERT_EQ(RwPipelineLock(pipeline), pipeline);
    // Locking throws away the results of the unlock, so the slots compared below have been worked
    // out afresh.
    EXPECT_EQ(pipeline->nodes[0].slotMap, nullptr);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(Names(pipeline), names);
    // A block that grew with each round would show here.
    EXPECT_EQ(pipeline->nodeBlockSize, size);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pipeline->nodes[i].clusterSlots[0], slots[size_t(i)]);
}

// --- Execution ------------------------------------------------------------------

RwBool FillPacket(RwPipelineNode* node, const RwPipelineExecParams* params) {
    // The test passes the pipeline as the run's data, which is how the body gets at the packet.
    RwPipeline* pipeline = static_cast<RwPipeline*>(params->data);
    // Set to a value that the run must put back to 1 when it ends.
    pipeline->runState = 2;
    pipeline->packet->numClustersInUse = 1;
    // Takes the piece from the heap handed to the run. The body does not free it, because emptying
    // the packet afterwards has to do that.
    pipeline->packet->slots[0].data = RwPipelineHeapAlloc(params->heap, 200);
    // Fails the run if no private data was set aside, so the size requested by the definition is
    // checked as well.
    return node->privateData != nullptr;
}

TEST_F(Pipeline, ARunEmptiesThePacketIntoTheScratchHeap) {
    ClusterNode a("a", {{C1, 1, RwClusterNeedNone, RwClusterValid}}, 0);
    a.definition.body = FillPacket;
    a.definition.privateDataSize = 12;
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a.definition, nullptr), pipeline);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    ASSERT_EQ(pipeline->numClusterSlots, 1);
    const char zero[12] = {};
    // The 12 bytes of private data must be zero before the first run.
    EXPECT_EQ(std::memcmp(pipeline->nodes[0].privateData, zero, 12), 0);
    // The heap belongs to the engine and not to this pipeline, so it is reset to make the count of
    // free pieces below predictable.
    RwPipelineHeapReset(RwPipelineGetHeap());
    ASSERT_EQ(RwPipelineExecute(pipeline, pipeline, 0), pipeline);
    EXPECT_EQ(pipeline->runState, 1);
    EXPECT_EQ(pipeline->packet->numClustersInUse, 0);
    EXPECT_EQ(pipeline->packet->slots[0].data, nullptr);
    // The piece went back and merged: the heap is one free piece again.
    EXPECT_EQ(RwPipelineHeapFreePieceCount(RwPipelineGetHeap()), 1u);
    // Still reported as used although all of it is free again: the mark is cleared by a reset, not
    // by freeing.
    EXPECT_TRUE(RwPipelineHeapUsed(RwPipelineGetHeap()));
    // A second run must succeed from the emptied packet.
    ASSERT_EQ(RwPipelineExecute(pipeline, pipeline, 1), pipeline);
    EXPECT_EQ(RwPipelineExecute(nullptr, nullptr, 0), nullptr);
}

TEST_F(Pipeline, AFailingBodyFailsTheRun) {
    RwNodeDefinition a = Definition("a", 0);
    // The return type is spelled out because a plain 0 would make it int, which need not be the
    // type the function pointer asks for.
    a.body = [](RwPipelineNode*, const RwPipelineExecParams*) -> RwBool { return 0; };
    const Owned owner = Locked();
    RwPipeline* pipeline = owner.get();
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &a, nullptr), pipeline);
    // The first failure comes from the pipeline still being locked, the second, after unlocking,
    // from the body returning 0.
    EXPECT_EQ(RwPipelineExecute(pipeline, nullptr, 0), nullptr);
    ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
    EXPECT_EQ(RwPipelineExecute(pipeline, nullptr, 0), nullptr);
}

TEST_F(Pipeline, ScratchHeapMergesFreedNeighboursAndGrowsByBlocks) {
    // 100 bytes are asked for, but a block has at least 1024, so the three pieces below all fit
    // into the first.
    RwPipelineHeap* heap = RwPipelineHeapCreate(100);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(RwPipelineHeapUsed(heap));
    void* pieces[3];
    for (void*& piece : pieces) {
        piece = RwPipelineHeapAlloc(heap, 40);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 32, 0u);
    }
    // Each piece takes 32 bytes in front of its data, and 40 is rounded up to 64 to keep the next
    // one aligned: 32 + 64 = 96.
    EXPECT_EQ(static_cast<char*>(pieces[1]) - static_cast<char*>(pieces[0]), 96);
    RwPipelineHeapFree(heap, pieces[0]);
    RwPipelineHeapFree(heap, pieces[2]);
    // The third piece borders on the unused rest of the block and merges with it, while the first
    // is cut off by the second: two free pieces.
    EXPECT_EQ(RwPipelineHeapFreePieceCount(heap), 2u);
    // Freeing the middle piece joins its neighbours on both sides.
    RwPipelineHeapFree(heap, pieces[1]);
    EXPECT_EQ(RwPipelineHeapFreePieceCount(heap), 1u);
    // The whole first block (1024 bytes at least) in one piece.
    EXPECT_EQ(RwPipelineHeapAlloc(heap, 1024 - 32), pieces[0]);
    // The first block is full and too small anyway, so a second one is added.
    EXPECT_NE(RwPipelineHeapAlloc(heap, 5000), nullptr);
    EXPECT_EQ(RwPipelineHeapBlockCount(heap), 2u);
    int outside = 0;
    // A pointer that does not belong to the heap must be ignored without damaging the lists.
    RwPipelineHeapFree(heap, &outside);
    RwPipelineHeapReset(heap);
    EXPECT_FALSE(RwPipelineHeapUsed(heap));
    // A reset keeps both blocks and turns each into one free piece.
    EXPECT_EQ(RwPipelineHeapFreePieceCount(heap), 2u);
    RwPipelineHeapDestroy(heap);
}

// --- A block that moves on every reallocation --------------------------------

void* MovingAllocate(size_t size, uint32_t) {
    // The 16 extra bytes in front hold the size, which MovingReallocate needs to know how much to
    // copy.
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    if (!block)
        return nullptr;
    *block = size;
    // Two size_t are 16 bytes on a 64-bit platform, so the data keeps the alignment that malloc
    // gave.
    return block + 2;
}
// Steps back to the address malloc returned. Null is let through, as the subtraction would turn it
// into a bad pointer.
void MovingFree(void* data) {
    if (data)
        std::free(static_cast<size_t*>(data) - 2);
}
// Takes a new block even when the size shrinks or stays the same. As with realloc, null data is a
// plain allocation, and the old block is kept if no memory is available.
void* MovingReallocate(void* data, size_t size, uint32_t hint) {
    void* moved = MovingAllocate(size, hint);
    if (moved && data) {
        const size_t old = *(static_cast<size_t*>(data) - 2);
        std::memcpy(moved, data, old < size ? old : size);
        // Overwrites the old contents before freeing, so a pointer that still refers to the old
        // block finds garbage instead of values that happen to be right.
        std::memset(data, 0xCD, old);
        MovingFree(data);
    }
    return moved;
}
void* MovingZeroed(size_t count, size_t size) {
    void* data = MovingAllocate(count * size, 0);
    if (data)
        std::memset(data, 0, count * size);
    return data;
}
const RwMemoryFunctions g_moving{MovingAllocate, MovingFree, MovingReallocate, MovingZeroed};

// No SetUp here, as the engine has to be started with the moving allocator, which the test passes
// itself.
class PipelineMovingBlock : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(PipelineMovingBlock, EveryPointerFollowsTheBlock) {
    ASSERT_TRUE(StartEngine(0, 0, &g_moving));
    FourNodes nodes;
    RwPipeline* pipeline = RwPipelineCreate();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_TRUE(RwPipelineLock(pipeline));
    ASSERT_EQ(RwPipelineAddNodes(pipeline, nullptr, &nodes.a.definition, &nodes.b.definition, &nodes.c.definition,
                                 &nodes.d.definition, nullptr),
              pipeline);
    // The second round starts from a block that has already been unlocked and locked once, so
    // pointers must survive both directions.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(RwPipelineUnlock(pipeline), pipeline);
        const char* base = static_cast<const char*>(pipeline->nodeBlock);
        const char* end = base + pipeline->nodeBlockSize;
        for (int32_t i = 0; i < 4; ++i) {
            const RwPipelineNode& node = pipeline->nodes[i];
            // The slot array lies inside the node block, so its pointer must fall between the
            // current start and end; one left from before a move would normally fall outside.
            EXPECT_GE(reinterpret_cast<const char*>(node.clusterSlots), base);
            EXPECT_LT(reinterpret_cast<const char*>(node.clusterSlots), end);
            EXPECT_EQ(node.clusterSlots[0], 0);
            EXPECT_EQ(node.slotMap[0]->cluster, i < 2 ? C1 : C2);
        }
        EXPECT_EQ(pipeline->nodes[2].outputs[0], 3);
        ASSERT_EQ(RwPipelineLock(pipeline), pipeline);
        // After locking, the connections are read again from the block as it now stands, and the
        // order of the nodes must be unchanged.
        EXPECT_EQ(pipeline->nodes[1].outputs[0], 2);
        EXPECT_EQ(Names(pipeline), (std::vector<std::string>{"a", "b", "c", "d"}));
    }
    // Destroyed by hand while the definitions in nodes are still alive, as this test has no owner
    // object to do it.
    RwPipelineDestroy(pipeline);
}

}  // namespace
