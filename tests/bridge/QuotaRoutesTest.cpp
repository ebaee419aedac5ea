/*
 * Calls DeCustom routes through a logged-in bridge and checks where each route reads its input and
 * where it writes its answer. customDj2 reads the page's own form, deSelect reads the bridge's
 * current form, and changes aimed at a table outside their scope are refused.
 */
#include <gtest/gtest.h>

#include "quota/DeCustom.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

// Bean calls are answered only after a login.
class QuotaRoutesTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // Logging in here opens the gate, so every test reaches the beans.
    ASSERT_NO_FATAL_FAILURE(logIn());
  }
  static FrameSnapshot page(const std::string& title,
                            std::vector<std::pair<std::optional<std::string>, std::string>> forms,
                            std::map<std::string, ElementInfo> elements) {
    return {{}, title, std::move(forms), std::move(elements)};
  }
};

TEST_F(QuotaRoutesTest, CustomisationReadsItsOwnPageAndAnswersInItsMessageField) {
  auto frames = workArea(page("de_clone.htm", {{"gc", ""}, {"ck", "x"}, {"message", ""}},
                              {{"message", {"INPUT", "hidden"}}}));
  // With gc empty, customDj2 writes kNoItemChosen as a value op into the page's message field.
  BridgeAnswer answer = call("", "DeCustom", "customDj2", "", frames);
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 1u);
  EXPECT_EQ(answer.ops[0].op, "value");
  EXPECT_EQ(answer.ops[0].id, "message");
  EXPECT_EQ(answer.ops[0].text, kNoItemChosen);
  // The page's form replaces the bridge's current form, so ck reads x after the call.
  EXPECT_EQ(bridge().formFields().at("ck"), "x") << "the page's form became the current form";
}

TEST_F(QuotaRoutesTest, QueryResultUsesTheCurrentFormAndFillsTheSqlField) {
  // deSelect takes tableName from this current form, not from the page's forms.
  bridge().formFields() = {{"tableName", "DJNOSUCH"}};
  auto frames = workArea(page("de_data_select2.htm", {{"SQL", "old"}},
                              {{"main", {"DIV", ""}}, {"SQL", {"INPUT", "hidden"}}}));
  // For the unknown table it writes the no-quota note into main and writes an empty value into
  // SQL, replacing 'old'.
  BridgeAnswer answer = call("de_data_select2.htm", "DeCustom", "deSelect", "", frames);
  EXPECT_FALSE(answer.result);
  ASSERT_EQ(answer.ops.size(), 2u);
  EXPECT_EQ(answer.ops[0].id, "main");
  EXPECT_EQ(answer.ops[0].text, "无定额，这个费用是手工录入费用。");
  EXPECT_EQ(answer.ops[1].id, "SQL");
  EXPECT_EQ(answer.ops[1].text, "");
}

// del, update, deDrop and tmp aimed at B_XML all answer false, and B_XML is still listed in the
// quota database's relations.
TEST_F(QuotaRoutesTest, ChangesOfOtherTablesAreRefused) {
  auto frames = workArea(page("de_input.htm", {{"tableName", "B_XML"}, {"H0_1", "x"}}, {}));
  EXPECT_FALSE(call("de_input.htm", "DeCustom", "del", "1", frames).result);
  EXPECT_FALSE(call("de_input.htm", "DeCustom", "update", "1", frames).result);
  EXPECT_FALSE(call("de_drop.htm", "DeCustom", "deDrop", "B_XML", frames).result);
  EXPECT_FALSE(call("", "DeCustom", "tmp", "", frames).result);
  EXPECT_NE(quota().getValue("select count(*) from rdb$relations where rdb$relation_name='B_XML'"), "0");
}

}  // namespace
}  // namespace qw::test
