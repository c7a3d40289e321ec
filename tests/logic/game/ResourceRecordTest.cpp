/*
 * Checks the goods' raw and refined pairing and the arithmetic of a resource record, from single
 * subtractions to paying whole costs and reading amounts off a script stack. One rule runs through
 * the tests: a refined good may cover a shortfall from its raw form, but a raw good does not draw
 * on the refined one. Subtract is driven by a table of cases through one parameterized test, and
 * the other operations have tests of their own. Amounts are compared exactly, so the expected
 * values are ones float32 holds without rounding or are computed by the same steps.
 */
#include "logic/game/Goods.h"
#include "logic/game/ResourceRecord.h"

#include "core/FieldTable.h"

#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using GGL::CResourceRecord;

namespace {

// Amounts may be negative, which the tests of Normalize and Scale need; goods not listed stay as a
// new record has them.
CResourceRecord Record(std::initializer_list<std::pair<int32_t, float>> amounts) {
    CResourceRecord record;
    for (const auto& [good, amount] : amounts)
        record.Set(good, amount);
    return record;
}

TEST(Goods, NamesAndRawAndRefinedForms) {
    EXPECT_EQ(GGL::GetGoodName(0), nullptr);
    EXPECT_EQ(GGL::GetGoodName(18), nullptr);
    EXPECT_STREQ(GGL::GetGoodName(1), "Gold");
    EXPECT_STREQ(GGL::GetGoodName(10), "SulfurRaw");
    EXPECT_STREQ(GGL::GetGoodName(17), "Faith");
    // Runs one step past both ends of the valid IDs 1 to 17. Refined goods are the odd IDs up to
    // 13 with the raw form one above, so 1 gives 2 and 14 gives 13. Goods 15 to 17 have no partner
    // and give 0 both ways.
    for (int32_t good = -1; good <= 18; ++good) {
        const bool refined = good >= 1 && good <= 13 && good % 2 == 1;
        const bool raw = good >= 2 && good <= 14 && good % 2 == 0;
        EXPECT_EQ(GGL::GetRawResourceType(good), refined ? good + 1 : 0) << good;
        EXPECT_EQ(GGL::GetRefinedResourceType(good), raw ? good - 1 : 0) << good;
    }
}

// One subtraction from a starting record: the answer and the record after it.
struct SubtractCase {
    const char* name;
    CResourceRecord start;
    int32_t good;
    float amount;
    // What must be left of the good and its raw form together after the subtraction; an amount of
    // zero passes whatever this is.
    float minimum;
    bool answer;
    CResourceRecord after;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const SubtractCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceRecordSubtract : public testing::TestWithParam<SubtractCase> {};

TEST_P(ResourceRecordSubtract, AnswersAndLeaves) {
    const SubtractCase& c = GetParam();
    CResourceRecord record = c.start;
    EXPECT_EQ(record.Subtract(c.good, c.amount, c.minimum), c.answer);
    // All goods are compared, so a refused subtraction that still touched some other good would
    // show.
    for (int32_t good = 1; good <= 17; ++good)
        EXPECT_EQ(record.Get(good), c.after.Get(good)) << GGL::GetGoodName(good);
}

// 5 refined and 10 raw make 15 in all, so 12 of good 1 can be taken but 16 cannot.
const CResourceRecord GoldStock = Record({{1, 5.0f}, {2, 10.0f}});

// Taking 12 of good 1 uses the 5 refined and 7 raw, leaving 3 raw. With a minimum of 4 that is
// refused, while 11 leaves exactly 4 and passes. A negative amount adds but is still held to the
// minimum: 1 + 2 = 3 is below 9, so nothing changes. The case names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceRecordSubtract,
    testing::Values(
        SubtractCase{"ShortfallFromRaw", GoldStock, 1, 12.0f, 0.0f, true, Record({{1, 0.0f}, {2, 3.0f}})},
        SubtractCase{"RawTooSmall", GoldStock, 1, 16.0f, 0.0f, false, GoldStock},
        SubtractCase{"RawNeverBorrows", GoldStock, 2, 12.0f, 0.0f, false, GoldStock},
        SubtractCase{"CoveredByRefined", GoldStock, 1, 4.5f, 0.0f, true, Record({{1, 0.5f}, {2, 10.0f}})},
        SubtractCase{"MinimumOnRefinedAndRaw", GoldStock, 1, 12.0f, 4.0f, false, GoldStock},
        SubtractCase{"MinimumKeptFromRaw", GoldStock, 1, 11.0f, 4.0f, true, Record({{1, 0.0f}, {2, 4.0f}})},
        SubtractCase{"NoRawForm", Record({{17, 2.0f}}), 17, 3.0f, 0.0f, false, Record({{17, 2.0f}})},
        SubtractCase{"ZeroBelowMinimum", Record({{3, 1.0f}}), 3, 0.0f, 5.0f, true, Record({{3, 1.0f}})},
        SubtractCase{"NegativeAdds", Record({{15, 1.0f}}), 15, -2.0f, 0.0f, true, Record({{15, 3.0f}})},
        SubtractCase{"AdditionBelowMinimum", Record({{15, 1.0f}}), 15, -2.0f, 9.0f, false, Record({{15, 1.0f}})},
        SubtractCase{"GoodZero", GoldStock, 0, 1.0f, 0.0f, false, GoldStock},
        SubtractCase{"GoodEighteen", GoldStock, 18, 1.0f, 0.0f, false, GoldStock}),
    [](const testing::TestParamInfo<SubtractCase>& info) { return std::string(info.param.name); });

TEST(ResourceRecord, AmountsWithAndWithoutRaw) {
    const CResourceRecord record = GoldStock;
    EXPECT_EQ(record.GetAmount(1, true), 15.0f);
    EXPECT_EQ(record.GetAmount(1, false), 5.0f);
    // The flag adds the raw form of a refined good only; a raw good gives its own amount either
    // way.
    EXPECT_EQ(record.GetAmount(2, true), 10.0f);
    EXPECT_EQ(record.GetAmount(0, true), 0.0f);
    EXPECT_EQ(record.GetAmount(18, true), 0.0f);
}

TEST(ResourceRecord, EnoughAndMissing) {
    const CResourceRecord stock = Record({{17, 2.5f}, {13, 1.0f}, {14, 4.0f}});
    EXPECT_FALSE(stock.HasEnough(Record({{17, 3.0f}})));
    EXPECT_TRUE(stock.HasEnough(CResourceRecord()));
    EXPECT_TRUE(stock.HasEnough(Record({{13, 5.0f}, {16, -1.0f}})));  // raw counts; a negative cost passes
    std::vector<std::pair<int32_t, float>> missing;
    // Good 13 has 1 + 4 raw against 6, so 1 is missing; good 17 lacks 3 - 2.5 = 0.5. Good 1 costs
    // nothing and is left out although the stock has none. The result is ordered by good ID.
    stock.GetMissing(Record({{17, 3.0f}, {13, 6.0f}, {1, 0.0f}}), missing);
    const std::vector<std::pair<int32_t, float>> expected = {{13, 1.0f}, {17, 0.5f}};
    EXPECT_EQ(missing, expected);
}

TEST(ResourceRecord, NormalizeCoversRefinedFromRaw) {
    CResourceRecord record = Record({{1, -4.0f}, {2, 3.0f}, {15, -2.0f}, {5, -1.0f}, {6, 5.0f}});
    // Good 1 at -4 uses up all 3 raw and stays at -1; good 5 at -1 takes 1 of its 5 raw and ends
    // at 0.
    record.Normalize();
    EXPECT_EQ(record.Get(1), -1.0f);
    EXPECT_EQ(record.Get(2), 0.0f);
    EXPECT_EQ(record.Get(5), 0.0f);
    EXPECT_EQ(record.Get(6), 4.0f);
    EXPECT_EQ(record.Get(15), -2.0f);  // no raw form

    CResourceRecord scaled = Record({{1, 4.0f}, {2, -3.0f}});
    // Scaling gives -4 and 3 first; the result is then normalized as above, to -1 and 0.
    scaled.Scale(-1.0f);
    EXPECT_EQ(scaled.Get(1), -1.0f);
    EXPECT_EQ(scaled.Get(2), 0.0f);
}

TEST(ResourceRecord, AddNegativeTakesFromRaw) {
    CResourceRecord record = Record({{13, 2.0f}, {14, 10.0f}});
    // The 2 refined go first, then 5 of the 10 raw.
    record.Add(13, -7.0f);
    EXPECT_EQ(record.Get(13), 0.0f);
    EXPECT_EQ(record.Get(14), 5.0f);
    record.Add(13, -6.0f);  // cannot be covered: unchanged
    EXPECT_EQ(record.Get(14), 5.0f);
    record.Add(16, 2.5f);
    EXPECT_EQ(record.Get(16), 2.5f);
}

TEST(ResourceRecord, PayAllOrNothing) {
    CResourceRecord stock = Record({{1, 5.0f}, {2, 10.0f}, {13, 3.0f}});
    // Good 1 alone could be paid, but good 13 has 3 against 4 and no raw stock. The untouched gold
    // shows that a refusal leaves no part of the cost taken.
    EXPECT_FALSE(stock.Pay(Record({{1, 12.0f}, {13, 4.0f}})));
    EXPECT_EQ(stock.Get(1), 5.0f);
    EXPECT_EQ(stock.Get(2), 10.0f);
    EXPECT_TRUE(stock.Pay(Record({{1, 12.0f}, {13, 3.0f}})));
    EXPECT_EQ(stock.Get(1), 0.0f);
    EXPECT_EQ(stock.Get(2), 3.0f);
    EXPECT_EQ(stock.Get(13), 0.0f);

    CResourceRecord sum = Record({{3, 1.0f}});
    EXPECT_TRUE(sum.AddAll(Record({{3, 2.0f}, {17, 1.5f}})));
    EXPECT_EQ(sum.Get(3), 3.0f);
    EXPECT_EQ(sum.Get(17), 1.5f);
}

// Float32 in the given order: 0.1 taken ten times is not 1 - 1.
TEST(ResourceRecord, OrderOfArithmeticIsKept) {
    CResourceRecord record = Record({{16, 1.0f}});
    // The minimum of -1 leaves room for a remainder that rounding pushes slightly below zero.
    for (int i = 0; i < 10; ++i)
        record.Subtract(16, 0.1f, -1.0f);
    float expected = 1.0f;
    for (int i = 0; i < 10; ++i)
        expected = expected - 0.1f;
    EXPECT_EQ(record.Get(16), expected);
    EXPECT_NE(expected, 0.0f);
}

TEST(ResourceRecord, FieldTableNamesTheGoodsInIdOrder) {
    const QN::CFieldInfo* row = CResourceRecord::GetFieldTable();
    CResourceRecord record;
    for (int32_t good = 1; good <= 17; ++good, ++row) {
        // Stops the test before a row past the end marker would be read.
        ASSERT_FALSE(row->IsEnd());
        EXPECT_STREQ(row->name, GGL::GetGoodName(good));
        EXPECT_EQ(row->size, 4u);
        record.Set(good, static_cast<float>(good));
        float value = 0.0f;
        // Reads the amount through the row's offset, which ties the table to the place where Set
        // stores that good.
        std::memcpy(&value, reinterpret_cast<const char*>(&record) + row->offset, 4);
        EXPECT_EQ(value, static_cast<float>(good));
    }
    EXPECT_TRUE(row->IsEnd());
}

TEST(ResourceRecord, ReadFromScriptStopsAtFirstNonPair) {
    lua_State* L = lua_open();
    lua_pushnumber(L, 13.9);  // good 13, truncated
    lua_pushnumber(L, 2.5);
    lua_pushnumber(L, 17);
    lua_pushstring(L, "4");  // a numeric text counts
    lua_pushnumber(L, 1);
    lua_pushstring(L, "much");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 9);
    CResourceRecord record;
    // Reads pairs of good and amount from stack index 1. The third pair's amount is not a number,
    // so reading ends there: good 1 stays 0 and the valid pair 2, 9 behind it is not reached.
    record.ReadFromScript(L, 1);
    EXPECT_EQ(record.Get(13), 2.5f);
    EXPECT_EQ(record.Get(17), 4.0f);
    EXPECT_EQ(record.Get(1), 0.0f);
    EXPECT_EQ(record.Get(2), 0.0f);
    lua_qn_close(L);
}

}  // namespace
