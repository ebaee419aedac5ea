/*
 * Builds the HTML parameter form for one budget line's priced item as a table of rows, each
 * pairing an IN<k> control with an HD<k> hidden field that carries the field's name. The item's
 * definition comes from ItemBook. The resolved definition supplies inputs and special conditions,
 * and the item's own definition supplies workloads. LineValues reads the line's recorded
 * parameters from b_ys_pb once and runs workload sums against b_ys_gzlb and b_gzl as controls need
 * them. Defaults come from the stored pairs when those are given, otherwise from the recorded
 * values.
 */
#include "budget/ParamForm.h"

#include <map>
#include <set>

#include "quota/Definition.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// A query step whose single result is this name is treated as asking for no inputs.
constexpr const char* kOwnCompositePrice = "本表综合单价";

// Value and label are both escaped, and the selected attribute is written only for the chosen
// option.
std::string option(const std::string& value, const std::string& label, bool selected) {
  return "<option value='" + htmlEscape(value) + "' " + (selected ? "selected" : "") + ">" + htmlEscape(label) +
         "</option>";
}

// IN<k> and the HD<k> from hidden() share the same k, so a submitted value can be matched to its
// field name.
std::string textInput(int k, const std::string& value) {
  return "<input type='text' name='IN" + std::to_string(k) + "' size='20' value='" + htmlEscape(value) + "'>";
}

std::string hidden(int k, const std::string& name) {
  return "<input type='hidden' name='HD" + std::to_string(k) + "' value='" + htmlEscape(name) + "'>";
}

std::string selectOf(int k, const std::string& options) {
  return "<select size='1' name='IN" + std::to_string(k) + "'>" + options + "</select>";
}

// Whether the definition asks for inputs: one result, not the table's own
// composite price.
bool asksForInputs(const DefinitionReader& definition) {
  // Only step 1 of the formula is examined; a missing body or query step gives false.
  XmlNode body = DefinitionReader::stepBody(definition.formula(), 1);
  std::optional<QueryStep> step = body ? DefinitionReader::queryStep(body) : std::nullopt;
  // For example, a step with two results, or one result named 本表综合单价, asks for no inputs.
  return step && step->results.size() == 1 && step->results.front().resultNum != kOwnCompositePrice;
}

// Everything one form reads from the budget line, each read once.
class LineValues {
 public:
  LineValues(SQLTools& budget, const ParamLine& line) : budget_(budget), line_(line) {
    // Row 0 of the result is the header, so reading starts at row 1; names are trimmed but values
    // are not.
    ResultTable rows = budget_.query("select p_mc,pv from b_ys_pb where ysmc=" + sqlQuote(line.ysmc) + " and gc1=" +
                                     sqlQuote(line.gc1) + " and yslb=" + sqlQuote(line.yslb) + " and ysnf=" +
                                     sqlQuote(line.ysnf));
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r].size() >= 2) recorded_.emplace(trim(rows[r][0]), rows[r][1]);
  }

  // An empty result covers both an unrecorded name and a recorded empty value. With duplicate
  // names, find returns one of the matching entries.
  std::string recorded(const std::string& name) const {
    auto found = recorded_.find(name);
    return found == recorded_.end() ? "" : found->second;
  }

  std::string workloadItems(const std::string& select, const std::string& level, const std::string& name) {
    // Matches the line's class against gzl1 and the given level column against the workload name,
    // within the line's budget.
    return " from b_ys_gzlb where ysmc=" + sqlQuote(line_.ysmc) + " and gzl1=" + sqlQuote(line_.gc1) + " and " +
           level + "=" + sqlQuote(name) + " and yslb=" + sqlQuote(line_.yslb) + " and ysnf=" + sqlQuote(line_.ysnf) +
           select;
  }
  std::string sumOf(const std::string& level, const std::string& name) {
    // The sum comes back as text from getValue.
    return budget_.getValue("select sum(ys_gzl)" + workloadItems("", level, name));
  }
  ResultTable rowsOf(const std::string& columns, const std::string& level, const std::string& name) {
    return budget_.query("select " + columns + workloadItems("", level, name));
  }
  // The workloads the budget line booked; otherItemsOnly leaves out the
  // item's own code.
  std::string booked(const std::string& name, bool otherItemsOnly) {
    // With otherItemsOnly, rows whose gcdm equals the line's code are left out of the sum.
    return budget_.getValue("select sum(gzl) from b_gzl where ysmc=" + sqlQuote(line_.ysmc) + " and gc1=" +
                            sqlQuote(line_.gc1) + " and gzl_mc =" + sqlQuote(name) +
                            (otherItemsOnly ? " and gcdm!=" + sqlQuote(line_.code) : "") + " and yslb=" +
                            sqlQuote(line_.yslb) + " and ysnf=" + sqlQuote(line_.ysnf));
  }

 private:
  SQLTools& budget_;
  const ParamLine& line_;
  std::multimap<std::string, std::string> recorded_;
};

// The summed workload: the booked workloads of the line combined by the
// definition's methods, starting from one.
std::string summedWorkload(LineValues& values, const std::vector<Workload>& workloads) {
  // amount starts at one, and sum is a default Decimal that the add and subtract methods
  // accumulate into.
  Decimal amount = Decimal::fromInt(1), sum;
  for (const Workload& workload : workloads) {
    // Only sum_b_gzl workloads contribute a booked value; every other type counts as a default
    // Decimal, which may still be raised by minValue.
    Decimal v = workload.type == "sum_b_gzl" ? toNumber(values.booked(workload.name, false)) : Decimal();
    if (!workload.minValue.empty() && v < toNumber(workload.minValue)) v = toNumber(workload.minValue);
    const std::string& method = workload.jsff;
    if (method == "工作量相加") {
      sum = sum + v;
    } else if (method == "工作量相减") {
      sum = sum - v;
    } else if (method == "乘法") {
      // Worked example: booked 3 with 工作量相加 gives sum 3; booked 5 with 工作量相加乘单价 gives amount
      // (5+3)×1 = 8 and resets sum; booked 2 with 乘法 gives amount 16.
      amount = v * amount;
    } else if (method == "除法" && !v.isZero()) {
      amount = amount / v;
    } else if (method == "工作量相加乘单价") {
      amount = (v + sum) * amount;
      sum = Decimal();
    } else if (method == "工作量相减乘单价") {
      amount = (sum - v) * amount;
      sum = Decimal();
    }
  }
  return format4(amount);
}

std::string workloadControl(int k, const Workload& workload, const std::vector<Workload>& all, LineValues& values,
                            const std::optional<TextMap>& stored) {
  // The definition's default is used only when it parses as a decimal; otherwise the fallback is
  // empty.
  std::string fallback = Decimal::parse(workload.defaultValue) ? workload.defaultValue : "";
  // When editing stored parameters, every workload becomes a text box holding its stored value,
  // whatever its type.
  if (stored) {
    auto found = stored->find(workload.name);
    return textInput(k, found != stored->end() ? found->second : fallback);
  }
  const std::string& type = workload.type;
  if (type == "input-gzl") {
    std::string recorded = values.recorded(workload.name);
    return textInput(k, recorded.empty() ? fallback : recorded);
  }
  // The count-gzl type sums by level gzl2, and sum-gzl2 sums by gzl3.
  if (type == "count-gzl") return textInput(k, values.sumOf("gzl2", workload.name));
  if (type == "sum-gzl2") return textInput(k, values.sumOf("gzl3", workload.name));
  if (type == "sum_b_gzl") return textInput(k, format4(toNumber(values.booked(workload.name, true))));
  if (type == "get_sum") return textInput(k, summedWorkload(values, all));
  // count-gzl2 lists the gzl3 rows and count-gzl3 the gzl4 rows; each option shows the row's
  // ys_gzl as both value and label, and none is marked selected.
  if (type == "count-gzl2" || type == "count-gzl3") {
    ResultTable rows = values.rowsOf("ys_gzl", type == "count-gzl2" ? "gzl3" : "gzl4", workload.name);
    std::string options;
    for (std::size_t r = 1; r < rows.size(); ++r) options += optionTag(rows[r][0], rows[r][0]);
    return selectOf(k, options);
  }
  if (type == "gzl1-gzl2") {
    // Each option's label reads "gzl3: ys_gzl".
    ResultTable rows = values.rowsOf("ys_gzl,gzl3", "gzl2", workload.name);
    std::string options;
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r].size() >= 2) options += optionTag(rows[r][0], rows[r][1] + ": " + rows[r][0]);
    return selectOf(k, options);
  }
  // Unknown types get a text box with the fallback.
  return textInput(k, fallback);
}

std::string conditionChoices(const SpecialCondition& condition, const std::string& chosen) {
  // The leading empty option lets the condition be left unset.
  std::string options = "<option></option>";
  if (!condition.mutiValue.empty()) {
    // mutiValue alternates label and value, so "A|1|B|2" yields value 1 labelled A and value 2
    // labelled B; an odd trailing piece is dropped.
    TextList items = split(condition.mutiValue, '|');
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
      options += option(items[i + 1], items[i], items[i + 1] == chosen);
    return options;
  }
  for (const std::string& choice : split(condition.whereValue, '|'))
    if (!choice.empty()) options += option(choice, choice, choice == chosen);
  return options;
}

}  // namespace

TextMap storedPairs(const std::string& text) {
  TextMap pairs;
  for (const std::string& piece : split(text, ',')) {
    std::size_t equals = piece.find('=');
    // The split is at the first '=', so "b=x=y" maps b to "x=y". Pieces with no name are skipped,
    // a later duplicate overwrites an earlier one, and nothing is trimmed.
    if (equals != std::string::npos && equals > 0) pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
  }
  return pairs;
}

std::string parameterForm(ItemBook& items, XmlWorkFlow& workflow, SQLTools& budget, const ParamLine& line,
                          const std::optional<TextMap>& stored) {
  std::string html = "<table border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff "
                     "bordercolor=#909090 width=95%>" +
                     std::string("<tr height='25'><td colspan=2>") + htmlEscape(items.path(line.code)) +
                     "</td></tr>" + "<tr height=25><td width='50%'>" + htmlEscape(items.label(line.code)) +
                     "</td><td>&nbsp;</td></tr>";
  std::optional<ItemBook::Loaded> definition = items.definitionOf(line.code);
  // An item without a definition gets only the path and label rows.
  if (!definition) return html + "</table>";
  DefinitionReader own(definition->own.root());
  DefinitionReader resolved(definition->resolved.root());
  LineValues values(budget, line);
  // When stored pairs are given, a name missing from them gets an empty value rather than the
  // recorded one.
  auto chosen = [&](const std::string& name) {
    if (!stored) return values.recorded(name);
    auto found = stored->find(name);
    return found == stored->end() ? std::string() : found->second;
  };

  // k runs on across inputs, conditions and workloads so that every IN/HD pair is unique.
  int k = 0;
  std::set<std::string> shown;
  if (asksForInputs(resolved)) {
    for (const InputField& input : resolved.inputs().value_or(std::vector<InputField>{})) {
      ++k;
      std::string value = chosen(input.name);
      std::string control;
      if (input.menu == "text") {
        control = textInput(k, value);
      } else {
        std::string options, previous;
        // The menu values come from the resolved definition's quota table; only adjacent repeats
        // are skipped, so an unsorted list can still repeat a value.
        for (const std::string& choice : workflow.columnValues(definition->resolvedCode, input.name)) {
          if (choice == previous) continue;
          options += option(choice, choice, choice == value);
          previous = choice;
        }
        control = selectOf(k, options);
      }
      html += "<tr><td>" + htmlEscape(input.name) + "</td><td>" + control + hidden(k, input.name) + "</td></tr>";
      shown.insert(input.name);
    }
  }
  // Special conditions are shown even when the definition asks for no inputs.
  for (const SpecialCondition& condition : resolved.specialConditions().value_or(std::vector<SpecialCondition>{})) {
    ++k;
    html += "<tr><td>" + htmlEscape(condition.name) + "</td><td>" +
            selectOf(k, conditionChoices(condition, chosen(condition.name))) + hidden(k, condition.name) + "</td></tr>";
    shown.insert(condition.name);
  }
  std::vector<Workload> workloads = own.workloads().value_or(std::vector<Workload>{});
  // A workload that is also an input is entered once.
  for (const Workload& workload : workloads) {
    // A show_list workload is skipped before its name is inserted, so a later workload with the
    // same name is still shown; any other repeated name is skipped.
    if (workload.type == "show_list" || !shown.insert(workload.name).second) continue;
    ++k;
    html += "<tr height=25><td>" + htmlEscape(workload.name) + "</td><td>" +
            workloadControl(k, workload, workloads, values, stored) + hidden(k, workload.name) + "</td></tr>";
  }
  return html + "</table>";
}

}  // namespace qw
