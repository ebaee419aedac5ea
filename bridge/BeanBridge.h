#pragma once

#include <string>
#include <vector>

#include "bridge/PageDocument.h"
#include "bridge/Routes.h"
#include "store/SQLTools.h"

namespace qw {

// What one bridge call gives back to the page script.
struct BridgeAnswer {
  bool result = false;
  std::vector<PageOp> ops;
  std::string open;  // an address to show in a new window, or empty
  // The call was refused because nobody has logged in during this run: the
  // page set goes back to the login page.
  bool loginRequired = false;
};

// The bean bridge of the page view: routes userBeans calls to their beans and
// keeps the current form and the session store between calls. The database
// objects are borrowed for the whole run.
class BeanBridge {
 public:
  BeanBridge(SQLTools& quota, SQLTools& budget, std::string workingDirectory);
  virtual ~BeanBridge() = default;

  // Runs one call against the frames the page showed; unknown bean or method
  // gives false and changes nothing. Until a user has logged in during this
  // run only the login page's calls are answered (Login.loginCheck,
  // Login.firstUser, Login.hasUsers); any other call gives false, changes
  // nothing and asks for the login page.
  BridgeAnswer userBeans(const BeanCall& call, PageDocument document);

  // Form capture before a form is posted: when the posted text holds
  // "title=", the current form becomes the form of the page of that title.
  // Nothing is captured before a login.
  bool capture(const std::string& postData, const PageDocument& document);

  bool loggedIn() const { return !state_.loggedInUser.empty(); }
  // Ends the run's login (退出); the next calls need a login again.
  void logout() { state_.loggedInUser.clear(); }

  FieldMap& formFields() { return state_.formFields; }
  FieldMap& sessionFields() { return state_.sessionFields; }
  const std::string& workingDirectory() const { return state_.workingDirectory; }

 private:
  BridgeState state_;
};

}  // namespace qw
