// The game's render data on every atomic: its record's life with the atomic
// and the display's per-atomic callbacks.
#include "ModelLoadingTestEngine.h"

#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effects.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QNRw::CEffect;
using QNRw::GetAtomicEffectData;
using QNRw::SAtomicEffectData;

// Clumps put in the list are destroyed after the test along with their atomics. An atomic that was
// never added to a clump has to be destroyed by the test itself.
class AtomicEffectData : public ModelLoadingTest::Engine {
protected:
    void SetUp() override { StartEngine(); }
    void TearDown() override {
        for (RpClump* clump : clumps)
            RpClumpDestroy(clump);
    }
    QN::TResourcePtr<CEffect*> Handle(const char* name) { return QNRw::GetEngine()->effects->GetHandle(name); }

    std::vector<RpClump*> clumps;
};

TEST_F(AtomicEffectData, ANewAtomicCarriesTheDefaultRecordAndCopiesTakeAReferenceOnTheEffect) {
    RpAtomic* atomic = AtomicCreate();
    ASSERT_NE(atomic, nullptr);
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->effect.IsEmpty());
    EXPECT_EQ(std::vector<uint8_t>(record->colour, record->colour + 4), std::vector<uint8_t>(4, 255));
    // 5 and 2 are the numbers ParseBlendFactor gives for "srcalpha" and "one".
    EXPECT_EQ(record->srcBlend, 5);
    EXPECT_EQ(record->dstBlend, 2);
    EXPECT_EQ(record->player, 0);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->uvAnimTime, 0.0f);

    const QN::TResourcePtr<CEffect*> handle = Handle("SimpleObject");
    // Only changes against this count matter, since the test's own handle and other holders are
    // already in it.
    const uint32_t references = handle.GetProxy()->References();
    record->effect = handle;
    record->player = 3;
    EXPECT_EQ(handle.GetProxy()->References(), references + 1);
    // Cloning must copy the record through its handle, which takes a reference of its own. A
    // bytewise copy would leave the count one short, and destroying both atomics would then
    // release one too many.
    RpAtomic* copy = AtomicClone(atomic);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetAtomicEffectData(copy)->effect.GetProxy(), handle.GetProxy());
    EXPECT_EQ(GetAtomicEffectData(copy)->player, 3);
    EXPECT_EQ(handle.GetProxy()->References(), references + 2);
    RpAtomicDestroy(copy);
    RpAtomicDestroy(atomic);
    EXPECT_EQ(handle.GetProxy()->References(), references);
}

TEST_F(AtomicEffectData, TheDisplayCallbacksSetTheirBitsAndTheFirstAtomicStopsTheWalk) {
    RpClump* clump = RpClumpCreate();
    clumps.push_back(clump);
    RpAtomic* second = AtomicCreate();
    RpAtomic* atomic = AtomicCreate();
    ASSERT_NE(atomic, nullptr);
    RpClumpAddAtomic(clump, second);
    RpClumpAddAtomic(clump, atomic);  // new members go to the head: the walk meets it first
    // A reference into the atomic, so each callback's effect can be read here directly.
    uint8_t& flags = atomic->object.object.flags;

    struct Flag02Case {
        uint8_t before;
        uint8_t byte;
        bool set;
    };
    // The bit is set only when the byte is nonzero, 0x04 is on and 0x08 is off. 0x40 alone also
    // blocks it, but 0x40 together with 0x80 does not. The third row shows that a zero byte clears
    // a bit that was already on.
    for (const Flag02Case& row : {Flag02Case{0x04, 1, true}, Flag02Case{0x04 | 0x80, 1, true},
                                  Flag02Case{0x06, 0, false}, Flag02Case{0x00, 1, false},
                                  Flag02Case{0x04 | 0x08, 1, false}, Flag02Case{0x04 | 0x40, 1, false},
                                  Flag02Case{0x04 | 0xC0, 1, true}}) {
        flags = row.before;
        uint8_t byte = row.byte;
        QNRw::SetAtomicObjectFlag02(atomic, &byte);
        EXPECT_EQ((flags & 0x02) != 0, row.set) << int(row.before) << " " << int(row.byte);
        // No bit other than 0x02 may change.
        EXPECT_EQ(flags & ~0x02, row.before & ~0x02);
    }
    // The whole byte is ORed in, not just its top two bits: 0x1F | 0xAB = 0xBF, where 0x20 comes
    // from the argument.
    flags = 0x1F;
    uint8_t bits = 0xAB;
    QNRw::SetAtomicBlendModeBits(atomic, &bits);
    EXPECT_EQ(flags, 0xBF);

    uint8_t player = 7;
    EXPECT_EQ(QNRw::SetAtomicPlayer(atomic, &player), atomic);
    // Both callbacks work without data, and their bits add up: 0x02 | 0x04 = 0x06.
    QNRw::SetAtomicDataFlag02(atomic, nullptr);
    QNRw::SetAtomicDataFlag04(atomic, nullptr);
    EXPECT_EQ(GetAtomicEffectData(atomic)->player, 7);
    EXPECT_EQ(GetAtomicEffectData(atomic)->flags, 0x06);
    // A null atomic is handed back as null and not dereferenced.
    EXPECT_EQ(QNRw::SetAtomicPlayer(nullptr, &player), nullptr);

    RpAtomic* first = nullptr;
    // The callback has to stop the walk at the first atomic. If it went on, the result would be
    // overwritten with the second.
    RpClumpForAllAtomics(clump, QNRw::GetFirstAtomicCallBack, &first);
    EXPECT_EQ(first, atomic);
}

}  // namespace
