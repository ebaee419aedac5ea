// Routes of batch entry (AutoCount): the item list of a class, the hand-entry
// forms and the multi-row grid with its two stores.
#include "batch/AutoCount.h"
#include "bridge/Routes.h"

namespace qw {

namespace {

// The form field the batch pages show their messages in.
constexpr const char* kMessageField = "msg";

// An item link of the batch list opened this page: the item and the list's
// place go into the session.
void keepClickedItem(RouteContext& call) {
  call.loadQuery();
  call.copyToSession("scrollB", "scrollB");
  call.copyToSession("LnB", "LnB");
  call.copyToSession("GCDM", "leaf");
  call.copyToSession("YSMC", "ysmc");
}

RouteHandler inputMenuRoute(std::string (AutoCount::*menu)(const std::string&)) {
  return [menu](RouteContext& call) {
    keepClickedItem(call);
    call.wrap(call.page(), "menuDiv", (AutoCount(call.quota(), call.budget()).*menu)(call.f("leaf")));
    return false;
  };
}

// insertPL and updatePL: the posted grid of the page, the item and budget
// from the session, the kind of item as params.
RouteHandler storeRoute(bool (AutoCount::*store)(const std::string&, const std::string&, const std::string&,
                                                 const std::string&, const std::string&, const FieldMap&,
                                                 std::string&)) {
  return [store](RouteContext& call) {
    FieldMap form = call.readForm();
    std::string message;
    bool stored = (AutoCount(call.quota(), call.budget()).*store)(call.params(), call.s("GCDM"), call.s("YSLB"),
                                                                   call.s("YSMC"), call.s("YSNF"), form, message);
    call.field(call.page(), kMessageField, message);
    return stored;
  };
}

}  // namespace

void addBatchRoutes(RouteTable& table) {
  table.bean("AutoCount", {
      {"getAutoList",
       [](RouteContext& call) {
         call.into(call.page(), "treeDiv", AutoCount(call.quota(), call.budget()).getAutoList(call.session()));
         call.field(call.page(), "scrollB", call.s("scrollB"));
         call.field(call.page(), "LnB", call.s("LnB"));
         return false;
       }},
      {"getInputFyMenu", inputMenuRoute(&AutoCount::getInputFyMenu)},
      {"getInputGzlMenu", inputMenuRoute(&AutoCount::getInputGzlMenu)},
      {"getMultiDH",
       [](RouteContext& call) {
         call.loadQuery();
         call.wrap(call.page(), "dhDiv", AutoCount(call.quota(), call.budget()).getMultiDH(call.f("jsp"), call.f("leaf")));
         return false;
       }},
      {"getMultiList",
       [](RouteContext& call) {
         keepClickedItem(call);
         std::string html = AutoCount(call.quota(), call.budget()).getMultiList(call.f("jsp"), call.f("leaf"));
         call.wrap(call.page(), "menuDiv", html);
         return false;
       }},
      {"getMultiList2",
       [](RouteContext& call) {
         keepClickedItem(call);
         std::string html = AutoCount(call.quota(), call.budget())
                                .getMultiList2(call.f("jsp"), call.f("leaf"), call.s("YSMC"), call.s("YSLB"), call.s("YSNF"));
         call.wrap(call.page(), "menuDiv", html);
         return false;
       }},
      {"insertPL", storeRoute(&AutoCount::insertPL)},
      {"updatePL", storeRoute(&AutoCount::updatePL)},
  });
}

}  // namespace qw
