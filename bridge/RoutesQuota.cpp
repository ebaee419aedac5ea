#include "bridge/Routes.h"
#include "quota/DeCustom.h"
#include "quota/XmlWorkFlow.h"

namespace qw {

namespace {

constexpr const char* kTestPage = "de_test.htm";
constexpr const char* kTableStart =
    "<table border=1 cellspacing=0 cellpadding=0 bordercolordark=#FFFFFF bordercolor=#9DB8E3 width=95%>";

using DefinitionList = std::string (DeCustom::*)();

MethodRoute definitionSelectRoute(const std::string& method, DefinitionList list) {
  return {method, [list](RouteContext& call) {
            DeCustom bean(call.quota(), call.budget());
            call.wrap(call.page(), "gcDiv", (bean.*list)());
            return false;
          }};
}

}  // namespace

// Quota customisation, browsing and the quota test page.
void addQuotaRoutes(RouteTable& table) {
  table.bean("DeCustom", {
      definitionSelectRoute("optionBase", &DeCustom::optionBase),
      definitionSelectRoute("optionALL", &DeCustom::optionALL),
  });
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
