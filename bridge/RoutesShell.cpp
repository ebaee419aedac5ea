#include <sys/stat.h>

#include <ctime>

#include "bridge/Routes.h"
#include "quota/Definition.h"
#include "registers/Login.h"
#include "registers/XmlTree.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

const char* const kPasswordPage = "passwd.htm";

// Category lists are the tables b_lb1 ... b_lb5; the list number comes from
// the page, so only those five names are ever built.
bool categoryList(const std::string& params) { return params.size() == 1 && params[0] >= '1' && params[0] <= '5'; }

const char* const kCategoryCaptions[] = {"类别一", "类别二", "类别三", "类别四", "材料类别"};

// Why a new entry cannot join category list n, or empty when it can. Entries
// are named without blanks around them (the database would take "住宅 " for
// "住宅"), hold no "|" (a register row travels to its page as one text split
// at "|") and stand in their list once.
std::string categoryRefusal(SQLTools& budget, const std::string& n, const std::string& entry) {
  std::string caption = kCategoryCaptions[n[0] - '1'];
  if (entry.empty()) return "请输入" + caption + "名称！";
  if (entry.find('|') != std::string::npos) return caption + "名称中不能含有“|”，请重新输入...";
  if (toNumber(budget.getValue("select count(*) from b_lb" + n + " where lb=" + sqlQuote(entry))).sign() > 0)
    return "“" + entry + "”已经在列表中！";
  return "";
}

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
      // A successful check is the run's login; a failed one leaves it as it was.
      {"loginCheck",
       [](RouteContext& call) {
         if (!Login(call.budget()).loginCheck(call.params())) return false;
         call.logIn(Login::loginName(call.params()));
         return true;
       }},
      // Pages without bean calls of their own ask this on load: before a login
      // the bridge refuses it and the page set goes to the login page.
      {"loggedIn", [](RouteContext&) { return true; }},
      {"option",
       [](RouteContext& call) {
         call.into(kPasswordPage, "userList3", Login(call.budget()).userList());
         std::string list = Renderers(call.budget()).getSelect("SELECT USERNAME,USERNAME FROM ACL", "USER4", " size=1 ");
         call.into(kPasswordPage, "userList4", "<div id='USER4'>" + list + "</div>");
         return false;
       }},
      {"insert", changeRoute(&Login::insert)},
      {"update", changeRoute(&Login::update)},
      {"del",
       [](RouteContext& call) {
         FieldMap form = call.readForm(kPasswordPage);
         std::string message;
         bool done = Login(call.budget()).del(form, call.loggedInUser(), message);
         call.field(kPasswordPage, "message", message);
         return done;
       }},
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
      // The outcome also goes into the page's hidden field "message".
      {"add",
       [](RouteContext& call) {
         call.readForm();
         if (!categoryList(call.params())) return false;
         std::string entry = trim(call.f("LB2"));
         std::string refusal = categoryRefusal(call.budget(), call.params(), entry);
         bool added =
             refusal.empty() && call.budget().execute("insert into b_lb" + call.params() + " values(" + sqlQuote(entry) + ")");
         call.field(call.page(), "message", !refusal.empty() ? refusal : added ? "增加成功！" : "增加失败！");
         return added;
       }},
      {"del",
       [](RouteContext& call) {
         call.readForm();
         if (!categoryList(call.params())) return false;
         return call.budget().execute("delete from b_lb" + call.params() + " where lb='" + sqlEscape(call.f("LB")) + "'");
       }},
  });
}

// "%Y年%m月%d日  %H:%M:%S" of the file's last write, local time; empty when
// the time cannot be converted.
std::string lastWriteTime(const struct stat& info) {
  struct tm local {};
  if (!localtime_r(&info.st_mtime, &local)) return "";
  char text[64];
  return std::strftime(text, sizeof text, "%Y年%m月%d日  %H:%M:%S", &local) ? text : "";
}

// The ten backup slots of one database as options, used or not.
std::string backupSlotOptions(const std::string& workingDirectory, const std::string& prefix) {
  TextList numerals = split("一,二,三,四,五,六,七,八,九,十", ',');
  std::string options;
  for (int slot = 1; slot <= 10; ++slot) {
    std::string file = prefix + std::to_string(slot) + ".fdb";
    std::string path = workingDirectory + "/db/" + file;
    std::string label = "备份" + numerals[slot - 1];
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      label += " (备份时间：" + lastWriteTime(info) + ")";
    } else {
      label += " (未使用)";
    }
    options += "<option value='" + file + "'>" + label + "</option>";
  }
  return options;
}

RouteHandler backupSlotRoute(const std::string& prefix, const std::string& name) {
  return [prefix, name](RouteContext& call) {
    std::string options = backupSlotOptions(call.workingDirectory(), prefix);
    for (const std::string& kind : {std::string("bf"), std::string("re")}) {
      std::string div = kind + name + "Div";
      call.into(call.page(), div,
                "<div id=" + div + "><select size=10 id=" + kind + name + "List>" + options + "</select></div>");
    }
    return false;
  };
}

// The XML text editor: show and save the document of one named row.
RouteHandler showXmlRoute(SQLTools& (RouteContext::*database)(), const std::string& table) {
  return [database, table](RouteContext& call) {
    call.field(call.page(), "XML_TEXT2", (call.*database)().getXml(table, call.params()));
    return false;
  };
}

const char* const kNotATree =
    "保存失败：树文档的根元素须为 tree，其下只能是带 name 和 dm 属性的 node 元素，最多九级。";
const char* const kNotADefinition =
    "保存失败：这不是可以计算的定额定义（根元素 tree 须有 tree-type；base 定义须有输入项、输出项、特殊条件和两个计算步骤）。";
const char* const kNoSuchRow = "保存失败：没有这个文档，请重新读取后再保存。";
const char* const kSaved = "保存成功！";

// The document must be one its readers can use: a tree for a tree row, a
// definition the engine can read for a definition row. Anything else is
// refused before anything is stored, with the reason in field "message".
RouteHandler saveXmlRoute(SQLTools& (RouteContext::*database)(), const std::string& table,
                          bool (*readable)(const std::string&), const char* unreadable) {
  return [database, table, readable, unreadable](RouteContext& call) {
    call.readForm();
    std::string xml = call.f("XML_TEXT");
    for (const char* breakText : {"\n", "\r", "\r\n", "\t"}) xml = replaceAll(xml, breakText, "");
    bool saved = false;
    std::string message = unreadable;
    if (readable(xml)) {
      saved = (call.*database)().setXml(table, call.params(), xml);
      message = saved ? kSaved : kNoSuchRow;
    }
    call.field(call.page(), "message", message);
    return saved;
  };
}

void addDatabaseToolRoutes(RouteTable& table) {
  table.bean("SQLTools", {
      {"getYsFiles", backupSlotRoute("ys_bak", "Ys")},
      {"getDeFiles", backupSlotRoute("de_bak", "De")},
      {"showXMLde", showXmlRoute(&RouteContext::quota, "B_XML")},
      {"showXMLys", showXmlRoute(&RouteContext::budget, "B_XML2")},
      {"saveXMLde", saveXmlRoute(&RouteContext::quota, "B_XML", isReadableDefinition, kNotADefinition)},
      {"saveXMLys", saveXmlRoute(&RouteContext::budget, "B_XML2", isTreeDocument, kNotATree)},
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
