/*
 * Table-driven tests of the text helpers. They cover splitting, parsing numbers into Decimal, and
 * formatting with half-away-from-zero rounding. They also cover md5Key, the letter scrambling used
 * for stored XML, and reading and writing text files. List helpers, escaping, trimming and percent
 * encoding of query values complete the set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/TextTools.h"
#include "tests/support/TestDir.h"

namespace qw {
namespace {

TEST(TextTools, SplitKeepsEmptyPiecesAndATrailingSeparator) {
  struct Case {
    std::string text;
    TextList pieces;
  };
  const std::vector<Case> cases = {
      {"a|b", {"a", "b"}},
      {"a||b", {"a", "", "b"}},
      {"|a", {"", "a"}},
      {"", {}},
      {"a|b|", {"a", "b|"}},
      {"abc", {"abc"}},
      {"|", {"|"}},
      {"甲|乙", {"甲", "乙"}},
  };
  // A trailing separator stays on the last piece ("a|b|" gives "a" and "b|"), a lone "|" is one
  // piece, and empty text gives no pieces.
  for (const auto& c : cases) EXPECT_EQ(split(c.text, '|'), c.pieces) << "'" << c.text << "'";
}

TEST(TextTools, ToNumberAndParseNumberReadWhatPeopleType) {
  struct Case {
    std::string text;
    bool parses;
    std::string value;
  };
  // Thousands commas and outer blanks are dropped, and empty or blank text parses as 0. Exponents,
  // Chinese numerals, a second dot and an inner minus all fail.
  const std::vector<Case> cases = {
      {" 1,234.5 ", true, "1234.5"}, {"12a", false, "0"},       {"", true, "0"},         {"   ", true, "0"},
      {"-3.25", true, "-3.25"},      {"1,000,000", true, "1000000"}, {"12.500000", true, "12.5"},
      {"1e5", false, "0"},           {"十", false, "0"},        {"-", false, "0"},       {"abc", false, "0"},
      {"1.2.3", false, "0"},         {"12-5", false, "0"},      {"1.005", true, "1.005"},
  };
  for (const auto& c : cases) {
    // out starts at 99 so the test can see that a failed parse leaves it untouched.
    Decimal out = Decimal::fromInt(99);
    EXPECT_EQ(parseNumber(c.text, out), c.parses) << "'" << c.text << "'";
    EXPECT_EQ(out.text(), c.parses ? c.value : "99") << "'" << c.text << "' leaves out alone on failure";
    // toNumber reads as 0 where parseNumber fails.
    EXPECT_EQ(toNumber(c.text).text(), c.value) << "'" << c.text << "'";
  }
  // Twenty-five digits report an overflow error instead of wrapping.
  EXPECT_EQ(toNumber("1000000000000000000000000").error(), DecimalError::Overflow);
}

TEST(TextTools, FormatsRoundHalfAwayFromZeroAndShowNegativeZeroAsZero) {
  struct Case {
    std::string value;
    std::string two;
    std::string four;
  };
  // A value that rounds to zero prints as "0" when it is zero or negative, while a positive one
  // keeps its decimals: 0.004 gives "0.00" but -0.004 gives "0".
  const std::vector<Case> cases = {
      {"-0.004", "0", "-0.0040"},    {"0", "0", "0"},                {"0.004", "0.00", "0.0040"},
      {"2.345", "2.35", "2.3450"},   {"-2.345", "-2.35", "-2.3450"}, {"-0.00004", "0", "0"},
      {"0.00004", "0.00", "0.0000"}, {"1234.5", "1234.50", "1234.5000"}, {"-1.125", "-1.13", "-1.1250"},
      // Half a cent, which binary doubles held just below the half.
      {"1.005", "1.01", "1.0050"},   {"0.285", "0.29", "0.2850"},    {"10.075", "10.08", "10.0750"},
      {"-1.005", "-1.01", "-1.0050"}, {"1.00005", "1.00", "1.0001"}, {"-0.005", "-0.01", "-0.0050"},
      {"9999999999.999999", "10000000000.00", "10000000000.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format2(toNumber(c.value)), c.two) << c.value;
    EXPECT_EQ(format4(toNumber(c.value)), c.four) << c.value;
  }
  // Both products are exactly 5.025, and the half rounds away from zero to 5.03.
  EXPECT_EQ(format2(toNumber("2.01") * toNumber("2.5")), "5.03");
  EXPECT_EQ(format2(toNumber("3.35") * toNumber("1.5")), "5.03");
  EXPECT_EQ(format2Text(" 1,234.567 "), "1234.57");
  EXPECT_EQ(format4Text("abc"), "0");
  // formatInt cuts toward zero, so -3.9 gives -3 and 7.99 gives 7.
  EXPECT_EQ(formatInt(toNumber("-3.9")), "-3");
  EXPECT_EQ(formatInt(toNumber("7.99")), "7");
  EXPECT_EQ(formatF(toNumber("12.5")), "12.500000");
  EXPECT_EQ(formatF(toNumber("9999999999.999999")), "9999999999.999999");
  // An error is never printed as a figure.
  Decimal failed = toNumber("1") / Decimal();
  EXPECT_EQ(format2(failed), "");
  EXPECT_EQ(format4(failed), "");
  EXPECT_EQ(formatF(failed), "");
}

TEST(TextTools, RoundToRoundsTheDecimalValue) {
  EXPECT_EQ(roundTo(toNumber("2.5"), 0).text(), "3");
  EXPECT_EQ(roundTo(toNumber("-2.5"), 0).text(), "-3");
  EXPECT_EQ(roundTo(toNumber("1.005"), 2).text(), "1.01");
  // -0.001 rounded to two places is zero, with no negative sign left.
  EXPECT_TRUE(roundTo(toNumber("-0.001"), 2).isZero());
}

TEST(TextTools, Md5KeyIsTheMiddleOfTheUpperCaseDigest) {
  // The result must be 16 characters, and a trailing blank changes it, so keys are not trimmed.
  EXPECT_EQ(md5Key("abc"), "3CD24FB0D6963F7D");
  EXPECT_EQ(md5Key("单价").size(), 16u);
  EXPECT_NE(md5Key("单价"), md5Key("单价 "));
}

TEST(TextTools, ScrambledTextIsEvenLengthLettersAndUnscramblesBack) {
  std::string allBytes;
  // This covers every byte value from 1 to 255.
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::vector<std::string> texts = {"", "a", "<tree><node name='O''Brien' dm='1'/></tree>", "工程一级|费用",
                                          allBytes, std::string(5000, 'x')};
  for (const auto& text : texts) {
    // The keys are kXmlKey and both ends of the 16-bit range.
    for (std::uint16_t key : {std::uint16_t{kXmlKey}, std::uint16_t{0}, std::uint16_t{65535}}) {
      std::string scrambled = scrambleText(text, key);
      ASSERT_EQ(scrambled.size(), text.size() * 2);
      for (std::size_t i = 0; i < scrambled.size(); ++i) {
        ASSERT_GE(scrambled[i], 'A');
        // Each byte becomes two letters: the even one from A to J, the odd one from A to Z.
        ASSERT_LE(scrambled[i], i % 2 == 0 ? 'J' : 'Z');
      }
      EXPECT_EQ(unscrambleText(scrambled, key), text);
    }
  }
  EXPECT_EQ(unscrambleText(scrambleText("ab", kXmlKey) + "Q", kXmlKey), "ab") << "an odd last letter is ignored";
}

TEST(TextTools, TextFilesAreReadWithoutLineBreaksAndWrittenWithATrailingZeroByte) {
  test::TestDir dir;
  const std::string path = dir.path() + "/text.txt";
  // CRLF, LF and the empty line between them all vanish on reading.
  std::ofstream(path, std::ios::binary) << "第一行\r\nsecond\n\nlast";
  EXPECT_EQ(readTextFile(path), "第一行secondlast");
  EXPECT_EQ(readTextFile(dir.path() + "/missing.txt"), "");

  writeTextFile(path, "a\nb");
  std::ifstream in(path, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), std::string("a\nb\0", 4)) << "the old content is gone";
  // Writing into a folder that does not exist creates nothing, so reading back gives an empty
  // text.
  writeTextFile(dir.path() + "/no/such/folder/x.txt", "x");
  EXPECT_EQ(readTextFile(dir.path() + "/no/such/folder/x.txt"), "");
}

TEST(TextTools, ListHelpers) {
  TextList list = {"b", "a", "B", "甲"};
  EXPECT_EQ(indexOf(list, "a"), 1);
  EXPECT_EQ(indexOf(list, "A"), -1);
  sortList(list);
  // Sorting is by bytes: upper case before lower case, and multi-byte text after ASCII.
  EXPECT_EQ(list, (TextList{"B", "a", "b", "甲"}));
}

TEST(TextTools, EscapingHelpers) {
  EXPECT_EQ(sqlEscape("O'Brien"), "O''Brien");
  // Quote, angle brackets, ampersand and double quote are escaped, and the test after shows
  // non-ASCII text stays as is.
  EXPECT_EQ(htmlEscape("O'Brien <b>&\""), "O&#39;Brien &lt;b&gt;&amp;&quot;");
  EXPECT_EQ(htmlEscape("12.5 费用"), "12.5 费用");
  EXPECT_TRUE(isIdentifier("b_ys_fyb"));
  EXPECT_FALSE(isIdentifier("b_ys_fyb;drop"));
  EXPECT_FALSE(isIdentifier("1abc"));
  EXPECT_FALSE(isIdentifier(""));
}

TEST(TextTools, TrimRemovesAsciiFullWidthAndNoBreakBlanksAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // Only blanks at the ends go: ASCII whitespace, the ideographic space and the no-break space.
  const Case cases[] = {
      {"  住宅 ", "住宅"},
      {"\t住 宅\r\n", "住 宅"},             // blanks inside stay
      {"\xE3\x80\x80住宅\xE3\x80\x80", "住宅"},  // ideographic space
      {"\xC2\xA0" "a" "\xC2\xA0", "a"},  // no-break space
      {"   ", ""},
      {"\xE3\x80\x80 \xE3\x80\x80", ""},
      {"", ""},
      {"\xE3\x80", "\xE3\x80"},  // a cut-off character is not a blank
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
}

TEST(TextTools, QueryValuesAreEncodedAndDecodedAsUtf8) {
  const std::string name = "李家 新居&一期=A/B+C%?#";
  std::string encoded = urlEncode(name);
  // Encoded text holds only unreserved ASCII characters and percent signs.
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%"),
            std::string::npos)
      << encoded;
  EXPECT_EQ(urlEncode("a b&c"), "a%20b%26c");
  EXPECT_EQ(urlEncode("住"), "%E4%BD%8F");
  EXPECT_EQ(urlDecode(encoded), name);
  struct Case {
    const char* text;
    const char* decoded;
  };
  // When any sequence is cut off, is not hex or is not valid UTF-8, the whole text comes back as
  // given, so "%zz%41" keeps its valid "%41" too.
  const Case cases[] = {
      {"%e4%bd%8F", "住"},        // either case of hex digits
      {"a+b", "a+b"},             // only %XX is decoded
      {"100%", "100%"},           // a cut-off sequence: the text as given
      {"%zz%41", "%zz%41"},       // not hex digits
      {"%FF%FE", "%FF%FE"},       // not UTF-8
      {"%C0%AF", "%C0%AF"},       // an overlong form is not UTF-8 either
      {"%ED%A0%80", "%ED%A0%80"}, // nor a surrogate
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(urlDecode(c.text), c.decoded) << c.text;
}

TEST(TextTools, PercentEncodingOfLinkValues) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  // Space encodes as %20, and '+' and '%' are encoded, so each case decodes back to its plain
  // text.
  const Case cases[] = {
      {"DM2AB-c_1.~", "DM2AB-c_1.~"},
      {"A&B=C", "A%26B%3DC"},
      {"张 '家'", "%E5%BC%A0%20%27%E5%AE%B6%27"},
      {"50%+", "50%25%2B"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(urlEncode(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(urlDecode(c.encoded), c.plain) << c.encoded;
  }
  // Lower-case digits decode too; a "%" without two hex digits and "+" stay.
  EXPECT_EQ(urlDecode("%e5%bc%a0"), "张");
  EXPECT_EQ(urlDecode("100%"), "100%");
  EXPECT_EQ(urlDecode("%4"), "%4");
  EXPECT_EQ(urlDecode("%zz+1"), "%zz+1");
}

}  // namespace
}  // namespace qw
