/*
 * Holds the pieces every route shares: the query-string reader, the RouteContext helpers that move
 * values between the current form, the session store and the page document, and the routing table.
 * The table is filled once, by the add functions called in routeTable(), and only for bean names
 * already placed by its constructor. Lookups then return a pointer into that static table.
 */
#include "bridge/Routes.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "store/TextTools.h"

namespace qw {

namespace {

// The order in which userBeans compares the bean name; the first equal wins.
constexpr std::array kBeanOrder = {"Login",       "LB",   "gc",      "zt",   "jfdw", "yfdw",      "SQLTools", "DeCustom",
                                   "XmlWorkFlow", "DJJC", "session", "YsFy", "YsGzl", "AutoCount", "YsCopy",   "ReportYS"};

}  // namespace

void loadQueryFields(FieldMap& formFields, const std::string& params) {
  if (params.empty()) return;
  formFields.clear();
  // substr(1) drops the leading "?"; "?a=1&b=2" gives a:"1", b:"2", while "?=x&c" skips both
  // pieces. Non-empty params clear the form even when no piece is kept, and a repeated name keeps
  // its last value.
  for (const std::string& piece : split(params.substr(1), '&')) {
    std::size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    formFields[urlDecode(piece.substr(0, equals))] = urlDecode(piece.substr(equals + 1));
  }
}

FieldMap RouteContext::readForm(const std::string& title) {
  state_.formFields = document_.readForm(title);
  return state_.formFields;
}

FieldMap RouteContext::loadQuery() {
  loadQueryFields(state_.formFields, call_.params);
  return state_.formFields;
}

void RouteContext::copyToSession(const std::string& key, const std::string& formKey) {
  // f() inserts a missing form key with an empty value, so an absent formKey stores "" in the
  // session.
  std::string value = f(formKey);
  state_.sessionFields[key] = value;
}

bool RouteContext::into(const std::string& title, const std::string& id, const std::string& html) {
  return document_.setElementHtml(title, id, html);
}

bool RouteContext::wrap(const std::string& title, const std::string& id, const std::string& html) {
  return into(title, id, "<div id=" + id + ">" + html + "</div>");
}

bool RouteContext::field(const std::string& title, const std::string& name, const std::string& value) {
  return document_.setFieldValue(title, name, value);
}

RouteTable::RouteTable() {
  // Every bean name starts with an empty method list in kBeanOrder's order, so bean() only extends
  // existing entries and find() checks beans in that order.
  for (const char* name : kBeanOrder) beans_.emplace_back(name, std::vector<MethodRoute>{});
}

void RouteTable::bean(const std::string& name, std::vector<MethodRoute> methods) {
  auto entry = std::find_if(beans_.begin(), beans_.end(), [&](const auto& bean) { return bean.first == name; });
  if (entry == beans_.end()) throw std::logic_error("bean " + name + " is not in the routing order");
  for (MethodRoute& route : methods) entry->second.push_back(std::move(route));
}

const RouteHandler* RouteTable::find(const std::string& bean, const std::string& method) const {
  auto entry = std::find_if(beans_.begin(), beans_.end(), [&](const auto& candidate) { return candidate.first == bean; });
  if (entry == beans_.end()) return nullptr;
  for (const MethodRoute& route : entry->second) {
    // The first method with an equal name wins, so a later route with a repeated name is never
    // reached.
    if (route.method == method) return &route.handler;
  }
  return nullptr;
}

const RouteTable& routeTable() {
  // A function-local static, so the table is built once, on the first call, and later calls share
  // it.
  static const RouteTable table = [] {
    RouteTable built;
    addShellRoutes(built);
    addQuotaRoutes(built);
    addRegisterRoutes(built);
    addWorkbookRoutes(built);
    addMaintenanceRoutes(built);
    addBudgetRoutes(built);
    addReportRoutes(built);
    addBatchRoutes(built);
    return built;
  }();
  return table;
}

}  // namespace qw
