#include <gtest/gtest.h>

#include "registers/Login.h"
#include "store/TextTools.h"
#include "tests/bridge/BridgeFixture.h"

namespace qw::test {
namespace {

class LoginRoutesTest : public BridgeFixture {
 protected:
  // The password page in the work frame, with its three forms.
  std::vector<FrameSnapshot> passwordPage(std::vector<std::pair<std::optional<std::string>, std::string>> forms) {
    return workArea({{}, "passwd.htm", std::move(forms),
                     {{"userList3", {"DIV", ""}}, {"userList4", {"DIV", ""}}, {"message", {"INPUT", "hidden"}}}});
  }

  FrameSnapshot loginPage(const std::string& name, const std::string& password, const std::string& confirm) {
    return {{},
            "index.htm",
            {{"newUserName", name}, {"newPassword", password}, {"Password", confirm}, {"message", ""}},
            {{"message", {"INPUT", "hidden"}}}};
  }
};

TEST_F(LoginRoutesTest, PasswordPageAddsUsersAndListsThem) {
  auto frames = passwordPage({{"newUserName", "wang"}, {"newPassword", "pw"}, {"Password", "pw"}, {"message", ""}});
  BridgeAnswer added = call("passwd.htm", "Login", "insert", "", frames);
  EXPECT_TRUE(added.result);
  ASSERT_EQ(added.ops.size(), 1u);
  EXPECT_EQ(added.ops[0].id, "message");
  EXPECT_EQ(added.ops[0].text, "用户和密码增加成功！");
  EXPECT_EQ(call("passwd.htm", "Login", "insert", "", frames).ops.at(0).text, "这个用户名系统已经存在，请更换用户名...");

  BridgeAnswer lists = call("", "Login", "option", "", frames);
  EXPECT_FALSE(lists.result);
  ASSERT_EQ(lists.ops.size(), 2u);
  EXPECT_EQ(lists.ops[0].id, "userList3");
  EXPECT_NE(lists.ops[0].text.find("用户名：wang</option>"), std::string::npos);
  EXPECT_EQ(lists.ops[1].id, "userList4");
  EXPECT_EQ(lists.ops[1].text,
            "<div id='USER4'><select name=USER4 size=1 ><option></option><option value='wang'>wang</option></select></div>");

  EXPECT_TRUE(call("", "Login", "loginCheck", "wang|pw").result);
  EXPECT_FALSE(call("", "Login", "loginCheck", "wang|PW").result);
}

TEST_F(LoginRoutesTest, LoginPageCreatesTheFirstUserThroughTheTopDocument) {
  EXPECT_FALSE(call("index.htm", "Login", "hasUsers", "").result);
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
  EXPECT_FALSE(call("index.htm", "Login", "firstUser", "", {}, loginPage("second", "a", "a")).result);
  EXPECT_TRUE(call("", "Login", "loginCheck", "admin|a").result);
  EXPECT_FALSE(call("", "Login", "loginCheck", "second|a").result);
}

}  // namespace
}  // namespace qw::test
