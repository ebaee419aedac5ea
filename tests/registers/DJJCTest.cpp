#include <gtest/gtest.h>

#include <string>

#include "registers/DJJC.h"
#include "registers/XmlTree.h"
#include "store/Renderers.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

class DJJCTest : public StoreFixture {
 protected:
  void SetUp() override {
    openBudget();
    addUnits("jfdw", {"Z", "Y", "X"});
    addUnits("yfdw", {"P", "Q", "R"});
  }

  // One unit on each of the three levels, each under the one before.
  void addUnits(const std::string& list, const TextList& names) {
    std::string parent;
    for (std::size_t level = 1; level <= names.size(); ++level) {
      ASSERT_TRUE(XmlTree(list, db()).addItem(parent, names[level - 1]));
      XMLTools xml;
      ASSERT_TRUE(xml.loadXml(db().getXml("b_xml2", list)));
      std::string name = std::to_string(level) + "." + names[level - 1];
      parent = XMLTools::getAttr(XMLTools::findNode(xml.root(), "node", "name", name), "dm");
    }
  }

  FieldMap registerForm(const std::string& year, const std::string& name, const std::string& old = "") {
    return {{"YSNF", year}, {"YSMC", name}, {"LIST", old}, {"JFDW3", "X"}, {"YFDW3", "R"},
            {"LB1", "l1"},  {"LB2", "l2"},  {"LB3", "l3"},  {"LB4", "l4"}, {"message", ""}};
  }

  bool save(const FieldMap& form) {
    std::string message;
    bool saved = DJJC(db()).save(form, message);
    lastMessage = message;
    return saved;
  }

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

TEST_F(DJJCTest, AUnitMissingFromItsTreeLeavesTheUpperLevelsEmpty) {
  FieldMap form = registerForm("2016", "B1");
  form["JFDW3"] = "W";
  ASSERT_TRUE(save(form));
  EXPECT_EQ(rows(), "2016,B1,,,W,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, SavingFromTheListReplacesTheChosenRow) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "A")));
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
  EXPECT_EQ(rows(), "");
}

TEST_F(DJJCTest, DeleteRemovesOnlyTheChosenRow) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "A")));
  std::string message;
  EXPECT_TRUE(DJJC(db()).del({{"YSNF", "2016"}, {"LIST", "A"}}, message));
  EXPECT_EQ(message, "删除成功！");
  EXPECT_EQ(rows(), "2017,A,Z,Y,X,P,Q,R,l1,l4,;");
  EXPECT_FALSE(DJJC(db()).del({{"YSNF", "2016"}, {"LIST", "A"}}, message));
  EXPECT_FALSE(DJJC(db()).del({{"YSNF", "2017"}, {"LIST", ""}}, message));
  EXPECT_EQ(rows(), "2017,A,Z,Y,X,P,Q,R,l1,l4,;");
}

TEST_F(DJJCTest, SearchGivesTheRowTextOrStars) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "A"}}), "A|X|R|l1|l2|l3|l4");
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", "gone"}}), "*|*|*|*|*|*|*");
}

TEST_F(DJJCTest, SelectWithOnlyAYearQueriesThatYear) {
  ASSERT_TRUE(save(registerForm("2016", "A")));
  ASSERT_TRUE(save(registerForm("2017", "B")));
  FieldMap query{{"YSNF", "2016"}, {"JFDW1", ""}, {"LB1", ""}, {"title", "djjc_select.htm"}};
  std::string grid = DJJC(db()).select(query);
  EXPECT_EQ(grid, Renderers(db()).getGrid("select ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4 "
                                          "from b_djb where YSNF='2016' order by jfdw1,yfdw1",
                                          "B_DJB", ""));
  EXPECT_NE(grid.find(">&nbsp;A</td>"), std::string::npos);
  EXPECT_EQ(grid.find(">&nbsp;B</td>"), std::string::npos);

  query["JFDW1"] = "Z";
  query["LB4"] = "l4";
  EXPECT_EQ(DJJC(db()).select(query), grid);
}

TEST_F(DJJCTest, NameListShowsOneYear) {
  ASSERT_TRUE(save(registerForm("2016", "b")));
  ASSERT_TRUE(save(registerForm("2016", "a")));
  ASSERT_TRUE(save(registerForm("2017", "c")));
  EXPECT_EQ(budgetNameList(db(), "2016", " size=1 "),
            "<select name=LIST size=1 ><option></option><option value='a'>a</option><option value='b'>b</option>"
            "</select>");
}

TEST_F(DJJCTest, MarkupAndQuotesInNamesAreStoredAndShownAsTyped) {
  const std::string name = "O'Neil <楼> & \"B\"";
  FieldMap form = registerForm("2016", name);
  form["LB1"] = "a'b";
  ASSERT_TRUE(save(form));
  ASSERT_TRUE(save(registerForm("2016", name, name)));
  EXPECT_EQ(DJJC(db()).search({{"YSNF", "2016"}, {"LIST", name}}), name + "|X|R|l1|l2|l3|l4");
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
  for (const std::string& text : {std::string(""), std::string("<tree><node>")}) {
    ASSERT_TRUE(db().setXml("b_xml2", "yfdw", text));
    DJJC broken(db());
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
