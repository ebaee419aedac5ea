#pragma once

#include <string>

#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// Users and login: the user list in table ACL of the budget database.
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes, stored as
// "pbkdf2$iterations$salthex$hashhex", never as typed.
//
// Form fields read: "newUserName", "newPassword", "Password" (add user and
// first user), "USER3", "newPassword3", "Password3" (change password),
// "USER4" (delete user). Routes (bean "Login"): loginCheck, option, insert,
// update, del on the password page "passwd.htm", and for the login page
// "index.htm" (which has no frames, so its form travels as the top document):
//   hasUsers  -> true when ACL holds at least one user;
//   firstUser -> creates the first user from newUserName, newPassword and
//                Password while ACL is empty; message into hidden "message".
// A successful loginCheck is the run's login: until then the bridge answers
// only loginCheck, firstUser and hasUsers, and the user logged in cannot be
// deleted. The route loggedIn answers true once there is a login.
class Login {
 public:
  explicit Login(SQLTools& budget) : budget_(budget) {}
  virtual ~Login() = default;

  // params: user name, "|", password (the password is all text after the first "|").
  bool loginCheck(const std::string& params);
  // The user name of loginCheck's params, without blanks around it.
  static std::string loginName(const std::string& params);
  // The change-password list (select USER3): one option per user, no password shown.
  std::string userList();
  // The new name is taken without blanks around it; empty after that is refused.
  bool insert(const FieldMap& form, std::string& message);
  bool update(const FieldMap& form, std::string& message);
  // Refuses to delete loggedInUser, the account the run is logged in with.
  bool del(const FieldMap& form, const std::string& loggedInUser, std::string& message);

  bool hasUsers();
  bool firstUser(const FieldMap& form, std::string& message);

  static std::string hashPassword(const std::string& password);
  static bool verifyPassword(const std::string& password, const std::string& stored);

 private:
  bool addUser(const std::string& name, const std::string& password, std::string& message);

  SQLTools& budget_;
};

}  // namespace qw
