/*
 * Registers routes for four reference trees (gc, zt, jfdw, yfdw) and for the DJJC budget register.
 * Each tree route builds an XmlTree for its list name and the budget database. Rendering routes
 * pass the fragment to deliver, which puts it into the page target the fragment names. add, del
 * and re answer with the tree's own result. DJJC routes build a DJJC per call and write messages,
 * lists or grids back into the calling page.
 */
#include "bridge/Routes.h"
#include "registers/DJJC.h"
#include "registers/XmlTree.h"

namespace qw {

namespace {

// A rendering that produced nothing (an unreadable tree) leaves the page as it is.
void deliver(RouteContext& call, const PageFragment& fragment) {
  // An empty fragment skips into entirely, so the page keeps what it showed.
  if (!fragment.html.empty()) call.into(call.page(), fragment.target, fragment.html);
}

using Rendering = PageFragment (XmlTree::*)(const std::string&) const;

// The list name is copied into the handler, so each tree's routes stay bound to their own list.
MethodRoute renderRoute(const std::string& list, const std::string& method, Rendering rendering) {
  return {method, [list, rendering](RouteContext& call) {
            deliver(call, (XmlTree(list, call.budget()).*rendering)(call.params()));
            return false;
          }};
}

// The routes every tree offers; gc and zt add their path selects, gc its
// fee-item levels and all-item select.
std::vector<MethodRoute> treeRoutes(const std::string& list) {
  // Every list gets isLand, option, option2, optionPoint, add, del and re, which is seven routes.
  // gc adds option3, optionLeaf and optionAllDms for ten, and zt adds optionLeaf for eight.
  std::vector<MethodRoute> routes = {
      {"isLand",
       [list](RouteContext& call) {
         deliver(call, XmlTree(list, call.budget()).isLand());
         return false;
       }},
      renderRoute(list, "option", &XmlTree::option),
      renderRoute(list, "option2", &XmlTree::option2),
  };
  if (list == "gc") routes.push_back(renderRoute(list, "option3", &XmlTree::option3));
  if (list == "gc" || list == "zt") routes.push_back(renderRoute(list, "optionLeaf", &XmlTree::optionLeaf));
  if (list == "gc") routes.push_back(renderRoute(list, "optionAllDms", &XmlTree::optionAllDms));
  routes.push_back(renderRoute(list, "optionPoint", &XmlTree::optionPoint));
  routes.push_back({"add", [list](RouteContext& call) {
                      // The form is read from the list's own page, e.g. "gc.htm", so the f() calls
                      // below see its GCXM fields; the returned map itself is unused.
                      call.readForm(list + ".htm");
                      return XmlTree(list, call.budget()).addItem(call.f("GCXM"), call.f("GCXM2"));
                    }});
  routes.push_back({"del", [list](RouteContext& call) { return XmlTree(list, call.budget()).deleteItem(call.params()); }});
  routes.push_back({"re", [list](RouteContext& call) { return XmlTree(list, call.budget()).undoTree(); }});
  return routes;
}

using RegisterChange = bool (DJJC::*)(const FieldMap&, std::string&);

// Gives only a handler, not a MethodRoute; the route name is paired with it in the DJJC table.
RouteHandler registerChangeRoute(RegisterChange change) {
  return [change](RouteContext& call) {
    FieldMap form = call.readForm();
    std::string message;
    bool done = (DJJC(call.budget()).*change)(form, message);
    // The message is written even when the change fails, so the page shows why.
    call.field(call.page(), "message", message);
    return done;
  };
}

}  // namespace

// Reference trees and the budget register.
void addRegisterRoutes(RouteTable& table) {
  // Each list name registers its own bean with its own route vector.
  for (const char* list : {"gc", "zt", "jfdw", "yfdw"}) table.bean(list, treeRoutes(list));
  table.bean("DJJC", {
      {"save", registerChangeRoute(&DJJC::save)},
      {"del", registerChangeRoute(&DJJC::del)},
      {"getList",
       [](RouteContext& call) {
         call.readForm();
         // YSNF comes from the form read just above; the params go along as the third argument.
         call.wrap(call.page(), "listDiv", budgetNameList(call.budget(), call.f("YSNF"), call.params()));
         return false;
       }},
      {"search",
       [](RouteContext& call) {
         std::string row = DJJC(call.budget()).search(call.readForm());
         // An empty search result leaves the message field untouched.
         if (!row.empty()) call.field(call.page(), "message", row);
         return false;
       }},
      {"select",
       [](RouteContext& call) {
         std::string grid = DJJC(call.budget()).select(call.form());
         // An empty grid leaves "main" as it was.
         if (!grid.empty()) call.into(call.page(), "main", grid);
         return false;
       }},
  });
}

}  // namespace qw
