/*
 * Checks that b_ys_fysum, which the b_ys_fyb_sums trigger keeps, always equals a GROUP BY taken
 * over the fee rows of b_ys_fyb. The fee rows go through inserts, updates of key and non-key
 * columns, deletes and a rolled-back batch. ensureFeeSums must rebuild the sums for a file that
 * has lost the table or the trigger, and keep them correct from then on.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/SQLTools.h"
#include "store/Schema.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

// Both queries select and order by this key, so the kept and the summed tables compare row by row.
constexpr const char* kSumKey =
    "ysnf,yslb,ysmc,gcdm,gc1,gc2,gc3,gc4,gc5,gc6,gc7,gc8,gc9,lb5,gylb,lb6,lb7,lb8,"
    "jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4";

// The fee sums the database keeps, against the same sums taken from the fee
// rows themselves.
class FeeSumsTest : public StoreFixture {
 protected:
  ResultTable kept() {
    return rows(std::string("select ") + kSumKey + ",ys_fy,item_rows from b_ys_fysum order by " + kSumKey);
  }
  ResultTable summed() {
    // A null amount counts as 0, the cast gives the six-decimal text of the kept column, and
    // count(*) pairs with item_rows.
    return rows(std::string("select ") + kSumKey + ",cast(sum(coalesce(ys_fy,0)) as numeric(18,6)),count(*) from " +
                "b_ys_fyb group by " + kSumKey + " order by " + kSumKey);
  }
  // The rows of a query without its header.
  ResultTable rows(const std::string& sql) {
    // Even an empty result begins with a header row, so an empty table means the query itself
    // failed.
    ResultTable table = db().query(sql);
    EXPECT_FALSE(table.empty()) << sql;
    if (!table.empty()) table.erase(table.begin());
    return table;
  }
  static std::string row(const std::string& budget, const std::string& code, int revision, const std::string& amount,
                         const std::string& supply) {
    // An empty amount or supply is written as SQL null.
    return "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc2,gylb,jfdw1,ys_fy) values ('2026','预算'," +
           sqlQuote(budget) + "," + sqlQuote(code) + "," + std::to_string(revision) + ",'装饰工程','地面'," +
           (supply.empty() ? "null" : sqlQuote(supply)) + ",'甲一'," + (amount.empty() ? "null" : amount) + ")";
  }
};

TEST_F(FeeSumsTest, EveryChangeOfAFeeRowIsFollowed) {
  openBudget();
  struct Step {
    const char* what;
    TextList statements;
    bool stored;
  } steps[] = {
      {"a first row", {row("甲", "DM1", 1, "10.5", "甲供")}, true},
      {"a revision of the same code", {row("甲", "DM1", 2, "0.25", "甲供")}, true},
      {"another budget and an empty amount", {row("乙", "DM1", 1, "", ""), row("乙", "DM2", 1, "3", "乙供")}, true},
      {"a changed amount", {"update b_ys_fyb set ys_fy=ys_fy+1 where ysmc='甲' and yscs=1"}, true},
      {"a row moved to another supply", {"update b_ys_fyb set gylb='乙供' where ysmc='甲' and yscs=2"}, true},
      {"a change outside the sums", {"update b_ys_fyb set bz='备注' where ysmc='甲'"}, true},
      {"the register copied to every row", {"update b_ys_fyb set jfdw1='甲方', lb4='类四' where ysmc='甲'"}, true},
      {"a failed batch", {row("甲", "DM3", 1, "99", "甲供"), "insert into no_such_table values (1)"}, false},
      {"a revision removed", {"delete from b_ys_fyb where ysmc='甲' and yscs=2"}, true},
      {"a whole budget removed", {"delete from b_ys_fyb where ysmc='乙'"}, true},
  };
  for (const Step& step : steps) {
    // The failed batch must leave no sums behind, so its row is rolled back together with the
    // trigger's changes. The bz update touches no key or sum column, yet sums must still match.
    EXPECT_EQ(db().executeBatch(step.statements), step.stored) << step.what;
    EXPECT_EQ(kept(), summed()) << step.what;
  }
  // Only 甲 DM1 revision 1 remains, with 10.5 + 1 = 11.5.
  EXPECT_EQ(db().getValue("select count(*) from b_ys_fysum"), "1");
  EXPECT_EQ(db().getValue("select ys_fy from b_ys_fysum"), "11.500000");
}

// A budget file made before the fee sums existed, or left with a table and
// no trigger, gets sums filled from its rows and kept from then on.
TEST_F(FeeSumsTest, AnOlderBudgetFileGetsItsSumsFromItsRows) {
  // The two shapes of an older file: the sums table is gone, or the table is empty and the trigger
  // is gone.
  const TextList olderFiles[] = {{"drop trigger b_ys_fyb_sums", "drop table b_ys_fysum"},
                                 {"drop trigger b_ys_fyb_sums", "delete from b_ys_fysum"}};
  openBudget();
  for (const TextList& older : olderFiles) {
    ASSERT_TRUE(db().executeBatch({"delete from b_ys_fyb"}));
    ASSERT_TRUE(db().executeBatch(older));
    ASSERT_TRUE(db().executeBatch({row("甲", "DM1", 1, "10.5", "甲供"), row("甲", "DM1", 2, "2", "甲供"),
                                   row("甲", "DM2", 1, "", "")}));
    ASSERT_TRUE(ensureFeeSums(db())) << older[1];
    // DM1's two revisions share one key, because yscs is not part of it, and DM2 has its own key.
    // That gives two sum rows.
    EXPECT_EQ(kept().size(), 2u) << older[1];
    EXPECT_EQ(kept(), summed()) << older[1];
    // A row inserted after ensureFeeSums must be followed, which proves the trigger exists again.
    // The second ensureFeeSums call must not count any row twice.
    ASSERT_TRUE(db().executeBatch({row("甲", "DM1", 3, "1", "甲供")}));
    EXPECT_EQ(kept(), summed()) << older[1];
    ASSERT_TRUE(ensureFeeSums(db()));
    EXPECT_EQ(kept(), summed()) << older[1];
  }
}

}  // namespace
}  // namespace qw::test
