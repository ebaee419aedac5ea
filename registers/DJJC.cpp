/*
 * Registers, deletes, looks up and lists budgets in b_djb, where each budget is keyed by year and
 * name. The constructor loads the client ("jfdw") and contractor ("yfdw") unit trees from b_xml2,
 * and save, del, search and select each refuse to work unless both loaded. Saving turns a chosen
 * level-3 unit into the stored names of its three levels, and search turns those names back into
 * the unit's code for the page's select. Both depend on unit names tagged with their level, as in
 * "3." followed by the name.
 */
#include "registers/DJJC.h"

#include "store/GenericInsert.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kUnitTreesUnreadable = "甲方单位树或乙方单位树无法读取，请先检查单位树！";
constexpr const char* kNameMissing = "预算年份和预算名称不能为空，请输入...";
constexpr const char* kNameTaken = "这个预算名称已经登记，请更换预算名称...";
constexpr const char* kNotRegistered = "这个预算没有登记，删除失败！";
constexpr const char* kBarInName = "预算名称中不能含有“|”，请重新输入...";
constexpr const char* kUnitGone = "所选的单位已经不在单位树中，请重新选择单位...";

bool loadTree(SQLTools& budget, const std::string& listName, XMLTools& tree) {
  return tree.loadTree(budget.getXml("b_xml2", listName));
}

std::string budgetCondition(const std::string& year, const std::string& name) {
  return "ysnf='" + sqlEscape(year) + "' and ysmc='" + sqlEscape(name) + "'";
}

// The unit of that level whose code is given; a null node for anything else.
XmlNode unitWithCode(const XMLTools& tree, const std::string& code, char level) {
  XmlNode unit = tree.findItem(code);
  // A code that belongs to a unit of another level gives a null node, so it is not taken as this
  // level's unit.
  return startsWith(XMLTools::getAttr(unit, "name"), std::string(1, level) + ".") ? unit : XmlNode();
}

// The stored unit names of a level-3 unit as the code its select submits; the
// name itself when the tree no longer has that unit under those names.
std::string unitChoice(const XMLTools& tree, const std::string& level1, const std::string& level2,
                       const std::string& level3) {
  if (level3.empty()) return "";
  // An item matches only when XMLTools::pathOf gives exactly this text. The first match wins, and
  // when nothing matches the stored level-3 name is returned as it stands.
  const std::string path = "1." + level1 + "|2." + level2 + "|3." + level3 + "|";
  std::string code;
  tree.forEachItem([&](XmlNode item) {
    if (code.empty() && XMLTools::pathOf(item) == path) code = XMLTools::getAttr(item, "dm");
  });
  return code.empty() ? level3 : code;
}

}  // namespace

DJJC::DJJC(SQLTools& budget) : budget_(budget) {
  // The && stops early, so the contractor tree is not loaded once the client tree fails; loaded_
  // is false either way.
  loaded_ = loadTree(budget_, "jfdw", clientUnits_) && loadTree(budget_, "yfdw", contractorUnits_);
}

// The form names the level-3 unit by its code (the register page's select)
// or by its name; the row stores the names of the unit and of its two
// ancestors. False when the chosen code is no longer in the tree.
bool DJJC::fillUnitLevels(FieldMap& form, const XMLTools& tree, const std::string& prefix) const {
  const std::string chosen = form[prefix + "3"];
  // With no unit chosen, levels 1 and 2 keep whatever the form sent.
  if (chosen.empty()) return true;
  XmlNode level3 = unitWithCode(tree, chosen, '3');
  // A value shaped like an item code that is no longer a level-3 unit is rejected; any other text
  // is tried as a level-3 name.
  if (!level3 && XMLTools::isItemCode(chosen)) return false;
  if (!level3) level3 = XMLTools::findNode(tree.root("tree"), "node", "name", "3." + chosen);
  XmlNode level2 = level3 ? level3.parent() : XmlNode();
  XmlNode level1 = level2 ? level2.parent() : XmlNode();
  if (level3) form[prefix + "3"] = XMLTools::withoutLevel(XMLTools::getAttr(level3, "name"));
  // Levels 2 and 1 are always rewritten from the parent and grandparent, replacing what the form
  // sent.
  form[prefix + "2"] = XMLTools::withoutLevel(XMLTools::getAttr(level2, "name"));
  form[prefix + "1"] = XMLTools::withoutLevel(XMLTools::getAttr(level1, "name"));
  return true;
}

bool DJJC::budgetExists(const std::string& year, const std::string& name) {
  return toNumber(budget_.getValue("select count(*) from b_djb where " + budgetCondition(year, name))).sign() > 0;
}

bool DJJC::save(const FieldMap& submitted, std::string& message) {
  if (!loaded_) {
    message = kUnitTreesUnreadable;
    return false;
  }
  FieldMap form = submitted;
  // The trimmed values are written back into form, so the insert stores them trimmed.
  std::string year = form["YSNF"] = trim(form["YSNF"]);
  std::string name = form["YSMC"] = trim(form["YSMC"]);
  // LIST holds the name being edited and is empty for a new budget.
  std::string old = form["LIST"];
  if (year.empty() || name.empty()) {
    message = kNameMissing;
    return false;
  }
  if (name.find('|') != std::string::npos) {
    message = kBarInName;
    return false;
  }
  // A new budget, or a rename, must not take the place of another registered one.
  if (old != name && budgetExists(year, name)) {
    message = kNameTaken;
    return false;
  }
  // The || stops early, so the contractor units are not filled once the client unit fails.
  if (!fillUnitLevels(form, clientUnits_, "JFDW") || !fillUnitLevels(form, contractorUnits_, "YFDW")) {
    message = kUnitGone;
    return false;
  }
  TextList statements;
  // On an edit, the old row (looked up by the new year and the old name) is deleted in the same
  // batch that inserts the new row.
  if (!old.empty()) statements.push_back("delete from b_djb where " + budgetCondition(year, old));
  statements.push_back(buildInsert(budget_, "B_DJB", form));
  bool saved = budget_.executeBatch(statements);
  message = saved ? "保存成功！" : "保存失败！";
  return saved;
}

bool DJJC::del(const FieldMap& form, std::string& message) {
  if (!loaded_) {
    message = kUnitTreesUnreadable;
    return false;
  }
  std::string year = valueOf(form, "YSNF");
  std::string name = valueOf(form, "LIST");
  // The budget to delete is named by LIST, not by YSMC.
  if (!budgetExists(year, name)) {
    message = kNotRegistered;
    return false;
  }
  bool deleted = budget_.executeBatch({"delete from b_djb where " + budgetCondition(year, name)});
  message = deleted ? "删除成功！" : "删除失败！";
  return deleted;
}

std::string DJJC::search(const FieldMap& form) {
  if (!loaded_) return "";
  std::string year = valueOf(form, "YSNF");
  std::string name = valueOf(form, "LIST");
  ResultTable rows = budget_.query("select ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4 from b_djb where " +
                                   budgetCondition(year, name));
  // rows[0] holds the column titles. A header with no data row gives seven "*" fields; otherwise
  // the answer is name, client unit, contractor unit and four categories joined by "|". save
  // forbids "|" in names, which keeps this text splittable.
  if (rows.empty()) return "";
  if (rows.size() < 2) return "*|*|*|*|*|*|*";
  const TextList& row = rows[1];
  TextList values = {row[0],
                     unitChoice(clientUnits_, row[1], row[2], row[3]),
                     unitChoice(contractorUnits_, row[4], row[5], row[6]),
                     row[7], row[8], row[9], row[10]};
  return join(values, "|");
}

std::string DJJC::select(const FieldMap& form) {
  if (!loaded_) return "";
  static const char* const keys[] = {"YSNF", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2",
                                     "YFDW3", "LB1",   "LB2",   "LB3",   "LB4"};
  std::string where;
  for (const char* key : keys) {
    std::string value = valueOf(form, key);
    if (value.empty()) continue;
    // A unit chosen by its code stands for its name and its ancestors' names.
    const XMLTools* tree = startsWith(key, "JFDW") ? &clientUnits_ : startsWith(key, "YFDW") ? &contractorUnits_ : nullptr;
    XmlNode unit = tree ? unitWithCode(*tree, value, key[4]) : XmlNode();
    // This walks from the unit up through its "node" ancestors, adding one condition per level on
    // the column formed from the key's first four letters and the level digit. For example, a
    // level-3 client code under "2.B" and "1.A" adds jfdw3, jfdw2='B' and jfdw1='A'.
    for (XmlNode at = unit; at && std::string(at.name()) == "node"; at = at.parent()) {
      std::string levelName = XMLTools::getAttr(at, "name");
      where += std::string(key, 4) + levelName.substr(0, 1) + "='" + sqlEscape(XMLTools::withoutLevel(levelName)) +
               "' and ";
    }
    // A value that is not a unit code of that level is compared as plain text.
    if (!unit) where += std::string(key) + "='" + sqlEscape(value) + "' and ";
  }
  // Removes the trailing " and " (five characters).
  if (where.size() >= 5) where.erase(where.size() - 5);
  Renderers renderers(budget_);
  return renderers.getGrid("select ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4 from b_djb where " +
                               where + " order by jfdw1,yfdw1",
                           "B_DJB", "");
}

std::string budgetNameList(SQLTools& budget, const std::string& year, const std::string& attributes) {
  Renderers renderers(budget);
  // This builds a select named LIST holding the budget names registered for the year, sorted by
  // name.
  return renderers.getSelect("select ysmc,ysmc as mc from b_djb where ysnf='" + sqlEscape(year) + "' order by mc",
                             "LIST", attributes);
}

}  // namespace qw
