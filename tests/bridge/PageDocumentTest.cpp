/*
 * Tests PageDocument, which wraps frame snapshots plus an optional top document. It finds a frame
 * by exact title and reads its forms into a FieldMap. Each write is recorded as a PageOp that
 * carries the found frame's path. An empty or unknown title falls back to the work page, the last
 * frame in these layouts. A write to an element the frame lacks, or of the wrong kind, is refused
 * and records nothing. The top document is reached only through readTopForm and setTopFieldValue.
 */
#include "bridge/PageDocument.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Forms and elements default to empty, so most tests pass only a path and a title.
FrameSnapshot frame(std::vector<int> path, std::string title,
                    std::vector<std::pair<std::optional<std::string>, std::string>> forms = {},
                    std::map<std::string, ElementInfo> elements = {}) {
  return {std::move(path), std::move(title), std::move(forms), std::move(elements)};
}

// frame.htm: top, MenuFrame, SwapHidd, mid with a plain work page.
std::vector<FrameSnapshot> plainWorkArea(const std::string& workTitle) {
  // The work page sits at path {3}, after the top, menu and hidden frames.
  return {frame({0}, "top.htm"), frame({1}, "menu"), frame({2}, "swaphidd.htm"), frame({3}, workTitle)};
}

TEST(PageDocument, FindsByTitleAndFallsBackToTheWorkPage) {
  PageDocument document(plainWorkArea("djjc.htm"));
  // An exact title, an empty title and an unknown title all resolve to the work page.
  for (const char* title : {"djjc.htm", "", "nothing.htm"}) {
    ASSERT_NE(document.findDocument(title), nullptr) << title;
    EXPECT_EQ(document.findDocument(title)->title, "djjc.htm") << title;
  }
  EXPECT_EQ(document.findDocument("menu")->title, "menu");
  EXPECT_EQ(document.findDocument("DJJC.HTM")->title, "djjc.htm");  // exact compare: no match, fall-back
}

// With a frameset at index 3, the empty title resolves to its last child {3,1}, while a named
// child is still found by its title.
TEST(PageDocument, WorkFrameSetAddressesItsLastFrame) {
  std::vector<FrameSnapshot> frames = {frame({0}, "top.htm"), frame({1}, "menu"), frame({2}, "swaphidd.htm"),
                                       frame({3, 0}, "ys_left.htm"), frame({3, 1}, "ys_head.htm")};
  PageDocument document(frames);
  EXPECT_EQ(document.findDocument("")->path, (std::vector<int>{3, 1}));
  EXPECT_EQ(document.findDocument("ys_left.htm")->path, (std::vector<int>{3, 0}));
}

TEST(PageDocument, PageWithoutFramesReadsNothingAndWritesNothing) {
  FrameSnapshot login = frame({}, "index.htm", {{"message", "x"}}, {{"message", {"INPUT", "hidden"}}});
  PageDocument document({}, login);
  for (const char* title : {"", "index.htm"}) {
    // With no frames, lookup fails even for the top document's own title, so reads come back empty
    // and writes are refused without an op.
    EXPECT_EQ(document.findDocument(title), nullptr);
    EXPECT_TRUE(document.readForm(title).empty());
    EXPECT_FALSE(document.setElementHtml(title, "message", "<b>x</b>"));
    EXPECT_FALSE(document.setFieldValue(title, "message", "x"));
  }
  EXPECT_TRUE(document.ops().empty());
  // Only routes that name the top document reach it.
  EXPECT_EQ(document.readTopForm().at("message"), "x");
  EXPECT_TRUE(document.setTopFieldValue("message", "y"));
  // The top-document write is recorded with an empty path.
  EXPECT_EQ(document.ops().at(0).path, std::vector<int>{});
}

// Of two fields with the same name the later value wins, and an unnamed field is keyed by the text
// NULL, so four pairs give three keys.
TEST(PageDocument, ReadFormKeepsTheLastValueOfANameAndKeysUnnamedAsNull) {
  PageDocument withForms({frame({0}, "passwd.htm",
                                {{"message", "first form"}, {std::nullopt, "no name"}, {"USER4", ""}, {"message", "second form"}})});
  FieldMap fields = withForms.readForm("passwd.htm");
  EXPECT_EQ(fields.at("message"), "second form");
  EXPECT_EQ(fields.at("NULL"), "no name");
  EXPECT_EQ(fields.at("USER4"), "");
  EXPECT_EQ(fields.size(), 3u);
}

// Only INPUT elements of type hidden or text take a value, with tag and type compared without
// regard to case; other tags and input types are refused and record no op.
TEST(PageDocument, SetFieldValueOnlyOnTextAndHiddenInputs) {
  struct Case {
    ElementInfo element;
    bool written;
  };
  const Case cases[] = {{{"INPUT", "hidden"}, true},  {{"input", "HIDDEN"}, true}, {{"Input", "Text"}, true},
                        {{"SELECT", "select-one"}, false}, {{"TEXTAREA", "textarea"}, false},
                        {{"INPUT", "button"}, false},      {{"BUTTON", "submit"}, false},
                        {{"INPUT", "checkbox"}, false}};
  for (const Case& c : cases) {
    PageDocument document({frame({3}, "djjc.htm", {}, {{"message", c.element}})});
    EXPECT_EQ(document.setFieldValue("djjc.htm", "message", "saved"), c.written) << c.element.tag << " " << c.element.type;
    EXPECT_EQ(document.ops().size(), c.written ? 1u : 0u);
  }
  PageDocument document({frame({3}, "djjc.htm")});
  // An id absent from the frame's elements is refused.
  EXPECT_FALSE(document.setFieldValue("djjc.htm", "missing", "x"));
}

TEST(PageDocument, WritesAreRecordedWithThePathOfTheFoundFrame) {
  PageDocument document({frame({0}, "top.htm"), frame({3, 0}, "ys_left.htm", {}, {{"msgDiv", {"DIV", ""}}}),
                         frame({3, 1}, "ys_head.htm", {}, {{"msg", {"INPUT", "hidden"}}})});
  EXPECT_TRUE(document.setElementHtml("ys_left.htm", "msgDiv", "<div id=msgDiv>b</div>"));
  EXPECT_TRUE(document.setFieldValue("", "msg", "done"));
  // The fallback frame {3,1} has no msgDiv, so this write is refused and adds no third op.
  EXPECT_FALSE(document.setElementHtml("", "msgDiv", "x"));  // the work page has no msgDiv
  ASSERT_EQ(document.ops().size(), 2u);
  const PageOp& html = document.ops()[0];
  EXPECT_EQ(html.path, (std::vector<int>{3, 0}));
  EXPECT_EQ(html.op, "html");
  EXPECT_EQ(html.id, "msgDiv");
  EXPECT_EQ(html.text, "<div id=msgDiv>b</div>");
  const PageOp& value = document.ops()[1];
  EXPECT_EQ(value.path, (std::vector<int>{3, 1}));
  EXPECT_EQ(value.op, "value");
  EXPECT_EQ(value.text, "done");
}

}  // namespace
}  // namespace qw
