// Fee items: the forms and listings of the fee work area.
#include <array>

#include "budget/ParamForm.h"
#include "budget/YsFy.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// The grouping columns the sum page offers.
constexpr std::array kGroupingFields = {"YSMC", "YSLB", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2", "YFDW3",
                                        "GC1",  "GC2",  "GC3",   "GC4",   "GC5",   "GC6",   "GC7",   "GC8",
                                        "GC9",  "LB1",  "LB2",   "LB3",   "LB4"};

// Only listed names pass, because the chosen values are put into the sum query as column names.
bool offeredForGrouping(const std::string& field) {
  for (const char* offered : kGroupingFields)
    if (field == offered) return true;
  return false;
}

}  // namespace

ItemHeading YsFy::heading(const ItemKey& key) { return items_.heading(key); }

StoredFee YsFy::storedItem(const ItemKey& key) {
  TextList r = budget_.getFirstRow("select DJ,DJDW,DEBH,GZLCS,GCCS,JSGS,FY,TZ_FY,TZ_XS,BZ,LB5,GYLB from B_YS_FYB" +
                                   key.where());
  // Resizing to 12 makes a missing row yield empty fields instead of an out-of-range read.
  r.resize(12);
  return {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]};
}

std::string YsFy::getLeafList(const FieldMap& session) { return items_.leafList(session); }

std::string YsFy::getInsParams(const std::string& code, const std::string& gc1, const std::string& ysmc,
                               const std::string& yslb, const std::string& ysnf) {
  return parameterForm(items_, workflow_, budget_, {code, gc1, ysmc, yslb, ysnf}, std::nullopt);
}

std::string YsFy::getUpdParams(const std::string& revisionAndClass) {
  // The text holds ysnf, yslb, ysmc, gcdm, yscs and gc1, separated by '|'; missing parts become
  // empty.
  TextList parts = split(revisionAndClass, '|');
  parts.resize(6);
  ItemKey key{parts[0], parts[1], parts[2], parts[3], parts[4]};
  return parameterForm(items_, workflow_, budget_, {key.gcdm, parts[5], key.ysmc, key.yslb, key.ysnf},
                       items_.storedParams(key));
}

std::string YsFy::getInsMenu(const FieldMap& form, const FieldMap& session) {
  ItemKey key{valueOf(session, "YSNF"), valueOf(session, "YSLB"), valueOf(session, "YSMC"), valueOf(session, "GCDM"),
              ""};
  // A new item is keyed by the next free revision of its code in the budget.
  key.yscs = items_.nextRevision(key.ysnf, key.yslb, key.ysmc, key.gcdm);
  PricedItem priced = priceItem(form, key, valueOf(session, "GC1"));
  return renderInsMenu(heading(key), priced);
}

std::string YsFy::getUpdMenu(const FieldMap& form, const FieldMap& session) {
  // The revision being changed comes from the session's YSCS2, so the form supplies only the
  // parameters.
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
  return items_.recordView({ysnf, yslb, ysmc, gcdm, yscs});
}

std::string YsFy::select(const FieldMap& form, std::string& sql) {
  return items_.listing(form, sql);
}

std::string YsFy::sum(const FieldMap& form, std::string& sql) {
  std::string groups;
  // HZTJ is always checked, so an empty first grouping is refused, while the three later ones are
  // skipped when empty; HZTJ GC1 and HZTJ3 LB2 give groups "GC1,LB2".
  for (const char* field : {"HZTJ", "HZTJ2", "HZTJ3", "HZTJ4"}) {
    std::string value = valueOf(form, field);
    if (value.empty() && std::string(field) != "HZTJ") continue;
    if (!offeredForGrouping(value)) {
      // sql is cleared on refusal so the caller gets no query to run.
      sql.clear();
      return "<div id=main><p align=center>汇总条件" + htmlEscape(value) + "不是可选的汇总字段，请重新选择。</p></div>";
    }
    groups += (groups.empty() ? "" : ",") + value;
  }
  // Grouping and ordering use the same columns, so the grid lists the groups in order.
  sql = "select " + groups + ",sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2)  from B_YS_FYB" + items_.filterOf(form) +
        " group by " + groups + " order by " + groups;
  return Renderers(budget_).getSumGrid(sql, "B_YS_FYB", groups + ",FY,TZ_FY,YS_FY,YS_FY2");
}

}  // namespace qw
