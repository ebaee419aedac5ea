#include "bridge/Routes.h"
#include "registers/Login.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

const char* const kPasswordPage = "passwd.htm";

// Category lists are the tables b_lb1 ... b_lb5; the list number comes from
// the page, so only those five names are ever built.
bool categoryList(const std::string& params) { return params.size() == 1 && params[0] >= '1' && params[0] <= '5'; }

void addLoginRoutes(RouteTable& table) {
  auto changeRoute = [](bool (Login::*operation)(const FieldMap&, std::string&)) {
    return [operation](RouteContext& call) {
      FieldMap form = call.readForm(kPasswordPage);
      std::string message;
      bool done = (Login(call.budget()).*operation)(form, message);
      call.field(kPasswordPage, "message", message);
      return done;
    };
  };
  table.bean("Login", {
      {"loginCheck", [](RouteContext& call) { return Login(call.budget()).loginCheck(call.params()); }},
      {"option",
       [](RouteContext& call) {
         call.into(kPasswordPage, "userList3", Login(call.budget()).userList());
         std::string list = Renderers(call.budget()).getSelect("SELECT USERNAME,USERNAME FROM ACL", "USER4", " size=1 ");
         call.into(kPasswordPage, "userList4", "<div id='USER4'>" + list + "</div>");
         return false;
       }},
      {"insert", changeRoute(&Login::insert)},
      {"update", changeRoute(&Login::update)},
      {"del", changeRoute(&Login::del)},
      {"hasUsers", [](RouteContext& call) { return Login(call.budget()).hasUsers(); }},
      // The login page has no frames: its form travels as the top document.
      {"firstUser",
       [](RouteContext& call) {
         call.formFields() = call.document().readTopForm();
         std::string message;
         bool done = Login(call.budget()).firstUser(call.form(), message);
         call.document().setTopFieldValue("message", message);
         return done;
       }},
  });
}

void addCategoryRoutes(RouteTable& table) {
  table.bean("LB", {
      {"option",
       [](RouteContext& call) {
         if (!categoryList(call.params())) return false;
         std::string list = Renderers(call.budget()).getSelect("select lb,lb from b_lb" + call.params(), "LB", " size=16 ");
         call.into(call.page(), "divLB", "<div id='divLB'>" + list + "</div>");
         return false;
       }},
      {"option2",
       [](RouteContext& call) {
         const std::string& n = call.params();
         if (!categoryList(n)) return false;
         std::string list = Renderers(call.budget()).getSelect("select lb,lb from b_lb" + n, "LB" + n, " size=1 ");
         call.into(call.page(), "lb" + n + "Div", "<div id='lb" + n + "Div'>" + list + "</div>");
         return false;
       }},
      {"add",
       [](RouteContext& call) {
         call.readForm();
         if (!categoryList(call.params()) || call.f("LB2").empty()) return false;
         return call.budget().execute("insert into b_lb" + call.params() + " values('" + sqlEscape(call.f("LB2")) + "')");
       }},
      {"del",
       [](RouteContext& call) {
         call.readForm();
         if (!categoryList(call.params())) return false;
         return call.budget().execute("delete from b_lb" + call.params() + " where lb='" + sqlEscape(call.f("LB")) + "'");
       }},
  });
}

// The XML text editor: show and save the document of one named row.
RouteHandler showXmlRoute(SQLTools& (RouteContext::*database)(), const std::string& table) {
  return [database, table](RouteContext& call) {
    call.field(call.page(), "XML_TEXT2", (call.*database)().getXml(table, call.params()));
    return false;
  };
}

RouteHandler saveXmlRoute(SQLTools& (RouteContext::*database)(), const std::string& table) {
  return [database, table](RouteContext& call) {
    call.readForm();
    std::string xml = call.f("XML_TEXT");
    for (const char* breakText : {"\n", "\r", "\r\n", "\t"}) xml = replaceAll(xml, breakText, "");
    return (call.*database)().setXml(table, call.params(), xml);
  };
}

void addDatabaseToolRoutes(RouteTable& table) {
  table.bean("SQLTools", {
      {"showXMLde", showXmlRoute(&RouteContext::quota, "B_XML")},
      {"showXMLys", showXmlRoute(&RouteContext::budget, "B_XML2")},
      {"saveXMLde", saveXmlRoute(&RouteContext::quota, "B_XML")},
      {"saveXMLys", saveXmlRoute(&RouteContext::budget, "B_XML2")},
  });
}

void addSessionRoutes(RouteTable& table) {
  table.bean("session", {
      {"set",
       [](RouteContext& call) {
         for (const auto& [key, value] : call.formFields()) call.sessionFields()[key] = value;
         return false;
       }},
      {"ysMsg",
       [](RouteContext& call) {
         call.into(call.page(), "msgDiv", "<div id=msgDiv>" + htmlEscape(call.s("LIST")) + "</div>");
         return false;
       }},
  });
}

// The budget-run selector of an item page: the runs of one budget line.
RouteHandler budgetRunRoute(const std::string& itemTable) {
  return [itemTable](RouteContext& call) {
    call.loadQuery();
    call.copyToSession("scrollB", "scrollB");
    call.copyToSession("LnB", "LnB");
    std::string sql = "select yscs,ysnf||'|'||yslb||'|'||ysmc||'|'||gcdm||'|'||yscs from " + itemTable +
                      " where ysnf='" + sqlEscape(call.s("YSNF")) + "' and yslb='" + sqlEscape(call.f("yslb")) +
                      "' and ysmc='" + sqlEscape(call.f("ysmc")) + "' and gcdm='" + sqlEscape(call.f("leaf")) +
                      "' order by yscs";
    std::string html =
        "<div id=YscsDiv style='height:25px;width:80%;BORDER: black 1px solid #909090;'>选择预算次数：&nbsp;&nbsp;" +
        Renderers(call.budget()).getSelect(sql, "YSCS2", " size=1 onchange=getMenu()") + "</div>";
    call.into(call.page(), "YscsDiv", html);
    return false;
  };
}

}  // namespace

void addShellRoutes(RouteTable& table) {
  addLoginRoutes(table);
  addCategoryRoutes(table);
  addDatabaseToolRoutes(table);
  addSessionRoutes(table);
  table.bean("YsFy", {{"getYscs", budgetRunRoute("b_ys_fyb")}});
  table.bean("YsGzl", {{"getYscs", budgetRunRoute("b_ys_gzlb")}});
}

}  // namespace qw
