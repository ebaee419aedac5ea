/*
 * Checks formula().compute for formula types 1 to 10, which read up to nine text parameters by
 * position, and how it turns texts into decimals. Results are compared as text. The optional note
 * stays empty on well-formed input and receives kZeroStepSize or kShortParameterList on edge
 * cases. Errors such as division by zero or overflow show in Decimal::error, with an empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quota/formula.h"

namespace qw {
namespace {

struct FormulaCase {
  const char* label;
  std::string type;
  TextList parameters;
  std::string expected;
};

// Parameter lists give every position a type reads; unread positions hold 0.
TextList at(std::initializer_list<std::pair<int, const char*>> values) {
  // Nine entries cover positions 0 to 8, the highest any case reads, so these lists never raise
  // the short-list note.
  TextList list(9, "0");
  for (auto [position, text] : values) list[position] = text;
  return list;
}

class FormulaTypes : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaTypes, ComputesTheTypeFromItsPositions) {
  const FormulaCase& c = GetParam();
  std::string note;
  EXPECT_EQ(formula().compute(c.type, c.parameters, note).text(), c.expected) << c.label;
  EXPECT_EQ(note, "") << c.label;
}

// Test names come from the index because the labels contain spaces. Worked cases: type 2
// interpolates 100 + (15 - 10) / (20 - 10) * (150 - 100) = 125, and past p5 it steps 220 + (45 -
// 30) * 7 = 325. Type 3 gives 50 + 4 * (12.5 - 10) = 60, and type 4 gives 50 + 6 * (50 - 20) / 20
// = 59. Type 6 gives 100 + ceil((13 - 10) / 2) * 5 = 110, and type 9 past p5 gives 10 + (11 - 8) *
// 2 = 16. Type texts are not trimmed: "0", "11", "" and " 1" all give 0.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, FormulaTypes,
    ::testing::Values(
        FormulaCase{"type 1 returns p0", "1", {"12.5"}, "12.5"},
        FormulaCase{"type 2 x equal x1 returns y1", "2", at({{0, "10"}, {1, "10"}, {2, "20"}, {3, "100"}, {4, "150"}, {5, "30"}}), "100"},
        FormulaCase{"type 2 x1 equal x2 returns y1", "2", at({{0, "15"}, {1, "10"}, {2, "10"}, {3, "100"}, {4, "150"}, {5, "30"}}), "100"},
        FormulaCase{"type 2 equal y returns y1", "2", at({{0, "15"}, {1, "10"}, {2, "20"}, {3, "100"}, {4, "100"}, {5, "30"}}), "100"},
        FormulaCase{"type 2 interpolates", "2", at({{0, "15"}, {1, "10"}, {2, "20"}, {3, "100"}, {4, "150"}, {5, "30"}}), "125"},
        FormulaCase{"type 2 at the end still interpolates", "2", at({{0, "30"}, {1, "20"}, {2, "40"}, {3, "150"}, {4, "250"}, {5, "30"}, {6, "9"}}), "200"},
        FormulaCase{"type 2 beyond the end steps", "2", at({{0, "45"}, {1, "30"}, {2, "30"}, {3, "220"}, {4, "220"}, {5, "30"}, {6, "7"}}), "325"},
        FormulaCase{"type 3 at the end returns v", "3", at({{0, "10"}, {2, "10"}, {3, "50"}, {7, "4"}}), "50"},
        FormulaCase{"type 3 beyond the end", "3", at({{0, "12.5"}, {2, "10"}, {3, "50"}, {7, "4"}}), "60"},
        FormulaCase{"type 4 at the base size", "4", at({{0, "20"}, {3, "50"}, {7, "20"}, {8, "6"}}), "50"},
        FormulaCase{"type 4 at 2.5 base sizes", "4", at({{0, "50"}, {3, "50"}, {7, "20"}, {8, "6"}}), "59"},
        FormulaCase{"type 5 returns p3", "5", at({{0, "1"}, {3, "77"}}), "77"},
        FormulaCase{"type 6 remainder rounds up", "6", at({{0, "13"}, {1, "0"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "2"}, {8, "5"}}), "110"},
        FormulaCase{"type 6 without remainder", "6", at({{0, "14"}, {1, "0"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "2"}, {8, "5"}}), "110"},
        FormulaCase{"type 6 truncates x minus e", "6", at({{0, "12.9"}, {1, "0"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "1"}, {8, "5"}}), "110"},
        FormulaCase{"type 6 below the end clamps to the base", "6", at({{0, "5"}, {1, "0"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "2"}, {8, "5"}}), "100"},
        FormulaCase{"type 6 x equal a takes v1", "6", at({{0, "5"}, {1, "5"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "2"}, {8, "5"}}), "1"},
        FormulaCase{"type 7 x equal a", "7", at({{0, "3"}, {1, "3"}, {3, "10"}, {4, "20"}}), "10"},
        FormulaCase{"type 7 x not a", "7", at({{0, "4"}, {1, "3"}, {3, "10"}, {4, "20"}}), "20"},
        FormulaCase{"type 8 two whole steps", "8", at({{0, "250"}, {3, "40"}, {7, "100"}, {8, "3"}}), "43"},
        FormulaCase{"type 8 below one step", "8", at({{0, "99"}, {3, "40"}, {7, "100"}, {8, "3"}}), "40"},
        FormulaCase{"type 8 negative q stays negative", "8", at({{0, "-250"}, {3, "40"}, {7, "100"}, {8, "3"}}), "34"},
        FormulaCase{"type 9 x equal a inside", "9", at({{0, "5"}, {1, "5"}, {2, "99"}, {3, "10"}, {4, "20"}, {5, "8"}, {6, "2"}}), "10"},
        FormulaCase{"type 9 x not a inside", "9", at({{0, "6"}, {1, "5"}, {3, "10"}, {4, "20"}, {5, "8"}, {6, "2"}}), "20"},
        FormulaCase{"type 9 beyond the end", "9", at({{0, "11"}, {1, "5"}, {3, "10"}, {4, "20"}, {5, "8"}, {6, "2"}}), "16"},
        FormulaCase{"type 10 remainder rounds up", "10", at({{0, "13"}, {2, "10"}, {3, "100"}, {7, "2"}, {8, "5"}}), "110"},
        FormulaCase{"type 10 truncates x minus e", "10", at({{0, "12.9"}, {2, "10"}, {3, "100"}, {7, "1"}, {8, "5"}}), "110"},
        FormulaCase{"type 10 below the end", "10", at({{0, "3"}, {2, "10"}, {3, "100"}, {7, "2"}, {8, "5"}}), "100"},
        FormulaCase{"unknown type 0", "0", {"5"}, "0"},
        FormulaCase{"unknown type 11", "11", {"5"}, "0"},
        FormulaCase{"empty type", "", {"5"}, "0"},
        FormulaCase{"type with a blank", " 1", {"5"}, "0"}),
    [](const ::testing::TestParamInfo<FormulaCase>& info) { return "case" + std::to_string(info.index); });

TEST(FormulaNumbers, ReadsTextsAsTheEngineDoes) {
  // Grouping commas are dropped and surrounding blanks trimmed. Any other stray character, like
  // the "a" in "12a", makes the whole text read as 0, and so does an empty text.
  EXPECT_EQ(formula().compute("1", {"1,250.5"}).text(), "1250.5");
  EXPECT_EQ(formula().compute("1", {"12a"}).text(), "0");
  EXPECT_EQ(formula().compute("1", {" 7 "}).text(), "7");
  EXPECT_EQ(formula().compute("1", {""}).text(), "0");
  EXPECT_EQ(formula().compute("1", {"1,200"}).text(), "1200");
}

TEST(FormulaLimits, ZeroBaseInTypeFourIsADivisionByZeroNotAFigure) {
  // Type 4 divides by p7, which is 0 here, so the result carries DivisionByZero and prints as an
  // empty text instead of a number.
  Decimal result = formula().compute("4", at({{0, "5"}, {3, "50"}, {7, "0"}, {8, "6"}}));
  EXPECT_EQ(result.error(), DecimalError::DivisionByZero);
  EXPECT_EQ(result.text(), "");
}

TEST(FormulaLimits, ZeroWholeStepAddsNoStepAndSaysSo) {
  struct Case {
    std::string type;
    TextList parameters;
    std::string expected;
  };
  // Each case has a step that is zero once taken as a whole number: 0.5 in type 6, and 0 in types
  // 8 and 10. The result keeps its base value with no step added, and the note is set to
  // kZeroStepSize.
  for (const Case& c : {Case{"6", at({{0, "13"}, {2, "10"}, {3, "1"}, {4, "100"}, {7, "0.5"}, {8, "5"}}), "100"},
                        Case{"8", at({{0, "250"}, {3, "40"}, {7, "0"}, {8, "3"}}), "40"},
                        Case{"10", at({{0, "13"}, {2, "10"}, {3, "100"}, {7, "0"}, {8, "5"}}), "100"}}) {
    std::string note;
    EXPECT_EQ(formula().compute(c.type, c.parameters, note).text(), c.expected) << c.type;
    EXPECT_EQ(note, kZeroStepSize) << c.type;
  }
}

TEST(FormulaLimits, ShortListReadsMissingPositionsAsZero) {
  std::string note;
  // type 3 with x beyond e: v + s * (x - e), s (p7) missing
  EXPECT_EQ(formula().compute("3", {"12", "0", "10", "50"}, note).text(), "50");
  // The missing p7 reads as 0, so 50 + 0 * (12 - 10) = 50, and the note reports the short list.
  EXPECT_EQ(note, kShortParameterList);
  // Clears the note so the check below sees only what the empty-list call writes. With no
  // parameters, type 1 gives 0.
  note.clear();
  EXPECT_EQ(formula().compute("1", {}, note).text(), "0");
  EXPECT_EQ(note, kShortParameterList);
}

TEST(FormulaLimits, HugeWholeStepsAreCountedExactly) {
  // trunc(x - e) = 99999999999999999999999 over a step of -1: q < 0, so k = 0.
  EXPECT_EQ(formula().compute("10", at({{0, "99999999999999999999999"}, {2, "0"}, {3, "1"}, {7, "-1"}, {8, "1"}})).text(),
            "1");
  // Steps of 3 over 99999999999999999999999 with its remainder 0: k = 33333333333333333333333.
  EXPECT_EQ(formula().compute("10", at({{0, "99999999999999999999999.9"}, {2, "0"}, {3, "1"}, {7, "3"}, {8, "1"}})).text(),
            "33333333333333333333334");
  // A step count whose price leaves the range of amounts is an overflow.
  EXPECT_EQ(formula().compute("10", at({{0, "99999999999999999999999"}, {2, "0"}, {3, "1"}, {7, "1"}, {8, "100"}})).error(),
            DecimalError::Overflow);
}

// Inputs where binary doubles printed what a calculator does not.
TEST(FormulaDecimals, PricesAreWhatACalculatorGives) {
  struct Case {
    const char* label;
    std::string type;
    TextList parameters;
    std::string expected;
  };
  // Traced values: 0.2 + 0.1 * (13 - 10) = 0.5, and 1 + (1.1 - 1) / 1 * 10.075 = 2.0075. Also, 0 +
  // (11 - 10) / (13 - 10) * 1 prints to twelve places, and 0.3 equals 0.30, so type 7 takes p3.
  const std::vector<Case> cases = {
      {"type 3: 0.1 per unit over 3 units", "3", at({{0, "13"}, {2, "10"}, {3, "0.2"}, {7, "0.1"}}), "0.5"},
      {"type 2 extrapolates 2.01 x 2.5", "2", at({{0, "3.5"}, {3, "0"}, {5, "1"}, {6, "2.01"}}), "5.025"},
      {"type 9 beyond the end 3.35 x 1.5", "9", at({{0, "2.5"}, {3, "0"}, {5, "1"}, {6, "3.35"}}), "5.025"},
      {"type 4 ratio 1.1", "4", at({{0, "1.1"}, {3, "1"}, {7, "1"}, {8, "10.075"}}), "2.0075"},
      {"type 2 interpolates thirds", "2", at({{0, "11"}, {1, "10"}, {2, "13"}, {3, "0"}, {4, "1"}, {5, "20"}}),
       "0.333333333333"},
      {"type 7 compares decimals exactly", "7", at({{0, "0.3"}, {1, "0.30"}, {3, "1"}, {4, "2"}}), "1"},
      {"type 8 with the NUMERIC limit", "8", at({{0, "9999999999.999999"}, {3, "0.000001"}, {7, "1"}, {8, "0.000001"}}),
       "9999.999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(formula().compute(c.type, c.parameters).text(), c.expected) << c.label;
}

}  // namespace
}  // namespace qw
