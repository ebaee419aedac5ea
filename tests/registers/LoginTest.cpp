/*
 * Tests Login, which keeps users in the ACL table. insert and firstUser add users, update changes
 * a password, del removes a user, loginCheck checks a name|password text, and userList renders the
 * user select. Names are trimmed and must be non-empty and unique, and a password must match its
 * confirmation. Passwords are stored as salted pbkdf2$ texts that verifyPassword checks.
 * loginCheck splits its text at the first bar, so a password may hold bars, and refusing an
 * unknown name costs about as much as refusing a wrong password.
 */
#include "registers/Login.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

class LoginTest : public StoreFixture {
 protected:
  void SetUp() override { openBudget(); }

  // Uses the add-user page's field names; the confirmation goes in Password.
  bool add(const std::string& name, const std::string& password, const std::string& confirm, std::string& message) {
    return Login(db()).insert({{"newUserName", name}, {"newPassword", password}, {"Password", confirm}}, message);
  }
  // Adds a user with a matching confirmation and drops the message.
  bool add(const std::string& name, const std::string& password) {
    std::string message;
    return add(name, password, password, message);
  }
  // Reads the stored password text; the name is escaped with sqlEscape, so quoted names work.
  std::string stored(const std::string& name) {
    return db().getValue("select password from ACL where username='" + sqlEscape(name) + "'");
  }
};

TEST_F(LoginTest, InsertChecksTheNameFirstThenTheConfirmation) {
  std::string message;
  EXPECT_TRUE(add("wang", "Secret1", "Secret1", message));
  EXPECT_EQ(message, "用户和密码增加成功！");
  // The name is checked before the confirmation, so a taken name with mismatched passwords reports
  // the name.
  EXPECT_FALSE(add("wang", "a", "b", message));
  EXPECT_EQ(message, "这个用户名系统已经存在，请更换用户名...");
  EXPECT_FALSE(add("li", "a", "b", message));
  EXPECT_EQ(message, "新密码和确认密码不相同，请重新输入...");
  EXPECT_TRUE(add("O'Brien", "", "", message));  // empty passwords are allowed
  EXPECT_FALSE(add("", "a", "a", message)) << "a user without a name could never be told apart";
  EXPECT_EQ(message, "用户名不能为空，请输入用户名...");
  // Only wang and O'Brien were added.
  EXPECT_EQ(db().getValue("select count(*) from ACL"), "2");
}

TEST_F(LoginTest, NamesAreTakenWithoutBlanksAroundThem) {
  std::string message;
  for (const char* blank : {"   ", "\t", "\xE3\x80\x80"}) {
    EXPECT_FALSE(add(blank, "a", "a", message)) << blank;
    EXPECT_EQ(message, "用户名不能为空，请输入用户名...");
  }
  // Surrounding blanks are trimmed before storing, so the brackets show exactly wang.
  EXPECT_TRUE(add("  wang ", "pw", "pw", message));
  EXPECT_EQ(db().getValue("select '[' || username || ']' from ACL"), "[wang]");
  // Taken names are compared after trimming as well.
  for (const char* again : {"wang", " wang", "wang\xE3\x80\x80"}) {
    EXPECT_FALSE(add(again, "pw", "pw", message)) << again;
    EXPECT_EQ(message, "这个用户名系统已经存在，请更换用户名...");
  }
  // loginCheck trims the name part too, and loginName returns it trimmed.
  EXPECT_TRUE(Login(db()).loginCheck(" wang |pw"));
  EXPECT_EQ(Login::loginName(" wang |pw"), "wang");
  // A name made only of blanks never logs in.
  EXPECT_FALSE(Login(db()).loginCheck(" |pw"));
  EXPECT_EQ(db().getValue("select count(*) from ACL"), "1");
}

TEST_F(LoginTest, PasswordsAreStoredAsSaltedHashesAndCheckedExactly) {
  ASSERT_TRUE(add("wang", "Secret1"));
  ASSERT_TRUE(add("li", "Secret1"));
  // The stored text starts with pbkdf2$ and never contains the password itself.
  EXPECT_TRUE(startsWith(stored("wang"), "pbkdf2$"));
  EXPECT_EQ(stored("wang").find("Secret1"), std::string::npos);
  EXPECT_NE(stored("wang"), stored("li"));  // each hash has its own salt
  struct Case {
    const char* params;
    bool accepted;
  };
  // Wrong case, a prefix, an empty or missing password, an unknown name, an empty name and a
  // quote-laden name are all refused; only the exact pair passes.
  const Case cases[] = {{"wang|Secret1", true}, {"wang|secret1", false}, {"wang|Secret", false},
                        {"wang|", false},        {"wang", false},         {"zhao|Secret1", false},
                        {"|Secret1", false},     {"' or ''='|x", false}};
  Login login(db());
  for (const Case& c : cases) EXPECT_EQ(login.loginCheck(c.params), c.accepted) << c.params;
}

TEST_F(LoginTest, PasswordsMayHoldTheSeparatorAndQuotes) {
  ASSERT_TRUE(add("O'Brien", "a|b'c"));
  // Only the first bar separates name from password, so a|b'c is checked whole.
  EXPECT_TRUE(Login(db()).loginCheck("O'Brien|a|b'c"));
  EXPECT_FALSE(Login(db()).loginCheck("O'Brien|a"));
  ASSERT_TRUE(add("empty", ""));
  EXPECT_TRUE(Login(db()).loginCheck("empty|"));
  // A text without any bar checks an empty password.
  EXPECT_TRUE(Login(db()).loginCheck("empty"));
}

TEST_F(LoginTest, UpdateChangesThePasswordAndFailsForAMissingUser) {
  ASSERT_TRUE(add("wang", "old"));
  Login login(db());
  std::string message;
  // USER3, newPassword3 and Password3 are the update fields; after a mismatch the old password
  // still works.
  EXPECT_FALSE(login.update({{"USER3", "wang"}, {"newPassword3", "new"}, {"Password3", "New"}}, message));
  EXPECT_EQ(message, "新密码和确认密码不相同，请重新输入...");
  EXPECT_TRUE(login.loginCheck("wang|old"));
  EXPECT_TRUE(login.update({{"USER3", "wang"}, {"newPassword3", "new"}, {"Password3", "new"}}, message));
  EXPECT_EQ(message, "用户和密码修改成功！");
  EXPECT_TRUE(login.loginCheck("wang|new"));
  EXPECT_FALSE(login.loginCheck("wang|old"));
  // With no row to update the call fails, and the user count stays at one.
  EXPECT_FALSE(login.update({{"USER3", "nobody"}, {"newPassword3", "x"}, {"Password3", "x"}}, message));
  EXPECT_EQ(message, "用户和密码修改失败！");
  EXPECT_EQ(db().getValue("select count(*) from ACL"), "1");
}

TEST_F(LoginTest, DeleteRemovesTheUserAndFailsForAMissingOne) {
  ASSERT_TRUE(add("wang", "x"));
  std::string message;
  // The second argument is passed through as given; the USER4 field names the user to remove.
  EXPECT_TRUE(Login(db()).del({{"USER4", "wang"}}, "admin", message));
  EXPECT_EQ(message, "用户和删除修改成功！");
  EXPECT_FALSE(Login(db()).loginCheck("wang|x"));
  EXPECT_FALSE(Login(db()).del({{"USER4", "wang"}}, "admin", message));
  EXPECT_EQ(message, "用户和删除修改失败！");
}

// The refusal of an unknown name costs the password hash as well: it takes
// at least half the time of a wrong password for a known name.
TEST_F(LoginTest, AnUnknownNameTakesAsLongAsAWrongPassword) {
  ASSERT_TRUE(add("wang", "x"));
  Login login(db());
  // Each timed call must also be refused.
  auto timed = [&](const std::string& params) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(login.loginCheck(params));
    return std::chrono::steady_clock::now() - started;
  };
  timed("nobody|y");  // the stand-in hash is made on first use
  // The fastest of a few tries, so that a busy machine does not decide.
  auto fastest = [&](const std::string& params) {
    auto best = timed(params);
    // Keeps the shortest of five runs.
    for (int i = 0; i < 4; ++i) best = std::min(best, timed(params));
    return best;
  };
  auto known = fastest("wang|y");
  auto unknown = fastest("nobody|y");
  // unknown times two exceeding known means the unknown name took more than half as long.
  EXPECT_GT(unknown * 2, known);
}

TEST_F(LoginTest, UserListShowsNamesWithoutPasswords) {
  ASSERT_TRUE(add("wang", "Secret1"));
  ASSERT_TRUE(add("a<b", "x"));
  std::string list = Login(db()).userList();
  // The list opens with the USER3 select and has no empty option; names are escaped in both the
  // value and the text.
  EXPECT_TRUE(startsWith(list, "<div id=userList><select size=1 name='USER3' id='USER3'><option value='"));
  EXPECT_NE(list.find("<option value='wang'>用户名：wang</option>"), std::string::npos) << list;
  EXPECT_NE(list.find("<option value='a&lt;b'>用户名：a&lt;b</option>"), std::string::npos) << list;
  EXPECT_EQ(list.find("密码"), std::string::npos);
  EXPECT_EQ(list.find("<option></option>"), std::string::npos);
}

TEST_F(LoginTest, FirstUserOnlyWhileThereIsNone) {
  Login login(db());
  std::string message;
  EXPECT_FALSE(login.hasUsers());
  // firstUser checks the name and the confirmation as insert does, and adds a user only while ACL
  // is empty.
  EXPECT_FALSE(login.firstUser({{"newUserName", ""}, {"newPassword", "x"}, {"Password", "x"}}, message));
  EXPECT_EQ(message, "用户名不能为空，请输入用户名...");
  EXPECT_FALSE(login.firstUser({{"newUserName", "admin"}, {"newPassword", "x"}, {"Password", "y"}}, message));
  EXPECT_EQ(message, "新密码和确认密码不相同，请重新输入...");
  EXPECT_TRUE(login.firstUser({{"newUserName", "admin"}, {"newPassword", "x"}, {"Password", "x"}}, message));
  EXPECT_EQ(message, "用户和密码增加成功！");
  EXPECT_TRUE(login.hasUsers());
  EXPECT_TRUE(login.loginCheck("admin|x"));
  // Once a user exists, even a valid form is refused.
  EXPECT_FALSE(login.firstUser({{"newUserName", "other"}, {"newPassword", "x"}, {"Password", "x"}}, message));
  EXPECT_EQ(message, "系统已有用户，请用已有用户登录...");
  EXPECT_EQ(db().getValue("select count(*) from ACL"), "1");
}

TEST(PasswordHash, RejectsMalformedStoredTexts) {
  std::string hash = Login::hashPassword("pw");
  EXPECT_TRUE(Login::verifyPassword("pw", hash));
  // Plain text, an empty text, two malformed texts of the pbkdf2$ shape and a hash cut short by
  // one character all fail.
  for (const std::string& stored : {std::string("pw"), std::string(""), std::string("pbkdf2$1$zz$00"),
                                    std::string("pbkdf2$0$00$00"), hash.substr(0, hash.size() - 1)}) {
    EXPECT_FALSE(Login::verifyPassword("pw", stored)) << stored;
  }
}

}  // namespace
}  // namespace qw::test
