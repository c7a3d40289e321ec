/*
 * Groups the free land cells of a square grid into tiles inside blocks of 16 by 16 cells, links
 * tiles that touch, and numbers the sets of linked tiles as sectors. Init comes first, then Build
 * or Rebuild computes everything, and after that the OnCell methods repair tiles, links and
 * sectors around one changed cell. All of it lives in one static state, which belongs to the
 * CTiling that called Init last. An update that sets the failed flag is answered by a full build
 * from the blocking grid, so that grid must be current before the update runs.
 */
#include "logic/engine/Tiling.h"

#include "core/Log.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"

#include <algorithm>
#include <cstring>

namespace EGL {

namespace {

// 64 blocks of 16 cells cover 1024 cells a side; shifting a coordinate right by 4 gives its block.
constexpr uint32_t BlocksPerRow = 64;
constexpr uint32_t BlockCount = BlocksPerRow * BlocksPerRow;
// The high byte tells a list header (0xFD) from a free slot (0xFF). The slots behind a header hold
// plain tile numbers, so scans have to step from header to header.
constexpr uint16_t ListTag = 0xFD;
constexpr uint16_t FreeSlot = 0xFF00;  // count 0, tag 0xFF
// The count shares its slot with the tag and has 8 bits.
constexpr uint32_t MaxLinks = 255;
constexpr int CompactStep = 16;
constexpr uint32_t MaxBlockLabels = 256;
// Two touching cells that agree in these bits lie in the same block: they are at most one block
// apart, and the parity flips from each block to the next in x and in y.
constexpr uint32_t KindBits = 0x3FC00000;  // kind and block parity
// Links a tile can have at a build: its neighbours lie in the eight blocks
// around it, at most 8 tiles along each side and one at each corner.
constexpr uint32_t MaxBuildLinks = 40;

// Direction offsets (x, y) in the order the searches use.
constexpr int32_t DirX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// The order runs round the circle, so neighbouring entries, and the last and first, are cells that
// touch. GatherRuns depends on this.
constexpr int32_t DirY[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// Entry 0 means no sector and stays marked as used. A free entry has used 0 and size -1; the
// search for a free number goes on behind cursor.
struct CSectorTable {
    uint32_t count;
    uint8_t used[CTiling::MaxSectors];
    int32_t size[CTiling::MaxSectors];
    uint32_t cursor;
};

// Ends of a block's doubly linked tile list, which runs through prevInBlock and nextInBlock; 0
// means no tile.
struct CBlockList {
    uint16_t first;
    uint16_t last;
};

// The neighbours of a cell as maximal runs of equal tile numbers round the circle.
struct CRuns {
    // Run k starts at direction dir[k]. Tile 0 stands for neighbours without a usable tile, and
    // such runs are counted too.
    int count = 0;
    uint16_t tile[8] = {};
    uint8_t dir[8] = {};
};

struct CTilingState {
    CTileRecord tiles[CTiling::MaxTiles];
    uint16_t pool[CTiling::LinkPoolSlots];
    // Slots from highWater up are free, and there is no free slot below lowestFree. Scans start at
    // lowestFree, so it must point at a list header or a free slot, not into a list.
    uint32_t highWater;
    uint32_t lowestFree;
    CSectorTable sectors;
    CBlockList blocks[BlockCount];
    uint8_t blockNonLand[BlockCount];
    // Free records are chained by number through their sector field; 0 ends the chain.
    uint32_t freeHead;
    uint32_t highestTile;
    uint32_t tilesInUse;
    uint32_t nonLand;
    bool ready;
    bool failed;  // an update ran out of room; the tiling is built again
    const CTiling* owner;
    uint32_t width;
    uint32_t cells;
    uint8_t* grid;
    uint16_t* tileGrid;
    CGLELandscape* landscape;
    // Index steps to the eight neighbours for the present width, in DirX and DirY order. They stay
    // inside the grid for interior cells only.
    int32_t offsets[8];
    // Working data of the floods.
    uint32_t tileStamp[CTiling::MaxTiles];
    uint32_t tileStampValue;
    uint16_t tileQueue[CTiling::MaxTiles];
    uint32_t cellStamp[256];
    uint32_t cellStampValue;
    uint16_t cellQueue[256];
    uint16_t labelParent[MaxBlockLabels];
    uint16_t labelTile[MaxBlockLabels];
    uint32_t labelCount[MaxBlockLabels];
    uint32_t labelSumX[MaxBlockLabels];
    uint32_t labelSumY[MaxBlockLabels];
    uint16_t blockLabels[256];
    // The build's links per tile before they go into the pool.
    uint8_t buildLinkCount[CTiling::MaxTiles];
    uint16_t buildLinks[CTiling::MaxTiles][MaxBuildLinks];
};

CTilingState s;

bool s_loggedRebuild = false;

// Packed cells and grid indices.
uint32_t Pack(int32_t x, int32_t y) {
    // The row goes in the high half and the column in the low half: cell (3, 2) becomes
    // 0x00020003. Both must lie in 0 to 65535.
    return (static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x & 0xFFFF);
}
int32_t PackedX(uint32_t p) {
    return static_cast<int32_t>(p & 0xFFFF);
}
int32_t PackedY(uint32_t p) {
    return static_cast<int32_t>(p >> 16);
}
uint32_t IndexOf(int32_t x, int32_t y) {
    return static_cast<uint32_t>(y) * s.width + static_cast<uint32_t>(x);
}
uint32_t BlockOf(uint32_t packed) {
    return (static_cast<uint32_t>(PackedY(packed)) >> 4) * BlocksPerRow + (static_cast<uint32_t>(PackedX(packed)) >> 4);
}

bool Usable(uint32_t tile) {
    return tile >= CTiling::FirstTile && tile <= CTiling::LastTile && s.tiles[tile].InUse();
}

// Tiles are made of interior cells only, which is why code working on a tile's cell can add
// s.offsets without a bounds check.
bool IsInterior(int32_t x, int32_t y) {
    const int32_t last = static_cast<int32_t>(s.width) - 1;
    return x >= 1 && y >= 1 && x < last && y < last;
}

bool IsLand(int32_t x, int32_t y) {
    // Without a landscape each cell counts as land.
    if (!s.landscape)
        return true;
    return s.landscape->GetTerrainHiRes().IsOnHiRes(x, y) && !s.landscape->IsOffCell(x, y);
}

bool IsOff(int32_t x, int32_t y) {
    return s.landscape && s.landscape->IsOffCell(x, y);
}

uint32_t KindOf(int32_t x, int32_t y) {
    const uint32_t kind = IsLand(x, y) ? CTileRecord::Land : CTileRecord::Water;
    // Bit 4 of x moves to bit 22 and bit 4 of y to bit 23. Columns 15 and 16 thus differ in bit
    // 22, while columns 16 to 31 share it.
    return kind | (static_cast<uint32_t>(x & 16) << 18) | (static_cast<uint32_t>(y & 16) << 19);
}

void SetCount(uint16_t tile, uint32_t count) {
    CTileRecord& r = s.tiles[tile];
    // A block has 256 cells, so the limit cuts nothing off a tile that stays inside one block.
    r.flags = (r.flags & ~CTileRecord::CountMask) | (std::min<uint32_t>(count, 256) << CTileRecord::CountShift);
}

// Sectors.

void ResetSectors() {
    s.sectors.count = 1;
    std::memset(s.sectors.used, 0, sizeof(s.sectors.used));
    std::fill(std::begin(s.sectors.size), std::end(s.sectors.size), -1);
    s.sectors.used[0] = 3;
    s.sectors.size[0] = 0;
    // NewSector steps before it looks, so the first number given out after a reset is 2.
    s.sectors.cursor = 1;
}

// Goes on from the last number, so one released behind the cursor comes up again only after the
// search has wrapped. The mask does the wrapping and needs MaxSectors to be a power of two. A full
// table sets the failed flag and answers 0.
uint32_t NewSector() {
    uint32_t n = s.sectors.cursor;
    for (uint32_t i = 0; i < CTiling::MaxSectors; ++i) {
        n = (n + 1) & (CTiling::MaxSectors - 1);
        if (s.sectors.used[n] == 0) {
            s.sectors.used[n] = 3;
            s.sectors.size[n] = 0;
            s.sectors.cursor = n;
            ++s.sectors.count;
            return n;
        }
    }
    s.failed = true;
    return 0;
}

void ReleaseSector(uint32_t sector) {
    // A second release of the same number must not lower the count again.
    if (sector == 0 || sector >= CTiling::MaxSectors || s.sectors.used[sector] == 0)
        return;
    s.sectors.used[sector] = 0;
    s.sectors.size[sector] = -1;
    --s.sectors.count;
}

void AddToSector(uint32_t sector, int32_t cells) {
    if (sector != 0 && sector < CTiling::MaxSectors)
        s.sectors.size[sector] += cells;
}

// Tile records and the block table.

void FileInBlock(uint16_t tile) {
    // The centre picks the block, so it has to be set before a tile is filed. New tiles go to the
    // front.
    CBlockList& block = s.blocks[BlockOf(s.tiles[tile].centre)];
    CTileRecord& r = s.tiles[tile];
    r.prevInBlock = 0;
    r.nextInBlock = block.first;
    if (block.first != 0)
        s.tiles[block.first].prevInBlock = tile;
    else
        block.last = tile;
    block.first = tile;
}

void UnfileFromBlock(uint16_t tile) {
    // The list is found again by the centre. The centre of a filed tile may move, but not into
    // another block, or the wrong list ends would be changed.
    CBlockList& block = s.blocks[BlockOf(s.tiles[tile].centre)];
    CTileRecord& r = s.tiles[tile];
    if (r.prevInBlock != 0)
        s.tiles[r.prevInBlock].nextInBlock = r.nextInBlock;
    else
        block.first = r.nextInBlock;
    if (r.nextInBlock != 0)
        s.tiles[r.nextInBlock].prevInBlock = r.prevInBlock;
    else
        block.last = r.prevInBlock;
    r.prevInBlock = r.nextInBlock = 0;
}

void ResetRecords() {
    for (uint32_t i = 0; i < CTiling::MaxTiles; ++i) {
        CTileRecord& r = s.tiles[i];
        r = CTileRecord{CTileRecord::Free, 0, 0, 0, 0, CTiling::NoLinks};
        // Threads the usable records into the free chain in rising order, so the first tiles get
        // the lowest numbers.
        if (i >= CTiling::FirstTile && i <= CTiling::LastTile)
            r.sector = i < CTiling::LastTile ? i + 1 : 0;
    }
    s.freeHead = CTiling::FirstTile;
    s.highestTile = 0;
    s.tilesInUse = 0;
}

// A new record with flags, centre and sector 0, filed in its block; 0 when none is left.
uint16_t AllocRecord(uint32_t flags, uint32_t centre) {
    const uint32_t n = s.freeHead;
    if (n < CTiling::FirstTile || n > CTiling::LastTile)
        return 0;
    CTileRecord& r = s.tiles[n];
    // The next free number sits in the sector field and must be taken before the record is
    // overwritten.
    s.freeHead = r.sector;
    r = CTileRecord{flags, 0, centre, 0, 0, CTiling::NoLinks};
    ++s.tilesInUse;
    s.highestTile = std::max(s.highestTile, n);
    FileInBlock(static_cast<uint16_t>(n));
    return static_cast<uint16_t>(n);
}

// The tile's links must be removed before this call: the record forgets its slot here, and the
// list would keep its place in the pool with no tile pointing at it.
void FreeRecord(uint16_t tile) {
    UnfileFromBlock(tile);
    s.tiles[tile] = CTileRecord{CTileRecord::Free, s.freeHead, 0, 0, 0, CTiling::NoLinks};
    s.freeHead = tile;
    --s.tilesInUse;
    // Walks down to the next tile in use, or to FirstTile - 1 when none is left, so loops up to
    // highestTile stay short.
    while (s.highestTile >= CTiling::FirstTile && !s.tiles[s.highestTile].InUse())
        --s.highestTile;
}

// The link pool. A list is {count | tag << 8, owner, tiles...}, padded to an even slot count.

uint32_t ListSlots(uint32_t count) {
    // Even sizes keep the list starts on even slots, so free slots can be scanned two at a time.
    // Counts 3 and 4 both take 6 slots; with 3 the last one is spare.
    return 2 + count + (count & 1);
}

uint32_t ListCount(uint32_t slot) {
    return s.pool[slot] & 0xFF;
}

bool IsFreeAt(uint32_t slot) {
    return (s.pool[slot] >> 8) == 0xFF;
}

void MarkFree(uint32_t from, uint32_t to) {
    std::fill(s.pool + from, s.pool + to, FreeSlot);
    // Without this a later search would start above the new gap and miss it.
    s.lowestFree = std::min(s.lowestFree, from);
}

void ResetPool() {
    std::fill(std::begin(s.pool), std::end(s.pool), FreeSlot);
    s.highWater = 0;
    s.lowestFree = 0;
}

// Moves lists down over the free gaps from the lowest free slot, at most
// maxMoves of them (all for a negative limit).
void CompactPool(int maxMoves) {
    // Example: a free gap at slots 4 to 7, a list of 4 slots at 8 and highWater 12. The list is
    // copied to slot 4, write ends at 8 and read at 12, and highWater and lowestFree both become
    // 8.
    uint32_t write = s.lowestFree;
    uint32_t read = write;
    int moves = 0;
    while (read < s.highWater) {
        if (IsFreeAt(read)) {
            read += 2;
            continue;
        }
        const uint32_t size = ListSlots(ListCount(read));
        if (read != write) {
            if (maxMoves >= 0 && moves == maxMoves)
                break;
            // Source and target may overlap when the gap is smaller than the list, hence memmove.
            std::memmove(s.pool + write, s.pool + read, size * sizeof(uint16_t));
            // The second slot names the owner, so its record can follow the move. A slot number
            // that a caller kept from before is stale now.
            s.tiles[s.pool[write + 1]].links = write;
            ++moves;
        }
        write += size;
        read += size;
    }
    if (read >= s.highWater) {
        std::fill(s.pool + write, s.pool + s.highWater, FreeSlot);
        s.highWater = write;
        s.lowestFree = write;
    } else {
        // Stopped at the move limit: the slots between write and read still hold old copies and
        // must read as free, or a scan would take them for lists.
        std::fill(s.pool + write, s.pool + read, FreeSlot);
        s.lowestFree = write;
    }
}

// A free run of `slots` slots; NoLinks when the pool has none.
uint32_t FindFreeRun(uint32_t slots) {
    // First fit from lowestFree, which is raised to the first free slot met on the way.
    uint32_t slot = s.lowestFree;
    bool seenFree = false;
    while (slot < s.highWater) {
        if (!IsFreeAt(slot)) {
            slot += ListSlots(ListCount(slot));
            continue;
        }
        if (!seenFree) {
            s.lowestFree = slot;
            seenFree = true;
        }
        uint32_t end = slot;
        while (end < s.highWater && end - slot < slots && IsFreeAt(end))
            end += 2;
        if (end - slot >= slots)
            return slot;
        // A free run that ends at highWater is not too short, since it can grow upwards: with slot
        // 20, highWater 22 and 6 slots wanted, the answer is 20 and highWater becomes 26.
        if (end >= s.highWater)
            break;
        slot = end;
    }
    if (!seenFree)
        s.lowestFree = s.highWater;
    const uint32_t start = std::min(slot, s.highWater);
    if (start + slots <= CTiling::LinkPoolSlots) {
        s.highWater = std::max(s.highWater, start + slots);
        return start;
    }
    return CTiling::NoLinks;
}

// Tries a plain search, then moves a few lists, then closes all gaps before giving up. Because
// lists may move, a caller has to read its slot numbers again afterwards.
uint32_t AllocSlots(uint32_t slots) {
    uint32_t slot = FindFreeRun(slots);
    if (slot == CTiling::NoLinks) {
        CompactPool(CompactStep);
        slot = FindFreeRun(slots);
    }
    if (slot == CTiling::NoLinks) {
        CompactPool(-1);
        slot = FindFreeRun(slots);
    }
    if (slot == CTiling::NoLinks)
        s.failed = true;
    return slot;
}

void FreeList(uint16_t tile) {
    const uint32_t slot = s.tiles[tile].links;
    if (slot == CTiling::NoLinks)
        return;
    // The size comes from the header, so the range must be worked out before MarkFree overwrites
    // it.
    MarkFree(slot, slot + ListSlots(ListCount(slot)));
    s.tiles[tile].links = CTiling::NoLinks;
}

bool IsLinked(uint16_t tile, uint16_t other) {
    const uint32_t slot = s.tiles[tile].links;
    if (slot == CTiling::NoLinks)
        return false;
    const uint32_t count = ListCount(slot);
    for (uint32_t i = 0; i < count; ++i)
        if (s.pool[slot + 2 + i] == other)
            return true;
    return false;
}

// Appends one entry, growing the list in place or moving it; false when there is no room.
bool AppendLink(uint16_t tile, uint16_t other) {
    uint32_t slot = s.tiles[tile].links;
    const uint32_t count = slot == CTiling::NoLinks ? 0 : ListCount(slot);
    // A count of 256 would spill into the tag byte. The failed flag makes RunUpdate build the
    // tiling again.
    if (count >= MaxLinks) {
        s.failed = true;
        return false;
    }
    if (slot == CTiling::NoLinks) {
        slot = AllocSlots(ListSlots(1));
        if (slot == CTiling::NoLinks)
            return false;
        // The run still reads as free until its header is written, so there must be no other
        // allocation in between.
        s.pool[slot] = static_cast<uint16_t>(ListTag << 8);
        s.pool[slot + 1] = tile;
        s.tiles[tile].links = slot;
    } else if ((count & 1) == 0) {
        // An even count fills its slots: 4 entries take 6 slots, and the fifth needs two more,
        // either right behind the list or in a new place. An odd count has its padding slot for
        // the new entry and skips this branch.
        const uint32_t end = slot + ListSlots(count);
        if (end + 2 <= CTiling::LinkPoolSlots && (end >= s.highWater || IsFreeAt(end))) {
            s.pool[end] = s.pool[end + 1] = 0;
            // These two slots now belong to the list. A lowestFree left here would start the next
            // scan inside it and read a tile number as a header.
            if (s.lowestFree == end)
                s.lowestFree = end + 2;
            s.highWater = std::max(s.highWater, end + 2);
        } else {
            const uint32_t moved = AllocSlots(ListSlots(count + 1));
            if (moved == CTiling::NoLinks)
                return false;
            slot = s.tiles[tile].links;  // compaction may have moved it
            std::memmove(s.pool + moved, s.pool + slot, ListSlots(count) * sizeof(uint16_t));
            MarkFree(slot, slot + ListSlots(count));
            slot = moved;
            s.tiles[tile].links = slot;
        }
    }
    s.pool[slot + 2 + count] = other;
    s.pool[slot] = static_cast<uint16_t>((ListTag << 8) | (count + 1));
    return true;
}

void RemoveLink(uint16_t tile, uint16_t other) {
    const uint32_t slot = s.tiles[tile].links;
    if (slot == CTiling::NoLinks)
        return;
    const uint32_t count = ListCount(slot);
    uint16_t* entries = s.pool + slot + 2;
    // remove closes the gap and keeps the order of the other entries.
    uint16_t* end = std::remove(entries, entries + count, other);
    const uint32_t kept = static_cast<uint32_t>(end - entries);
    if (kept == count)
        return;
    // An empty list is given back at once, so a tile with a list has at least one entry. UnlinkAll
    // relies on that.
    if (kept == 0) {
        FreeList(tile);
        return;
    }
    const uint32_t oldSlots = ListSlots(count);
    const uint32_t newSlots = ListSlots(kept);
    std::fill(entries + kept, s.pool + slot + oldSlots, uint16_t{0});
    // Going from 3 entries to 2 shrinks the list from 6 slots to 4 and frees two; going from 4 to
    // 3 frees none and only leaves a padding slot.
    if (newSlots < oldSlots)
        MarkFree(slot + newSlots, slot + oldSlots);
    s.pool[slot] = static_cast<uint16_t>((ListTag << 8) | kept);
}

void Link(uint16_t a, uint16_t b) {
    // Links stand in both lists or in neither, so asking one side is enough. If the second append
    // fails, the first is taken back to keep it so.
    if (IsLinked(a, b))
        return;
    if (AppendLink(a, b) && !AppendLink(b, a))
        RemoveLink(a, b);
}

void Unlink(uint16_t a, uint16_t b) {
    RemoveLink(a, b);
    RemoveLink(b, a);
}

void UnlinkAll(uint16_t tile) {
    while (s.tiles[tile].links != CTiling::NoLinks) {
        const uint32_t slot = s.tiles[tile].links;
        // Takes the last entry, so nothing has to be shifted. Each round shortens the list, and
        // removing the final entry sets links to NoLinks and ends the loop.
        Unlink(tile, s.pool[slot + 2 + ListCount(slot) - 1]);
    }
}

// Links a tile with every tile touching one of its cells, cells in row order
// and neighbours in direction order.
void CollectLinks(uint16_t tile) {
    UnlinkAll(tile);
    // A tile does not leave its block, so the 256 cells of the block around its centre hold all of
    // its cells.
    const uint32_t centre = s.tiles[tile].centre;
    const int32_t x0 = PackedX(centre) & ~15;
    const int32_t y0 = PackedY(centre) & ~15;
    for (int32_t y = y0; y < y0 + 16; ++y)
        for (int32_t x = x0; x < x0 + 16; ++x) {
            const uint32_t i = IndexOf(x, y);
            if (s.tileGrid[i] != tile)
                continue;
            for (int d = 0; d < 8 && !s.failed; ++d) {
                const uint16_t other = s.tileGrid[i + s.offsets[d]];
                if (other != tile && Usable(other))
                    Link(tile, other);
            }
        }
}

// Flood helpers.

uint32_t NextTileStamp() {
    // A new value makes all old marks stale without clearing the array. When the counter wraps to
    // 0, old marks could match again, so the array is cleared once and 0 is skipped.
    if (++s.tileStampValue == 0) {
        std::fill(std::begin(s.tileStamp), std::end(s.tileStamp), 0u);
        s.tileStampValue = 1;
    }
    return s.tileStampValue;
}

uint32_t NextCellStamp() {
    if (++s.cellStampValue == 0) {
        std::fill(std::begin(s.cellStamp), std::end(s.cellStamp), 0u);
        s.cellStampValue = 1;
    }
    return s.cellStampValue;
}

// Gives every tile of sector `from` reached over links from `start` the sector
// `to`; answers their cell count.
int32_t RelabelSector(uint16_t start, uint32_t from, uint32_t to) {
    // The new sector number serves as the visited mark, so `from` and `to` must differ. Each tile
    // is then queued once, and the flood stays among tiles of the old sector that share a kind bit
    // with the start.
    const uint32_t kind = s.tiles[start].flags & CTileRecord::KindMask;
    uint32_t head = 0;
    uint32_t tail = 0;
    int32_t cells = 0;
    s.tiles[start].sector = to;
    s.tileQueue[tail++] = start;
    while (head < tail) {
        const uint16_t t = s.tileQueue[head++];
        cells += static_cast<int32_t>(s.tiles[t].Count());
        const uint32_t slot = s.tiles[t].links;
        if (slot == CTiling::NoLinks)
            continue;
        const uint32_t count = ListCount(slot);
        for (uint32_t k = 0; k < count; ++k) {
            const uint16_t n = s.pool[slot + 2 + k];
            CTileRecord& r = s.tiles[n];
            if (r.sector == from && (r.flags & kind) != 0 && tail < CTiling::MaxTiles) {
                r.sector = to;
                s.tileQueue[tail++] = n;
            }
        }
    }
    return cells;
}

// Joins the sectors of two tiles; the smaller sector is relabelled.
void MergeSectors(uint16_t a, uint16_t b) {
    uint32_t sa = s.tiles[a].sector;
    uint32_t sb = s.tiles[b].sector;
    if (sa == sb || sa == 0 || sb == 0)
        return;
    uint16_t dropTile = b;
    // On equal sizes the lower number stays: sectors 5 and 3 with 40 cells each end up as sector 3
    // with 80.
    if (s.sectors.size[sb] > s.sectors.size[sa] || (s.sectors.size[sb] == s.sectors.size[sa] && sb < sa)) {
        std::swap(sa, sb);
        dropTile = a;
    }
    RelabelSector(dropTile, sb, sa);
    AddToSector(sa, s.sectors.size[sb]);
    ReleaseSector(sb);
}

// After links were removed: the tiles in `ends` that shared `sector` are
// checked for a way over links; each group cut off gets a new sector.
void RepairSector(uint32_t sector, const uint16_t* ends, int endCount) {
    // Removing one cell can only cut the sector between the tiles around it, so it is enough to
    // ask whether these still reach each other. The search starts at the first one and stops as
    // soon as it has met the rest.
    if (sector == 0 || endCount < 2)
        return;
    const uint32_t stamp = NextTileStamp();
    uint32_t head = 0;
    uint32_t tail = 0;
    int reached = 1;
    s.tileStamp[ends[0]] = stamp;
    s.tileQueue[tail++] = ends[0];
    const auto isEnd = [&](uint16_t t) { return std::find(ends + 1, ends + endCount, t) != ends + endCount; };
    while (head < tail && reached < endCount) {
        const uint16_t t = s.tileQueue[head++];
        const uint32_t slot = s.tiles[t].links;
        if (slot == CTiling::NoLinks)
            continue;
        const uint32_t count = ListCount(slot);
        for (uint32_t k = 0; k < count; ++k) {
            const uint16_t n = s.pool[slot + 2 + k];
            if (s.tileStamp[n] == stamp || s.tiles[n].sector != sector)
                continue;
            s.tileStamp[n] = stamp;
            s.tileQueue[tail++] = n;
            if (isEnd(n))
                ++reached;
        }
    }
    // Past this point the queue has run empty, so the stamps cover the whole group of ends[0].
    // That group keeps the old number.
    if (reached == endCount)
        return;
    for (int e = 1; e < endCount; ++e) {
        const uint16_t t = ends[e];
        // An end without the old sector was already relabelled together with an earlier end of the
        // same group.
        if (s.tileStamp[t] == stamp || s.tiles[t].sector != sector)
            continue;
        const uint32_t fresh = NewSector();
        if (fresh == 0)
            return;
        const int32_t cells = RelabelSector(t, sector, fresh);
        // The cells change sides, so the total stays the same: 30 cells cut from a sector of 100
        // leave 30 and 70.
        AddToSector(fresh, cells);
        AddToSector(sector, -cells);
    }
}

CRuns GatherRuns(uint32_t index) {
    uint16_t n[8];
    for (int d = 0; d < 8; ++d) {
        const uint16_t t = s.tileGrid[index + s.offsets[d]];
        n[d] = Usable(t) ? t : 0;
    }
    CRuns runs;
    for (int d = 0; d < 8; ++d)
        if (d == 0 || n[d] != n[d - 1]) {
            runs.tile[runs.count] = n[d];
            runs.dir[runs.count] = static_cast<uint8_t>(d);
            ++runs.count;
        }
    // The circle has no beginning, so equal first and last runs are one. Neighbours A A 0 0 0 B B
    // A give runs at 0, 2, 5 and 7; the last joins the first, leaving three runs with A starting
    // at direction 7.
    if (runs.count >= 2 && runs.tile[0] == runs.tile[runs.count - 1]) {
        --runs.count;
        runs.dir[0] = runs.dir[runs.count];
    }
    return runs;
}

// The distinct usable tiles of the runs that have the sector.
int RunTilesOfSector(const CRuns& runs, uint32_t sector, uint16_t* out) {
    int count = 0;
    for (int r = 0; r < runs.count; ++r) {
        const uint16_t t = runs.tile[r];
        if (t != 0 && s.tiles[t].sector == sector && std::find(out, out + count, t) == out + count)
            out[count++] = t;
    }
    return count;
}

// Floods the cells of `tile` from a cell, 8-connected within its block, marking
// them with the stamp; relabels them to `to` unless it is 0. Answers the cells reached.
uint32_t FloodTileCells(uint16_t tile, uint32_t start, uint32_t stamp, uint16_t to) {
    // The block comes from the start cell, which must belong to `tile`. Cells are stamped when
    // they are queued, so none is queued twice and 256 queue places are enough.
    const int32_t x0 = PackedX(start) & ~15;
    const int32_t y0 = PackedY(start) & ~15;
    const auto local = [&](int32_t x, int32_t y) { return static_cast<uint32_t>((y - y0) * 16 + (x - x0)); };
    uint32_t head = 0;
    uint32_t tail = 0;
    s.cellStamp[local(PackedX(start), PackedY(start))] = stamp;
    s.cellQueue[tail++] = static_cast<uint16_t>(local(PackedX(start), PackedY(start)));
    while (head < tail) {
        const uint16_t c = s.cellQueue[head++];
        const int32_t x = x0 + (c & 15);
        const int32_t y = y0 + (c >> 4);
        if (to != 0)
            s.tileGrid[IndexOf(x, y)] = to;
        for (int d = 0; d < 8; ++d) {
            const int32_t nx = x + DirX[d];
            const int32_t ny = y + DirY[d];
            if (nx < x0 || ny < y0 || nx >= x0 + 16 || ny >= y0 + 16)
                continue;
            const uint32_t l = local(nx, ny);
            // Queued cells may still carry the old number, as relabelling waits until they are
            // taken out; the stamp is what keeps them from being queued again.
            if (s.cellStamp[l] == stamp || s.tileGrid[IndexOf(nx, ny)] != tile)
                continue;
            s.cellStamp[l] = stamp;
            s.cellQueue[tail++] = static_cast<uint16_t>(l);
        }
    }
    return tail;
}

// True when a cell of `tile` has a cell of `other` among its eight neighbours.
bool Touches(uint16_t tile, uint16_t other) {
    const uint32_t centre = s.tiles[tile].centre;
    const int32_t x0 = PackedX(centre) & ~15;
    const int32_t y0 = PackedY(centre) & ~15;
    // The contact can lie anywhere along the two tiles, not just near the changed cell, so the
    // whole block is scanned.
    for (int32_t y = y0; y < y0 + 16; ++y)
        for (int32_t x = x0; x < x0 + 16; ++x) {
            const uint32_t i = IndexOf(x, y);
            if (s.tileGrid[i] != tile)
                continue;
            for (int d = 0; d < 8; ++d)
                if (s.tileGrid[i + s.offsets[d]] == other)
                    return true;
        }
    return false;
}

// Cells of `tile` that its centre cannot reach become new tiles.
void SplitTile(uint16_t tile, const CRuns& runs, uint32_t index) {
    const uint32_t stamp = NextCellStamp();
    // The part that holds the centre keeps the tile's number. The centre must therefore be a cell
    // of the tile already, which RemoveCell sees to before it calls this.
    FloodTileCells(tile, s.tiles[tile].centre, stamp, 0);
    uint16_t made[8];
    int madeCount = 0;
    const int32_t cx = static_cast<int32_t>(index % s.width);
    const int32_t cy = static_cast<int32_t>(index / s.width);
    for (int r = 0; r < runs.count; ++r) {
        const int32_t x = cx + DirX[runs.dir[r]];
        const int32_t y = cy + DirY[runs.dir[r]];
        // Skips runs of other tiles and runs that an earlier round has already turned into a new
        // part.
        if (runs.tile[r] != tile || s.tileGrid[IndexOf(x, y)] != tile)
            continue;
        const uint32_t local = static_cast<uint32_t>((y & 15) * 16 + (x & 15));
        if (s.cellStamp[local] == stamp)
            continue;
        const uint16_t part = AllocRecord(s.tiles[tile].flags & ~CTileRecord::CountMask, Pack(x, y));
        if (part == 0) {
            s.failed = true;
            return;
        }
        // The parts stay in the old sector and share out the old cell count, so the sector's size
        // does not change here. RemoveCell checks afterwards whether the sector has come apart.
        s.tiles[part].sector = s.tiles[tile].sector;
        const uint32_t moved = FloodTileCells(tile, Pack(x, y), stamp, part);
        SetCount(part, moved);
        SetCount(tile, s.tiles[tile].Count() - moved);
        made[madeCount++] = part;
    }
    // The old links may now belong to one of the parts, so the old tile and the new ones all
    // collect theirs afresh.
    CollectLinks(tile);
    for (int m = 0; m < madeCount && !s.failed; ++m)
        CollectLinks(made[m]);
}

void RemoveCell(int32_t x, int32_t y) {
    const uint32_t index = IndexOf(x, y);
    const uint16_t tile = s.tileGrid[index];
    if (!Usable(tile)) {
        s.tileGrid[index] = 0;
        return;
    }
    CRuns runs = GatherRuns(index);
    s.tileGrid[index] = 0;
    CTileRecord& r = s.tiles[tile];
    SetCount(tile, r.Count() - 1);
    const uint32_t sector = r.sector;
    AddToSector(sector, -1);
    int own = 0;
    int firstOwn = -1;
    for (int k = 0; k < runs.count; ++k)
        if (runs.tile[k] == tile) {
            ++own;
            if (firstOwn < 0)
                firstOwn = k;
        }
    uint16_t ends[8];
    // A tile is connected, so a cell with no neighbour of its own tile was the last one. The tile
    // goes, and its sector goes too when no cells are left.
    if (own == 0) {
        const int endCount = RunTilesOfSector(runs, sector, ends);
        UnlinkAll(tile);
        FreeRecord(tile);
        if (sector != 0 && s.sectors.size[sector] <= 0)
            ReleaseSector(sector);
        else if (runs.count >= 4)
            RepairSector(sector, ends, endCount);
        return;
    }
    // The new centre is a neighbour from the same tile and so from the same block, which keeps the
    // block list valid.
    if (r.centre == Pack(x, y))
        r.centre = Pack(x + DirX[runs.dir[firstOwn]], y + DirY[runs.dir[firstOwn]]);
    // With up to three runs on the circle, each run borders the others directly, so their tiles
    // still touch without this cell and nothing is cut. It takes four, as in A, empty, B, empty,
    // to keep two tiles apart.
    if (runs.count < 4)
        return;
    // A single own run means the tile's cells around the gap still hang together, so the tile
    // stays whole. It may have lost its contact with another tile, though.
    if (own == 1) {
        for (int k = 0; k < runs.count; ++k) {
            const uint16_t other = runs.tile[k];
            if (other != 0 && other != tile && IsLinked(tile, other) && !Touches(other, tile))
                Unlink(tile, other);
        }
    } else {
        SplitTile(tile, runs, index);
        if (s.failed)
            return;
        // The split gave some neighbours new tile numbers, so the runs have to be read again
        // before the sector is checked.
        runs = GatherRuns(index);
    }
    RepairSector(sector, ends, RunTilesOfSector(runs, sector, ends));
}

// Moves the cells, links and count of `gone` into `tile` (same block and kind) and frees it.
void MergeTiles(uint16_t tile, uint16_t gone) {
    // Must come first: the relabelling walks over links, and these are taken from `gone` further
    // down.
    MergeSectors(tile, gone);
    const uint32_t centre = s.tiles[gone].centre;
    const int32_t x0 = PackedX(centre) & ~15;
    const int32_t y0 = PackedY(centre) & ~15;
    for (int32_t y = y0; y < y0 + 16; ++y)
        for (int32_t x = x0; x < x0 + 16; ++x) {
            uint16_t& cell = s.tileGrid[IndexOf(x, y)];
            if (cell == gone)
                cell = tile;
        }
    SetCount(tile, s.tiles[tile].Count() + s.tiles[gone].Count());
    // The first entry is removed in each round until the list is gone. A link to `tile` itself is
    // dropped, since a tile has no link to itself.
    while (s.tiles[gone].links != CTiling::NoLinks && !s.failed) {
        const uint32_t slot = s.tiles[gone].links;
        const uint16_t other = s.pool[slot + 2];
        Unlink(gone, other);
        if (other != tile)
            Link(tile, other);
    }
    FreeRecord(gone);
}

void AddCell(int32_t x, int32_t y) {
    const uint32_t index = IndexOf(x, y);
    // A cell that already has a usable tile must not be counted twice.
    if (Usable(s.tileGrid[index]) || !IsLand(x, y))
        return;
    CRuns runs = GatherRuns(index);
    const uint32_t kind = KindOf(x, y);
    uint16_t tile = 0;
    // Equal kind bits on a touching tile mean the same block, so the cell can join it without
    // breaking the rule of one block per tile.
    for (int k = 0; k < runs.count && tile == 0; ++k)
        if (runs.tile[k] != 0 && (s.tiles[runs.tile[k]].flags & KindBits) == kind)
            tile = runs.tile[k];
    if (tile != 0) {
        s.tileGrid[index] = tile;
        SetCount(tile, s.tiles[tile].Count() + 1);
        AddToSector(s.tiles[tile].sector, 1);
        for (int k = 0; k < runs.count && !s.failed; ++k) {
            const uint16_t other = runs.tile[k];
            if (other == 0 || other == tile || !Usable(other))
                continue;
            if ((s.tiles[other].flags & KindBits) == kind) {
                // The new cell connects two tiles of one block that were apart until now, so they
                // become one.
                MergeTiles(tile, other);
                // The number of `other` is free after the merge; later runs that still name it
                // must point to the surviving tile.
                for (int j = k + 1; j < runs.count; ++j)
                    if (runs.tile[j] == other)
                        runs.tile[j] = tile;
            } else {
                Link(tile, other);
                MergeSectors(tile, other);
            }
        }
        return;
    }
    tile = AllocRecord(kind | (1u << CTileRecord::CountShift), Pack(x, y));
    if (tile == 0)
        return;  // no record left: the cell stays without a tile
    s.tileGrid[index] = tile;
    // The tile consists of this one cell, so its links are the usable tiles among the eight
    // neighbours.
    CollectLinks(tile);
    uint16_t first = 0;
    for (int k = 0; k < runs.count && first == 0; ++k)
        if (runs.tile[k] != 0 && s.tiles[runs.tile[k]].sector != 0)
            first = runs.tile[k];
    if (first != 0 && s.tiles[first].sector != 0) {
        // Joins the first neighbouring sector and then merges the others into it, because the cell
        // may bridge sectors that were separate. A cell without such neighbours starts a sector of
        // its own.
        s.tiles[tile].sector = s.tiles[first].sector;
        AddToSector(s.tiles[tile].sector, 1);
        for (int k = 0; k < runs.count; ++k)
            if (runs.tile[k] != 0 && Usable(runs.tile[k]))
                MergeSectors(tile, runs.tile[k]);
    } else {
        s.tiles[tile].sector = NewSector();
        AddToSector(s.tiles[tile].sector, 1);
    }
}

// Build steps.

void LabelBlock(int32_t x0, int32_t y0) {
    uint32_t labels = 0;
    uint32_t nonLand = 0;
    // Follows the parents to the root label; a root is its own parent. Joins point from the higher
    // label to the lower one, so the walk always ends.
    const auto find = [](uint16_t l) {
        while (s.labelParent[l] != l)
            l = s.labelParent[l];
        return l;
    };
    for (int32_t my = 0; my < 16; ++my)
        for (int32_t mx = 0; mx < 16; ++mx) {
            const int32_t x = x0 + mx;
            const int32_t y = y0 + my;
            uint16_t& label = s.blockLabels[my * 16 + mx];
            label = 0;
            if (x >= static_cast<int32_t>(s.width) || y >= static_cast<int32_t>(s.width))
                continue;
            if (!IsLand(x, y)) {
                ++nonLand;
                continue;
            }
            if (!IsInterior(x, y) || (s.grid[IndexOf(x, y)] & CGrid::Blocked) != 0)
                continue;
            // Left, upper left, upper and upper right are the neighbours already visited in row
            // order. Later cells look back at this one, so all eight directions are covered.
            const int32_t nx[4] = {mx - 1, mx - 1, mx, mx + 1};
            const int32_t ny[4] = {my, my - 1, my - 1, my - 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] > 15)
                    continue;
                const uint16_t other = s.blockLabels[ny[k] * 16 + nx[k]];
                if (other == 0)
                    continue;
                if (label == 0) {
                    label = find(other);
                    continue;
                }
                const uint16_t a = find(label);
                const uint16_t b = find(other);
                // The cell touches two label groups, which makes them one: with roots 2 and 5,
                // label 5 gets parent 2.
                if (a != b)
                    s.labelParent[std::max(a, b)] = std::min(a, b);
                label = std::min(a, b);
            }
            // Two cells that start a label cannot touch, as the later one would have taken the
            // earlier one's label. A block has room for 64 such cells, so the 255 labels suffice.
            if (label == 0 && labels + 1 < MaxBlockLabels) {
                label = static_cast<uint16_t>(++labels);
                s.labelParent[label] = label;
            }
        }
    for (uint32_t l = 1; l <= labels; ++l) {
        s.labelCount[l] = s.labelSumX[l] = s.labelSumY[l] = 0;
        s.labelTile[l] = 0;
    }
    for (int32_t c = 0; c < 256; ++c) {
        uint16_t& label = s.blockLabels[c];
        if (label == 0)
            continue;
        // The second pass replaces each label by its root; labels joined into another end with
        // count 0 and get no tile.
        label = find(label);
        ++s.labelCount[label];
        s.labelSumX[label] += static_cast<uint32_t>(c & 15);
        s.labelSumY[label] += static_cast<uint32_t>(c >> 4);
    }
    // Only the block parity is wanted from the corner cell, which may itself be water; Land is
    // added when the record is made.
    const uint32_t kind = KindOf(x0, y0) & ~CTileRecord::Water;
    for (uint32_t l = 1; l <= labels; ++l) {
        if (s.labelCount[l] == 0)
            continue;
        int32_t mx = static_cast<int32_t>(s.labelSumX[l] / s.labelCount[l]);
        int32_t my = static_cast<int32_t>(s.labelSumY[l] / s.labelCount[l]);
        // The mean position may lie outside the tile: eight cells in a ring around (5, 5) average
        // to the empty (5, 5). The first cell of the tile in row order, here (4, 4), is taken
        // instead, because the floods start at the centre.
        if (s.blockLabels[my * 16 + mx] != l) {
            bool found = false;
            for (int32_t dy = -15; dy <= 15 && !found; ++dy)
                for (int32_t dx = -15; dx <= 15 && !found; ++dx) {
                    const int32_t ax = mx + dx;
                    const int32_t ay = my + dy;
                    if (ax >= 0 && ay >= 0 && ax < 16 && ay < 16 && s.blockLabels[ay * 16 + ax] == l) {
                        mx = ax;
                        my = ay;
                        found = true;
                    }
                }
        }
        s.labelTile[l] = AllocRecord(kind | CTileRecord::Land | (std::min<uint32_t>(s.labelCount[l], 256) << CTileRecord::CountShift),
                                     Pack(x0 + mx, y0 + my));
    }
    for (int32_t c = 0; c < 256; ++c) {
        const int32_t x = x0 + (c & 15);
        const int32_t y = y0 + (c >> 4);
        if (x < static_cast<int32_t>(s.width) && y < static_cast<int32_t>(s.width))
            s.tileGrid[IndexOf(x, y)] = s.blockLabels[c] != 0 ? s.labelTile[s.blockLabels[c]] : 0;
    }
    s.nonLand += nonLand;
    // Halved to fit a byte, as a block without land counts 256.
    s.blockNonLand[(y0 >> 4) * BlocksPerRow + (x0 >> 4)] = static_cast<uint8_t>(nonLand / 2);
}

// Adds a build link one way unless it is there; false when the tile has no room.
bool AddBuildLink(uint16_t tile, uint16_t other) {
    uint8_t& count = s.buildLinkCount[tile];
    uint16_t* links = s.buildLinks[tile];
    // Two tiles usually touch at several cells, so the same pair comes up again and again.
    if (std::find(links, links + count, other) != links + count)
        return true;
    if (count >= MaxBuildLinks)
        return false;
    links[count++] = other;
    return true;
}

// Links in cell and direction order, then each list into the pool in tile order.
void BuildLinks() {
    // Only entries up to highestTile are used below, so clearing those is enough.
    std::fill(s.buildLinkCount, s.buildLinkCount + s.highestTile + 1, uint8_t{0});
    for (int32_t y = 1; y + 1 < static_cast<int32_t>(s.width); ++y)
        for (int32_t x = 1; x + 1 < static_cast<int32_t>(s.width); ++x) {
            const uint32_t i = IndexOf(x, y);
            const uint16_t tile = s.tileGrid[i];
            if (!Usable(tile))
                continue;
            for (int d = 0; d < 8; ++d) {
                const uint16_t other = s.tileGrid[i + s.offsets[d]];
                if (other == tile || !Usable(other))
                    continue;
                if (!AddBuildLink(tile, other) || !AddBuildLink(other, tile)) {
                    s.failed = true;
                    return;
                }
            }
        }
    for (uint32_t t = CTiling::FirstTile; t <= s.highestTile; ++t) {
        const uint32_t count = s.buildLinkCount[t];
        if (count == 0 || !s.tiles[t].InUse())
            continue;
        // The pool is empty at this point, so the lists are laid one behind the other without
        // gaps, and there is no need to search for room.
        const uint32_t slot = s.highWater;
        if (slot + ListSlots(count) > CTiling::LinkPoolSlots) {
            s.failed = true;
            return;
        }
        s.highWater += ListSlots(count);
        s.pool[slot] = static_cast<uint16_t>((ListTag << 8) | count);
        s.pool[slot + 1] = static_cast<uint16_t>(t);
        std::copy(s.buildLinks[t], s.buildLinks[t] + count, s.pool + slot + 2);
        if ((count & 1) != 0)
            s.pool[slot + 2 + count] = 0;
        s.tiles[t].links = slot;
    }
    // No gap exists below highWater, so later searches can start there.
    s.lowestFree = s.highWater;
}

void BuildSectors() {
    ResetSectors();
    // Free records are skipped because their sector field holds the chain of free numbers.
    for (uint32_t t = CTiling::FirstTile; t <= s.highestTile; ++t)
        if (s.tiles[t].InUse())
            s.tiles[t].sector = 0;
    for (uint32_t t = CTiling::FirstTile; t <= s.highestTile; ++t) {
        CTileRecord& r = s.tiles[t];
        if (!r.InUse() || (r.flags & CTileRecord::NoSector) != 0 || r.sector != 0)
            continue;
        const uint32_t sector = NewSector();
        if (sector == 0)
            return;
        // Sector 0 means not yet visited here. Each flood numbers all tiles linked to the first
        // one found, and its cell count becomes the sector's size.
        AddToSector(sector, RelabelSector(static_cast<uint16_t>(t), 0, sector));
    }
}

// Labels make the tiles, tiles make the links and links make the sectors, so the steps depend on
// this order. ready is set at the very end; if the links do not fit it stays false, and cell
// updates are ignored.
void BuildAll() {
    ResetRecords();
    ResetPool();
    std::fill(std::begin(s.blocks), std::end(s.blocks), CBlockList{0, 0});
    std::fill(std::begin(s.blockNonLand), std::end(s.blockNonLand), uint8_t{0});
    s.nonLand = 0;
    s.failed = false;
    s.ready = false;
    for (uint32_t y0 = 0; y0 < s.width; y0 += 16)
        for (uint32_t x0 = 0; x0 < s.width; x0 += 16)
            LabelBlock(static_cast<int32_t>(x0), static_cast<int32_t>(y0));
    BuildLinks();
    if (s.failed) {
        QN::Log("Tiling: the link pool is full; the map is left without sectors\n");
        ResetSectors();
        return;
    }
    BuildSectors();
    s.ready = true;
}

bool CanBuild(const CTiling* tiling, uint16_t* tileGrid) {
    if (s.owner != tiling || !tileGrid || !s.grid)
        return false;
    // Three cells a side are the least that leave an interior cell, (1, 1).
    if (s.width < 3 || s.width > CTiling::MaxWidth) {
        QN::Log("Tiling: a grid of %u cells cannot be tiled\n", s.width);
        return false;
    }
    s.tileGrid = tileGrid;
    return true;
}

// Runs a cell update; when the records or the link pool ran out, the whole
// tiling is built again, so no link is ever lost.
void RunUpdate(CTiling& tiling, void (*update)(int32_t, int32_t), int32_t x, int32_t y) {
    // Cleared first so that the flag speaks for this update alone. The caller has already written
    // the blocking grid, so a full build takes the change in as well.
    s.failed = false;
    update(x, y);
    if (!s.failed)
        return;
    if (!s_loggedRebuild) {
        s_loggedRebuild = true;
        QN::Log("Tiling: no room left for tiles or links; building it again\n");
    }
    tiling.ClearAndBuild();
}

}  // namespace

CTiling::~CTiling() {
    // Another CTiling may have taken over the shared state through Init; its data must stay.
    if (s.owner == this) {
        s.owner = nullptr;
        s.ready = false;
        s.tileGrid = nullptr;
        s.grid = nullptr;
        s.landscape = nullptr;
    }
}

void CTiling::Build(uint16_t* tileGrid) {
    if (!CanBuild(this, tileGrid))
        return;
    const int32_t last = static_cast<int32_t>(s.width) - 1;
    for (int32_t y = 0; y <= last; ++y)
        for (int32_t x = 0; x <= last; ++x)
            if (x == 0 || y == 0 || x == last || y == last || IsOff(x, y))
                s.grid[IndexOf(x, y)] |= CGrid::Blocked;
    BuildAll();
}

void CTiling::Rebuild(uint16_t* tileGrid) {
    if (CanBuild(this, tileGrid))
        BuildAll();
}

void CTiling::Init(uint32_t width, uint32_t, uint8_t* blockingGrid, CGLELandscape* landscape) {
    // Takes the shared state from any earlier owner, whose IsReady is false from here on. There is
    // no tile grid until Build or Rebuild brings one.
    s.owner = this;
    s.width = width;
    s.cells = width * width;
    s.grid = blockingGrid;
    s.landscape = landscape;
    s.tileGrid = nullptr;
    for (int d = 0; d < 8; ++d)
        s.offsets[d] = DirY[d] * static_cast<int32_t>(width) + DirX[d];
    s.ready = false;
}

void CTiling::Reset() {
    if (!IsReady())
        return;
    // The blocking grid, landscape and width stay, so Build can follow without another Init.
    s.ready = false;
    s.tileGrid = nullptr;
}

void CTiling::Compact() {
    if (IsReady())
        CompactPool(CompactStep);
}

void CTiling::OnCellBlocked(int32_t x, int32_t y) {
    if (!IsReady() || !IsInterior(x, y))
        return;
    uint8_t& cell = s.grid[IndexOf(x, y)];
    if ((cell & CGrid::Blocked) != 0 || IsOff(x, y))
        return;
    // The bit is set before the update because a full build inside RunUpdate reads it.
    cell |= CGrid::Blocked;
    RunUpdate(*this, &RemoveCell, x, y);
}

void CTiling::OnCellFreed(int32_t x, int32_t y) {
    if (!IsReady() || !IsInterior(x, y))
        return;
    uint8_t& cell = s.grid[IndexOf(x, y)];
    if ((cell & CGrid::Blocked) == 0 || IsOff(x, y))
        return;
    // Only the Blocked bit is cleared; the other bits of the cell are kept.
    cell &= static_cast<uint8_t>(~CGrid::Blocked);
    RunUpdate(*this, &AddCell, x, y);
}

void CTiling::OnCellChanged(int32_t x, int32_t y) {
    if (!IsReady() || !IsInterior(x, y))
        return;
    const uint32_t index = IndexOf(x, y);
    uint8_t& cell = s.grid[index];
    const bool off = IsOff(x, y);
    // Compares the grid and landscape with the tiling and acts only where they disagree, so a call
    // for a cell that is already right does nothing.
    const bool tiled = Usable(s.tileGrid[index]);
    if ((cell & CGrid::Blocked) == 0 && !off && !tiled) {
        RunUpdate(*this, &AddCell, x, y);
    } else if (((cell & CGrid::Blocked) != 0 || off) && tiled) {
        // An off cell may not carry the bit yet; it is set so that grid and tiling agree.
        cell |= CGrid::Blocked;
        RunUpdate(*this, &RemoveCell, x, y);
    }
}

bool CTiling::AreBlocksLinked(int32_t bx, int32_t by, int32_t bx2, int32_t by2) const {
    const auto valid = [](int32_t b) { return b >= 0 && b < static_cast<int32_t>(BlocksPerRow); };
    if (!IsReady() || !valid(bx) || !valid(by) || !valid(bx2) || !valid(by2))
        return false;
    // A centre lies in its tile's own block, so comparing the block of a linked tile's centre with
    // this index tells where that tile lies.
    const uint32_t target = static_cast<uint32_t>(by2) * BlocksPerRow + static_cast<uint32_t>(bx2);
    for (uint16_t t = s.blocks[static_cast<uint32_t>(by) * BlocksPerRow + static_cast<uint32_t>(bx)].first; t != 0;
         t = s.tiles[t].nextInBlock) {
        if ((s.tiles[t].flags & CTileRecord::Land) == 0)
            continue;
        const uint32_t count = GetLinkCount(t);
        const uint16_t* links = GetLinks(t);
        for (uint32_t k = 0; k < count; ++k)
            if ((s.tiles[links[k]].flags & CTileRecord::Land) != 0 && BlockOf(s.tiles[links[k]].centre) == target)
                return true;
    }
    return false;
}

int CTiling::GetSectorSize(uint32_t sector) const {
    if (sector >= MaxSectors)
        return 0;
    // Free sector entries hold -1 and are answered as 0.
    return std::max(s.sectors.size[sector], 0);
}

uint32_t CTiling::GetTileSector(uint16_t tile) const {
    return IsReady() && Usable(tile) ? s.tiles[tile].sector : 0;
}

uint32_t CTiling::GetCellCount() const {
    // Never 0, even before Init, so the result can be used as a divisor.
    return std::max(s.cells, 1u);
}

uint32_t CTiling::GetLandCellCount() const {
    // The non-land cells are counted during a build and not by single cell updates. The limit
    // keeps the unsigned difference from wrapping below 0.
    return s.cells - std::min(s.nonLand, s.cells);
}

uint32_t CTiling::GetNonLandCellCount() const {
    return s.nonLand;
}

bool CTiling::IsShapeFree(int32_t x, int32_t y, uint32_t rows, const uint32_t* shape, uint8_t mask) const {
    if (!s.grid || !shape)
        return false;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t word = shape[r];
        const int32_t cy = y + static_cast<int32_t>(r);
        for (int bit = 31; bit >= 0; --bit) {
            if ((word >> bit) == 0)
                break;
            if (((word >> bit) & 1) == 0)
                continue;
            // Bit 31 stands for column x and lower bits lie further right: bit 29 is column x + 2.
            const int32_t cx = x + (31 - bit);
            // A shape cell outside the grid counts as taken, and the range is tested first so that
            // no index outside the grid is read.
            if (cx < 0 || cy < 0 || cx >= static_cast<int32_t>(s.width) || cy >= static_cast<int32_t>(s.width) ||
                (s.grid[IndexOf(cx, cy)] & mask) != 0)
                return false;
        }
    }
    return true;
}

bool CTiling::IsReady() const {
    // The owner test matters because ready belongs to the shared state and may have been set by
    // another CTiling.
    return s.ready && s.owner == this;
}

void CTiling::ClearAndBuild() {
    // Needs the tile grid of an earlier build, so this cannot replace the first Build or one after
    // Reset.
    if (s.owner != this || !s.tileGrid)
        return;
    uint16_t* tileGrid = s.tileGrid;
    std::fill(tileGrid, tileGrid + s.cells, uint16_t{0});
    s.ready = false;
    Build(tileGrid);
}

bool CTiling::IsBuilt() {
    return s.ready && s.owner != nullptr && s.tileGrid != nullptr;
}

bool CTiling::IsUsable(uint32_t tile) {
    return Usable(tile);
}

const CTileRecord& CTiling::GetTile(uint16_t tile) {
    return s.tiles[tile];
}

uint32_t CTiling::GetLinkCount(uint16_t tile) {
    const uint32_t slot = s.tiles[tile].links;
    return slot == NoLinks ? 0 : ListCount(slot);
}

const uint16_t* CTiling::GetLinks(uint16_t tile) {
    const uint32_t slot = s.tiles[tile].links;
    // Points straight into the pool. An update or a Compact may move or free the list, so the
    // pointer must not be kept across one.
    return slot == NoLinks ? nullptr : s.pool + slot + 2;
}

uint16_t CTiling::TileAt(uint32_t packedCell) {
    const int32_t x = PackedX(packedCell);
    const int32_t y = PackedY(packedCell);
    // The unpacked halves cannot be negative, so only the upper limits are tested.
    if (!IsBuilt() || x >= static_cast<int32_t>(s.width) || y >= static_cast<int32_t>(s.width))
        return 0;
    const uint16_t t = s.tileGrid[IndexOf(x, y)];
    return Usable(t) ? t : 0;
}

uint32_t CTiling::GetWidth() {
    return s.width;
}

const uint8_t* CTiling::GetBlockingGrid() {
    return s.grid;
}

CGLELandscape* CTiling::GetLandscape() {
    return s.landscape;
}

uint32_t CTiling::GetTilesInUse() {
    return s.tilesInUse;
}

}  // namespace EGL
