/*
 * Tests XmlTree, which keeps a coded tree of named items for each list in b_xml2, with an undo
 * copy in the row named after the list with _re added, and renders select fragments from it. Items
 * are added one level at a time under a parent code. The name gets a level prefix such as 2.B, and
 * the code is DM, the level and md5Key of the path of prefixed names, which treeCode rebuilds.
 * Each test starts from an empty budget store, writes rows directly with store when it needs a
 * given document, and reads them back with stored and codeOf to check what a call wrote or left
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "registers/XmlTree.h"
#include "store/TextTools.h"
#include "tests/registers/TreePaths.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Documents.h"

namespace qw::test {
namespace {

class XmlTreeTest : public StoreFixture {
 protected:
  void SetUp() override { openBudget(); }

  // stored and store read and write b_xml2 directly, without going through XmlTree.
  std::string stored(const std::string& row) { return db().getXml("b_xml2", row); }
  void store(const std::string& row, const std::string& text) { ASSERT_TRUE(db().setXml("b_xml2", row, text)); }
  // Each call builds a new XmlTree, so it reads the stored row again.
  XmlTree tree(const std::string& list = "gc") { return XmlTree(list, db()); }

  // The code of the item with that name, read back from the stored tree.
  std::string codeOf(const std::string& name, const std::string& list = "gc") {
    XMLTools xml;
    EXPECT_TRUE(xml.loadXml(stored(list)));
    // findNode matches the name attribute, which includes the level prefix, for example 3.C.
    return XMLTools::getAttr(XMLTools::findNode(xml.root(), "node", "name", name), "dm");
  }

  // Top item A with child B with child C, added one by one like the page does.
  void buildThreeLevels(const std::string& list = "gc") {
    ASSERT_TRUE(tree(list).addItem("", "A"));
    // Each child needs the code of its parent, read back after the parent was added.
    ASSERT_TRUE(tree(list).addItem(codeOf("1.A", list), "B"));
    ASSERT_TRUE(tree(list).addItem(codeOf("2.B", list), "C"));
  }
};

// Codes chosen so that document order and code order differ.
const char* kTwoLevels =
    "<tree><node name=\"1.b\" dm=\"DM1B\"><node name=\"2.y\" dm=\"DM2Y\"></node><node name=\"2.x\" dm=\"DM2X\"></node>"
    "</node><node name=\"1.a\" dm=\"DM1A\"></node></tree>";

TEST_F(XmlTreeTest, LevelSelectsListItemsInCodeOrder) {
  store("gc", kTwoLevels);
  XmlTree gc = tree();
  // levelMap is keyed by code, so DM2X comes first although y comes first in the document.
  auto level2 = gc.levelMap("2");
  ASSERT_EQ(level2.size(), 2u);
  EXPECT_EQ(level2.begin()->first, "DM2X");

  // option takes level|list: the options show names without prefix and submit codes, sorted by
  // code, and onchange fills the next level's select.
  PageFragment level1 = gc.option("1|gc");
  EXPECT_EQ(level1.target, "gc1Div");
  EXPECT_EQ(level1.html,
            "<div id=gc1Div>1.<select size=1 name=gc1 onchange=\"gc(this,form2.gc2)\"><option></option>"
            "<option value='DM1A'>a</option><option value='DM1B'>b</option></select></div>");

  // option2 takes level|name: the select and div take the given name, and each option submits the
  // name itself, sorted by name.
  PageFragment plain = gc.option2("2|GC");
  EXPECT_EQ(plain.target, "GC2Div");
  EXPECT_EQ(plain.html,
            "<div id=GC2Div><select size=1 name=GC2><option></option><option value='x'>x</option>"
            "<option value='y'>y</option></select></div>");
}

TEST_F(XmlTreeTest, UnitSelectsSubmitCodesAndShowNamesWithoutLevelPrefix) {
  buildThreeLevels("jfdw");
  // With only a level, option2 names the div after the list and the select after the list in upper
  // case; for jfdw the options submit codes, unlike the gc case above.
  PageFragment units = tree("jfdw").option2("3");
  EXPECT_EQ(units.target, "jfdw3Div");
  EXPECT_EQ(units.html, "<div id=jfdw3Div><select size=1 name=JFDW3><option></option><option value='" +
                            codeOf("3.C", "jfdw") + "'>C</option></select></div>");
  // An empty tree still yields the select with its empty option.
  EXPECT_EQ(tree("yfdw").option2("1").html, "<div id=yfdw1Div><select size=1 name=YFDW1><option></option></select></div>");
}

TEST_F(XmlTreeTest, UnitsOfEqualNamesShowAsManyAncestorsAsTellThemApart) {
  const TextList paths[] = {
      {"甲方集团", "北京分公司", "工程部"}, {"甲方集团", "上海分公司", "工程部"}, {"乙集团", "北京分公司", "工程部"},
      {"乙集团", "北京分公司", "财务部"},   {"丙 & <集团>", "上海分公司", "审计部"},
  };
  for (const TextList& path : paths) addTreePath(db(), "yfdw", path);
  struct Case {
    TextList path;
    std::string label;
  };
  // Labels add ancestors, nearest first, until they tell units of the same name apart at that
  // level. 工程部 needs all three levels on two of its paths but two on the Shanghai one, while 财务部
  // and 审计部 need none.
  const Case cases[] = {
      {{"甲方集团", "北京分公司", "工程部"}, "甲方集团 / 北京分公司 / 工程部"},
      {{"乙集团", "北京分公司", "工程部"}, "乙集团 / 北京分公司 / 工程部"},
      {{"甲方集团", "上海分公司", "工程部"}, "上海分公司 / 工程部"},
      {{"乙集团", "北京分公司", "财务部"}, "财务部"},
      {{"丙 & <集团>", "上海分公司", "审计部"}, "审计部"},
      {{"甲方集团", "北京分公司"}, "甲方集团 / 北京分公司"},
      {{"乙集团", "北京分公司"}, "乙集团 / 北京分公司"},
      {{"甲方集团", "上海分公司"}, "甲方集团 / 上海分公司"},
      {{"丙 & <集团>", "上海分公司"}, "丙 & <集团> / 上海分公司"},
      {{"乙集团"}, "乙集团"},
  };
  XmlTree units = tree("yfdw");
  for (const Case& c : cases) {
    std::string level = std::to_string(c.path.size());
    EXPECT_EQ(units.unitLabels(level).at(treeCode(c.path)), c.label) << c.label;
    // The option holds the escaped label, so markup in unit names shows as text.
    EXPECT_NE(units.option2(level).html.find(optionTag(treeCode(c.path), c.label)), std::string::npos) << c.label;
  }
  // Five distinct level-3 paths give five labels.
  EXPECT_EQ(units.unitLabels("3").size(), 5u);
  EXPECT_NE(units.option2("2").html.find("丙 &amp; &lt;集团&gt; / 上海分公司</option>"), std::string::npos);
}

TEST_F(XmlTreeTest, ChildSelectsChainDownToLevelSeven) {
  struct Case {
    std::string target;
    std::string handler;
  };
  for (const Case& c : {Case{"gc2", " onchange=\"gc(this,form2.gc3)\""}, Case{"gc6", " onchange=\"gc(this,form2.gc7)\""},
                        Case{"gc7", ""}}) {
    // Pads DM1B to 19 characters, the length of a real code; the children keep their document
    // order.
    std::string code = "DM1B" + std::string(15, '0');
    store("gc", replaceAll(kTwoLevels, "DM1B", code));
    // optionPoint takes parentCode|target. The digit after gc is the level, and only levels below
    // 7 get an onchange that names the next select.
    PageFragment point = tree().optionPoint(code + "|" + c.target);
    EXPECT_EQ(point.target, c.target + "Div");
    EXPECT_EQ(point.html, "<div id=" + c.target + "Div>" + c.target.substr(2) + ".<select size=1 name=" + c.target +
                              c.handler +
                              "><option></option><option value='DM2Y'>y</option><option value='DM2X'>x</option>"
                              "</select></div>");
  }
}

TEST_F(XmlTreeTest, LeafAndAllItemSelectsShowPaths) {
  buildThreeLevels();
  ASSERT_TRUE(tree().addItem("", "D"));
  XmlTree gc = tree();
  std::string c = codeOf("3.C"), d = codeOf("1.D");
  // optionLeaf lists only the childless items, each shown with its full path ending in a bar.
  EXPECT_EQ(gc.optionLeaf("gc").html, "<div id=gcDiv><select size=1 name=gc><option></option><option value='" + c +
                                          "'>1.A|2.B|3.C|</option><option value='" + d +
                                          "'>1.D|</option></select></div>");
  std::string all = gc.optionAllDms("ck").html;
  // optionAllDms lists every item with no empty option, so its first entry is the first item.
  EXPECT_EQ(all.find("<div id=ckDiv><select size=1 name=ck><option value='" + codeOf("1.A") + "'>1.A|</option>"), 0u);
  EXPECT_NE(all.find("'>1.A|2.B|</option><option value='" + c + "'>1.A|2.B|3.C|</option>"), std::string::npos);
}

TEST_F(XmlTreeTest, AddBuildsLevelNamesAndPathCodes) {
  buildThreeLevels();
  std::string code = codeOf("3.C");
  // DM, one level digit and 16 characters from md5Key make 19.
  EXPECT_EQ(code.size(), 19u);
  EXPECT_EQ(code, "DM3" + md5Key("1.A|2.B|3.C|"));
  EXPECT_EQ(codeOf("1.A"), "DM1" + md5Key("1.A|"));
}

// An edited document may nest an item at another depth than its code tells.
TEST_F(XmlTreeTest, NewLevelFollowsTheLevelInTheParentCode) {
  store("gc",
        "<tree><node name=\"1.a\" dm=\"DM1A\"><node name=\"3.b\" dm=\"DM3B\"></node>"
        "<node name=\"9.c\" dm=\"DM9C\"></node></node></tree>");
  // The new level is one more than the digit in the parent's code, 3 giving 4, while the path uses
  // the names as stored.
  ASSERT_TRUE(tree().addItem("DM3B", "x"));
  EXPECT_EQ(codeOf("4.x"), "DM4" + md5Key("1.a|3.b|4.x|"));
  std::string before = stored("gc");
  // A level-9 parent would need a tenth level, so the add is refused and nothing is written.
  EXPECT_FALSE(tree().addItem("DM9C", "y"));
  EXPECT_EQ(stored("gc"), before);
}

TEST_F(XmlTreeTest, DuplicatePathIsRefusedAfterTrimming) {
  buildThreeLevels();
  std::string before = stored("gc"), undo = stored("gc_re");
  // Blanks are trimmed before paths are compared, so both names repeat 3.C under B.
  EXPECT_FALSE(tree().addItem(codeOf("2.B"), "  C "));
  EXPECT_FALSE(tree().addItem(codeOf("2.B"), "\xE3\x80\x80" "C\t"));  // full-width blanks too
  // A repeats the existing top item.
  EXPECT_FALSE(tree().addItem("", "A"));
  EXPECT_EQ(stored("gc"), before);
  // Refused adds leave the undo copy as it was.
  EXPECT_EQ(stored("gc_re"), undo);
  // The same name under another parent is a different path.
  EXPECT_TRUE(tree().addItem(codeOf("1.A"), "C"));
}

TEST_F(XmlTreeTest, UndoRestoresTheStateBeforeTheLastChangeOnly) {
  buildThreeLevels();
  std::string threeLevels = stored("gc");
  ASSERT_TRUE(tree().addItem("", "D"));
  // undoTree copies the undo row back over the tree; it holds the text from before the last
  // change.
  ASSERT_TRUE(tree().undoTree());
  EXPECT_EQ(stored("gc"), threeLevels);
  // A second undo restores the same text again.
  ASSERT_TRUE(tree().undoTree());
  EXPECT_EQ(stored("gc"), threeLevels);

  // Deleting A removes its whole subtree.
  ASSERT_TRUE(tree().deleteItem(codeOf("1.A")));
  EXPECT_EQ(stored("gc"), "<tree></tree>");
  ASSERT_TRUE(tree().undoTree());
  EXPECT_EQ(stored("gc"), threeLevels);
  // The restored codes still carry level 3.
  EXPECT_EQ(codeOf("3.C").substr(0, 3), "DM3");
}

TEST_F(XmlTreeTest, StaleCodesChangeNothing) {
  buildThreeLevels();
  std::string before = stored("gc"), undo = stored("gc_re");
  std::string gone = "DM2" + md5Key("1.A|2.Z|");
  // A well-formed code missing from the tree, a malformed code and an empty code.
  for (const std::string& code : {gone, std::string("X"), std::string()}) {
    EXPECT_FALSE(tree().deleteItem(code)) << code;
    // An empty parent code means the top level, so addItem with it would succeed; it is skipped.
    if (!code.empty()) {
      EXPECT_FALSE(tree().addItem(code, "E")) << code;
    }
  }
  EXPECT_EQ(stored("gc"), before);
  EXPECT_EQ(stored("gc_re"), undo);
}

TEST_F(XmlTreeTest, EmptyNamesAndATenthLevelAreRefused) {
  EXPECT_FALSE(tree().addItem("", "   "));
  // Other blank characters are trimmed as well.
  EXPECT_FALSE(tree().addItem("", "\xE3\x80\x80\xC2\xA0"));
  std::string parent;
  for (int level = 1; level <= 9; ++level) {
    ASSERT_TRUE(tree().addItem(parent, "L")) << level;
    parent = codeOf(std::to_string(level) + ".L");
  }
  EXPECT_EQ(parent.substr(0, 3), "DM9");
  std::string nineLevels = stored("gc");
  // A tenth level is refused.
  EXPECT_FALSE(tree().addItem(parent, "L"));
  EXPECT_EQ(stored("gc"), nineLevels);
}

TEST_F(XmlTreeTest, UnreadableDocumentFailsWithoutStoring) {
  // An unclosed document and a document whose root is not tree.
  for (const std::string& text : {std::string("<tree><node name=\"1.a\">"), std::string("<list></list>")}) {
    store("zt", text);
    store("zt_re", "<tree></tree>");
    XmlTree zt = tree("zt");
    EXPECT_FALSE(zt.isLoaded());
    EXPECT_FALSE(zt.addItem("", "A"));
    EXPECT_FALSE(zt.deleteItem("DM1" + md5Key("1.a|")));
    // Rendering an unreadable tree gives empty html.
    EXPECT_EQ(zt.isLand().html, "");
    EXPECT_EQ(zt.option("1|zt").html, "");
    EXPECT_EQ(stored("zt"), text);
    EXPECT_EQ(stored("zt_re"), "<tree></tree>");
  }
  // An unreadable undo copy is never written back.
  store("zt", "<tree></tree>");
  store("zt_re", "<tree>");
  EXPECT_FALSE(tree("zt").undoTree());
  EXPECT_EQ(stored("zt"), "<tree></tree>");
}

TEST_F(XmlTreeTest, MarkupCharactersInNamesAreStoredAndShownAsTyped) {
  const std::string name = "A&B <x> \"q\" 'z'";
  ASSERT_TRUE(tree().addItem("", name));
  // The code hashes the raw name, not its escaped XML form.
  EXPECT_EQ(codeOf("1." + name), "DM1" + md5Key("1." + name + "|"));
  XmlTree gc = tree();
  EXPECT_EQ(gc.isLand().target, "gcXml");
  // The island's content is the document as text, never markup.
  EXPECT_EQ(gc.isLand().html, "<XML id=\"gcXml\">" +
                                  htmlEscape("<tree><node name=\"1.A&amp;B &lt;x> &quot;q&quot; 'z'\" dm=\"" +
                                             codeOf("1." + name) + "\"></node></tree>") +
                                  "</XML>");
  // option2 escapes the ampersand, angle brackets, quote and apostrophe in both the value and the
  // text.
  EXPECT_NE(gc.option2("1|GC").html.find("<option value='A&amp;B &lt;x&gt; &quot;q&quot; &#39;z&#39;'>A&amp;B "
                                         "&lt;x&gt; &quot;q&quot; &#39;z&#39;</option>"),
            std::string::npos);
  ASSERT_TRUE(tree().addItem(codeOf("1." + name), name));
  // The same name at level 2 gets a path of two prefixed copies.
  EXPECT_EQ(codeOf("2." + name), "DM2" + md5Key("1." + name + "|2." + name + "|"));
}

// A row stored before deep documents were refused cannot crash a route: the
// tree reads as unreadable and nothing is walked.
TEST_F(XmlTreeTest, ATreeDeeperThanNineLevelsIsUnreadable) {
  for (int levels : {10, 100000}) {
    // Ten levels and a very deep nesting are both over the limit.
    store("gc", nestedTree(levels));
    XmlTree gc = tree();
    EXPECT_FALSE(gc.isLoaded()) << levels;
    EXPECT_EQ(gc.isLand().html, "");
    EXPECT_EQ(gc.option("1|gc").html, "");
    EXPECT_EQ(gc.option2("1|GC").html, "");
    EXPECT_EQ(gc.optionLeaf("gc").html, "");
    EXPECT_EQ(gc.optionAllDms("ck").html, "");
    EXPECT_EQ(gc.optionPoint("DM1X1|gc2").html, "");
    EXPECT_TRUE(gc.levelMap("1").empty());
    EXPECT_FALSE(gc.addItem("", "A"));
    EXPECT_FALSE(gc.deleteItem("DM1X1"));
  }
  // Nine levels is the deepest tree that stays readable.
  store("gc", nestedTree(9));
  XmlTree nine = tree();
  EXPECT_TRUE(nine.isLoaded());
  EXPECT_NE(nine.optionAllDms("ck").html.find("<option value='DM9X9'>1.n|2.n|3.n|4.n|5.n|6.n|7.n|8.n|9.n|</option>"),
            std::string::npos);
}

TEST(TreeDocument, OnlyTreesThePagesCanShowAreReadable) {
  // In these cases a readable text needs a tree root, node children with both name and dm, closed
  // elements and at most nine levels.
  const std::pair<std::string, bool> cases[] = {
      {kTwoLevels, true},
      {"<tree></tree>", true},
      {nestedTree(9), true},
      {nestedTree(10), false},
      {"<foo><bar/></foo>", false},
      {"<tree><bar name=\"1.a\" dm=\"DM1A\"/></tree>", false},
      {"<tree><node name=\"1.a\"/></tree>", false},
      {"<tree><node dm=\"DM1A\"/></tree>", false},
      {"<tree><node name=\"1.a\" dm=\"DM1A\">", false},
  };
  for (const auto& [text, readable] : cases) EXPECT_EQ(isTreeDocument(text), readable) << text.substr(0, 80);
}

TEST_F(XmlTreeTest, UsedLevelNamesComeFromFeeItems) {
  run("insert into b_ys_fyb (ysnf,ysmc,gc2) values ('2016','a','墙面')");
  run("insert into b_ys_fyb (ysnf,ysmc,gc2) values ('2016','b','墙面')");
  run("insert into b_ys_fyb (ysnf,ysmc,gc2) values ('2016','c','O''Neil')");
  // option3 lists the distinct gc2 values of b_ys_fyb, sorted and escaped, with one empty option
  // first.
  PageFragment used = tree().option3("2");
  EXPECT_EQ(used.target, "GC2Div");
  EXPECT_EQ(used.html,
            "<div id=GC2Div><select name=GC2 size=1 ><option></option><option value='O&#39;Neil'>O&#39;Neil</option>"
            "<option value='墙面'>墙面</option></select></div>");
  // A level that is not a plain number yields empty html.
  EXPECT_EQ(tree().option3("2 from acl --").html, "");
}

}  // namespace
}  // namespace qw::test
