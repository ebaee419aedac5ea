/*
 * Checks XMLTools' document walks and its data-island output on built documents. A 100000-level
 * nesting from nestedTree must load, report its depth, find its deepest item and serialise back to
 * the same length, while the item walk stops at kDeepestTreeLevel and the leaf walk finds nothing.
 * findNode is checked to search only the subtree it starts at, including the start node itself.
 * dataIsland is checked to escape the whole document as text inside an XML element whose id is the
 * given prefix followed by Xml.
 */
#include "quota/XMLTools.h"

#include <gtest/gtest.h>

#include "tests/support/Documents.h"

namespace qw::test {
namespace {

// Stored documents of any depth are walked without recursion; the tree walks
// stop at the deepest level a tree may have.
TEST(XmlWalks, ADeepDocumentIsWalkedWithoutExhaustingTheStack) {
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree(nestedTree(100000)));
  // The depth is one more than the nesting count passed to nestedTree.
  EXPECT_EQ(xml.depth(), 100001);
  XmlNode deepest = xml.findItem("DM0X100000");
  ASSERT_TRUE(deepest);
  EXPECT_EQ(XMLTools::getAttr(deepest, "name"), "0.n");
  EXPECT_FALSE(xml.findItem("DM0X100001"));
  int items = 0;
  xml.forEachItem([&](XmlNode) { ++items; });
  EXPECT_EQ(items, kDeepestTreeLevel);
  int leaves = 0;
  xml.forEachLeaf([&](XmlNode) { ++leaves; });
  EXPECT_EQ(leaves, 0);
  EXPECT_EQ(xml.serialise().size(), nestedTree(100000).size());
}

TEST(XmlWalks, FindNodeSearchesOnlyBelowItsStart) {
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree("<tree><node dm=\"A\"><node dm=\"B\"></node></node><node dm=\"C\"></node></tree>"));
  XmlNode a = xml.findItem("A");
  // findNode tests its start node too, so A is found from A.
  EXPECT_EQ(XMLTools::findNode(a, "node", "dm", "A"), a);
  EXPECT_TRUE(XMLTools::findNode(a, "node", "dm", "B"));
  EXPECT_FALSE(XMLTools::findNode(a, "node", "dm", "C"));
  EXPECT_TRUE(XMLTools::findNode(xml.root(), "node", "dm", "C"));
}

TEST(XmlWalks, TheDataIslandCarriesTheDocumentAsText) {
  XMLTools xml;
  ASSERT_TRUE(xml.loadTree("<tree><node name=\"1.&lt;img src=x onerror=alert(1)&gt;\" dm=\"DM1A\"></node></tree>"));
  std::string island = xml.dataIsland("gc");
  EXPECT_EQ(island,
            "<XML id=\"gcXml\">&lt;tree&gt;&lt;node name=&quot;1.&amp;lt;img src=x onerror=alert(1)&gt;&quot; "
            "dm=&quot;DM1A&quot;&gt;&lt;/node&gt;&lt;/tree&gt;</XML>");
}

}  // namespace
}  // namespace qw::test
