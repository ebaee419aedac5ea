/*
 * Registers the DeCustom and XmlWorkFlow routes on the route table. Each handler builds a fresh
 * DeCustom or XmlWorkFlow from the context's quota and budget databases and often reads a page
 * form first. It then calls one member and writes the result back into a page field, a fragment or
 * a wrapped list. Three builders cover the routes that share a shape: customisation, row change
 * and definition select. Changing routes answer with the member's success, and routes that only
 * render answer false.
 */
#include "bridge/Routes.h"
#include "quota/DeCustom.h"
#include "quota/XmlWorkFlow.h"

namespace qw {

namespace {

// Pages named outright because some routes write into them by name rather than into call.page().
constexpr const char* kTestPage = "de_test.htm";
constexpr const char* kRulePage = "de_tree_select.htm";
constexpr const char* kDataPage = "de_data_select.htm";
// Opening tag shared by getWhere, getInputTab and getResultTab; each closes it with
// "</table></div>" after the rows.
constexpr const char* kTableStart =
    "<table border=1 cellspacing=0 cellpadding=0 bordercolordark=#FFFFFF bordercolor=#9DB8E3 width=95%>";

using DefinitionList = std::string (DeCustom::*)();
using Customisation = bool (DeCustom::*)(const FieldMap&, std::string&);
using RowChange = bool (DeCustom::*)(const FieldMap&, const std::string&);

// A customisation page: its form is read, the bean's message goes into its
// field "message". The base pages also hand over the working directory.
MethodRoute customisationRoute(const std::string& method, Customisation customise, const char* page,
                               bool withWorkingDirectory) {
  // Captures by value, so the member pointer, page name and flag stay valid after
  // customisationRoute returns.
  return {method, [=](RouteContext& call) {
            FieldMap form = call.readForm(page);
            // The working directory overwrites any "exePath" the form itself sent.
            if (withWorkingDirectory) form["exePath"] = call.workingDirectory();
            std::string message;
            // A new bean per call, so no state carries from one route call to the next.
            bool done = (DeCustom(call.quota(), call.budget()).*customise)(form, message);
            // Written whether or not the customisation succeeded, so a refusal still shows its
            // reason on the page.
            call.field(page, "message", message);
            return done;
          }};
}

MethodRoute rowChangeRoute(const std::string& method, RowChange change) {
  return {method, [change](RouteContext& call) {
            FieldMap form = call.readForm();
            // The call's params go unchanged as the member's second argument, beside the form.
            return (DeCustom(call.quota(), call.budget()).*change)(form, call.params());
          }};
}

MethodRoute definitionSelectRoute(const std::string& method, DefinitionList list) {
  return {method, [list](RouteContext& call) {
            DeCustom bean(call.quota(), call.budget());
            // The bean's list goes into "gcDiv" of the calling page; the route answers false since
            // nothing changed.
            call.wrap(call.page(), "gcDiv", (bean.*list)());
            return false;
          }};
}

}  // namespace

// Quota customisation, browsing and the quota test page.
void addQuotaRoutes(RouteTable& table) {
  table.bean("DeCustom", {
      customisationRoute("customDj", &DeCustom::customDj, "de_base2.htm", true),
      {"tmp", [](RouteContext& call) { return DeCustom(call.quota(), call.budget()).tmp(); }},
      customisationRoute("customDj2", &DeCustom::customDj2, "de_clone.htm", false),
      customisationRoute("customDj3", &DeCustom::customDj3, "de_sfee.htm", false),
      customisationRoute("customGzl", &DeCustom::customGzl, "gzl_base2.htm", true),
      customisationRoute("customGzl2", &DeCustom::customGzl2, "gzl_clone.htm", false),
      definitionSelectRoute("optionBase", &DeCustom::optionBase),
      definitionSelectRoute("optionALL", &DeCustom::optionALL),
      {"selectDe",
       [](RouteContext& call) {
         FieldMap form = call.readForm(kRulePage);
         std::string html = DeCustom(call.quota(), call.budget()).selectDe(form);
         // The fragment carries the id treeView again, the same name given as the target.
         call.into(kRulePage, "treeView", "<div id=treeView width='98%'>" + html + "</div>");
         return false;
       }},
      {"getWhere",
       [](RouteContext& call) {
         FieldMap form = call.readForm(kDataPage);
         std::string rows = DeCustom(call.quota(), call.budget()).getWhere(form);
         // The bean returns only rows; the table opening and closing are added here.
         call.into(kDataPage, "pMenu", "<div id=pMenu>" + std::string(kTableStart) + rows + "</table></div>");
         return false;
       }},
      {"deSelect",
       [](RouteContext& call) {
         // Uses the form the context already holds instead of reading one from a page.
         QuotaSelection selection = DeCustom(call.quota(), call.budget()).deSelect(call.form());
         call.into(call.page(), "main", selection.html);
         // The selection's SQL goes into the page's "SQL" field beside the rendered result.
         call.field(call.page(), "SQL", selection.sql);
         return false;
       }},
      {"insertPL",
       [](RouteContext& call) {
         FieldMap form = call.readForm();
         std::string message;
         // insertPL gets the working directory as well as the form.
         bool done = DeCustom(call.quota(), call.budget()).insertPL(form, call.workingDirectory(), message);
         call.field(call.page(), "message", message);
         return done;
       }},
      {"deEdit",
       [](RouteContext& call) {
         FieldMap form = call.readForm();
         call.into(call.page(), "main", DeCustom(call.quota(), call.budget()).deEdit(form));
         return false;
       }},
      rowChangeRoute("update", &DeCustom::update),
      rowChangeRoute("del", &DeCustom::del),
      {"deDrop", [](RouteContext& call) { return DeCustom(call.quota(), call.budget()).deDrop(call.params()); }},
  });
  // Both evaluation routes read and write the test page by name, whatever page made the call.
  table.bean("XmlWorkFlow", {
      {"getInputTab",
       [](RouteContext& call) {
         XmlWorkFlow engine(call.quota(), call.budget());
         std::string rows = engine.getInputTab(call.readForm(kTestPage));
         call.into(kTestPage, "pMenu", "<div id=pMenu>" + std::string(kTableStart) + rows + "</table></div>");
         return false;
       }},
      {"getResultTab",
       [](RouteContext& call) {
         XmlWorkFlow engine(call.quota(), call.budget());
         std::string rows = engine.getResultTab(call.readForm(kTestPage));
         call.into(kTestPage, "deResult", "<div id=deResult>" + std::string(kTableStart) + rows + "</table></div>");
         // The page shows what went wrong when the evaluation did not end normally.
         call.field(kTestPage, "message", engine.message());
         return false;
       }},
  });
}

}  // namespace qw
