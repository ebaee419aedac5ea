// The quota test page: the input table of a definition and the result table
// of one evaluation with the workloads applied.
#include <set>

#include "quota/XmlWorkFlow.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// The visible field is named "IN"+k and the hidden one "HD"+k; the hidden one carries the
// parameter name, so collectInputs can map each typed value back to its name. label and name are
// escaped, but field is inserted as ready HTML.
std::string inputRow(const std::string& label, const std::string& field, int k, const std::string& name) {
  return "<tr><td bgcolor=#eff3ff>" + htmlEscape(label) + "</td><td bgcolor=#f8f7e2>" + field +
         "<input type='hidden' name='HD" + std::to_string(k) + "' value='" + htmlEscape(name) + "'></td></tr>";
}

std::string textField(int k) { return "<input type='text' name='IN" + std::to_string(k) + "' size='20'>"; }

std::string textField(int k, const std::string& value) {
  return "<input type='text' name='IN" + std::to_string(k) + "' size='20' value='" + htmlEscape(value) + "'>";
}

// The leading empty option lets the user pick no condition. mutiValue is read as "|"-separated
// pairs, and an odd trailing item is dropped: "a|b|c" yields one option built from a and b.
std::string conditionSelect(const SpecialCondition& condition, int k) {
  std::string field = "<select size='1' name='IN" + std::to_string(k) + "'><option></option>";
  if (!condition.whereValue.empty()) field += optionTag(condition.whereValue, condition.whereValue);
  if (!condition.mutiValue.empty()) {
    TextList items = split(condition.mutiValue, '|');
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) field += optionTag(items[i + 1], items[i]);
  }
  return field + "</select>";
}

// The fee names of a rate definition, one per listed code.
TextList rateLabels(const XMLTools& gcTree, const std::string& gcdms) {
  TextList labels;
  for (const std::string& code : split(gcdms, ',')) labels.push_back(gcTree.itemName(code, true));
  return labels;
}

}  // namespace

std::string XmlWorkFlow::itemTitle(const std::string& code) {
  std::string gcdm = quota_.getValue("select gcdm from b_xml where filename='" + sqlEscape(code) + "'");
  // Codes beginning with "GZ" take their title from ztTree_; every other code takes it from
  // gcTree_.
  return (startsWith(code, "GZ") ? ztTree_ : gcTree_).itemName(gcdm, true);
}

std::string XmlWorkFlow::inputRows(const DefinitionReader& own, const DefinitionReader& resolved,
                                   const std::string& table) {
  std::string rows;
  // This records every label already given a row, so a workload whose name matches an input or a
  // condition is not asked for twice.
  std::set<std::string> labels;
  // k numbers the fields from 1 across all three groups in turn, which keeps the HD/IN pairs
  // unique on the page.
  int k = 0;
  auto add = [&](const std::string& label, const std::string& field, const std::string& name) {
    rows += inputRow(label, field, k, name);
    labels.insert(label);
  };
  // A rate definition gets one free text field per fee, and the fee name doubles as the parameter
  // name; quotaValue later reads the fees back by the same labels.
  if (own.treeType() == kTreeRate) {
    for (const std::string& label : rateLabels(gcTree_, own.gcdms())) {
      ++k;
      add(label, textField(k), label);
    }
  } else {
    for (const InputField& input : resolved.inputs().value_or(std::vector<InputField>{})) {
      ++k;
      std::string field;
      if (input.menu == "text") {
        field = textField(k);
      } else {
        field = "<select size='1' name='IN" + std::to_string(k) + "'>";
        for (const std::string& value : columnValues(table, input.name)) field += optionTag(value, value);
        field += "</select>";
      }
      add(input.name, field, input.name);
    }
  }
  // Special conditions come from the resolved definition, while the workloads below come from the
  // definition itself.
  for (const SpecialCondition& condition : resolved.specialConditions().value_or(std::vector<SpecialCondition>{})) {
    ++k;
    add(condition.name, conditionSelect(condition, k), condition.name);
  }
  for (const Workload& workload : own.workloads().value_or(std::vector<Workload>{})) {
    if (workload.type == "show_list" || labels.count(workload.name)) continue;
    ++k;
    Decimal ignored;
    // The default is prefilled only when it parses as a number; otherwise the field starts empty.
    std::string value = parseNumber(workload.defaultValue, ignored) ? workload.defaultValue : "";
    add(workload.name, textField(k, value), workload.name);
  }
  return rows;
}

std::string XmlWorkFlow::getInputTab(const FieldMap& form) {
  form_ = form;
  std::string code = valueOf(form_, "tableName");
  std::string rows = "<tr><td width='50%' height='25' bgcolor=#eff3ff>" + htmlEscape(itemTitle(code)) +
                     "</td><td bgcolor=#f8f7e2>&nbsp;</td></tr>";
  std::optional<Loaded> own = load(code);
  // When the definition cannot be loaded, the page shows only the title row.
  if (!own) return rows;
  std::optional<Loaded> resolved = resolve(*own);
  // If resolution fails, the resolved reader gets a null node, and column values are read from the
  // table of the requested code.
  XmlNode resolvedRoot = resolved ? resolved->xml.root() : XmlNode();
  return rows + inputRows(DefinitionReader(own->xml.root()), DefinitionReader(resolvedRoot),
                          resolved ? resolved->code : code);
}

std::optional<Decimal> XmlWorkFlow::quotaValue(const DefinitionReader& own, const std::string& code,
                                               const FieldMap& inputs) {
  // evaluate returns empty text after a calculation error, so failed() is checked before the text
  // is converted.
  if (own.treeType() != kTreeRate) {
    std::string value = evaluate(code, inputs);
    if (failed()) return std::nullopt;
    return toNumber(value);
  }
  // The fees are added up; an empty field reads 0, and the first non-numeric fee stops the sum
  // with a recorded error.
  Decimal total;
  for (const std::string& label : rateLabels(gcTree_, own.gcdms())) {
    std::optional<Decimal> fee = typedNumber(label, valueOf(inputs, label));
    if (!fee) return std::nullopt;
    total += *fee;
  }
  return checked(total);
}

std::optional<Decimal> XmlWorkFlow::adjustByWorkloads(Decimal price, const std::vector<Workload>& workloads,
                                                      const FieldMap& inputs) {
  // sum collects the additive workloads until a "乘单价" method uses it and resets it. For example,
  // with price 10, 工作量相加 q=2 and then 工作量相加乘单价 q=3, price becomes (3+2)*10=50. Any sum left at the
  // end is discarded, and an unlisted method changes nothing.
  Decimal sum;
  for (const Workload& workload : workloads) {
    std::optional<Decimal> typed = typedNumber(workload.name, valueOf(inputs, workload.name));
    if (!typed) return std::nullopt;
    Decimal q = *typed;
    // A workload below its minimum is raised to that minimum before it is used.
    if (!workload.minValue.empty() && q < toNumber(workload.minValue)) q = toNumber(workload.minValue);
    const std::string& method = workload.jsff;
    if (method == "工作量相加") {
      sum += q;
    } else if (method == "工作量相减") {
      sum -= q;
    } else if (method == "乘法") {
      price *= q;
    } else if (method == "除法") {
      // A zero q leaves price in an error state, which checked records at the end.
      price /= q;
    } else if (method == "工作量相加乘单价") {
      price = (q + sum) * price;
      sum = Decimal();
    } else if (method == "工作量相减乘单价") {
      price = (sum - q) * price;
      sum = Decimal();
    } else if (method == "被除数") {
      // Here price becomes the divisor.
      price = q / price;
    }
  }
  return checked(price);
}

std::string XmlWorkFlow::getResultTab(const FieldMap& form) {
  form_ = form;
  inputs_ = collectInputs(form_);
  std::string code = valueOf(form_, "tableName");
  std::string rows;
  std::optional<Loaded> own = load(code);
  std::optional<Loaded> resolved = own ? resolve(*own) : std::nullopt;
  if (resolved) {
    for (const OutputField& output : DefinitionReader(resolved->xml.root()).outputs().value_or(std::vector<OutputField>{}))
      rows += "<tr height=25><td width='50%' bgcolor=#eff3ff>" + htmlEscape(output.name) +
              "</td><td align='center' bgcolor=#f8f7e2>&nbsp;</td></tr>";
  }
  // A missing definition shows zero next to the missing-quota message. Codes beginning with "G"
  // are shown with four decimals, all others with two.
  std::optional<Decimal> price = Decimal();
  if (own) {
    DefinitionReader definition(own->xml.root());
    price = quotaValue(definition, code, inputs_);
    if (price) price = adjustByWorkloads(*price, definition.workloads().value_or(std::vector<Workload>{}), inputs_);
  } else {
    message_ = kMissingQuota;
  }
  // A calculation error shows no value: the message line says why.
  std::string shown = !price ? "" : startsWith(code, "G") ? format4(*price) : format2(*price);
  rows += "<tr height=25><td width='50%' bgcolor=#eff3ff>定额值</td><td align='center' bgcolor=#f8f7e2>&nbsp;" +
          htmlEscape(shown) + "&nbsp;</td></tr>";
  // Echoes each collected input in the map's order.
  for (const auto& [name, value] : inputs_)
    rows += "<tr height=25><td bgcolor=#eff3ff>" + htmlEscape(name) + "</td><td bgcolor=#f8f7e2>" +
            htmlEscape(value) + "</td></tr>";
  return rows;
}

}  // namespace qw
