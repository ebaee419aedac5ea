// Routes of the budget item beans: fee items (YsFy), workload items (YsGzl)
// and budget copy and parameters (YsCopy).
#include "bridge/Routes.h"
#include "budget/YsCopy.h"
#include "budget/YsFy.h"
#include "budget/YsGzl.h"

namespace qw {

namespace {

// The form field every item page shows its quick entry messages in.
constexpr const char* kMessageField = "msg";

// The quick entry routes: the page's form, the budget line from the session
// (its level-1 class under classKey), the message into "msg".
template <typename Bean>
RouteHandler quickEntryRoute(bool (Bean::*entry)(FieldMap, const std::string&, const std::string&, const std::string&,
                                                 const std::string&, const std::string&, const std::string&, TextList,
                                                 std::string&),
                             const char* classKey) {
  // Each call builds a fresh Bean on the two databases; only the member pointer and class key are
  // captured.
  return [entry, classKey](RouteContext& call) {
    // readForm also replaces the current form in the state with the page's form.
    FieldMap form = call.readForm();
    std::string message;
    bool stored = (Bean(call.quota(), call.budget()).*entry)(form, "0", call.s(classKey), call.s("GCDM"),
                                                            call.s("YSLB"), call.s("YSMC"), call.s("YSNF"), {}, message);
    // field records a write only when the page has a text or hidden input named msg; otherwise the
    // message is dropped and the result is still returned.
    call.field(call.page(), kMessageField, message);
    return stored;
  };
}

// Copy and delete: the page's form; the outcome's text into "msg".
RouteHandler partRoute(CopyStatus (YsCopy::*change)(const FieldMap&), CopyStatus done) {
  return [change, done](RouteContext& call) {
    FieldMap form = call.readForm();
    CopyStatus status = (YsCopy(call.quota(), call.budget()).*change)(form);
    call.field(call.page(), kMessageField, copyMessage(status));
    // The page gets true only for the expected outcome; a DataCopy answering Deleted returns
    // false.
    return status == done;
  };
}

// The item link of a list page opened this page: keep the list's place.
void keepListPlace(RouteContext& call) {
  // copyToSession reads the current form, so callers load the query or form first.
  call.copyToSession("scrollB", "scrollB");
  call.copyToSession("LnB", "LnB");
}

// The routes fee items and workload items share: the two beans differ in
// their level-1 class key of the session ("GC1" or "GZL1"), not in shape.
template <typename Bean>
std::vector<MethodRoute> itemRoutes(const char* classKey) {
  return {
      {"getLeafList",
       [](RouteContext& call) {
         // Listing routes return false as the page result; their output travels only through the
         // recorded ops.
         call.into(call.page(), "treeDiv", Bean(call.quota(), call.budget()).getLeafList(call.session()));
         call.field(call.page(), "scrollB", call.s("scrollB"));
         call.field(call.page(), "LnB", call.s("LnB"));
         return false;
       }},
      {"getInsMenu",
       [](RouteContext& call) {
         call.wrap(call.page(), "menuDiv", Bean(call.quota(), call.budget()).getInsMenu(call.form(), call.session()));
         return false;
       }},
      {"getInsMenu3",
       [](RouteContext& call) {
         // Loading the query first lets keepListPlace copy the clicked link's scroll and line
         // values.
         call.loadQuery();
         keepListPlace(call);
         std::string html =
             Bean(call.quota(), call.budget()).getInsMenu3(call.f("leaf"), call.f("ysmc"), call.f("yslb"), call.s("YSNF"));
         call.wrap(call.page(), "menuDiv", html);
         return false;
       }},
      {"getInsParams",
       [classKey](RouteContext& call) {
         call.loadQuery();
         keepListPlace(call);
         // GCDM and YSMC stay in the session for the later quick entry routes, which read them
         // back with s().
         call.copyToSession("GCDM", "leaf");
         call.copyToSession("YSMC", "ysmc");
         std::string html = Bean(call.quota(), call.budget())
                                .getInsParams(call.f("leaf"), call.s(classKey), call.f("ysmc"), call.f("yslb"), call.s("YSNF"));
         call.wrap(call.page(), "menuDiv", html);
         return false;
       }},
      {"getUpdParams",
       [classKey](RouteContext& call) {
         // The return value is dropped; the call matters because it refreshes the current form
         // that f("YSCS2") then reads.
         call.readForm();
         call.copyToSession("YSCS2", "YSCS2");
         // With YSCS2 "12" and a class key value "A" the bean gets "12|A".
         std::string html = Bean(call.quota(), call.budget()).getUpdParams(call.f("YSCS2") + "|" + call.s(classKey));
         call.wrap(call.page(), "menuDiv", html);
         return false;
       }},
      {"insert", [](RouteContext& call) { return Bean(call.quota(), call.budget()).insert(call.readForm(), {}); }},
      {"selectRow",
       [](RouteContext& call) {
         call.loadQuery();
         std::string html = Bean(call.quota(), call.budget())
                                .selectRow(call.f("yscs"), call.f("gcdm"), call.f("ysmc"), call.f("yslb"), call.f("ysnf"));
         call.wrap(call.page(), "mxDiv", html);
         return false;
       }},
      {"getUpdMenu",
       [](RouteContext& call) {
         // form() copies the current form as earlier calls left it; it is not re-read from the
         // page here.
         call.wrap(call.page(), "menuDiv", Bean(call.quota(), call.budget()).getUpdMenu(call.form(), call.session()));
         return false;
       }},
      {"getUpdMenu3",
       [](RouteContext& call) {
         call.readForm();
         std::string html = Bean(call.quota(), call.budget()).getUpdMenu3(call.f("YSCS2"));
         // Uses into with its own outer div so the style attribute is kept, which wrap would not
         // add.
         call.into(call.page(), "menuDiv", "<div id=menuDiv style='OVERFLOW: auto;height:80%;'>" + html + "</div>");
         return false;
       }},
      {"update", [](RouteContext& call) { return Bean(call.quota(), call.budget()).update(call.readForm()); }},
      {"delete", [](RouteContext& call) { return Bean(call.quota(), call.budget()).del(call.readForm()); }},
      {"select",
       [](RouteContext& call) {
         std::string sql;
         call.into(call.page(), "main", Bean(call.quota(), call.budget()).select(call.form(), sql));
         // The bean returns its query text through sql, which is shown in the page's SQL field.
         call.field(call.page(), "SQL", sql);
         return false;
       }},
  };
}

}  // namespace

void addBudgetRoutes(RouteTable& table) {
  table.bean("YsFy", itemRoutes<YsFy>("GC1"));
  // A second bean() call appends, so countFy, countFy3 and sum follow the shared item routes in
  // lookup order.
  table.bean("YsFy", {
      {"countFy", quickEntryRoute(&YsFy::countFy, "GC1")},
      {"countFy3", quickEntryRoute(&YsFy::countFy3, "GC1")},
      {"sum",
       [](RouteContext& call) {
         std::string sql;
         call.into(call.page(), "main", YsFy(call.quota(), call.budget()).sum(call.form(), sql));
         call.field(call.page(), "SQL", sql);
         return false;
       }},
  });
  // Same shape as YsFy; only the session class key differs.
  table.bean("YsGzl", itemRoutes<YsGzl>("GZL1"));
  table.bean("YsGzl", {
      {"countGzl", quickEntryRoute(&YsGzl::countGzl, "GZL1")},
      {"countGzl3", quickEntryRoute(&YsGzl::countGzl3, "GZL1")},
  });

  table.bean("YsCopy", {
      {"DataCopy", partRoute(&YsCopy::DataCopy, CopyStatus::Copied)},
      {"del", partRoute(&YsCopy::del, CopyStatus::Deleted)},
      {"parmTab",
       [](RouteContext& call) {
         call.into(call.page(), "treeDiv", YsCopy(call.quota(), call.budget()).parmTab(call.session()));
         call.field(call.page(), "scrollB", call.s("scrollB"));
         return false;
       }},
      {"getParmMenu",
       [](RouteContext& call) {
         call.loadQuery();
         // Each of the three query values is copied into the session under the same key.
         for (const char* key : {"scrollB", "gcdms", "mcs"}) call.copyToSession(key, key);
         call.wrap(call.page(), "parmDiv", YsCopy(call.quota(), call.budget()).getParmMenu(call.form()));
         return false;
       }},
      {"update",
       [](RouteContext& call) {
         FieldMap form = call.readForm();
         // The bean's answer is shown in reDiv and the page result is false whatever the update
         // did.
         call.wrap(call.page(), "reDiv", YsCopy(call.quota(), call.budget()).update(form, call.session()));
         return false;
       }},
  });
}

}  // namespace qw
