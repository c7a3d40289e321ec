/*
 * Turns an editable pipeline graph into the form that runs use. RwPipelineUnlock sorts the nodes
 * so that each connected output leads to a higher index, packs the outputs, lets ClusterPasses
 * give the clusters slots, and then calls the nodes' set-up callbacks. The sort order carries the
 * rest: needs are gathered from the last node to the first, and what is made is spread from the
 * first to the last, without iterating. The passes share one requirement table per node. A failure
 * after sorting has begun goes through RwPipelineReExpand and leaves the pipeline locked.
 */
#include "render/core/RwCoreModules.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwPipelineBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// Unlocking: the graph is checked and sorted in the locked layout, the output
// tables are packed, the cluster passes run over requirement tables in a
// scratch allocation that lives for the unlock only, and the tables the runs
// need are laid out behind the packed outputs in a block of exactly the used size.

struct RwPipelineRequirementEntry {
    // One entry describes one cluster at one node. The tables have a fixed capacity and never
    // move, so pointers between entries hold for all the passes.
    const RwClusterDefinition* cluster;
    uint32_t kind;  // 0 made or created here, 1 required, 2 optional
    bool dropped;   // the cluster does not reach the node validly
    // Head of the chain of entries that share a slot. Groups points it at the entry itself before
    // merging.
    RwPipelineRequirementEntry* group;
    RwPipelineRequirementEntry* nextInGroup;
    // Bit o is set when the cluster leaves the node alive through output o towards a node that has
    // a use for it.
    uint32_t outputMask;
    // Stays -1 until Slots numbers the group, and for good on a dropped entry.
    int32_t slot;
    int32_t node;
};

struct RwPipelineRequirementTable {
    RwPipelineRequirementEntry* entries;
    int32_t count;
    int32_t capacity;
};

namespace {

using Entry = RwPipelineRequirementEntry;
using Table = RwPipelineRequirementTable;

constexpr uint32_t kScratchHint = RwHintLifetimeFunction | RwPluginIdPipelines;

// The constant false result lets a caller raise the error and give up in one return statement.
bool Fail(uint32_t code, const char* what) {
    RwErrorRaise(RwPluginIdEngineCore, code, "RwPipelineUnlock: %s", what);
    return false;
}

// Rounds up to a multiple of 8: 12 becomes 16, and 16 stays 16.
size_t Align8(size_t size) {
    return (size + 7) & ~size_t(7);
}

const char* NameOf(const RwPipelineNode& node) {
    return node.definition && node.definition->name ? node.definition->name : "";
}

// --- Topological sort -------------------------------------------------------

// Swaps two nodes with their output tables and input records and renames them in every output.
void SwapNodes(RwPipeline* pipeline, int32_t a, int32_t b) {
    RwPipelineNode& x = pipeline->nodes[a];
    RwPipelineNode& y = pipeline->nodes[b];
    // The first swap exchanges whole records, table pointers included. The next two put the
    // pointers back, because a table belongs to an index and not to a node; after that the
    // contents change places.
    std::swap(x, y);
    std::swap(x.outputs, y.outputs);
    std::swap(x.inputs, y.inputs);
    std::swap_ranges(x.outputs, x.outputs + RwPipelineMaxOutputs, y.outputs);
    std::swap(*x.inputs, *y.inputs);
    // Outputs name nodes by index, so each edge to either node has to follow the move. After
    // swapping 3 and 1, an output of 3 reads 1 and the other way round.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwPipelineNode& node = pipeline->nodes[i];
        for (int32_t o = 0; o < node.numOutputs; ++o) {
            if (node.outputs[o] == a)
                node.outputs[o] = b;
            else if (node.outputs[o] == b)
                node.outputs[o] = a;
        }
    }
}

// Places node `n` at the next free position, then every target whose inputs are all placed.
void Place(RwPipeline* pipeline, int32_t n, int32_t& next) {
    // Positions below next are final: a later call swaps an unplaced node with position next or
    // higher, so the reference to the node at p stays right throughout the recursion.
    const int32_t p = next++;
    if (n != p)
        SwapNodes(pipeline, n, p);
    RwPipelineNode& node = pipeline->nodes[p];
    for (int32_t o = 0; o < node.numOutputs; ++o) {
        // Read afresh on each turn, since a nested Place may have renamed the remaining targets.
        const int32_t target = node.outputs[o];
        if (target < 0)
            continue;
        RwPipelineNodeInputs* inputs = pipeline->nodes[target].inputs;
        // Counts edges and not nodes, so two outputs to the same target count twice on both sides.
        // With edges 0-1, 0-2, 1-3 and 2-3, node 3 has two incoming edges and waits until both 1
        // and 2 are placed.
        if (++inputs->placed == inputs->incoming)
            Place(pipeline, target, next);
    }
}

bool SortNodes(RwPipeline* pipeline) {
    // The counters are left over from earlier use of the records, and both counts have to start at
    // zero.
    for (int32_t i = 0; i < pipeline->numNodes; ++i)
        *pipeline->nodes[i].inputs = RwPipelineNodeInputs{};
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        const RwPipelineNode& node = pipeline->nodes[i];
        for (int32_t o = 0; o < node.numOutputs; ++o) {
            // A negative target means the output is not connected, which is allowed; an index past
            // the last node is an error.
            const int32_t target = node.outputs[o];
            if (target >= pipeline->numNodes)
                return Fail(RwErrNodeWithoutInput, "an output leads to no node");
            if (target >= 0)
                ++pipeline->nodes[target].inputs->incoming;
        }
    }
    // The entry node alone may lack an input, and it must lack one. Place starts there, so a
    // second node without inputs would never be reached.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        const int32_t incoming = pipeline->nodes[i].inputs->incoming;
        if (i == pipeline->entryNode && incoming != 0)
            return Fail(RwErrEntryNode, "the entry node has an input");
        if (i != pipeline->entryNode && incoming == 0)
            return Fail(RwErrNodeWithoutInput, NameOf(pipeline->nodes[i]));
    }
    int32_t next = 0;
    Place(pipeline, pipeline->entryNode, next);
    // A node on a cycle, or behind one, waits for an edge that never gets counted, so its placed
    // count stays short of the incoming count.
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        if (pipeline->nodes[i].inputs->placed != pipeline->nodes[i].inputs->incoming)
            return Fail(RwErrPipelineCycle, NameOf(pipeline->nodes[i]));
    }
    // Place was called on the entry node first, which put it at position 0.
    pipeline->entryNode = 0;
    return true;
}

// Packs each node's outputs right behind the node records; the input records are done with.
size_t CompactOutputs(RwPipeline* pipeline) {
    auto* packed = reinterpret_cast<int32_t*>(static_cast<char*>(pipeline->nodeBlock) + RwPipelineNodeRecordsBytes);
    for (int32_t i = 0; i < pipeline->numNodes; ++i) {
        RwPipelineNode& node = pipeline->nodes[i];
        // Packing may write over the area of the input records' neighbours and the block is
        // resized later, so the pointer is cleared and not left dangling.
        node.inputs = nullptr;
        if (node.numOutputs == 0) {
            node.outputs = nullptr;
            continue;
        }
        // Source and destination can overlap, hence memmove. Going up by index is needed too: the
        // packed position of node i is at most i * 32 entries in, so tables still to be read are
        // not overwritten. If node 0 has 2 outputs, those of node 1 land at entry 2.
        std::memmove(packed, node.outputs, size_t(node.numOutputs) * sizeof(int32_t));
        node.outputs = packed;
        packed += node.numOutputs;
    }
    return Align8(size_t(reinterpret_cast<char*>(packed) - static_cast<char*>(pipeline->nodeBlock)));
}

// --- Cluster passes ---------------------------------------------------------

class ClusterPasses {
public:
    explicit ClusterPasses(RwPipeline* pipeline) : m_pipeline(pipeline) {}
    // The one scratch allocation holds the tables, entries and slot bits together, so this frees
    // them on success and on failure alike.
    ~ClusterPasses() { RwFree(m_scratch); }
    ClusterPasses(const ClusterPasses&) = delete;
    ClusterPasses& operator=(const ClusterPasses&) = delete;

    bool Run(size_t packedEnd);

private:
    RwPipelineNode& Node(int32_t n) { return m_pipeline->nodes[n]; }
    bool Prepare();
    bool Requirements();
    bool Outputs();
    void Groups();
    void Slots();
    bool Layout(size_t packedEnd);

    uint32_t OutputMode(int32_t n, int32_t output, const RwClusterDefinition* cluster);
    Entry* Find(int32_t n, const RwClusterDefinition* cluster);
    Entry* Add(int32_t n, const RwClusterDefinition* cluster, uint32_t kind);
    bool References(int32_t n, const RwClusterDefinition* cluster);
    void Drop(int32_t n, const RwClusterDefinition* cluster);
    void Merge(Entry* a, Entry* b);
    bool SlotTaken(const Entry* group, int32_t slot) const;
    int32_t DistinctClusters(int32_t& entryRequirements);

    RwPipeline* m_pipeline;
    void* m_scratch = nullptr;
    // One table per node, with the same index as the node.
    Table* m_tables = nullptr;
    // One row of m_slotWords words per node; a set bit means the slot is occupied at that node.
    uint32_t* m_usedSlots = nullptr;
    // Capacity of each table: the cluster references of all nodes added up. A cluster listed by
    // several nodes is counted each time, so this is an upper bound and not the exact number.
    int32_t m_distinct = 0;
    int32_t m_slotWords = 0;
    // Highest slot given out plus one; it sizes the per-slot tables in Layout.
    int32_t m_slotCount = 0;
};

bool ClusterPasses::Prepare() {
    // Distinct clusters bound every requirement table.
    int32_t references = 0;
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n)
        references += Node(n).definition->numClusters;
    m_distinct = references;
    const int32_t nodes = m_pipeline->numNodes;
    const size_t entries = size_t(nodes) * size_t(m_distinct);
    // There can be no more groups than entries, so one bit per entry is enough for a row. Three
    // nodes with two clusters each give 6 references, 18 entries and (18 + 31) / 32 + 1 = 2 words.
    m_slotWords = int32_t((entries + 31) / 32) + 1;
    const size_t size = size_t(nodes) * sizeof(Table) + entries * sizeof(Entry) +
                        size_t(nodes) * size_t(m_slotWords) * sizeof(uint32_t);
    m_scratch = RwMalloc(size, kScratchHint);
    if (!m_scratch)
        return Fail(RwErrNoMemory, "no scratch for the requirement tables");
    // The slot bits depend on this clearing; nothing else resets them before Slots reads them.
    std::memset(m_scratch, 0, size);
    m_tables = static_cast<Table*>(m_scratch);
    auto* entryBase = reinterpret_cast<Entry*>(m_tables + nodes);
    for (int32_t n = 0; n < nodes; ++n)
        m_tables[n] = Table{entryBase + size_t(n) * size_t(m_distinct), 0, m_distinct};
    m_usedSlots = reinterpret_cast<uint32_t*>(entryBase + entries);
    return true;
}

// Tells what an output does to a cluster. The per-cluster modes run parallel to the definition's
// cluster list; a cluster the node does not list gets the output's default mode, and a node
// without output specs passes everything through.
uint32_t ClusterPasses::OutputMode(int32_t n, int32_t output, const RwClusterDefinition* cluster) {
    const RwNodeDefinition* definition = Node(n).definition;
    if (!definition->outputs)
        return RwClusterPassThrough;
    const RwOutputSpec& spec = definition->outputs[output];
    for (int32_t i = 0; i < definition->numClusters; ++i) {
        if (definition->clusters[i].cluster == cluster)
            return spec.clusterModes ? spec.clusterModes[i] : spec.defaultMode;
    }
    return spec.defaultMode;
}

// Also returns dropped entries, so callers have to test the flag themselves.
Entry* ClusterPasses::Find(int32_t n, const RwClusterDefinition* cluster) {
    Table& table = m_tables[n];
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.entries[i].cluster == cluster)
            return &table.entries[i];
    }
    return nullptr;
}

// Does not look for duplicates. Callers try Find first, which keeps it to one entry per cluster
// and node.
Entry* ClusterPasses::Add(int32_t n, const RwClusterDefinition* cluster, uint32_t kind) {
    Table& table = m_tables[n];
    if (table.count >= table.capacity) {
        Fail(RwErrRequirementRoom, NameOf(Node(n)));
        return nullptr;
    }
    Entry* entry = &table.entries[table.count++];
    *entry = Entry{cluster, kind, false, nullptr, nullptr, 0, -1, n};
    return entry;
}

bool ClusterPasses::References(int32_t n, const RwClusterDefinition* cluster) {
    const RwNodeDefinition* definition = Node(n).definition;
    for (int32_t i = 0; i < definition->numClusters; ++i) {
        if (definition->clusters[i].cluster == cluster)
            return true;
    }
    return false;
}

// The cluster is invalid on arrival at `n`, and at the nodes after it that only passed it on.
void ClusterPasses::Drop(int32_t n, const RwClusterDefinition* cluster) {
    // Stopping at an entry that is already dropped keeps branches that meet again from being
    // walked twice. A missing entry means that nothing from here on asked for the cluster.
    Entry* entry = Find(n, cluster);
    if (!entry || entry->dropped)
        return;
    entry->dropped = true;
    const RwPipelineNode& node = Node(n);
    for (int32_t o = 0; o < node.numOutputs; ++o) {
        const int32_t target = node.outputs[o];
        // A target that lists the cluster itself is left out of the spread.
        if (target >= 0 && OutputMode(n, o, cluster) == RwClusterPassThrough && !References(target, cluster))
            Drop(target, cluster);
    }
}

bool ClusterPasses::Requirements() {
    // Targets have higher indices, so their tables already hold the complete needs when this node
    // reads them. Take a chain 0-1-2 where node 2 requires a cluster, node 1 passes it through and
    // node 0 outputs it as valid: node 2 enters its need, node 1 inherits it as required, and node
    // 0 adds nothing in this pass.
    for (int32_t n = m_pipeline->numNodes - 1; n >= 0; --n) {
        const RwNodeDefinition* definition = Node(n).definition;
        // Comes before the outputs are examined, because OutputMode searches this list and expects
        // a cluster to occur once in it.
        for (int32_t i = 0; i < definition->numClusters; ++i) {
            if (!definition->clusters || !definition->clusters[i].cluster)
                return Fail(RwErrClusterMissing, NameOf(Node(n)));
            for (int32_t j = 0; j < i; ++j) {
                if (definition->clusters[j].cluster == definition->clusters[i].cluster)
                    return Fail(RwErrClusterTwice, NameOf(Node(n)));
            }
        }
        const RwPipelineNode& node = Node(n);
        for (int32_t o = 0; o < node.numOutputs; ++o) {
            const int32_t target = node.outputs[o];
            if (target < 0)
                continue;
            Table& table = m_tables[target];
            for (int32_t e = 0; e < table.count; ++e) {
                const Entry entry = table.entries[e];
                if (entry.dropped)
                    continue;
                const uint32_t mode = OutputMode(n, o, entry.cluster);
                // Passing through makes the target's need a need of this node. With several
                // outputs the stricter kind wins, so required replaces optional and is never
                // weakened.
                if (mode == RwClusterPassThrough) {
                    Entry* mine = Find(n, entry.cluster);
                    if (!mine && !(mine = Add(n, entry.cluster, entry.kind)))
                        return false;
                    if (entry.kind == RwClusterNeedRequired)
                        mine->kind = RwClusterNeedRequired;
                } else if (entry.kind == RwClusterNeedRequired && mode != RwClusterValid) {
                    // A required cluster must arrive valid; an optional one that arrives invalid
                    // is dropped at the target instead, and the unlock goes on.
                    return Fail(RwErrClusterRequirement, NameOf(Node(target)));
                } else if (mode == RwClusterInvalid) {
                    Drop(target, entry.cluster);
                }
            }
        }
        // The node's own needs join those inherited from its targets, again with required winning
        // over optional.
        for (int32_t i = 0; i < definition->numClusters; ++i) {
            const uint32_t need = definition->requirements ? definition->requirements[i] : RwClusterNeedNone;
            if (need == RwClusterNeedNone)
                continue;
            Entry* mine = Find(n, definition->clusters[i].cluster);
            if (!mine && !(mine = Add(n, definition->clusters[i].cluster, need)))
                return false;
            if (need == RwClusterNeedRequired)
                mine->kind = RwClusterNeedRequired;
        }
    }
    return true;
}

bool ClusterPasses::Outputs() {
    // Goes forwards, so the targets' tables still hold needs alone and nothing they make
    // themselves. In the chain 0-1-2 described in Requirements, node 0 now gets an entry of kind 0
    // for the cluster it makes valid, with the bit of its output set.
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n) {
        const RwNodeDefinition* definition = Node(n).definition;
        for (int32_t i = 0; i < definition->numClusters; ++i) {
            if (!definition->clusters[i].creates)
                continue;
            Entry* mine = Find(n, definition->clusters[i].cluster);
            if (!mine && !Add(n, definition->clusters[i].cluster, RwClusterNeedNone))
                return false;
            // What arrived was invalid, but the node creates the cluster anew, so the entry starts
            // over as made here.
            if (mine && mine->dropped)
                *mine = Entry{mine->cluster, RwClusterNeedNone, false, nullptr, nullptr, 0, -1, n};
        }
        const RwPipelineNode& node = Node(n);
        for (int32_t o = 0; o < node.numOutputs; ++o) {
            const int32_t target = node.outputs[o];
            if (target < 0)
                continue;
            Table& table = m_tables[target];
            for (int32_t e = 0; e < table.count; ++e) {
                if (table.entries[e].dropped)
                    continue;
                const RwClusterDefinition* cluster = table.entries[e].cluster;
                const uint32_t mode = OutputMode(n, o, cluster);
                if (mode == RwClusterInvalid)
                    continue;
                Entry* mine = Find(n, cluster);
                // A valid output revives a dropped entry in the same way. A pass-through has
                // nothing valid to pass on, so the entry is ignored and the output gets no bit.
                if (mine && mine->dropped && mode == RwClusterValid)
                    *mine = Entry{cluster, RwClusterNeedNone, false, nullptr, nullptr, 0, -1, n};
                else if (mine && mine->dropped)
                    mine = nullptr;
                if (!mine && mode == RwClusterValid && !(mine = Add(n, cluster, RwClusterNeedNone)))
                    return false;
                if (mine)
                    mine->outputMask |= 1u << o;
            }
        }
    }
    return true;
}

void ClusterPasses::Merge(Entry* a, Entry* b) {
    Entry* into = a->group;
    Entry* from = b->group;
    // Without this test, two paths that meet again would link a chain to itself and the walks over
    // it would never end.
    if (into == from)
        return;
    Entry* tail = into;
    while (tail->nextInGroup)
        tail = tail->nextInGroup;
    // Appends the whole second chain and gives its members the new head. Merging B of chain A-B
    // with D of chain C-D gives A-B-C-D, all with A as group.
    tail->nextInGroup = from;
    for (Entry* e = from; e; e = e->nextInGroup)
        e->group = into;
}

void ClusterPasses::Groups() {
    // Has to wait until Outputs is done, since that pass adds entries and overwrites some as a
    // whole.
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n) {
        for (int32_t e = 0; e < m_tables[n].count; ++e) {
            Entry& entry = m_tables[n].entries[e];
            entry.group = &entry;
            entry.nextInGroup = nullptr;
        }
    }
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n) {
        const RwPipelineNode& node = Node(n);
        for (int32_t e = 0; e < m_tables[n].count; ++e) {
            Entry& entry = m_tables[n].entries[e];
            if (entry.dropped)
                continue;
            for (int32_t o = 0; o < node.numOutputs; ++o) {
                if (!(entry.outputMask & (1u << o)) || node.outputs[o] < 0)
                    continue;
                Entry* reached = Find(node.outputs[o], entry.cluster);
                // An entry of kind 0 at the target is made there and starts its own group, so it
                // need not share this node's slot.
                if (reached && !reached->dropped && reached->kind != RwClusterNeedNone)
                    Merge(&entry, reached);
            }
        }
    }
}

bool ClusterPasses::SlotTaken(const Entry* group, int32_t slot) const {
    for (const Entry* member = group; member; member = member->nextInGroup) {
        // Slot 37 is bit 5 of word 1 in the node's row.
        if ((m_usedSlots[member->node * m_slotWords + slot / 32] >> (slot % 32)) & 1u)
            return true;
    }
    return false;
}

// Each group takes the lowest slot none of its nodes uses yet.
void ClusterPasses::Slots() {
    m_slotCount = 0;
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n) {
        for (int32_t e = 0; e < m_tables[n].count; ++e) {
            Entry& entry = m_tables[n].entries[e];
            // An entry that already has a slot got it through an earlier member of its group.
            if (entry.dropped || entry.slot >= 0)
                continue;
            // Groups without a common node may share a slot. If A lives at nodes 0 to 3, B at 0
            // and 1, and C at 2 and 3, then A takes slot 0 while B and C both take slot 1, and the
            // count stays at 2.
            int32_t slot = 0;
            while (SlotTaken(entry.group, slot))
                ++slot;
            for (Entry* member = entry.group; member; member = member->nextInGroup) {
                member->slot = slot;
                m_usedSlots[member->node * m_slotWords + slot / 32] |= 1u << (slot % 32);
            }
            if (slot + 1 > m_slotCount)
                m_slotCount = slot + 1;
        }
    }
}

// Radix exchange on the cluster address from the top bit, small ranges left to insertion sort.
void RadixExchange(RwPipelineEntryRequirement* items, int32_t low, int32_t high, int32_t bit) {
    // The range excludes high. Ranges under 8 items are left unsorted here, and the insertion sort
    // in SortByCluster finishes them with short moves.
    if (high - low < 8 || bit < 0)
        return;
    auto key = [&](int32_t i) { return (reinterpret_cast<uintptr_t>(items[i].cluster) >> bit) & 1u; };
    int32_t i = low;
    int32_t j = high - 1;
    while (i <= j) {
        while (i <= j && !key(i))
            ++i;
        while (i <= j && key(j))
            --j;
        // Both scans have stopped: the item at i has the bit set and the one at j has it clear, so
        // one swap puts both on their proper side.
        if (i < j)
            std::swap(items[i++], items[j--]);
    }
    // i is now the first item with the bit set, so it divides the range for the next lower bit.
    RadixExchange(items, low, i, bit - 1);
    RadixExchange(items, i, high, bit - 1);
}

void SortByCluster(RwPipelineEntryRequirement* items, int32_t count) {
    RadixExchange(items, 0, count, int32_t(sizeof(uintptr_t) * 8) - 1);
    for (int32_t i = 1; i < count; ++i) {
        const RwPipelineEntryRequirement item = items[i];
        int32_t j = i;
        for (; j > 0 && reinterpret_cast<uintptr_t>(items[j - 1].cluster) > reinterpret_cast<uintptr_t>(item.cluster);
             --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

// Distinct clusters over every entry, and the first node's required or accepted ones.
int32_t ClusterPasses::DistinctClusters(int32_t& entryRequirements) {
    int32_t distinct = 0;
    entryRequirements = 0;
    for (int32_t n = 0; n < m_pipeline->numNodes; ++n) {
        for (int32_t e = 0; e < m_tables[n].count; ++e) {
            const Entry& entry = m_tables[n].entries[e];
            if (entry.dropped)
                continue;
            if (n == 0 && entry.kind != RwClusterNeedNone)
                ++entryRequirements;
            bool seen = false;
            // Looks for the cluster in the entries before this one, in earlier nodes and then up
            // to e in its own. Node 0 with A and B and node 1 with A and C give 3.
            for (int32_t m = 0; m <= n && !seen; ++m) {
                const int32_t end = m < n ? m_tables[m].count : e;
                for (int32_t f = 0; f < end && !seen; ++f)
                    seen = !m_tables[m].entries[f].dropped && m_tables[m].entries[f].cluster == entry.cluster;
            }
            distinct += seen ? 0 : 1;
        }
    }
    return distinct;
}

bool ClusterPasses::Layout(size_t packedEnd) {
    const int32_t nodes = m_pipeline->numNodes;
    const size_t slots = size_t(m_slotCount);
    int32_t entryRequirements = 0;
    const int32_t clusters = DistinctClusters(entryRequirements);
    // This sum has to match the take calls below piece by piece, padding included; a table added
    // in one place must be added in the other. With 2 slots the output masks need 3 * 4 = 12 bytes
    // and occupy 16.
    size_t size = Align8(offsetof(RwPipelinePacket, slots) + slots * sizeof(RwPacketSlot));
    for (int32_t n = 0; n < nodes; ++n) {
        const RwNodeDefinition* definition = Node(n).definition;
        size += slots * sizeof(void*) + Align8((1 + slots) * sizeof(uint32_t)) + Align8(definition->privateDataSize) +
                Align8(size_t(definition->numClusters) * sizeof(int32_t));
    }
    size += size_t(clusters) * sizeof(RwPipelineClusterRef) +
            Align8(size_t(entryRequirements) * sizeof(RwPipelineEntryRequirement));
    if (!RwPipelineBlockResize(m_pipeline, packedEnd + size))
        return false;
    // Computed after the resize, because the block may have moved.
    char* cursor = static_cast<char*>(m_pipeline->nodeBlock) + packedEnd;
    // The zeros are meaningful: unused slots keep a null reference and an empty output mask, and
    // private data starts cleared.
    std::memset(cursor, 0, size);
    auto take = [&cursor](size_t bytes) {
        char* at = cursor;
        cursor += Align8(bytes);
        return at;
    };

    m_pipeline->numClusterSlots = m_slotCount;
    m_pipeline->packet = reinterpret_cast<RwPipelinePacket*>(
        take(offsetof(RwPipelinePacket, slots) + slots * sizeof(RwPacketSlot)));
    m_pipeline->packet->slotsTotal = uint16_t(m_slotCount);
    m_pipeline->packet->pipeline = m_pipeline;

    // One reference per distinct cluster, in order of first appearance.
    auto* refs = reinterpret_cast<RwPipelineClusterRef*>(cursor);
    int32_t refCount = 0;
    // Nodes that hold the same cluster get the same reference. The room suffices because Layout
    // asks for the same live entries that DistinctClusters counted.
    auto refOf = [&](const RwClusterDefinition* cluster) {
        for (int32_t r = 0; r < refCount; ++r) {
            if (refs[r].cluster == cluster)
                return &refs[r];
        }
        refs[refCount] = RwPipelineClusterRef{cluster, cluster->defaultAttributes};
        return &refs[refCount++];
    };
    take(size_t(clusters) * sizeof(RwPipelineClusterRef));

    for (int32_t n = 0; n < nodes; ++n) {
        RwPipelineNode& node = Node(n);
        const RwNodeDefinition* definition = node.definition;
        node.slotMap = reinterpret_cast<RwPipelineClusterRef**>(take(slots * sizeof(void*)));
        node.outputMasks = reinterpret_cast<uint32_t*>(take((1 + slots) * sizeof(uint32_t)));
        node.privateData = definition->privateDataSize ? take(definition->privateDataSize) : nullptr;
        node.clusterSlots = reinterpret_cast<int32_t*>(take(size_t(definition->numClusters) * sizeof(int32_t)));
        // Shifting a 32-bit value by 32 is undefined, so 32 outputs are handled apart. Three
        // outputs start as binary 111; entry masks 011 and 110 then leave 010, the one output that
        // keeps both clusters alive.
        uint32_t every = node.numOutputs >= 32 ? 0xFFFFFFFFu : (1u << node.numOutputs) - 1;
        for (int32_t e = 0; e < m_tables[n].count; ++e) {
            const Entry& entry = m_tables[n].entries[e];
            if (entry.dropped)
                continue;
            node.slotMap[entry.slot] = refOf(entry.cluster);
            // Element 0 is reserved for the combined mask, so the slots start at 1.
            node.outputMasks[1 + entry.slot] = entry.outputMask;
            every &= entry.outputMask;
        }
        node.outputMasks[0] = every;
        // Runs parallel to the definition's cluster list, with -1 for a cluster that has no live
        // entry at this node.
        for (int32_t i = 0; i < definition->numClusters; ++i) {
            const Entry* entry = Find(n, definition->clusters[i].cluster);
            node.clusterSlots[i] = entry && !entry->dropped ? entry->slot : -1;
        }
    }

    auto* requirements =
        reinterpret_cast<RwPipelineEntryRequirement*>(take(size_t(entryRequirements) * sizeof(RwPipelineEntryRequirement)));
    int32_t count = 0;
    // Uses the same condition as DistinctClusters, so the records fill the reserved room exactly.
    // Entries of kind 0 are made by the node itself and are not asked of the caller.
    for (int32_t e = 0; nodes > 0 && e < m_tables[0].count; ++e) {
        const Entry& entry = m_tables[0].entries[e];
        if (!entry.dropped && entry.kind != RwClusterNeedNone)
            requirements[count++] = RwPipelineEntryRequirement{entry.cluster, entry.kind, entry.slot};
    }
    SortByCluster(requirements, count);
    m_pipeline->entryRequirements = count ? requirements : nullptr;
    m_pipeline->numEntryRequirements = count;
    return true;
}

// The order is fixed: outputs need the gathered requirements, groups need the output masks, slots
// need the groups, and the layout needs the slot count.
bool ClusterPasses::Run(size_t packedEnd) {
    if (!Prepare() || !Requirements() || !Outputs())
        return false;
    Groups();
    Slots();
    return Layout(packedEnd);
}

// --- Set-up -----------------------------------------------------------------

void TakeDownRange(RwPipeline* pipeline, int32_t from, int32_t to) {
    // Covers from up to but not including to, and expects those nodes to have been initialised.
    for (int32_t i = from; i < to; ++i)
        RwPipelineNodeTakeDown(&pipeline->nodes[i]);
}

bool SetUpNodes(RwPipeline* pipeline) {
    for (int32_t i = pipeline->numNodes - 1; i >= 0; --i) {
        RwPipelineNode& node = pipeline->nodes[i];
        RwNodeDefinition* definition = node.definition;
        bool ok = true;
        // The count goes up before the callback, and the first instance alone runs definitionInit.
        // If that fails, the count is taken back without calling definitionTerm.
        if (definition->instanceCount++ == 0 && definition->definitionInit && !definition->definitionInit(definition)) {
            --definition->instanceCount;
            ok = false;
        } else if (definition->nodeInit && !definition->nodeInit(&node)) {
            // The node itself never came up, so just its share in the definition is undone, ending
            // the definition if this was its sole instance.
            if (--definition->instanceCount == 0 && definition->definitionTerm)
                definition->definitionTerm(definition);
            ok = false;
        }
        if (!ok) {
            // Nodes are set up from the last to the first. If node 1 of 4 fails, nodes 2 and 3 are
            // taken down and node 0 was never touched.
            TakeDownRange(pipeline, i + 1, pipeline->numNodes);
            return Fail(RwErrBadState, NameOf(node));
        }
    }
    // A separate loop, so that each nodeConfig finds all nodes of the pipeline initialised. For
    // the same reason a failure here takes down the full range.
    for (int32_t i = pipeline->numNodes - 1; i >= 0; --i) {
        RwPipelineNode& node = pipeline->nodes[i];
        if (node.definition->nodeConfig && !node.definition->nodeConfig(&node, pipeline)) {
            TakeDownRange(pipeline, 0, pipeline->numNodes);
            return Fail(RwErrBadState, NameOf(node));
        }
    }
    return true;
}

}  // namespace

RwPipeline* RwPipelineUnlock(RwPipeline* pipeline) {
    if (!pipeline) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwPipelineUnlock");
        return nullptr;
    }
    if (!pipeline->locked) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrPipelineNotLocked, "RwPipelineUnlock");
        return nullptr;
    }
    // An empty pipeline has no entry node to check and nothing to lay out, so it just changes
    // state.
    if (pipeline->numNodes == 0) {
        pipeline->locked = 0;
        return pipeline;
    }
    // Up to this point the graph is untouched, so these failures return without re-expanding.
    if (pipeline->entryNode < 0 || pipeline->entryNode >= pipeline->numNodes ||
        !pipeline->nodes[pipeline->entryNode].definition) {
        Fail(RwErrEntryNode, "no entry node");
        return nullptr;
    }
    if (!SortNodes(pipeline)) {
        RwPipelineReExpand(pipeline);
        return nullptr;
    }
    const size_t packedEnd = CompactOutputs(pipeline);
    {
        // The inner scope releases the scratch memory before the node callbacks run.
        ClusterPasses passes(pipeline);
        if (!passes.Run(packedEnd)) {
            RwPipelineReExpand(pipeline);
            return nullptr;
        }
    }
    if (!SetUpNodes(pipeline)) {
        RwPipelineReExpand(pipeline);
        return nullptr;
    }
    pipeline->runState = 0;
    // Cleared last, so a failure on the way leaves the pipeline marked as locked.
    pipeline->locked = 0;
    return pipeline;
}
