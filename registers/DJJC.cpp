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

bool loadTree(SQLTools& budget, const std::string& listName, XMLTools& tree) {
  return tree.loadTree(budget.getXml("b_xml2", listName));
}

std::string budgetCondition(const std::string& year, const std::string& name) {
  return "ysnf='" + sqlEscape(year) + "' and ysmc='" + sqlEscape(name) + "'";
}

}  // namespace

DJJC::DJJC(SQLTools& budget) : budget_(budget) {
  loaded_ = loadTree(budget_, "jfdw", clientUnits_) && loadTree(budget_, "yfdw", contractorUnits_);
}

// The form names only the level-3 unit; its level-2 and level-1 units are its
// ancestors in the tree.
void DJJC::fillUpperLevels(FieldMap& form, const XMLTools& tree, const std::string& prefix) const {
  const std::string& unit = form[prefix + "3"];
  if (unit.empty()) return;
  XmlNode level3 = XMLTools::findNode(tree.root("tree"), "node", "name", "3." + unit);
  XmlNode level2 = level3 ? level3.parent() : XmlNode();
  XmlNode level1 = level2 ? level2.parent() : XmlNode();
  form[prefix + "2"] = XMLTools::withoutLevel(XMLTools::getAttr(level2, "name"));
  form[prefix + "1"] = XMLTools::withoutLevel(XMLTools::getAttr(level1, "name"));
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
  std::string year = form["YSNF"];
  std::string name = form["YSMC"];
  std::string old = form["LIST"];
  if (year.empty() || name.empty()) {
    message = kNameMissing;
    return false;
  }
  // A new budget, or a rename, must not take the place of another registered one.
  if (old != name && budgetExists(year, name)) {
    message = kNameTaken;
    return false;
  }
  fillUpperLevels(form, clientUnits_, "JFDW");
  fillUpperLevels(form, contractorUnits_, "YFDW");
  TextList statements;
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
  return budget_.getFirstRowText("select ysmc,jfdw3,yfdw3,lb1,lb2,lb3,lb4 from b_djb where " +
                                 budgetCondition(year, name));
}

std::string DJJC::select(const FieldMap& form) {
  if (!loaded_) return "";
  static const char* const keys[] = {"YSNF", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2",
                                     "YFDW3", "LB1",   "LB2",   "LB3",   "LB4"};
  std::string where;
  for (const char* key : keys) {
    std::string value = valueOf(form, key);
    if (!value.empty()) where += std::string(key) + "='" + sqlEscape(value) + "' and ";
  }
  if (where.size() >= 5) where.erase(where.size() - 5);
  Renderers renderers(budget_);
  return renderers.getGrid("select ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4 from b_djb where " +
                               where + " order by jfdw1,yfdw1",
                           "B_DJB", "");
}

std::string budgetNameList(SQLTools& budget, const std::string& year, const std::string& attributes) {
  Renderers renderers(budget);
  return renderers.getSelect("select ysmc,ysmc as mc from b_djb where ysnf='" + sqlEscape(year) + "' order by mc",
                             "LIST", attributes);
}

}  // namespace qw
