/*
 * Exercises the DJJC budget register on a budget store opened by StoreFixture. save checks a form
 * and writes a b_djb row, search returns one row as bar-separated text for the register page,
 * select renders the query grid, del removes a row, and budgetNameList builds the name select.
 * SetUp puts one three-level path into each of the jfdw and yfdw unit trees, so a form naming the
 * level-3 units X and R is stored with Z, Y and P, Q filled in above them. The helpers keep the
 * last save message and print the stored rows in a fixed order, so each test can compare the whole
 * table as one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "registers/DJJC.h"
#include "registers/XmlTree.h"
#include "store/Renderers.h"
#include "tests/registers/TreePaths.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

class DJJCTest : public StoreFixture {
 protected:
  // openBudget must run first, because the unit trees are written into that store and save looks
  // units up in them.
  void SetUp() override {
    openBudget();
    addUnits("jfdw", {"Z", "Y", "X"});
    addUnits("yfdw", {"P", "Q", "R"});
  }

  // One unit on each of the three levels, each under the one before.
  void addUnits(const std::string& list, const TextList& names) { addTreePath(db(), list, names); }

  // Builds a complete register form. old fills LIST, the name of the row being edited: an empty
  // old registers a new budget, and a non-empty one replaces the row with that year and name.
  FieldMap registerForm(const std::string& year, const std::string& name, const std::string& old = "") {
    return {{"YSNF", year}, {"YSMC", name}, {"LIST", old}, {"JFDW3", "X"}, {"YFDW3", "R"},
            {"LB1", "l1"},  {"LB2", "l2"},  {"LB3", "l3"},  {"LB4", "l4"}, {"message", ""}};
  }

  bool save(const FieldMap& form) {
    std::string message;
    // A fresh DJJC reads the unit trees when it is built, as the unreadable-tree test shows, so
    // each save sees every unit added before it.
    bool saved = DJJC(db()).save(form, message);
    lastMessage = message;
    return saved;
  }

  // Prints the chosen columns in year-then-name order. Each value is followed by a comma and each
  // row by a semicolon, for example 2016,B1,Z,Y,X,P,Q,R,l1,l4,;. lb2 and lb3 are left out, and
  // condition is pasted into the SQL as written.
  std::string rows(const std::string& condition = "1=1") {
    std::string text;
    for (const TextList& row : db().query("select ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb4 from b_djb "
                                          "where " + condition + " order by ysnf,ysmc"))
      if (row[0] != "YSNF") {
        for (const std::string& value : row) text += value + ",";
        text += ";";
      }
    return text;
  }

  std::string lastMessage;
};

TEST_F(DJJCTest, SaveFillsTheUpperUnitLevelsFromTheTrees) {
  ASSERT_TRUE(save(registerForm("2016", "B1")));
  EXPECT_EQ(lastMessage, "保存成功！");
  EXPECT_EQ(rows(), "2016,B1,Z,Y,X,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, UnitsOfEqualNamesAreStoredWithTheirOwnAncestorsAndFoundAgain) {
  const TextList beijing = {"甲方集团", "北京分公司", "工程部"}, shanghai = {"甲方集团", "上海分公司", "工程部"};
  addUnits("jfdw", beijing);
  addUnits("jfdw", shanghai);
  addUnits("yfdw", {"P", "S", "R"});
  FieldMap form = registerForm("2016", "沪");
  // Units are submitted as path codes, so the two equally named level-3 units stay apart.
  form["JFDW3"] = treeCode(shanghai);
  form["YFDW3"] = treeCode({"P", "S", "R"});
  ASSERT_TRUE(save(form));
  // The form is rebuilt here, so YFDW3 goes back to R and this row gets P, Q, R.
  form = registerForm("2016", "京");
  form["JFDW3"] = treeCode(beijing);
  ASSERT_TRUE(save(form));
  EXPECT_EQ(rows(), "2016,京,甲方集团,北京分公司,工程部,P,Q,R,l1,l4,;2016,沪,甲方集团,上海分公司,工程部,P,S,R,l1,l4,;");

  // The register page gets the codes back, so its selects show the right units.
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "沪"}}),
            "沪|" + treeCode(shanghai) + "|" + treeCode({"P", "S", "R"}) + "|l1|l2|l3|l4");
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "京"}}),
            "京|" + treeCode(beijing) + "|" + treeCode({"P", "Q", "R"}) + "|l1|l2|l3|l4");

  // The query page's unit selects submit codes too.
  struct Query {
    std::string key, value;
    bool beijing, shanghai;
  };
  // Each case gives a query field, the value submitted, and whether the Beijing row and the
  // Shanghai row must appear. A level-1 or level-2 code matches every row under that ancestor, a
  // bare name matches across parents, and the code of a path never added matches nothing.
  const Query queries[] = {
      {"JFDW2", treeCode({"甲方集团", "上海分公司"}), false, true},
      {"JFDW3", treeCode(shanghai), false, true},
      {"JFDW3", treeCode(beijing), true, false},
      {"JFDW1", treeCode({"甲方集团"}), true, true},
      {"JFDW3", "工程部", true, true},
      {"YFDW2", treeCode({"P", "S"}), false, true},
      {"JFDW3", treeCode({"甲方集团", "上海分公司", "财务部"}), false, false},
  };
  for (const Query& q : queries) {
    std::string grid = DJJC(db()).select({{"YSNF", "2016"}, {q.key, q.value}});
    // Each name cell follows an &nbsp;, so finding that text shows the row was listed.
    EXPECT_EQ(grid.find("&nbsp;京</td>") != std::string::npos, q.beijing) << q.key << " " << q.value;
    EXPECT_EQ(grid.find("&nbsp;沪</td>") != std::string::npos, q.shanghai) << q.key << " " << q.value;
  }
}

TEST_F(DJJCTest, AUnitTheTreeNoLongerHasIsRefusedByCode) {
  std::string before = rows();
  FieldMap form = registerForm("2016", "B1");
  // The code of a path that was never added to the tree.
  form["JFDW3"] = treeCode({"Z", "Y", "gone"});
  EXPECT_FALSE(save(form));
  EXPECT_EQ(lastMessage, "所选的单位已经不在单位树中，请重新选择单位...");
  form["JFDW3"] = treeCode({"Z", "Y"});  // a level-2 code is no level-3 unit either
  EXPECT_FALSE(save(form));
  // Neither refused save changed the table.
  EXPECT_EQ(rows(), before);
}

TEST_F(DJJCTest, BudgetNamesAreTrimmedAndHoldNoBar) {
  // The year and the name are trimmed before they are stored.
  ASSERT_TRUE(save(registerForm(" 2016", "  李宅 ")));
  EXPECT_EQ(rows(), "2016,李宅,Z,Y,X,P,Q,R,l1,l4,;");
  struct Case {
    std::string name;
    const char* message;
  };
  // A name made only of blanks, the full-width blank included, counts as empty. A name that trims
  // to a stored one counts as taken. A bar is refused because it would split the bar-separated
  // text that search returns.
  const Case cases[] = {
      {"   ", "预算年份和预算名称不能为空，请输入..."},
      {"\xE3\x80\x80", "预算年份和预算名称不能为空，请输入..."},
      {"李宅 ", "这个预算名称已经登记，请更换预算名称..."},
      {"\t李宅", "这个预算名称已经登记，请更换预算名称..."},
      {"a|b", "预算名称中不能含有“|”，请重新输入..."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(save(registerForm("2016", c.name))) << c.name;
    EXPECT_EQ(lastMessage, c.message) << c.name;
  }
  EXPECT_EQ(rows(), "2016,李宅,Z,Y,X,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, AUnitMissingFromItsTreeLeavesTheUpperLevelsEmpty) {
  FieldMap form = registerForm("2016", "B1");
  // W is not a unit of the jfdw tree, yet the save succeeds and stores W alone at level 3, unlike
  // a missing code, which is refused.
  form["JFDW3"] = "W";
  ASSERT_TRUE(save(form));
  EXPECT_EQ(rows(), "2016,B1,,,W,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, SavingFromTheListReplacesTheChosenRow) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "A")));
  // old names A, so the 2016 row A becomes B instead of a new row being added; the 2017 row A
  // keeps its values.
  FieldMap form = registerForm("2016", "B", "A");
  form["LB4"] = "new";
  ASSERT_TRUE(save(form));
  EXPECT_EQ(rows(), "2016,B,Z,Y,X,P,Q,R,l1,new,;2017,A,Z,Y,X,P,Q,R,l1,l4,;");
  // Saving the chosen row under its own name again is an ordinary update.
  ASSERT_TRUE(save(registerForm("2016", "B", "B")));
  EXPECT_EQ(rows("ysnf='2016'"), "2016,B,Z,Y,X,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, ARegisteredNameIsNotTakenTwice) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2016", "B")));
  std::string before = rows();
  struct Case {
    std::string name, old;
  };
  // A new row with a taken name and a rename of row B to the taken A are both refused.
  for (const Case& c : {Case{"A", ""}, Case{"A", "B"}}) {
    EXPECT_FALSE(save(registerForm("2016", c.name, c.old))) << c.old;
    EXPECT_EQ(lastMessage, "这个预算名称已经登记，请更换预算名称...");
  }
  EXPECT_EQ(rows(), before);
  // The same name in another year is another budget.
  EXPECT_TRUE(save(registerForm("2017", "A")));
}

TEST_F(DJJCTest, YearAndNameAreRequired) {
  EXPECT_FALSE(save(registerForm("2016", "")));
  EXPECT_FALSE(save(registerForm("", "A")));
  // Neither save stored a row.
  EXPECT_EQ(rows(), "");
}

TEST_F(DJJCTest, DeleteRemovesOnlyTheChosenRow) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "A")));
  std::string message;
  EXPECT_TRUE(DJJC(db()).del({{"YSNF", "2016"}, {"LIST", "A"}}, message));
  EXPECT_EQ(message, "删除成功！");
  EXPECT_EQ(rows(), "2017,A,Z,Y,X,P,Q,R,l1,l4,;");
  // A second delete fails because the row is gone, and an empty LIST selects no row at all.
  EXPECT_FALSE(DJJC(db()).del({{"YSNF", "2016"}, {"LIST", "A"}}, message));
  EXPECT_FALSE(DJJC(db()).del({{"YSNF", "2017"}, {"LIST", ""}}, message));
  EXPECT_EQ(rows(), "2017,A,Z,Y,X,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, SearchGivesTheRowTextOrStars) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  // search returns each unit as the code of its full path, jfdw first and then yfdw.
  const std::string units = treeCode({"Z", "Y", "X"}) + "|" + treeCode({"P", "Q", "R"});
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "A"}}), "A|" + units + "|l1|l2|l3|l4");
  // A unit the tree no longer has under its stored names is given by name.
  ASSERT_TRUE(db().execute("update b_djb set jfdw2='old' where ysmc='A'"));
  // With jfdw2 changed, the stored path no longer matches the tree, so the level-3 name X comes
  // back in place of a code.
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "A"}}), "A|X|" + treeCode({"P", "Q", "R"}) + "|l1|l2|l3|l4");
  // An unknown name yields one star for each of the seven fields.
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "gone"}}), "*|*|*|*|*|*|*");
}

TEST_F(DJJCTest, SelectWithOnlyAYearQueriesThatYear) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "B")));
  // The empty fields and the title add no condition, so only the year filters the grid.
  FieldMap query{{"YSNF", "2016"}, {"JFDW1", ""}, {"LB1", ""}, {"title", "djjc_select.htm"}};
  std::string grid = DJJC(db()).select(query);
  // The grid must equal Renderers' grid for the year condition alone, ordered by the level-1
  // units.
  EXPECT_EQ(grid, Renderers(db()).getGrid("select ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4 "
                                          "from b_djb where YSNF='2016' order by jfdw1,yfdw1",
                                          "B_DJB", ""));
  EXPECT_NE(grid.find(">&nbsp;A</td>"), std::string::npos);
  EXPECT_EQ(grid.find(">&nbsp;B</td>"), std::string::npos);

  // Row A holds both of these values, so filtering on them leaves the grid unchanged.
  query["JFDW1"] = "Z";
  query["LB4"] = "l4";
  EXPECT_EQ(DJJC(db()).select(query), grid);
}

TEST_F(DJJCTest, NameListShowsOneYear) {
  ASSERT_TRUE(save(registerForm("2016", "b")));
  ASSERT_TRUE(save(registerForm("2016", "a")));
  ASSERT_TRUE(save(registerForm("2017", "c")));
  // Only the 2016 names appear, sorted, after one empty option; the third argument is pasted into
  // the select tag.
  EXPECT_EQ(budgetNameList(db(), "2016", " size=1 "),
            "<select name=LIST size=1 ><option></option><option value='a'>a</option><option value='b'>b</option>"
            "</select>");
}

TEST_F(DJJCTest, MarkupAndQuotesInNamesAreStoredAndShownAsTyped) {
  const std::string name = "O'Neil <楼> & \"B\"";
  FieldMap form = registerForm("2016", name);
  form["LB1"] = "a'b";
  ASSERT_TRUE(save(form));
  // Saving under its own name again must find the row by the raw text.
  ASSERT_TRUE(save(registerForm("2016", name, name)));
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", name}}),
            name + "|" + treeCode({"Z", "Y", "X"}) + "|" + treeCode({"P", "Q", "R"}) + "|l1|l2|l3|l4");
  // Shown text escapes the apostrophe, angle brackets, ampersand and quotes, while stored and
  // searched text keeps them as typed.
  const std::string shown = "O&#39;Neil &lt;楼&gt; &amp; &quot;B&quot;";
  EXPECT_NE(budgetNameList(db(), "2016", " size=1 ").find("<option value='" + shown + "'>" + shown + "</option>"),
            std::string::npos);
  EXPECT_NE(DJJC(db()).select({{"YSNF", "2016"}, {"JFDW1", "Z"}}).find("&nbsp;" + shown + "</td>"), std::string::npos);
  std::string message;
  EXPECT_TRUE(DJJC(db()).del({{"YSNF", "2016"}, {"LIST", name}}, message));
  EXPECT_EQ(rows(), "");
}

TEST_F(DJJCTest, UnreadableUnitTreeFailsEveryCallWithoutChanges) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  std::string before = rows();
  // An empty text and an unclosed document both leave the yfdw tree unreadable.
  for (const std::string& text : {std::string(""), std::string("<tree><node>")}) {
    ASSERT_TRUE(db().setXml("b_xml2", "yfdw", text));
    DJJC broken(db());
    // With the tree unloaded, every call below fails or returns empty text, and save still fills
    // in a message.
    EXPECT_FALSE(broken.isLoaded());
    std::string message;
    EXPECT_FALSE(broken.save(registerForm("2016", "B"), message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(broken.del({{"YSNF", "2016"}, {"LIST", "A"}}, message));
    EXPECT_EQ(broken.search({{"YSNF", "2016"}, {"LIST", "A"}}), "");
    EXPECT_EQ(broken.select({{"YSNF", "2016"}}), "");
    EXPECT_EQ(rows(), before);
  }
}

}  // namespace
}  // namespace qw::test
