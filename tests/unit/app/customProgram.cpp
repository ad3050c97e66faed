// The user programs' list texts as the store keeps them.

#include "app/scene/customProgram.h"

#include <gtest/gtest.h>

namespace pacelink::scene {
namespace {

TEST(UserProgramLists, WrittenAsTwentyPlainNumbers) {
    plugins::ProfileRow list{};
    list[0] = 4.6;
    list[1] = 12;
    list[2] = -3;
    list[3] = 1.0 / 3;
    list[19] = 0.1 + 0.2;  // binary noise below the fourteenth digit is not written
    EXPECT_EQ(createValuesStrToDB(list), "4.6,12,-3,0.33333333333333,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0.3");
    EXPECT_EQ(createValuesStrToDB(plugins::ProfileRow{}), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(UserProgramLists, ReadBackAsWritten) {
    plugins::ProfileRow list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = 0.8 + 0.1 * static_cast<double>(i) * 7;
    const ReadList read = readValuesFromDB(createValuesStrToDB(list));
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(createValuesStrToDB(read.values), createValuesStrToDB(list));
}

// Lists that a file written elsewhere may hold: the program still opens, with zeros where
// numbers are missing, and the reader learns that the list was not whole.
TEST(UserProgramLists, ListsOfAnotherShapeReadWithZerosInTheGaps) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> first;  // the leading values expected
        double last;
    };
    const std::vector<Case> cases = {
        {"empty", "", {0, 0}, 0},
        {"three numbers", "1,2,3", {1, 2, 3, 0}, 0},
        {"a piece that is no number", "1,x,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", {1, 0, 3}, 20},
        {"a number with trailing text",
         "1,2abc,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
         {1, 0, 3},
         20},
        {"a blank piece", "1,,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", {1, 0, 3}, 20},
        {"twenty-one numbers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", {1, 2}, 20},
        {"a comma at the end", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,", {1, 2}, 20},
        {"an infinite number", "inf,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", {0, 2}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadList read = readValuesFromDB(c.text);
        EXPECT_FALSE(read.complete);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(read.values[i], c.first[i]) << i;
        EXPECT_EQ(read.values[19], c.last);
    }
}

}  // namespace
}  // namespace pacelink::scene
