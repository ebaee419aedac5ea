/*
 * Keeps the users of table ACL in the budget database: it hashes passwords with PBKDF2-HMAC-SHA256
 * over a random salt, checks logins against the stored hashes, and adds, changes and deletes users
 * from form fields. hashPassword and verifyPassword share one text form,
 * "pbkdf2$iterations$salt$hash" with salt and hash in hex, and both addUser and update store only
 * what hashPassword returns. insert, update, del and firstUser each set the message the page shows
 * and return whether the table changed. Every value spliced into SQL text passes through sqlEscape
 * first.
 */
#include "registers/Login.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "store/TextTools.h"

namespace qw {

namespace {

// Applies to new hashes only; verifyPassword reads the count stored in each hash, so changing this
// leaves existing hashes verifiable.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

const char* const kExists = "这个用户名系统已经存在，请更换用户名...";
const char* const kMismatch = "新密码和确认密码不相同，请重新输入...";
const char* const kEmptyName = "用户名不能为空，请输入用户名...";
const char* const kHasUsers = "系统已有用户，请用已有用户登录...";
const char* const kLoggedInUser = "不能删除当前登录的用户，请用其他用户登录后再删除...";

// Two hex digits per byte, e.g. "0aff" gives {0x0a, 0xff}; empty or odd-length text fails, and so
// does any pair sscanf cannot read.
bool fromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
  if (hex.empty() || hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned int byte = 0;
    if (std::sscanf(hex.substr(i, 2).c_str(), "%2x", &byte) != 1) return false;
    bytes.push_back(static_cast<unsigned char>(byte));
  }
  return true;
}

// The output length is the size hash already has, so callers size it first: 32 bytes for a new
// hash, the stored hash's length when verifying. True only when OpenSSL returns 1.
bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            std::vector<unsigned char>& hash) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(hash.size()),
                           hash.data()) == 1;
}

// A count of rows as text: "" when the query failed.
bool userExists(SQLTools& db, const std::string& name) {
  // A failed query reads as "no such user", so insert goes on to add while update and del refuse.
  std::string count = db.getValue("select count(*) from ACL where username='" + sqlEscape(name) + "'");
  return !count.empty() && count != "0";
}

}  // namespace

std::string Login::hashPassword(const std::string& password) {
  std::vector<unsigned char> salt(kSaltBytes);
  std::vector<unsigned char> hash(kHashBytes);
  // A failed random draw or derivation returns "", which addUser and update take as failure, so
  // nothing is stored then. On success 16 salt bytes become 32 hex digits and 32 hash bytes 64,
  // giving "pbkdf2$100000$" + 32 hex + "$" + 64 hex.
  if (RAND_bytes(salt.data(), kSaltBytes) != 1 || !derive(password, salt, kIterations, hash)) return "";
  return "pbkdf2$" + std::to_string(kIterations) + "$" + hexText(salt.data(), salt.size()) + "$" + hexText(hash.data(), hash.size());
}

bool Login::verifyPassword(const std::string& password, const std::string& stored) {
  TextList parts = split(stored, '$');
  // Exactly four '$'-separated parts with the "pbkdf2" tag first; an empty stored text fails here.
  if (parts.size() != 4 || parts[0] != "pbkdf2") return false;
  int iterations = 0;
  const char* end = parts[1].data() + parts[1].size();
  auto [stop, error] = std::from_chars(parts[1].data(), end, iterations);
  // from_chars must use up the whole count text, so "100000x" is refused; counts outside
  // 1…10,000,000 are refused, which bounds the work one check can take.
  if (error != std::errc() || stop != end || iterations < 1 || iterations > 10000000) return false;
  std::vector<unsigned char> salt, expected;
  if (!fromHex(parts[2], salt) || !fromHex(parts[3], expected)) return false;
  // Derives as many bytes as the stored hash holds; CRYPTO_memcmp compares them in time that does
  // not depend on where they first differ.
  std::vector<unsigned char> hash(expected.size());
  if (!derive(password, salt, iterations, hash)) return false;
  return CRYPTO_memcmp(hash.data(), expected.data(), hash.size()) == 0;
}

// Without a '|' the whole text is the name; e.g. " ann |pw" gives "ann".
std::string Login::loginName(const std::string& params) { return trim(params.substr(0, params.find('|'))); }

// A name that is not in ACL costs the same hash as one that is, so the time
// a refusal takes does not tell whether the name exists.
bool Login::loginCheck(const std::string& params) {
  // Built once, on the first call, as a real hash of the empty password; it is verified against
  // when the name has no stored hash.
  static const std::string unknownUser = hashPassword("");
  std::size_t bar = params.find('|');
  std::string name = loginName(params);
  // No '|' means an empty password; the password is not trimmed and may itself hold '|'.
  std::string password = bar == std::string::npos ? "" : params.substr(bar + 1);
  if (name.empty()) return false;
  std::string stored = budget_.getValue("select password from ACL where username='" + sqlEscape(name) + "'");
  bool verified = verifyPassword(password, stored.empty() ? unknownUser : stored);
  // The verification result counts only when a stored hash was found.
  return !stored.empty() && verified;
}

std::string Login::userList() {
  std::string options;
  ResultTable rows = budget_.query("SELECT USERNAME FROM ACL");
  // Starts at row 1, so row 0 of the ResultTable is not listed as a user.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // Names are escaped, so a quote in a name cannot break the value attribute; an empty row gives
    // an option with an empty value.
    std::string user = htmlEscape(rows[r].empty() ? "" : rows[r][0]);
    options += "<option value='" + user + "'>用户名：" + user + "</option>";
  }
  return "<div id=userList><select size=1 name='USER3' id='USER3'>" + options + "</select></div>";
}

bool Login::addUser(const std::string& name, const std::string& password, std::string& message) {
  std::string hash = hashPassword(password);
  // The short-circuit skips the insert when hashing failed.
  bool added = !hash.empty() && budget_.execute("insert into ACL (username,password) values ('" + sqlEscape(name) +
                                                "','" + sqlEscape(hash) + "')");
  message = added ? "用户和密码增加成功！" : "用户和密码增加失败！";
  return added;
}

bool Login::insert(const FieldMap& form, std::string& message) {
  // Only the name is trimmed; both password fields are compared and hashed as typed.
  std::string name = trim(valueOf(form, "newUserName"));
  if (name.empty()) {
    message = kEmptyName;
    return false;
  }
  if (userExists(budget_, name)) {
    message = kExists;
    return false;
  }
  // The checks run in the order empty name, existing name, password mismatch, and the first
  // failing one sets the message.
  if (valueOf(form, "newPassword") != valueOf(form, "Password")) {
    message = kMismatch;
    return false;
  }
  return addUser(name, valueOf(form, "newPassword"), message);
}

// Changing or deleting a user that is not in the list is a failure.
bool Login::update(const FieldMap& form, std::string& message) {
  if (valueOf(form, "newPassword3") != valueOf(form, "Password3")) {
    message = kMismatch;
    return false;
  }
  std::string hash = hashPassword(valueOf(form, "newPassword3"));
  // The hash is made before the existence check; the update runs only when both succeed, and USER3
  // is used untrimmed here.
  bool changed = !hash.empty() && userExists(budget_, valueOf(form, "USER3")) && budget_.execute("update ACL set password='" + sqlEscape(hash) +
                                                  "' where username='" + sqlEscape(valueOf(form, "USER3")) + "'");
  message = changed ? "用户和密码修改成功！" : "用户和密码修改失败！";
  return changed;
}

bool Login::del(const FieldMap& form, const std::string& loggedInUser, std::string& message) {
  std::string user = valueOf(form, "USER4");
  // An empty loggedInUser, before any login, skips this check; otherwise the trimmed USER4 is
  // compared with it.
  if (!loggedInUser.empty() && trim(user) == loggedInUser) {
    message = kLoggedInUser;
    return false;
  }
  bool deleted = userExists(budget_, user) &&
                 budget_.execute("delete from ACL where username='" + sqlEscape(user) + "'");
  message = deleted ? "用户和删除修改成功！" : "用户和删除修改失败！";
  return deleted;
}

bool Login::hasUsers() {
  std::string count = budget_.getValue("select count(*) from ACL");
  return !count.empty() && count != "0";
}

bool Login::firstUser(const FieldMap& form, std::string& message) {
  // Only while ACL is empty; after that, users are added through insert on the password page.
  if (hasUsers()) {
    message = kHasUsers;
    return false;
  }
  return insert(form, message);
}

}  // namespace qw
