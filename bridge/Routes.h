#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/PageDocument.h"
#include "store/SQLTools.h"
#include "store/Types.h"

// How to add the routes of a bean
// --------------------------------
// Every bean name the bridge answers is listed once, in routing order, in
// kBeanOrder (Routes.cpp). The methods of a bean live in the Routes file of
// the folder that owns the bean: RoutesShell.cpp (Login, LB, SQLTools
// XML texts, session, budget-run selector), RoutesMaintenance.cpp (SQLTools
// backup slots, restore, quota database replacement, clearing), RoutesQuota.cpp
// (DeCustom, XmlWorkFlow), RoutesRegisters.cpp (gc, zt, jfdw, yfdw, DJJC),
// RoutesWorkbooks.cpp (SQLTools workbook titles and listing exports);
// later folders (budget items, batch entry, reports, maintenance) get a
// Routes file of their own. A bean may get methods from more than one file
// (the SQLTools and YsFy methods come from several folders). Each file has
// one add...Routes(RouteTable&) function that calls
//
//   table.bean("DeCustom", {
//       {"customDj", [](RouteContext& call) {
//          FieldMap form = call.readForm("de_base2.htm");      // R(title)
//          form["exePath"] = call.workingDirectory();
//          std::string message;
//          bool done = DeCustom(call.quota(), call.budget()).customDj(form, message);
//          call.field("de_base2.htm", "message", message);    // field F := v
//          return done;
//        }},
//   });
//
// A route gathers its inputs through the context (readForm = R, loadQuery = Q,
// form = C, session = S, copyToSession = s[K] = f[K2]), creates its handler
// object for this one call, and delivers output with into / wrap / field.
// It returns the result the page gets. Beans never see the context: they get
// copies of the maps and texts and return texts and results.
// A new Routes file adds one call to its add function in routeTable().
namespace qw {

// The four texts of one userBeans call.
struct BeanCall {
  std::string page;
  std::string bean;
  std::string method;
  std::string params;
};

// What the page view keeps for the whole run.
struct BridgeState {
  SQLTools* quota = nullptr;
  SQLTools* budget = nullptr;
  FieldMap formFields;     // the current form
  FieldMap sessionFields;  // the session store
  std::string workingDirectory;
  // The user who logged in during this run; empty until a login succeeds and
  // again after the run's login has ended.
  std::string loggedInUser;
};

// Fills the current form from a query string "?a=1&b=2". Names and values
// are split at "&" and the first "=" first, then their %XX sequences are
// decoded (links write Chinese text, blanks and "&" that way). Pieces without
// "=", or starting with it, are skipped; empty params leave the form as it was.
void loadQueryFields(FieldMap& formFields, const std::string& params);

// Everything one route may use while it handles one call.
class RouteContext {
 public:
  RouteContext(BridgeState& state, const BeanCall& call, PageDocument& document)
      : state_(state), call_(call), document_(document) {}

  const std::string& page() const { return call_.page; }
  const std::string& params() const { return call_.params; }

  // R(title): the current form is replaced by the form of the titled page.
  FieldMap readForm(const std::string& title);
  FieldMap readForm() { return readForm(page()); }
  // Q: the current form is loaded from the params query string.
  FieldMap loadQuery();
  // C and S: copies of the current form and of the session store.
  FieldMap form() const { return state_.formFields; }
  FieldMap session() const { return state_.sessionFields; }
  // f[K] and s[K]: a missing key is added with an empty value.
  std::string f(const std::string& key) { return state_.formFields[key]; }
  std::string s(const std::string& key) { return state_.sessionFields[key]; }
  // s[K] = f[K2]
  void copyToSession(const std::string& key, const std::string& formKey);
  FieldMap& formFields() { return state_.formFields; }
  FieldMap& sessionFields() { return state_.sessionFields; }

  // into E, wrap E ("<div id=E>" + html + "</div>" into E), field F := v.
  bool into(const std::string& title, const std::string& id, const std::string& html);
  bool wrap(const std::string& title, const std::string& id, const std::string& html);
  bool field(const std::string& title, const std::string& name, const std::string& value);
  PageDocument& document() { return document_; }
  // Shows an address of the page view's server in a new window (reports, help).
  void open(const std::string& address) { opened_ = address; }
  const std::string& opened() const { return opened_; }

  SQLTools& quota() { return *state_.quota; }
  SQLTools& budget() { return *state_.budget; }
  const std::string& workingDirectory() const { return state_.workingDirectory; }
  const std::string& loggedInUser() const { return state_.loggedInUser; }
  void logIn(const std::string& user) { state_.loggedInUser = user; }

 private:
  BridgeState& state_;
  const BeanCall& call_;
  PageDocument& document_;
  std::string opened_;
};

using RouteHandler = std::function<bool(RouteContext&)>;

struct MethodRoute {
  std::string method;
  RouteHandler handler;
};

// The routes of every bean, beans in routing order, methods in the order
// their files add them. Names compare exactly (byte-wise, case-sensitive).
class RouteTable {
 public:
  RouteTable();
  // Appends methods to a bean of kBeanOrder; any other name is a programming
  // error and throws while the table is built.
  void bean(const std::string& name, std::vector<MethodRoute> methods);
  // None when no bean or no method of that bean has the name.
  const RouteHandler* find(const std::string& bean, const std::string& method) const;

 private:
  std::vector<std::pair<std::string, std::vector<MethodRoute>>> beans_;
};

const RouteTable& routeTable();

void addShellRoutes(RouteTable& table);
void addQuotaRoutes(RouteTable& table);
void addRegisterRoutes(RouteTable& table);
void addWorkbookRoutes(RouteTable& table);
void addMaintenanceRoutes(RouteTable& table);
void addBudgetRoutes(RouteTable& table);
void addBatchRoutes(RouteTable& table);
void addReportRoutes(RouteTable& table);

// The address under which the page server shows a file that a bean wrote
// into the working directory (reports, exports), relative to the pages.
constexpr const char* kWorkFilesAddress = "files/";

}  // namespace qw
