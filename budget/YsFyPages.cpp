// Fee items: the forms and listings of the fee work area.
#include <array>
#include <functional>

#include "budget/ParamForm.h"
#include "budget/YsFy.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// The condition fields of the query and sum pages, in the order they are
// written into the condition.
constexpr std::array kConditionFields = {"YSNF", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2", "YFDW3",
                                         "LB1",  "LB2",   "LB3",   "LB4",   "LB5",   "GC1",   "GC2",
                                         "GC3",  "GC4",   "GC5",   "GC6",   "GC7",   "GC8",   "GC9",  "YSLB"};
// The grouping columns the sum page offers.
constexpr std::array kGroupingFields = {"YSMC", "YSLB", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2", "YFDW3",
                                        "GC1",  "GC2",  "GC3",   "GC4",   "GC5",   "GC6",   "GC7",   "GC8",
                                        "GC9",  "LB1",  "LB2",   "LB3",   "LB4"};
constexpr const char* kContractorFees = "乙方";

// " where " + the filled conditions, or nothing when none is filled.
std::string filterOf(const FieldMap& form) {
  std::string condition;
  auto add = [&](const std::string& piece) { condition += (condition.empty() ? "" : " and ") + piece; };
  for (const char* field : kConditionFields) {
    std::string value = valueOf(form, field);
    if (!value.empty()) add(std::string(field) + "=" + sqlQuote(value));
  }
  std::string budget = valueOf(form, "LIST");
  if (!budget.empty()) add("YSMC=" + sqlQuote(budget));
  std::string supply = valueOf(form, "GYLB");
  if (supply == kContractorFees)
    add("GYLB!='甲供'");
  else if (!supply.empty())
    add("GYLB=" + sqlQuote(supply));
  return condition.empty() ? "" : " where " + condition;
}

bool offeredForGrouping(const std::string& field) {
  for (const char* offered : kGroupingFields)
    if (field == offered) return true;
  return false;
}

}  // namespace

ItemHeading YsFy::heading(const ItemKey& key) {
  return {key.ysnf, key.yslb, key.ysmc, key.yscs, key.gcdm, items_.levels(key.gcdm)};
}

StoredFee YsFy::storedItem(const ItemKey& key) {
  TextList r = budget_.getFirstRow("select DJ,DJDW,DEBH,GZLCS,GCCS,JSGS,FY,TZ_FY,TZ_XS,BZ,LB5,GYLB from B_YS_FYB" +
                                   key.where());
  r.resize(12);
  return {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]};
}

std::string YsFy::getLeafList(const FieldMap& session) {
  std::string gc1 = valueOf(session, "GC1");
  ItemListRequest request;
  XmlNode top = XMLTools::findNode(items_.tree().root(), "node", "name", "1." + gc1);
  TextMap treeTypes = quota_.getUpperMap("select gcdm,tree_type from b_xml");
  if (top) {
    std::function<void(XmlNode)> walk = [&](XmlNode parent) {
      for (XmlNode child : parent.children("node")) {
        if (child.child("node")) {
          walk(child);
          continue;
        }
        std::string code = XMLTools::getAttr(child, "dm");
        std::string type = valueOf(treeTypes, toUpper(code));
        request.leaves.codes.push_back(code);
        request.leaves.names.push_back(XMLTools::withoutLevel(XMLTools::getAttr(child, "name")));
        request.leaves.paths.push_back(XMLTools::pathOf(child));
        request.leaves.treeTypes.push_back(trim(type).empty() ? "input" : type);
      }
    };
    walk(top);
  }
  request.menuTypes = quota_.getUpperMap("select gcdm,menu_type from b_xml");
  request.sql = "select yslb,yscs,ys_fy from B_YS_FYB where ysmc=" + sqlQuote(valueOf(session, "LIST")) +
                " and gc1=" + sqlQuote(gc1) + " and yslb=" + sqlQuote(valueOf(session, "YSLB")) +
                " and ysnf=" + sqlQuote(valueOf(session, "YSNF")) + " and tree_type!='sfee'";
  request.notSummed = "DJ,YSCS,FY,TZ_FY,FY_XS";
  request.table = "B_YS_FYB";
  request.ysmc = valueOf(session, "LIST");
  request.yslb = valueOf(session, "YSLB");
  request.prefix = kFeeItems.pagePrefix;
  return Renderers(budget_).getItemList(request);
}

std::string YsFy::getInsParams(const std::string& code, const std::string& gc1, const std::string& ysmc,
                               const std::string& yslb, const std::string& ysnf) {
  return parameterForm(items_, workflow_, budget_, {code, gc1, ysmc, yslb, ysnf}, std::nullopt);
}

std::string YsFy::getUpdParams(const std::string& revisionAndClass) {
  TextList parts = split(revisionAndClass, '|');
  parts.resize(6);
  ItemKey key{parts[0], parts[1], parts[2], parts[3], parts[4]};
  TextList stored = budget_.getFirstRow("select gccs,gzlcs from B_YS_FYB" + key.where());
  stored.resize(2);
  TextMap pairs = storedPairs(stored[0]);
  for (const auto& [name, value] : storedPairs(stored[1])) pairs[name] = value;
  return parameterForm(items_, workflow_, budget_, {key.gcdm, parts[5], key.ysmc, key.yslb, key.ysnf}, pairs);
}

std::string YsFy::getInsMenu(const FieldMap& form, const FieldMap& session) {
  ItemKey key{valueOf(session, "YSNF"), valueOf(session, "YSLB"), valueOf(session, "YSMC"), valueOf(session, "GCDM"),
              ""};
  key.yscs = items_.nextRevision(key.ysnf, key.yslb, key.ysmc, key.gcdm);
  PricedItem priced = priceItem(form, key, valueOf(session, "GC1"));
  return renderInsMenu(heading(key), priced);
}

std::string YsFy::getUpdMenu(const FieldMap& form, const FieldMap& session) {
  ItemKey key = ItemKey::fromRevision(valueOf(session, "YSCS2"));
  PricedItem priced = priceItem(form, key, valueOf(session, "GC1"));
  return renderUpdMenu(heading(key), priced, storedItem(key));
}

std::string YsFy::getInsMenu3(const std::string& code, const std::string& ysmc, const std::string& yslb,
                              const std::string& ysnf) {
  ItemKey key{ysnf, yslb, ysmc, code, items_.nextRevision(ysnf, yslb, ysmc, code)};
  return renderInsMenu3(heading(key));
}

std::string YsFy::getUpdMenu3(const std::string& revision) {
  ItemKey key = ItemKey::fromRevision(revision);
  return renderUpdMenu3(heading(key), storedItem(key));
}

std::string YsFy::selectRow(const std::string& yscs, const std::string& gcdm, const std::string& ysmc,
                            const std::string& yslb, const std::string& ysnf) {
  ItemKey key{ysnf, yslb, ysmc, gcdm, yscs};
  std::string sql = "select ysnf,yslb,ysmc,yscs,gc1,gc2,gc3,gc4,gc5,gc6,gc7,gc8,gc9,lb5,gylb,lb6,lb7,lb8,dj,djdw,debh,"
                    "fy,tz_fy,tz_xs,ys_fy,fy_xs2,ys_fy2,gccs,gzlcs,jsgs,bz from B_YS_FYB" +
                    key.where();
  return Renderers(budget_).getRecordView(sql, "B_YS_FYB");
}

std::string YsFy::select(const FieldMap& form, std::string& sql) {
  sql = "select ysnf,yslb,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4,"
        "gc1,gc2,gc3,gc4,gc5,gc6,gc7,lb5,gylb,yscs,dj,djdw,fy,tz_fy,tz_xs,ys_fy,fy_xs2,ys_fy2,"
        "gccs,gzlcs,jsgs,bz from B_YS_FYB" +
        filterOf(form) + " order by ysnf,yslb,ysmc,gc1,gc2,gc3,gc4,gc5,yscs";
  return Renderers(budget_).getSumGrid(sql, "B_YS_FYB", "");
}

std::string YsFy::sum(const FieldMap& form, std::string& sql) {
  std::string groups;
  for (const char* field : {"HZTJ", "HZTJ2", "HZTJ3", "HZTJ4"}) {
    std::string value = valueOf(form, field);
    if (value.empty() && std::string(field) != "HZTJ") continue;
    if (!offeredForGrouping(value)) {
      sql.clear();
      return "<div id=main><p align=center>汇总条件" + htmlEscape(value) + "不是可选的汇总字段，请重新选择。</p></div>";
    }
    groups += (groups.empty() ? "" : ",") + value;
  }
  sql = "select " + groups + ",sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2)  from B_YS_FYB" + filterOf(form) +
        " group by " + groups + " order by " + groups;
  return Renderers(budget_).getSumGrid(sql, "B_YS_FYB", groups + ",FY,TZ_FY,YS_FY,YS_FY2");
}

}  // namespace qw
