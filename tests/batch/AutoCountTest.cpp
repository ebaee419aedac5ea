/*
 * Tests AutoCount's batch grid over the shared budget of BudgetTest. getMultiList and
 * getMultiList2 render an HTML grid of a definition's quota rows; insertPL and updatePL read the
 * posted grid back as a FieldMap and store one revision per row that has a quantity. The form
 * names header columns F0 onward, cells A<row>B<col> with _DJ, _GZL and _LIST suffixes, and GzlCol
 * and ColNum for the quantity column and the last column index. A batch is all or nothing: one
 * refused row stores nothing, and the message names every refused row. WorkloadBatchTest repeats
 * this in "gzl" mode for the area workload, with revisions in b_ys_gzlb and ledger rows in b_gzl;
 * the item list and hand-entry form are checked last.
 */
#include "batch/AutoCount.h"
#include "tests/budget/BudgetTest.h"

namespace qw::test {
namespace {

// The rows of a query, each as its trimmed values joined by "|".
TextList joinedRows(SQLTools& db, const std::string& select) {
  // Row 0 is the header, so the loop below starts at 1.
  ResultTable rows = db.query(select);
  TextList joined;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    TextList values;
    // Trimmed so padded column values compare as plain text.
    for (const std::string& value : rows[r]) values.push_back(trim(value));
    joined.push_back(join(values, "|"));
  }
  return joined;
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  // Resumes at at + 1, so overlapping matches count: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Batch entry over the shared budget: the tiling item is priced by 材质 and
// 面积 and entered in the grid with a quantity and the two category lists.
class AutoCountTest : public BudgetTest {
 protected:
  // Adds two material categories, which become the options of the material list, and gives the
  // floor a multiplied 数量 input followed by two list columns.
  void SetUp() override {
    BudgetTest::SetUp();
    ASSERT_TRUE(budget().executeBatch({"insert into b_lb5 values ('钢材')", "insert into b_lb5 values ('木材')"}));
    ASSERT_TRUE(world().saveFloor({{"input-gzl", "数量", "", "", "乘法", ""},
                                   {"show_list", "材料类别", "", "", "", ""},
                                   {"show_list", "供应类别", "", "", "", ""}}));
  }

  // A new AutoCount per call over the fixture's quota and budget databases.
  AutoCount autoCount() { return AutoCount(world().quota(), world().budget()); }

  // The posted grid of the tiling item: header titles, then one entry per
  // row: 材质, 面积, price, quantity, material and supply list.
  static FieldMap grid(const std::vector<TextList>& rows) {
    // Column 3 (数量) is the quantity column; ColNum 5 is the index of the last of the six columns.
    FieldMap form{{"F0", "材质"}, {"F1", "面积"},       {"F2", "单价"},   {"F3", "数量"},
                  {"F4", "材料类别"}, {"F5", "供应类别"}, {"GzlCol", "3"}, {"ColNum", "5"}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // Grid row k is posted as A(k+1)B, so the first row is A1B.
      std::string r = "A" + std::to_string(k + 1) + "B";
      const TextList& row = rows[k];
      form[r + "0"] = row[0];
      form[r + "1"] = row[1];
      form[r + "2_DJ"] = row[2];
      form[r + "3_GZL"] = row[3];
      // Rows with only four values post both lists as empty.
      form[r + "4_LIST"] = row.size() > 4 ? row[4] : "";
      form[r + "5_LIST"] = row.size() > 5 ? row[5] : "";
    }
    return form;
  }

  bool insert(const FieldMap& form, std::string& message) {
    // "ys" stores fee revisions; the workload tests below pass "gzl" instead.
    return autoCount().insertPL("ys", world().tiling, BudgetWorld::kCategory, BudgetWorld::kBudget,
                                BudgetWorld::kYear, form, message);
  }
  bool update(const FieldMap& form, std::string& message) {
    return autoCount().updatePL("ys", world().tiling, BudgetWorld::kCategory, BudgetWorld::kBudget,
                                BudgetWorld::kYear, form, message);
  }
  // The stored revisions of the tiling item: "yscs:fy:lb5:gylb:gccs" in order.
  TextList stored() {
    // Ordered by revision; debh and djdw carry the matched quota row's number and unit, or nothing
    // when no quota row matched.
    return joinedRows(budget(), "select yscs,fy,lb5,gylb,gccs,gzlcs,debh,djdw from b_ys_fyb where gcdm=" +
                                    sqlQuote(world().tiling) + " order by yscs");
  }
};

// The header row carries each title with a hidden F field, in the order conditions, price,
// quantity, lists.
TEST_F(AutoCountTest, TheGridHasAColumnPerConditionThePriceAndEachWorkload) {
  std::string html = autoCount().getMultiList("ys", world().tiling);
  EXPECT_NE(html.find("<tr bgcolor='#CCCCCC' height='25'>\n<td>材质<input type='hidden' name='F0' value='材质'></td>\n"
                      "<td>面积<input type='hidden' name='F1' value='面积'></td>\n"
                      "<td>单价<input type='hidden' name='F2' value='单价'></td>\n"
                      "<td>数量<input type='hidden' name='F3' value='数量'></td>\n"
                      "<td>材料类别<input type='hidden' name='F4' value='材料类别'></td>\n"
                      "<td>供应类别<input type='hidden' name='F5' value='供应类别'></td>\n</tr>\n"),
            std::string::npos)
      << html;
  // Quota rows sorted by their conditions, then ten blank rows.
  std::string first = "<tr bgcolor='white' height='25'>\n<td><a name='DM" + md5Key("木") +
                      "'>木</a><input type='hidden' name='A1B0' value='木'></td>\n";
  // The first quota row is 木, anchored by "DM" plus the md5Key of its condition value.
  EXPECT_NE(html.find(first), std::string::npos) << html;
  // A quota row's price is prefilled from the quota table; row 3 below keeps its four decimals,
  // 12.3456.
  EXPECT_NE(html.find("name='A1B2_DJ' value='100"), std::string::npos);
  EXPECT_NE(html.find("name='A3B2_DJ' value='12.3456"), std::string::npos);
  // The quantity cell of a quota row is always blank, for the user to fill.
  EXPECT_NE(html.find("<td><input type='text' name='A3B3_GZL' size=15></td>\n"), std::string::npos);
  // Each list starts with an empty choice, then the b_lb5 values.
  EXPECT_NE(html.find("<td><select size='1' name='A3B4_LIST'>\n<option value=''></option>\n"
                      "<option value='钢材'>钢材</option>\n<option value='木材'>木材</option>\n</select></td>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<select size='1' name='A2B5_LIST'>\n<option value=''></option>\n<option value='甲供'>"),
            std::string::npos);
  // Row 4, grey with plain text inputs, is the first blank row after the three quota rows.
  EXPECT_NE(html.find("<tr bgcolor='#EEEEEE' height='25'>\n<td><input type='text' name='A4B0' size=20></td>\n"),
            std::string::npos);
  // Ten blank rows follow, rows 4 to 13, and nothing is rendered for row 14.
  EXPECT_NE(html.find("name='A13B2_DJ' size=20"), std::string::npos);
  EXPECT_EQ(html.find("A14B"), std::string::npos);
  // The grid ends with the hidden GzlCol and ColNum fields that insertPL reads back.
  EXPECT_TRUE(html.ends_with("<input type='hidden' name='GzlCol' value='3'><input type='hidden' name='ColNum' "
                             "value='5'></table></div>"));
}

TEST_F(AutoCountTest, ACloneShowsTheGridOfTheDefinitionItRefersTo) {
  Definition clone;
  clone.treeType = kTreeClone;
  clone.clone = world().tiling;
  // The inlay item is saved as a clone referring to the tiling definition, so its grid must be
  // identical.
  ASSERT_TRUE(world().saveDefinition(world().inlay, clone, "multi"));
  std::string own = autoCount().getMultiList("ys", world().tiling);
  EXPECT_EQ(autoCount().getMultiList("ys", world().inlay), own);
}

TEST_F(AutoCountTest, ValuesOfTheQuotaTableAreEscapedInTheGrid) {
  std::string columns;
  // Builds the insert's column list from the floor columns' titles, comma-separated.
  for (const QuotaColumn& column : BudgetWorld::floorColumns()) columns += (columns.empty() ? "" : ",") + importColumn(column.title);
  // The doubled quote is SQL escaping, so the stored 材质 is <b>'x.
  ASSERT_TRUE(world().quota().execute("insert into " + definitionCode("DJ", world().tiling) + " (" + columns +
                                      ") values ('<b>''x', 5, 1, 'X-5', '米', 1, '')"));
  std::string html = autoCount().getMultiList("ys", world().tiling);
  EXPECT_EQ(html.find("<b>'x"), std::string::npos);
  // Both the link text and the hidden value carry the HTML-escaped form.
  EXPECT_NE(html.find("&lt;b&gt;&#39;x</a><input type='hidden' name='A1B0' value='&lt;b&gt;&#39;x'>"),
            std::string::npos)
      << html;
}

TEST_F(AutoCountTest, ADefinitionTheGridCannotUseGivesAMessageRow) {
  struct Case {
    const char* name;
    std::function<void(Definition&)> change;
    const char* message;
  };
  // Each case starts from a usable definition and takes one part away; a list-only workload counts
  // as no workload at all.
  std::vector<Case> cases = {
      {"no conditions", [](Definition& d) { d.query.conditions.clear(); }, "没有查询条件"},
      {"no output", [](Definition& d) { d.outputs.clear(); }, "没有输出单价"},
      {"no workloads", [](Definition& d) { d.workloads.clear(); }, "没有工作量"},
      {"a list first", [](Definition& d) { d.workloads = {{"show_list", "材料类别", "", "", "", ""}}; }, "没有工作量"},
  };
  for (const Case& c : cases) {
    Definition d;
    d.description = "墙面";
    d.workloads = {{"input-gzl", "数量", "", "", "乘法", ""}};
    d.inputs = {{"char", "材质", "select-one"}};
    d.outputs = {{"num", "单价"}};
    d.tableFields = {{"char", "材质", "Yes"}, {"num", "单价", ""}};
    d.query.conditions = {{"", "等于", "材质"}};
    d.query.results = {{"", "单价", "1"}};
    d.rule.parms = {{"select", "单价", "1"}};
    d.rule.countResult = {"", "单价"};
    d.rule.formulaType = "1";
    c.change(d);
    ASSERT_TRUE(world().saveDefinition(world().wall, d, "multi")) << c.name;
    std::string html = autoCount().getMultiList("ys", world().wall);
    // The message row replaces the grid, so its hidden GzlCol trailer is absent too.
    EXPECT_NE(html.find(c.message), std::string::npos) << c.name << html;
    EXPECT_EQ(html.find("GzlCol"), std::string::npos) << c.name;
  }
  // An item with no definition at all gives the same message from both grid methods.
  EXPECT_NE(autoCount().getMultiList("ys", world().levelling).find("没有定额定义"), std::string::npos);
  EXPECT_NE(autoCount().getMultiList2("ys", world().levelling, "样板预算", "预算", "2026").find("没有定额定义"),
            std::string::npos);
}

TEST_F(AutoCountTest, RowsWithAQuantityAreStoredAsRevisionsWithTheirLists) {
  std::string message;
  // The second row has no quantity, so it is skipped and does not take a revision number.
  FieldMap form = grid({{"木", "10", "100", "2", "钢材", "甲供"}, {"木", "20", "150", ""}, {"石", "10", "12.5", "4"}});
  ASSERT_TRUE(insert(form, message)) << message;
  // The message carries the last stored row's amount, 12.5 × 4 = 50, not the batch total of 250.
  EXPECT_EQ(message, "增加成功： 50.00");
  // Revisions are numbered 1 and 2 among stored rows; gccs lists the list values, then the
  // conditions, and gzlcs the price and quantity.
  EXPECT_EQ(stored(), (TextList{"1|200.000000|钢材|甲供|材料类别=钢材,供应类别=甲供,材质=木,面积=10|单价=100,数量=2|A-10|平方米",
                                "2|50.000000|||材质=石,面积=10|单价=12.5,数量=4|B-10|米"}));
  // A second batch adds revisions after the stored ones.
  ASSERT_TRUE(insert(grid({{"木", "20", "150", "1"}}), message));
  // The next batch continues at revision 3, priced 150 × 1.
  EXPECT_EQ(stored().size(), 3u);
  EXPECT_EQ(stored()[2].substr(0, 13), "3|150.000000|");
}

TEST_F(AutoCountTest, ARefusedRowStoresNothingAndIsNamedInTheMessage) {
  std::string message;
  // Rows 2 and 3 price to zero (0 and "abc"), so even rows 1 and 4 are not stored.
  FieldMap form = grid({{"木", "10", "100", "2"}, {"木", "20", "0", "3"}, {"石", "10", "abc", "1"}, {"石", "10", "5", "1"}});
  EXPECT_FALSE(insert(form, message));
  EXPECT_TRUE(stored().empty());
  // Every refused row is listed with its grid row number and condition values.
  EXPECT_EQ(message, "以下各行未能保存，整批都没有保存：\n第 2 行（木 20）：零费用 !\n第 3 行（石 10）：零费用 !");
}

TEST_F(AutoCountTest, EachFeeRevisionBooksTheQuantityOfItsOwnRow) {
  std::string message;
  ASSERT_TRUE(insert(grid({{"木", "10", "100", "2"}, {"石", "10", "10", "3"}, {"木", "20", "150", "4"}}), message));
  // Each revision has its own ledger row with its own quantity, not the batch's last one.
  ResultTable rows = budget().query("select yscs,delb,gzl_mc,gzl from b_gzl where gcdm=" + sqlQuote(world().tiling) +
                                    " order by yscs");
  TextList booked;
  for (std::size_t r = 1; r < rows.size(); ++r) booked.push_back(rows[r][0] + "|" + rows[r][1] + "|" + rows[r][2] + "|" + rows[r][3]);
  EXPECT_EQ(booked, (TextList{"1|定额费用|数量|2.000000", "2|定额费用|数量|3.000000", "3|定额费用|数量|4.000000"}));
  // The line's entered workload keeps only the last quantity, 4.
  EXPECT_EQ(value("select gzl from b_gzl_tmp where gzl_mc='数量' and gcdm=" + sqlQuote(world().tiling)), "4.000000");
}

TEST_F(AutoCountTest, HostileValuesReachSqlOnlyQuoted) {
  std::string message;
  std::string hostile = "木' or '1'='1";
  ASSERT_TRUE(insert(grid({{hostile, "10", "100", "1"}}), message)) << message;
  TextList items = stored();
  ASSERT_EQ(items.size(), 1u);
  // No quota row has that 材质: no quota number, and the value stored as typed.
  EXPECT_EQ(items[0], "1|100.000000|||材质=" + hostile + ",面积=10|单价=100,数量=1||");
}

TEST_F(AutoCountTest, AnEmptyOrBrokenGridStoresNothing) {
  std::string message;
  // A batch with no quantity anywhere is refused with its own message.
  EXPECT_FALSE(insert(grid({{"木", "10", "100", ""}}), message));
  EXPECT_NE(message.find("没有填写数量"), std::string::npos);
  FieldMap broken = grid({{"木", "10", "100", "1"}});
  // Empty, zero, non-numeric, expression-like and out-of-range quantity columns are all refused.
  for (const char* column : {"", "0", "x", "3 or 1", "99999"}) {
    broken["GzlCol"] = column;
    EXPECT_FALSE(insert(broken, message)) << column;
  }
  EXPECT_TRUE(stored().empty());
}

TEST_F(AutoCountTest, UpdateReplacesTheStoredRevisionsOrLeavesThemAsTheyWere) {
  std::string message;
  ASSERT_TRUE(insert(grid({{"木", "10", "100", "2"}, {"木", "20", "150", "1"}, {"石", "10", "10", "1"}}), message));
  TextList before = stored();
  ASSERT_EQ(before.size(), 3u);

  // Row 2 has no price, so the update fails and every stored revision stays as it was.
  EXPECT_FALSE(update(grid({{"木", "10", "100", "5"}, {"木", "20", "", "1"}, {"石", "10", "10", "1"}}), message));
  EXPECT_NE(message.find("第 2 行"), std::string::npos);
  EXPECT_EQ(stored(), before);

  // Two rows replace three revisions: 100 × 5 = 500 and 10 × 3 = 30.
  ASSERT_TRUE(update(grid({{"木", "10", "100", "5"}, {"石", "10", "10", "3"}}), message)) << message;
  TextList after = stored();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].substr(0, 13), "1|500.000000|");
  EXPECT_EQ(after[1].substr(0, 12), "2|30.000000|");
  // The ledger row of the dropped revision 3 is removed with it.
  EXPECT_EQ(value("select count(*) from b_gzl where gcdm=" + sqlQuote(world().tiling) + " and yscs=3"), "0");
}

TEST_F(AutoCountTest, TheStoredItemsOpenAgainAboveTheQuotaRows) {
  std::string message;
  ASSERT_TRUE(insert(grid({{"木", "20", "150", "2", "木材", "乙供"}, {"石", "10", "9", "1"}}), message));
  std::string html = autoCount().getMultiList2("ys", world().tiling, "样板预算", "预算", "2026");
  EXPECT_NE(html.find("name='A1B0' value='木'></td>\n<td><a name='DM" + md5Key("木20") +
                      "'>20</a><input type='hidden' name='A1B1' value='20'></td>\n"
                      "<td><input type='text' name='A1B2_DJ' value='150'></td>\n"
                      "<td><input type='text' name='A1B3_GZL' size=15 value='2'></td>\n"
                      "<td><select size='1' name='A1B4_LIST'>\n<option value='木材'>木材</option>\n"
                      "<option value=''></option>\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<select size='1' name='A1B5_LIST'>\n<option value='乙供'>乙供</option>\n"), std::string::npos);
  EXPECT_NE(html.find("name='A2B2_DJ' value='9'"), std::string::npos);
  // The three quota rows follow from row 3, then the blank rows 6 … 15.
  EXPECT_NE(html.find("name='A3B2_DJ' value='100"), std::string::npos);
  EXPECT_NE(html.find("name='A15B2_DJ' size=20"), std::string::npos);
  EXPECT_EQ(html.find("A16B"), std::string::npos);
}

// The management fee is 0.1 of the class's item fees: (100 × 2 + 10 × 3) × 0.1 = 23, then 100 × 1
// × 0.1 = 10 after the update.
TEST_F(AutoCountTest, OneBatchRecomputesTheRateFeesOnce) {
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "",
                               {{"rate", "管理", "0.1", "", "乘法", ""}}, "1"));
  std::string message;
  ASSERT_TRUE(insert(grid({{"木", "10", "100", "2"}, {"石", "10", "10", "3"}}), message));
  EXPECT_EQ(world().storedFee(world().management), "23.000000");
  ASSERT_TRUE(update(grid({{"木", "10", "100", "1"}}), message));
  EXPECT_EQ(world().storedFee(world().management), "10.000000");
}

// Workload rows of the area workload, quantified by its factor table (木 2,
// 石 0, 砖 4 without a quota number) times the entered 数量.
class WorkloadBatchTest : public AutoCountTest {
 protected:
  // Gives the area workload a multiplied 数量 input, so each row's workload is factor × quantity.
  void SetUp() override {
    AutoCountTest::SetUp();
    ASSERT_TRUE(world().saveAreaWorkload({{"input-gzl", "数量", "", "", "乘法", ""}}));
  }

  // The posted grid of the area workload: 材质, 面积, factor, quantity.
  static FieldMap workloadGrid(const std::vector<TextList>& rows) {
    // Four columns, so ColNum is 3; the factor is posted in the _DJ cell like a price.
    FieldMap form{{"F0", "材质"}, {"F1", "面积"}, {"F2", "单价"}, {"F3", "数量"}, {"GzlCol", "3"}, {"ColNum", "3"}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      std::string r = "A" + std::to_string(k + 1) + "B";
      form[r + "0"] = rows[k][0];
      form[r + "1"] = rows[k][1];
      form[r + "2_DJ"] = rows[k][2];
      form[r + "3_GZL"] = rows[k][3];
    }
    return form;
  }
  // replace selects updatePL, which replaces the stored revisions; otherwise insertPL appends
  // after them.
  bool store(bool replace, const FieldMap& form, std::string& message) {
    AutoCount bean = autoCount();
    return replace ? bean.updatePL("gzl", world().areaWorkload, BudgetWorld::kCategory, BudgetWorld::kBudget,
                                   BudgetWorld::kYear, form, message)
                   : bean.insertPL("gzl", world().areaWorkload, BudgetWorld::kCategory, BudgetWorld::kBudget,
                                   BudgetWorld::kYear, form, message);
  }
  // "yscs|de_gzl|ys_gzl|gzl_dw|debh|gccs|gzlcs" of each stored revision.
  TextList workloads() { return rowsOf("select yscs,de_gzl,ys_gzl,gzl_dw,debh,gccs,gzlcs,gzl1,gzl2 from b_ys_gzlb"); }
  // "yscs|delb|gzl_mc|gzl" of each booked workload of the area workload.
  TextList ledger() { return rowsOf("select yscs,delb,gzl_mc,gzl from b_gzl"); }
  // The recorded entered workloads of the line: "gzl_mc|gzl|gc1".
  TextList recorded() { return rowsOf("select gzl_mc,gzl,gc1 from b_gzl_tmp"); }

 private:
  // Ordered by yscs only when the select has that column; b_gzl_tmp rows have none.
  TextList rowsOf(const std::string& select) {
    std::string order = select.find("yscs") != std::string::npos ? " order by yscs" : "";
    return joinedRows(budget(), select + " where gcdm=" + sqlQuote(world().areaWorkload) + order);
  }
};

TEST_F(WorkloadBatchTest, TheGridOfAWorkloadReadsItsFactorTable) {
  std::string html = autoCount().getMultiList("gzl", world().areaWorkload);
  EXPECT_NE(html.find("<td>数量<input type='hidden' name='F3' value='数量'></td>"), std::string::npos) << html;
  // 木's factor 2 fills row 1 and 砖's factor 4 row 3; quantities are left blank.
  EXPECT_NE(html.find("name='A1B2_DJ' value='2"), std::string::npos) << html;
  EXPECT_NE(html.find("name='A3B2_DJ' value='4"), std::string::npos) << html;
  EXPECT_NE(html.find("<td><input type='text' name='A2B3_GZL' size=15></td>"), std::string::npos);
  EXPECT_TRUE(html.ends_with("name='GzlCol' value='3'><input type='hidden' name='ColNum' value='3'></table></div>"));
}

TEST_F(WorkloadBatchTest, RowsAreStoredAsWorkloadRevisionsWithTheirOwnLedgerRows) {
  std::string message;
  // 木: 2 × 3 = 6; the first 砖 row has no quantity and is skipped; the second: 4 × 2.5 = 10.
  ASSERT_TRUE(store(false, workloadGrid({{"木", "10", "2", "3"}, {"砖", "10", "4", ""}, {"砖", "10", "4", "2.5"}}),
                    message))
      << message;
  EXPECT_EQ(message, "增加成功： 10.0000");
  // The 砖 revision has no quota number, so debh is empty.
  EXPECT_EQ(workloads(), (TextList{"1|6.000000|6.000000|平方米|G-10|材质=木,面积=10|单价=2,数量=3|装饰工程|面积量",
                                   "2|10.000000|10.000000|平方米||材质=砖,面积=10|单价=4,数量=2.5|装饰工程|面积量"}));
  // Each revision books the quantity of its own row, though all rows are
  // recorded in one transaction; the line keeps the last one entered.
  EXPECT_EQ(ledger(), (TextList{"1|定额工作量|数量|3.000000", "2|定额工作量|数量|2.500000"}));
  EXPECT_EQ(recorded(), (TextList{"数量|2.500000|装饰工程"}));
  // A second batch adds revisions after the stored ones.
  ASSERT_TRUE(store(false, workloadGrid({{"木", "10", "2", "1"}}), message)) << message;
  EXPECT_EQ(workloads().size(), 3u);
  EXPECT_EQ(workloads()[2].substr(0, 11), "3|2.000000|");
  // The third revision books its own quantity, 1, in the ledger.
  EXPECT_EQ(ledger().back(), "3|定额工作量|数量|1.000000");
}

TEST_F(WorkloadBatchTest, ARefusedRowInTheMiddleLeavesEverythingAsItWas) {
  struct Case {
    const char* what;
    bool replace;
  } cases[] = {{"insert", false}, {"update", true}};
  for (const Case& c : cases) {
    std::string message;
    // Each case starts from empty workload tables so both runs see the same two stored revisions.
    ASSERT_TRUE(budget().executeBatch({"delete from b_ys_gzlb", "delete from b_gzl", "delete from b_gzl_tmp"}));
    ASSERT_TRUE(store(false, workloadGrid({{"木", "10", "2", "1"}, {"砖", "10", "4", "2"}}), message)) << c.what;
    TextList before = workloads(), booked = ledger(), entered = recorded();
    // 石 has factor 0, so row 2 gives zero workload and the whole batch is refused.
    FieldMap form = workloadGrid({{"木", "10", "2", "5"}, {"石", "10", "0", "7"}, {"砖", "10", "4", "9"}});
    EXPECT_FALSE(store(c.replace, form, message)) << c.what;
    EXPECT_EQ(message, "以下各行未能保存，整批都没有保存：\n第 2 行（石 10）：零工作量 !") << c.what;
    EXPECT_EQ(workloads(), before) << c.what;
    EXPECT_EQ(ledger(), booked) << c.what;
    EXPECT_EQ(recorded(), entered) << c.what;
  }
}

TEST_F(WorkloadBatchTest, UpdateReplacesTheStoredRevisionsWithTheirLedgerRows) {
  std::string message;
  ASSERT_TRUE(store(false, workloadGrid({{"木", "10", "2", "1"}, {"砖", "10", "4", "2"}, {"木", "10", "2", "3"}}),
                    message));
  ASSERT_TRUE(store(true, workloadGrid({{"砖", "10", "4", "5"}}), message)) << message;
  // One row replaces three revisions: 4 × 5 = 20.
  EXPECT_EQ(workloads(), (TextList{"1|20.000000|20.000000|平方米||材质=砖,面积=10|单价=4,数量=5|装饰工程|面积量"}));
  EXPECT_EQ(ledger(), (TextList{"1|定额工作量|数量|5.000000"}));
  // The grid shows the stored row again above the factor table's rows.
  std::string html = autoCount().getMultiList2("gzl", world().areaWorkload, BudgetWorld::kBudget,
                                               BudgetWorld::kCategory, BudgetWorld::kYear);
  // The stored 砖 row comes first, then the factor table's rows from row 2.
  EXPECT_NE(html.find("name='A1B0' value='砖'"), std::string::npos) << html;
  EXPECT_NE(html.find("<td><input type='text' name='A1B3_GZL' size=15 value='5'></td>"), std::string::npos) << html;
  EXPECT_NE(html.find("name='A2B0' value='木'"), std::string::npos);
}

TEST_F(WorkloadBatchTest, TheRateFeesOfTheClassFollowTheStoredWorkloads) {
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "",
                               {{"count-gzl", "面积量", "", "", "乘法", ""}}, "1"));
  ASSERT_TRUE(budget().execute(world().itemRow(world().tiling, 1, "100")));
  std::string message;
  ASSERT_TRUE(store(false, workloadGrid({{"木", "10", "2", "1.5"}}), message)) << message;
  // The fee follows the stored workload: with the 100 item, 2 × 1.5 = 3 gives 300, then 4 × 2 = 8
  // gives 800.
  EXPECT_EQ(world().storedFee(world().management), "300.000000");
  ASSERT_TRUE(store(true, workloadGrid({{"砖", "10", "4", "2"}}), message)) << message;
  EXPECT_EQ(world().storedFee(world().management), "800.000000");
}

TEST_F(WorkloadBatchTest, AReadyValuesEntryRecordsItsWorkloadOnlyWhenStored) {
  std::string message;
  YsGzl bean = workloadBean();
  // Factor 0 is refused with 零工作量 and records no entered workload.
  EXPECT_FALSE(bean.addWorkloadFromValues({{"DJ", "0"}, {"GZL", "4"}, {"GZL_MC", "数量"}}, world().areaWorkload,
                                          BudgetWorld::kCategory, BudgetWorld::kBudget, BudgetWorld::kYear, {}, message));
  EXPECT_EQ(message, "零工作量 !");
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(bean.addWorkloadFromValues({{"DJ", "2"}, {"GZL", "4"}, {"GZL_MC", "数量"}}, world().areaWorkload,
                                         BudgetWorld::kCategory, BudgetWorld::kBudget, BudgetWorld::kYear, {}, message));
  // Factor 2 is stored, and the entered quantity 4 is both recorded and booked in the ledger at
  // revision 1.
  EXPECT_EQ(recorded(), (TextList{"数量|4.000000|装饰工程"}));
  EXPECT_EQ(ledger(), (TextList{"1|定额工作量|数量|4.000000"}));
}

TEST_F(AutoCountTest, TheItemListShowsWorkloadsFirstLeavesOutRateFeesAndLinksByMenuType) {
  // A multi menu type makes the tiling item link to the multi-row page.
  ASSERT_TRUE(world().quota().execute("update b_xml set menu_type='multi' where gcdm=" + sqlQuote(world().tiling)));
  // The management item is a rate, so the list must leave it out.
  ASSERT_TRUE(world().saveRate(world().management, world().floorGroup, "", {}, "1"));
  // Two wall revisions summing to 30 + 12.5 = 42.50 in the list.
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().wall, 1, "30"), world().itemRow(world().wall, 2, "12.5")}));
  std::string html = autoCount().getAutoList(BudgetWorld::session());
  std::size_t workload = html.find("leaf=" + world().areaWorkload);
  std::size_t tiling = html.find("leaf=" + world().tiling);
  ASSERT_NE(workload, std::string::npos);
  ASSERT_NE(tiling, std::string::npos);
  EXPECT_LT(workload, tiling);
  EXPECT_EQ(html.find("leaf=" + world().management), std::string::npos);
  EXPECT_NE(html.find("<tr id='tdt' height=25 id='tdt' ln='0'>\n<td ln='0'>\n<a href='auto_insert.htm?leaf=" +
                      world().areaWorkload + "&ysmc=" + urlEncode("样板预算") + "&yslb=" + urlEncode("预算") +
                      "&ysnf=2026&jsp=gzl' target='main'>1.装饰工程|2.面积量|</a></td>\n<td align=right ln='0'>\n0"
                      "</td>\n</tr>\n<tr id='tdt' height='25' ln='1'>\n<td colspan=2 ln='1'>\n&nbsp;</td>\n</tr>\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href='multiRow_insert.htm?leaf=" + world().tiling), std::string::npos);
  EXPECT_NE(html.find("<a href='auto_insert3.htm?leaf=" + world().wall), std::string::npos);
  EXPECT_NE(html.find(">(1)&nbsp;&nbsp;"), std::string::npos);
  EXPECT_NE(html.find("jsp=ys' target='main'>(4)&nbsp;&nbsp;1.装饰工程|2.墙面|</a></td>\n<td align=right ln='8'>\n42.50"),
            std::string::npos)
      << html;
  // Eight item rows in all.
  EXPECT_EQ(occurrences(html, "<tr id='tdt' height=25"), 8u);
}

TEST_F(AutoCountTest, TheBookedAmountsAreTheSameWithoutTheBudgetIndex) {
  ASSERT_TRUE(budget().executeBatch({world().itemRow(world().wall, 1, "30"), world().itemRow(world().wall, 2, "12.5"),
                                     world().itemRow(world().tiling, 1, "7.25")}));
  // Items of another budget and year do not count.
  ASSERT_TRUE(budget().execute("update b_ys_fyb set ysnf='2025' where yscs=2 and gcdm=" + sqlQuote(world().wall)));
  std::string indexed = autoCount().getAutoList(BudgetWorld::session());
  EXPECT_NE(indexed.find("墙面|</a></td>\n<td align=right ln='8'>\n30.00</td>"), std::string::npos) << indexed;
  EXPECT_NE(indexed.find("铺贴|</a></td>\n<td align=right ln='2'>\n7.25</td>"), std::string::npos) << indexed;
  // Without the index the list must still come out byte for byte the same.
  ASSERT_TRUE(budget().execute("drop index ix_b_ys_fyb_budget"));
  EXPECT_EQ(autoCount().getAutoList(BudgetWorld::session()), indexed);
}

TEST_F(AutoCountTest, TheHandEntryFormNamesTheItem) {
  // The hand-entry form heads with the item's class path and labels the input with the item's
  // name.
  std::string html = autoCount().getInputFyMenu(world().wall);
  EXPECT_NE(html.find("<td colspan=2>1.装饰工程|2.墙面|</td></tr><tr height='25'><td>墙面</td><td><input type='text' "
                      "name='MYINPUT' size='20'>"),
            std::string::npos)
      << html;
}

}  // namespace
}  // namespace qw::test
