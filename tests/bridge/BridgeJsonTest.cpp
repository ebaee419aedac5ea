/*
 * Tests the JSON layer between the page and the bridge. parseBridgeRequest must fill a call and a
 * page document only from a body of the full shape. parseCaptureRequest requires postData.
 * answerJson writes the result, the ops, and open only when it is set.
 */
#include "bridge/BridgeJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qw {
namespace {

const char* const kCall = R"({"page":"djjc.htm","bean":"LB","method":"option2","params":"3",
  "frames":[{"path":[0],"title":"top.htm","forms":[],"elements":{}},
            {"path":[3,1],"title":"djjc.htm","forms":[["YSNF","2024"],[null,"x"],["LIST",null]],
             "elements":{"lb3Div":{"tag":"DIV"},"message":{"tag":"INPUT","type":"hidden"}}}]})";

TEST(BridgeJson, ReadsTheCallAndItsFrames) {
  BeanCall call;
  PageDocument document;
  ASSERT_TRUE(parseBridgeRequest(kCall, call, document));
  EXPECT_EQ(call.page, "djjc.htm");
  EXPECT_EQ(call.bean, "LB");
  EXPECT_EQ(call.method, "option2");
  EXPECT_EQ(call.params, "3");
  EXPECT_EQ(document.findDocument("")->path, (std::vector<int>{3, 1}));
  // A null form name becomes "NULL" and a null value becomes an empty string. The fields come back
  // sorted by name.
  EXPECT_EQ(document.readForm("djjc.htm"), (FieldMap{{"LIST", ""}, {"NULL", "x"}, {"YSNF", "2024"}}));
  EXPECT_TRUE(document.setFieldValue("", "message", "ok"));
  EXPECT_TRUE(document.setElementHtml("", "lb3Div", "<p>"));
  // Without a "top" key there is no top document.
  EXPECT_EQ(document.topDocument(), nullptr);
}

TEST(BridgeJson, RefusesBodiesThatAreNotACall) {
  // Each body breaks one rule: not an object, a missing or non-string field, frames not an array,
  // a frame path missing or not numbers, a form pair with one item, an element that is not an
  // object, or a partial top.
  const char* bodies[] = {
      "", "{", "[]", "null",
      R"({"bean":"LB","method":"option2","params":"3","frames":[]})",
      R"({"page":"","bean":"LB","method":"option2","params":3,"frames":[]})",
      R"({"page":"","bean":"LB","method":"option2","params":"3"})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":{}})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":[{"title":"a","forms":[],"elements":{}}]})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":[{"path":["0"],"title":"a","forms":[],"elements":{}}]})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":[{"path":[0],"title":"a","forms":[["a"]],"elements":{}}]})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":[{"path":[0],"title":"a","forms":[],"elements":{"x":1}}]})",
      R"({"page":"","bean":"LB","method":"option2","params":"3","frames":[],"top":{"title":"index.htm"}})",
  };
  for (const char* body : bodies) {
    // The fields are seeded with "kept" so the test can check that a refused body leaves the call
    // untouched.
    BeanCall call{"kept", "kept", "kept", "kept"};
    PageDocument document;
    EXPECT_FALSE(parseBridgeRequest(body, call, document)) << body;
    EXPECT_EQ(call.bean, "kept") << body;
  }
  std::string postData;
  PageDocument document;
  EXPECT_FALSE(parseCaptureRequest(R"({"frames":[]})", postData, document));
  EXPECT_TRUE(parseCaptureRequest(R"({"postData":"title=a","frames":[]})", postData, document));
  EXPECT_EQ(postData, "title=a");
}

TEST(BridgeJson, AnswerCarriesOpsAndOpenOnlyWhenSet) {
  BridgeAnswer answer;
  answer.result = true;
  answer.ops.push_back({{3, 1}, "value", "msg", "保存成功"});
  nlohmann::json out = nlohmann::json::parse(answerJson(answer));
  EXPECT_EQ(out["result"], true);
  EXPECT_FALSE(out.contains("open"));
  EXPECT_EQ(out["ops"][0], (nlohmann::json{{"path", {3, 1}}, {"op", "value"}, {"id", "msg"}, {"text", "保存成功"}}));
  // Once open is set, it appears in the JSON.
  answer.open = "help.htm";
  EXPECT_EQ(nlohmann::json::parse(answerJson(answer))["open"], "help.htm");
}

}  // namespace
}  // namespace qw
