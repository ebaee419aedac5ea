/*
 * Builds the HTML of the budget fee-item forms as a bordered table. The table opens with heading
 * rows for the year, category, name, revision and up to nine level labels. The priced forms,
 * renderInsMenu and renderUpdMenu, take a PricedItem from the engine and fall back to an error row
 * when pricing failed. The "3" forms show empty or stored text inputs without pricing. Small
 * helpers each build one row or control, and values put into text inputs pass through htmlEscape.
 */
#include "budget/FeeForms.h"

#include "store/TextTools.h"

namespace qw {

namespace {

// Nine labels, indexed by level minus one; headingRows never reads past them because it stops at
// nine.
const char* const kLevelNames[] = {"一级", "二级", "三级", "四级", "五级", "六级", "七级", "八级", "九级"};
const char* const kSupplyCategories[] = {"甲供", "乙供"};

// Every form row is 25 high with a label cell and a control cell.
std::string row(const std::string& label, const std::string& control) {
  return "<tr height=25><td>" + label + "</td><td>" + control + "</td></tr>";
}

// A select with a single option: the form submits the value, but there is nothing else to pick.
std::string fixedChoice(const std::string& name, const std::string& value) {
  return "<select size='1' name='" + name + "'>" + optionTag(value, value) + "</select>";
}

std::string quotedText(const std::string& name, const std::string& size, const std::string& value) {
  return "<input type='text' name='" + name + "' size='" + size + "' value='" + htmlEscape(value) + "'>";
}

// The extra text is appended raw after the name, e.g. plainText("GZLCS", " size=40") gives "<input
// type=text name=GZLCS size=40>".
std::string plainText(const std::string& name, const std::string& extra) {
  return "<input type=text name=" + name + extra + ">";
}

// An empty size leaves the attribute out, e.g. storedText("DJ", "", "12.50") gives "<input
// type=text name=DJ value='12.50'>".
std::string storedText(const std::string& name, const std::string& size, const std::string& value) {
  return "<input type=text name=" + name + (size.empty() ? "" : " size=" + size) + " value='" + htmlEscape(value) +
         "'>";
}

// The same hidden GCDM field in two markups: the priced forms pass true for quoted attributes, the
// "3" forms pass false.
std::string hiddenCode(const std::string& code, bool quotedAttributes) {
  if (quotedAttributes) return "<input type='hidden' name='GCDM' value='" + htmlEscape(code) + "'>";
  return "<input type=hidden name=GCDM value='" + htmlEscape(code) + "'>";
}

// The stored value plus an empty option, so a change can clear the surcharge.
std::string surchargeRow(const std::string& label, const std::string& name, const std::string& value) {
  return row(label, "<select size='1' name='" + name + "'>" + optionTag(value, value) + "<option></option></select>");
}

// The supply and material categories of a stored item, so that a change
// keeps them.
std::string categoryRows(const StoredFee& stored) {
  // The leading empty option stays selected when the stored category matches neither supply
  // category.
  std::string options = "<option></option>";
  // The stored category is trimmed before comparing, so a stored "甲供 " still selects "甲供".
  for (const char* category : kSupplyCategories)
    options += std::string("<option value='") + category + "'" + (trim(stored.gylb) == category ? " selected" : "") +
               ">" + category + "</option>";
  return row("供应类别", "<select size='1' name='GYLB'>" + options + "</select>") +
         row("材料类别", quotedText("LB5", "20", trim(stored.lb5)));
}

// DJ and FY show the item's two-decimal texts from dj() and fy(), not the raw Decimals.
std::string pricedRows(const PricedItem& priced) {
  return surchargeRow("冬季施工", "LB6", priced.winter) + surchargeRow("夜间施工", "LB7", priced.night) +
         surchargeRow("干扰施工", "LB8", priced.interference) + row("单价", fixedChoice("DJ", priced.dj())) +
         row("单价单位", fixedChoice("DJDW", priced.quotaUnit)) + row("定额编号", fixedChoice("DEBH", priced.quotaNumber)) +
         row("工作量参数", quotedText("GZLCS", "40", priced.gzlcs)) +
         row("工程参数", quotedText("GCCS", "40", priced.engineeringParams)) +
         row("计算公式", quotedText("JSGS", "40", priced.formulaDescription)) + row("费用", fixedChoice("FY", priced.fy()));
}

}  // namespace

std::string PricedItem::dj() const { return format2(price); }

std::string PricedItem::fy() const { return format2(amount); }

// For PriceNotANumber the engine's own message wins; when it gave none, the text is "单价" followed
// by the price text and "!".
std::string PricedItem::errorText() const {
  switch (status) {
    case PriceStatus::Priced:
      return "";
    case PriceStatus::PriceNotANumber:
      return engineMessage.empty() ? "单价" + priceText + "!" : engineMessage;
    case PriceStatus::WorkloadNotANumber:
      return "工作量不是数字，请重新输入!";
    case PriceStatus::DivisionByZero:
      return "作除数的工作量为零，不能计算!";
    case PriceStatus::ZeroCompositePrice:
      return "综合单价为零，不能拆分!";
  }
  // Reached only for a status value outside the listed enumerators.
  return "";
}

std::string feeFormStart() {
  return "<table border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff bordercolor=#909090 "
         "width=80%>";
}

std::string headingRows(const ItemHeading& heading, RevisionControl revision) {
  std::string html;
  html += "<tr height=25><td>预算年份</td><td><select size=1 name=YSNF>" + optionTag(heading.ysnf, heading.ysnf) +
          "</select></td></tr>";
  html += "<tr height=25><td>预算类别</td><td><select size=1 name=YSLB>" + optionTag(heading.yslb, heading.yslb) +
          "</select></td></tr>";
  html += "<tr height=25><td>预算名称</td><td><select size=1 name=YSMC>" + optionTag(heading.ysmc, heading.ysmc) +
          "</select></td></tr>";
  // A new item types its revision into a text input; a change offers the stored revision as a
  // fixed one-option select.
  if (revision == RevisionControl::Typed)
    html += "<tr height=25><td>预算次数</td><td><input type=text value='" + htmlEscape(heading.yscs) +
            "' name=YSCS size=10></td></tr>";
  else
    html += "<tr height=25><td>预算次数</td><td><select size=1 name=YSCS>" + optionTag(heading.yscs, heading.yscs) +
            "</select></td></tr>";
  // Takes at most nine levels: three labels give rows GC1 to GC3, and a tenth label is dropped.
  for (std::size_t n = 0; n < heading.levels.size() && n < 9; ++n) {
    std::string number = std::to_string(n + 1);
    html += "<tr height=25><td>工程" + std::string(kLevelNames[n]) + "</td><td><select size=1 name=GC" + number + ">" +
            optionTag(heading.levels[n], heading.levels[n]) + "</select></td></tr>";
  }
  return html;
}

// The error row closes the table itself, so callers return right after it without adding
// "</table>".
std::string errorRow(const std::string& text) {
  return "<tr height=25><td><font color=red>错误：</font></td><td>" + htmlEscape(text) + "</td></tr></table>";
}

std::string renderInsMenu(const ItemHeading& heading, const PricedItem& priced) {
  std::string html = feeFormStart() + headingRows(heading, RevisionControl::Typed);
  // An unpriced new item still shows its heading rows above the error.
  if (priced.status != PriceStatus::Priced) return html + errorRow(priced.errorText());
  // The adjustment inputs start empty for a new item; a change fills them from the stored fee.
  return html + pricedRows(priced) + "<tr height=25><td>调整费用</td><td><input type='text' name='TZ_FY' size='10'></td></tr>" +
         "<tr height=25><td>费用调整系数</td><td><input type='text' name='TZ_XS' size='10'></td></tr>" +
         row("备注", quotedText("BZ", "40", priced.description)) + hiddenCode(heading.gcdm, true) + "</table>";
}

std::string renderUpdMenu(const ItemHeading& heading, const PricedItem& priced, const StoredFee& stored) {
  // An unpriced change shows only the error row, without the heading.
  if (priced.status != PriceStatus::Priced) return feeFormStart() + errorRow(priced.errorText());
  return feeFormStart() + headingRows(heading, RevisionControl::Fixed) + pricedRows(priced) +
         "<tr height=25><td>调整费用</td><td><input type='text' name='TZ_FY' value='" + htmlEscape(stored.tzFy) +
         "' size='10'></td></tr>" + "<tr height=25><td>费用调整系数</td><td><input type='text' name='TZ_XS' value='" +
         htmlEscape(stored.tzXs) + "' size='10'></td></tr>" + categoryRows(stored) +
         row("备注", quotedText("BZ", "40", priced.description)) + hiddenCode(heading.gcdm, true) + "</table>";
}

// Every input is empty, so the user enters price, fee and parameters by hand.
std::string renderInsMenu3(const ItemHeading& heading) {
  return feeFormStart() + headingRows(heading, RevisionControl::Typed) + row("单价", plainText("DJ", "")) +
         row("单价单位", plainText("DJDW", "")) + row("定额编号", plainText("DEBH", "")) +
         row("工作量参数", plainText("GZLCS", " size=40")) + row("工程参数", plainText("GCCS", " size=40")) +
         row("计算公式", plainText("JSGS", " size=40")) + row("费用", plainText("FY", "")) +
         row("调整费用", plainText("TZ_FY", " size=10")) + row("费用调整系数", plainText("TZ_XS", " size=10")) +
         row("备注", plainText("BZ", " size=40")) + hiddenCode(heading.gcdm, false) + "</table>";
}

// Each input starts from the stored value, and the categories are kept through categoryRows.
std::string renderUpdMenu3(const ItemHeading& heading, const StoredFee& stored) {
  return feeFormStart() + headingRows(heading, RevisionControl::Fixed) + row("单价", storedText("DJ", "", stored.dj)) +
         row("单价单位", storedText("DJDW", "", stored.djdw)) + row("定额编号", storedText("DEBH", "", stored.debh)) +
         row("工作量参数", storedText("GZLCS", "40", stored.gzlcs)) +
         row("工程参数", storedText("GCCS", "40", stored.gccs)) + row("计算公式", storedText("JSGS", "40", stored.jsgs)) +
         row("费用", storedText("FY", "", stored.fy)) + row("调整费用", storedText("TZ_FY", "10", stored.tzFy)) +
         row("费用调整系数", storedText("TZ_XS", "10", stored.tzXs)) + categoryRows(stored) +
         row("备注", storedText("BZ", "40", stored.bz)) + hiddenCode(heading.gcdm, false) + "</table>";
}

}  // namespace qw
