/*
 * These tests check two sides of a ladder query: the request object, which selects rows by range,
 * player names or accounts, and ReadLadderResults, which turns an answer list into a results
 * object or a code. Texts and Answer build the nested answer lists by hand, so a test can leave
 * out, repeat or overfill a part. A result exists only after code 0, and the test then deletes it.
 * Reading a field needs a selected row first, so the field test goes from reading the answer to
 * SelectRow and then to GetLong and GetString.
 */
#include "online/DataList.h"
#include "online/LadderRequest.h"
#include "online/LadderResults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every cell is added as a string, the numbers too, so GetLong has to parse text such as "-7"
// later on.
clDataList Texts(const std::vector<std::string>& texts) {
    clDataList list;
    for (const std::string& text : texts)
        list.AddString(text.c_str());
    return list;
}

// [format, [7, 8, columns, rows]]
clDataList Answer(int32_t format, const std::vector<std::vector<std::string>>& columns,
                  const std::vector<std::vector<std::string>>& rows) {
    // Each inner vector of columns is a pair such as {"rank", "int"}: the column's name and the
    // text that Attribute returns for it.
    clDataList columnList;
    for (const auto& column : columns)
        columnList.AddList(Texts(column));
    clDataList rowList;
    for (const auto& row : rows)
        rowList.AddList(Texts(row));
    clDataList body;
    // The two numbers come back from a parsed answer as First() and Second().
    body.AddLong(7);
    body.AddLong(8);
    body.AddList(columnList);
    body.AddList(rowList);
    clDataList answer;
    answer.AddLong(format);
    answer.AddList(body);
    return answer;
}

TEST(LadderRequest, ANewRequestSelectsTheFirstTenRows) {
    CLadderRequest request("game", 0, 2);
    EXPECT_EQ(request.Kind(), CLadderRequest::kRange);
    EXPECT_EQ(request.Start(), 0u);
    EXPECT_EQ(request.Count(), 10u);
    EXPECT_EQ(request.OptionalFlags(), 0u);
    // A range of zero rows is refused, and the range set before stays in force.
    EXPECT_FALSE(request.SetRange(5, 0));
    EXPECT_EQ(request.Start(), 0u);
    EXPECT_EQ(request.Count(), 10u);
    EXPECT_TRUE(request.SetRange(20, 5));
    EXPECT_EQ(request.Start(), 20u);
    EXPECT_EQ(request.Count(), 5u);
}

TEST(LadderRequest, PlayerNamesAreCopiedAndCut) {
    CLadderRequest request("game", 0, 1);
    // With 200 characters the name is longer than what a request keeps: the copy read back below
    // is its first 128.
    const std::string longName(200, 'n');
    const char* names[] = {"alpha", longName.c_str()};
    // A list without names is refused and leaves the request a range request.
    EXPECT_FALSE(request.SetPlayers(names, 0, 0));
    EXPECT_EQ(request.Kind(), CLadderRequest::kRange);
    // The last argument chooses the kind: 0 gives kPlayers here and 1 gives kAccounts further
    // down.
    ASSERT_TRUE(request.SetPlayers(names, 2, 0));
    EXPECT_EQ(request.Kind(), CLadderRequest::kPlayers);
    EXPECT_EQ(request.Count(), 2u);
    ASSERT_NE(request.Players(), nullptr);
    EXPECT_STREQ(request.Players()[0], "alpha");
    EXPECT_EQ(std::string(request.Players()[1]), longName.substr(0, 128));
    // The array of names ends with a null pointer, so two names put it at index 2.
    EXPECT_EQ(request.Players()[2], nullptr);

    // A second call replaces the names of the first: index 1 held the long name and is now the
    // terminator.
    ASSERT_TRUE(request.SetPlayers(names, 1, 1));
    EXPECT_EQ(request.Kind(), CLadderRequest::kAccounts);
    EXPECT_EQ(request.Count(), 1u);
    EXPECT_EQ(request.Players()[1], nullptr);

    // Clearing drops the names and brings back the starting state, a range of ten rows.
    request.Clear();
    EXPECT_EQ(request.Players(), nullptr);
    EXPECT_EQ(request.Kind(), CLadderRequest::kRange);
    EXPECT_EQ(request.Count(), 10u);
}

TEST(LadderRequest, AGameNameKeepsAtMost32Characters) {
    const std::string name(40, 'g');
    CLadderRequest request(name.c_str(), 3, 4);
    // 33 bytes hold the 32 characters a name can keep plus the closing zero.
    char buffer[33];
    request.GetGameName(buffer);
    EXPECT_EQ(std::string(buffer), name.substr(0, 32));
    // Going from 32 characters to a shorter name shows that nothing of the old name is left behind
    // it.
    request.Reset("short", 5, 6);
    request.GetGameName(buffer);
    EXPECT_STREQ(buffer, "short");
    EXPECT_EQ(request.Value(), 5u);
    EXPECT_EQ(request.Ladder(), 6u);
}

struct ReadCase {
    const char* name;
    clDataList answer;
    int32_t code;
};

TEST(ReadLadderResults, AnswersItsCodes) {
    // This is a whole answer, [1,[7,8]]: the format is right, but the body ends before the column
    // and row lists.
    clDataList shortBody;
    shortBody.AddLong(1);
    clDataList inner;
    inner.AddLong(7);
    inner.AddLong(8);
    shortBody.AddList(inner);
    // Each row breaks one rule, apart from the last. The second row of "rows of other widths" has
    // one cell for two columns and gives 3, another format gives 7, absent parts give 1 and a
    // repeated column name gives 2. A table with columns but no rows is valid and gives 0.
    const ReadCase cases[] = {
        {"rows of other widths", Answer(1, {{"rank", "int"}, {"name", "text"}}, {{"1", "alpha"}, {"2"}}), 3},
        {"format 2", Answer(2, {{"rank", "int"}}, {{"1"}}), 7},
        {"no columns or rows", shortBody, 1},
        {"empty", clDataList(), 1},
        {"a column twice", Answer(1, {{"rank", "int"}, {"rank", "text"}}, {}), 2},
        {"no rows", Answer(1, {{"rank", "int"}}, {}), 0},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The pointer starts as a non-null value that points to no object, so the check for null
        // below proves that a failure writes null itself. ReadLadderResults must overwrite it
        // without following or freeing it.
        CLadderResults* results = reinterpret_cast<CLadderResults*>(1);
        EXPECT_EQ(ReadLadderResults(row.answer, results), row.code);
        EXPECT_EQ(results != nullptr, row.code == 0);
        // Deleting null does nothing, so the failing cases need no branch here.
        delete results;
    }
}

TEST(ReadLadderResults, AnAnswerBeyondTheMaximaEndsWithCode1) {
    // 300 rows are refused as a whole rather than cut to the first 256, which would be accepted.
    std::vector<std::vector<std::string>> rows(300, {"1"});
    CLadderResults* results = nullptr;
    EXPECT_EQ(ReadLadderResults(Answer(1, {{"rank", "int"}}, rows), results), CLadderResults::kMissing);
    EXPECT_EQ(results, nullptr);
    rows.resize(256);
    ASSERT_EQ(ReadLadderResults(Answer(1, {{"rank", "int"}}, rows), results), CLadderResults::kDone);
    EXPECT_EQ(results->RowCount(), 256u);
    delete results;

    // The 257th column is a column of its own, not column 0 again.
    std::vector<std::vector<std::string>> columns;
    // The names run from c0 to c256, all different, so the refusal can't come from the check for
    // repeated columns.
    for (int i = 0; i < 257; ++i)
        columns.push_back({"c" + std::to_string(i), "int"});
    EXPECT_EQ(ReadLadderResults(Answer(1, columns, {}), results), CLadderResults::kMissing);
    columns.pop_back();
    ASSERT_EQ(ReadLadderResults(Answer(1, columns, {}), results), CLadderResults::kDone);
    EXPECT_EQ(results->ColumnOrder().size(), 256u);
    delete results;
}

TEST(LadderResults, FieldsAreReadFromTheSelectedRow) {
    CLadderResults* results = nullptr;
    ASSERT_EQ(ReadLadderResults(Answer(1, {{"rank", "int"}, {"name", "text"}, {"score", "int"}},
                                       {{"12x", "alpha", "-7"}, {"", "beta", "2147483648"}}),
                                results),
              0);
    EXPECT_EQ(results->First(), 7u);
    EXPECT_EQ(results->Second(), 8u);
    EXPECT_STREQ(results->Attribute("name"), "text");
    // 99 is a marker: if it is still there after a call, GetLong didn't write to its output.
    int32_t number = 99;
    // No row is selected after parsing, so even an existing column can't be read yet.
    EXPECT_EQ(results->GetLong("score", number), CLadderResults::kNoRow);
    // Rows count from 0, so with two rows the index 2 is the first one out of range.
    EXPECT_EQ(results->SelectRow(2), CLadderResults::kNoRow);
    ASSERT_EQ(results->SelectRow(0), CLadderResults::kDone);

    struct Field {
        const char* column;
        int32_t code;
        int32_t number;
    };
    // "12x" starts with digits but isn't a number as a whole, so it gives 4 and leaves 99 in
    // place, as does the unknown column with 6.
    const Field fields[] = {{"rank", 4, 99}, {"score", 0, -7}, {"missing", 6, 99}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.column);
        number = 99;
        EXPECT_EQ(results->GetLong(field.column, number), field.code);
        EXPECT_EQ(number, field.number);
    }
    const char* text = nullptr;
    ASSERT_EQ(results->GetString("name", text), 0);
    EXPECT_STREQ(text, "alpha");
    EXPECT_EQ(results->GetString("nope", text), CLadderResults::kNoColumn);

    // In this row rank is empty and score is 2147483648, one more than the largest int32_t;
    // neither may come back as a number.
    ASSERT_EQ(results->SelectRow(1), 0);
    EXPECT_EQ(results->GetLong("rank", number), CLadderResults::kNotANumber) << "empty";
    EXPECT_EQ(results->GetLong("score", number), CLadderResults::kNotANumber) << "beyond 32 bits";
    // One value for each of the three columns, as a row must be as wide as the table.
    ExtAlloc::vector<ExtAlloc::string> values(3, "v");
    ASSERT_EQ(results->AddRow(values), 0);
    EXPECT_EQ(results->GetString("name", text), CLadderResults::kNoRow) << "a new row clears the selection";
    delete results;
}

}  // namespace
