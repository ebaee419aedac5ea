/*
 * Gates and routes the page view's bean calls. userBeans answers only the login page's three Login
 * methods until a user is logged in, then finds the handler in the route table and runs it on a
 * context built from the shared state, the call and the page document. capture stores a titled
 * page's form in that same state.
 */
#include "bridge/BeanBridge.h"

#include <utility>

namespace qw {

namespace {

// What the login page may ask before anyone has logged in.
bool isLoginPageCall(const BeanCall& call) {
  return call.bean == "Login" &&
         (call.method == "loginCheck" || call.method == "firstUser" || call.method == "hasUsers");
}

}  // namespace

BeanBridge::BeanBridge(SQLTools& quota, SQLTools& budget, std::string workingDirectory) {
  state_.quota = &quota;
  state_.budget = &budget;
  state_.workingDirectory = std::move(workingDirectory);
}

BridgeAnswer BeanBridge::userBeans(const BeanCall& call, PageDocument document) {
  BridgeAnswer answer;
  if (!loggedIn() && !isLoginPageCall(call)) {
    answer.loginRequired = true;
    return answer;
  }
  const RouteHandler* handler = routeTable().find(call.bean, call.method);
  if (!handler) return answer;
  RouteContext context(state_, call, document);
  answer.result = (*handler)(context);
  answer.ops = document.ops();
  answer.open = context.opened();
  return answer;
}

bool BeanBridge::capture(const std::string& postData, const PageDocument& document) {
  if (!loggedIn()) return false;
  std::size_t start = postData.find("title=");
  if (start == std::string::npos) return false;
  // Skips the six characters of "title=", so "a=1&title=Plan&b=2" yields the title "Plan", ending
  // at the next '&' or at the end of the text.
  start += 6;
  std::size_t end = postData.find('&', start);
  std::string title = postData.substr(start, end == std::string::npos ? std::string::npos : end - start);
  state_.formFields = document.readForm(title);
  return true;
}

}  // namespace qw
