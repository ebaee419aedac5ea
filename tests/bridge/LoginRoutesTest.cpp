/*
 * Drives the Login bean and the login gate through the bridge fixture's call helper. The helper
 * takes a page title, a bean, a method, a parameter string and frame snapshots, and returns a
 * BridgeAnswer with a result flag, the recorded page operations and a loginRequired flag. The
 * tests check three things. Every listed bean route, the Login user-management routes included, is
 * refused until loginCheck succeeds, and again after logout. The logged-in account cannot delete
 * itself. firstUser creates an account only while the ACL table of the budget database is empty.
 */
#include <gtest/gtest.h>

#include "registers/Login.h"
#include "store/TextTools.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

// Builds the two page shapes the login routes read: the password page inside the work area, and
// the standalone login page.
class LoginRoutesTest : public BridgeFixture {
 protected:
  // The password page in the work frame, with its three forms.
  std::vector<FrameSnapshot> passwordPage(std::vector<std::pair<std::optional<std::string>, std::string>> forms) {
    // userList3 and userList4 are DIVs that the option route fills with HTML; message is the
    // hidden input that carries each route's answer text.
    return workArea({{}, "passwd.htm", std::move(forms),
                     {{"userList3", {"DIV", ""}}, {"userList4", {"DIV", ""}}, {"message", {"INPUT", "hidden"}}}});
  }

  // The empty frame path marks this snapshot as the top document, passed to call separately from
  // the frames; firstUser reads newUserName, newPassword and the confirming Password from it.
  FrameSnapshot loginPage(const std::string& name, const std::string& password, const std::string& confirm) {
    return {{},
            "index.htm",
            {{"newUserName", name}, {"newPassword", password}, {"Password", confirm}, {"message", ""}},
            {{"message", {"INPUT", "hidden"}}}};
  }
};

TEST_F(LoginRoutesTest, PasswordPageAddsUsersAndListsThem) {
  // Logging in first is required, since the next test shows that these routes are refused without
  // it.
  ASSERT_NO_FATAL_FAILURE(logIn("admin", "secret"));
  auto frames = passwordPage({{"newUserName", "wang"}, {"newPassword", "pw"}, {"Password", "pw"}, {"message", ""}});
  BridgeAnswer added = call("passwd.htm", "Login", "insert", "", frames);
  EXPECT_TRUE(added.result);
  ASSERT_EQ(added.ops.size(), 1u);
  EXPECT_EQ(added.ops[0].id, "message");
  EXPECT_EQ(added.ops[0].text, "用户和密码增加成功！");
  // The same frames are sent again, so the same name is rejected with the duplicate-name message
  // instead of being stored twice.
  EXPECT_EQ(call("passwd.htm", "Login", "insert", "", frames).ops.at(0).text, "这个用户名系统已经存在，请更换用户名...");

  // option answers false even when it works, and writes two HTML ops: the user list into userList3
  // and a USER4 select into userList4, which starts with an empty option and then lists admin and
  // the new user.
  BridgeAnswer lists = call("", "Login", "option", "", frames);
  EXPECT_FALSE(lists.result);
  ASSERT_EQ(lists.ops.size(), 2u);
  EXPECT_EQ(lists.ops[0].id, "userList3");
  EXPECT_NE(lists.ops[0].text.find("用户名：wang</option>"), std::string::npos);
  EXPECT_EQ(lists.ops[1].id, "userList4");
  EXPECT_EQ(lists.ops[1].text,
            "<div id='USER4'><select name=USER4 size=1 ><option></option><option value='admin'>admin</option>"
            "<option value='wang'>wang</option></select></div>");

  // loginCheck takes 'name|password', and the password compare is case-sensitive, so the uppercase
  // PW is refused.
  EXPECT_TRUE(call("", "Login", "loginCheck", "wang|pw").result);
  EXPECT_FALSE(call("", "Login", "loginCheck", "wang|PW").result);
}

TEST_F(LoginRoutesTest, BeforeALoginOnlyTheLoginPageIsAnswered) {
  // Seeds state that a refused call must leave untouched: a b_lb1 row, the bridge's current form
  // and session fields, and the b_xml2 tree.
  run("insert into b_lb1 values('住宅')");
  bridge().formFields() = {{"kept", "1"}};
  bridge().sessionFields() = {{"LIST", "a"}};
  const std::string workloadTree = budget().getXml("b_xml2", "zt");
  auto lists = workArea({{}, "lb1.htm", {{"LB2", "新"}, {"LB", "住宅"}}, {{"divLB", {"DIV", ""}}}});
  auto users = passwordPage({{"newUserName", "intruder"}, {"newPassword", "x"}, {"Password", "x"}, {"USER4", "admin"}});
  struct Case {
    const char* bean;
    const char* method;
    const char* params;
    std::vector<FrameSnapshot> frames;
  };
  const Case cases[] = {
      {"LB", "option", "1", lists},       {"LB", "add", "1", lists},         {"LB", "del", "1", lists},
      {"Login", "insert", "", users},     {"Login", "del", "", users},       {"Login", "option", "", users},
      {"Login", "loggedIn", "", {}},      {"session", "set", "", lists},     {"SQLTools", "saveXMLys", "zt", lists},
      {"jfdw", "add", "", lists},         {"DJJC", "getList", "", lists},    {"Nothing", "x", "", lists},
  };
  // For each case the answer must be false with no ops and loginRequired set. After all cases,
  // capture is refused, and the form, the session, b_lb1, the ACL table and the XML tree must be
  // unchanged.
  auto refusedEverything = [&](const char* when) {
    for (const Case& c : cases) {
      BridgeAnswer answer = call("", c.bean, c.method, c.params, c.frames);
      EXPECT_FALSE(answer.result) << when << " " << c.bean << "." << c.method;
      EXPECT_TRUE(answer.ops.empty()) << when << " " << c.bean << "." << c.method;
      EXPECT_TRUE(answer.loginRequired) << when << " " << c.bean << "." << c.method;
    }
    EXPECT_FALSE(bridge().capture("title=lb1.htm", PageDocument(lists))) << when;
    EXPECT_EQ(bridge().formFields(), (FieldMap{{"kept", "1"}})) << when;
    EXPECT_EQ(bridge().sessionFields(), (FieldMap{{"LIST", "a"}})) << when;
    EXPECT_EQ(budget().getValue("select count(*) from b_lb1"), "1") << when;
    EXPECT_EQ(budget().getValue("select count(*) from ACL where username='intruder'"), "0") << when;
    EXPECT_EQ(budget().getXml("b_xml2", "zt"), workloadTree) << when;
  };

  refusedEverything("with no user");
  // hasUsers answers without loginRequired, so the login page can ask whether a first account is
  // needed.
  EXPECT_FALSE(call("index.htm", "Login", "hasUsers", "").loginRequired);
  std::string message;
  // The account is created directly on the Login bean, outside the bridge gate.
  ASSERT_TRUE(Login(budget()).insert({{"newUserName", "admin"}, {"newPassword", "pw"}, {"Password", "pw"}}, message));
  EXPECT_TRUE(call("index.htm", "Login", "hasUsers", "").result);
  // A wrong password fails without setting loginRequired and leaves the gate closed for the checks
  // that follow.
  BridgeAnswer wrong = call("index.htm", "Login", "loginCheck", "admin|PW");
  EXPECT_FALSE(wrong.result);
  EXPECT_FALSE(wrong.loginRequired);
  refusedEverything("after a wrong password");

  // The blanks around the name are trimmed before the compare, so ' admin ' logs in as admin.
  EXPECT_TRUE(call("index.htm", "Login", "loginCheck", " admin |pw").result);
  EXPECT_TRUE(bridge().loggedIn());
  EXPECT_TRUE(call("", "Login", "loggedIn", "").result);
  EXPECT_TRUE(call("", "LB", "add", "1", lists).result);
  EXPECT_EQ(budget().getValue("select count(*) from b_lb1"), "2");

  // After logout, the row added while logged in is deleted and the form is reset, so the same
  // unchanged-state checks hold once more.
  bridge().logout();
  run("delete from b_lb1 where lb='新'");
  bridge().formFields() = {{"kept", "1"}};
  refusedEverything("after 退出");
}

// The current account is refused even when the chosen name carries a trailing blank; another
// account can be deleted, and admin becomes deletable once a different user has logged in.
TEST_F(LoginRoutesTest, TheLoggedInAccountCannotBeDeleted) {
  ASSERT_NO_FATAL_FAILURE(logIn("admin", "secret"));
  std::string message;
  ASSERT_TRUE(Login(budget()).insert({{"newUserName", "wang"}, {"newPassword", "pw"}, {"Password", "pw"}}, message));
  for (const char* self : {"admin", "admin "}) {
    BridgeAnswer refused = call("", "Login", "del", "", passwordPage({{"USER4", self}, {"message", ""}}));
    EXPECT_FALSE(refused.result) << self;
    ASSERT_EQ(refused.ops.size(), 1u);
    EXPECT_EQ(refused.ops[0].text, "不能删除当前登录的用户，请用其他用户登录后再删除...");
  }
  // Both refused attempts left both accounts in place.
  EXPECT_EQ(budget().getValue("select count(*) from ACL"), "2");
  BridgeAnswer other = call("", "Login", "del", "", passwordPage({{"USER4", "wang"}, {"message", ""}}));
  EXPECT_TRUE(other.result);
  EXPECT_EQ(other.ops.at(0).text, "用户和删除修改成功！");
  EXPECT_EQ(budget().getValue("select count(*) from ACL"), "1");
  // Logging in with another account frees the first one for deletion.
  ASSERT_TRUE(Login(budget()).insert({{"newUserName", "li"}, {"newPassword", "pw"}, {"Password", "pw"}}, message));
  ASSERT_TRUE(call("", "Login", "loginCheck", "li|pw").result);
  EXPECT_TRUE(call("", "Login", "del", "", passwordPage({{"USER4", "admin"}, {"message", ""}})).result);
  EXPECT_EQ(budget().getValue("select count(*) from ACL where username='admin'"), "0");
}

TEST_F(LoginRoutesTest, LoginPageCreatesTheFirstUserThroughTheTopDocument) {
  EXPECT_FALSE(call("index.htm", "Login", "hasUsers", "").result);
  // firstUser reads the top document, so the frames are empty; mismatched passwords are refused
  // and the message op has an empty path, which is the top document.
  BridgeAnswer refused = call("index.htm", "Login", "firstUser", "", {}, loginPage("admin", "a", "b"));
  EXPECT_FALSE(refused.result);
  ASSERT_EQ(refused.ops.size(), 1u);
  EXPECT_EQ(refused.ops[0].path, std::vector<int>{});
  EXPECT_EQ(refused.ops[0].id, "message");
  EXPECT_EQ(refused.ops[0].text, "新密码和确认密码不相同，请重新输入...");

  BridgeAnswer created = call("index.htm", "Login", "firstUser", "", {}, loginPage("admin", "a", "a"));
  EXPECT_TRUE(created.result);
  EXPECT_EQ(created.ops.at(0).text, "用户和密码增加成功！");
  EXPECT_TRUE(call("index.htm", "Login", "hasUsers", "").result);
  // Once an account exists, firstUser refuses, and the name it was given cannot log in.
  EXPECT_FALSE(call("index.htm", "Login", "firstUser", "", {}, loginPage("second", "a", "a")).result);
  EXPECT_TRUE(call("", "Login", "loginCheck", "admin|a").result);
  EXPECT_FALSE(call("", "Login", "loginCheck", "second|a").result);
}

}  // namespace
}  // namespace qw::test
