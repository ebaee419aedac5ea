/*
 * Loads one named tree document from table b_xml2, renders its levels as HTML select fragments for
 * the pages, and edits it by adding or removing `node` items. The constructor keeps the stored
 * text as it was loaded. addItem and deleteItem change the parsed copy, then storeChange writes
 * the loaded text under the "_re" row and the new serialised text under the list name in one
 * batch. undoTree copies the "_re" row back when it parses as a tree, without reloading this
 * object. Items are found by their "dm" code; an item's level comes from the digit that begins its
 * name.
 */
#include "registers/XmlTree.h"

#include <utility>

#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kTreeTable = "b_xml2";
constexpr int kDeepestLevel = kDeepestTreeLevel;
// Level selects chain down to this level; its own select loads nothing more.
constexpr int kDeepestSelect = 7;

// A level digit read as a number; anything else counts as 0.
int levelNumber(const std::string& digit) {
  // E.g. "3" gives 3; "", "12" or "x" give 0, so the following level is then 1.
  return digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9' ? digit[0] - '0' : 0;
}

std::string changeHandler(const std::string& nextSelect) {
  // gc is given this select and the form2 select that the next level fills; the name comes from
  // request params and is escaped.
  return " onchange=\"gc(this,form2." + htmlEscape(nextSelect) + ")\"";
}

// Every `node` element down to the deepest level, in document order.
void collectNodes(XmlNode tree, const std::function<void(XmlNode)>& visit) {
  XMLTools::forEachElement(tree, kDeepestLevel, [&](XmlNode element, int) {
    if (std::string(element.name()) == "node") visit(element);
    return true;
  });
}

// The root `tree` and the levels of items below it.
bool withinTreeDepth(const XMLTools& xml) { return xml.depth() <= kDeepestLevel + 1; }

// A code is "DM", the item's level digit and the key of its path.
int levelOfCode(const std::string& code) { return code.size() > 2 ? levelNumber(code.substr(2, 1)) : 0; }

}  // namespace

bool isTreeDocument(const std::string& text) {
  XMLTools xml;
  // The depth counts the root `tree` as one level, hence the +1 in withinTreeDepth.
  if (!xml.loadTree(text) || !withinTreeDepth(xml)) return false;
  bool readable = true;
  // Every element below the root must be a `node` with a non-empty name and dm.
  XMLTools::forEachElement(xml.root(), kDeepestLevel, [&](XmlNode item, int) {
    readable = std::string(item.name()) == "node" && !XMLTools::getAttr(item, "name").empty() &&
               !XMLTools::getAttr(item, "dm").empty();
    return readable;
  });
  return readable;
}

XmlTree::XmlTree(std::string listName, SQLTools& budget)
    : listName_(std::move(listName)), loadedText_(budget.getXml(kTreeTable, listName_)), budget_(budget) {
  // tree_ is set only when loading succeeds, so each method tests loaded_ before using tree_.
  loaded_ = xml_.loadTree(loadedText_) && withinTreeDepth(xml_);
  if (loaded_) tree_ = xml_.root("tree");
}

std::map<std::string, XmlNode> XmlTree::levelItems(const std::string& level) const {
  std::map<std::string, XmlNode> items;
  // Only the first character of level is compared with the first character of each name; items
  // sharing a dm keep the last one found, and the map orders by code text.
  if (!loaded_ || level.empty()) return items;
  collectNodes(tree_, [&](XmlNode item) {
    std::string name = XMLTools::getAttr(item, "name");
    if (!name.empty() && name[0] == level[0]) items[XMLTools::getAttr(item, "dm")] = item;
  });
  return items;
}

std::map<std::string, std::string> XmlTree::levelMap(const std::string& level) const {
  std::map<std::string, std::string> names;
  for (const auto& [code, item] : levelItems(level)) names[code] = XMLTools::getAttr(item, "name");
  return names;
}

std::map<std::string, std::string> XmlTree::unitLabels(const std::string& level) const {
  struct Unit {
    TextList names;  // from the top item down to the unit, without level prefixes
    std::size_t shown = 1;
    std::string label() const {
      // Joins the last `shown` names: for {上海分公司, 工程部}, shown 1 gives "工程部" and shown 2 gives
      // "上海分公司 / 工程部".
      return join(TextList(names.end() - static_cast<std::ptrdiff_t>(shown), names.end()), " / ");
    }
  };
  std::map<std::string, Unit> units;
  for (const auto& [code, item] : levelItems(level)) {
    // Walks up through `node` parents, inserting each name at the front, so names run from the top
    // item down; the walk stops at the root `tree`.
    Unit& unit = units[code];
    for (XmlNode at = item; at && std::string(at.name()) == "node"; at = at.parent())
      unit.names.insert(unit.names.begin(), XMLTools::withoutLevel(XMLTools::getAttr(at, "name")));
  }
  // Labels that repeat take one more ancestor each round, until none repeats
  // or the repeating ones show their whole path.
  for (bool longer = true; longer;) {
    longer = false;
    std::map<std::string, int> uses;
    // Each round recounts the labels, because a lengthened label can newly match another.
    for (const auto& entry : units) ++uses[entry.second.label()];
    for (auto& entry : units) {
      Unit& unit = entry.second;
      // Only repeating labels that still have ancestors grow, so the loop ends. Two "工程部" under
      // 上海分公司 and 北京分公司 both repeat in round one, show two names, and differ in round two; two
      // items with identical full paths stop at their whole, equal path.
      if (uses[unit.label()] > 1 && unit.shown < unit.names.size()) {
        ++unit.shown;
        longer = true;
      }
    }
  }
  std::map<std::string, std::string> labels;
  for (const auto& [code, unit] : units) labels[code] = unit.label();
  return labels;
}

PageFragment XmlTree::isLand() const {
  PageFragment out{listName_ + "Xml", ""};
  if (loaded_) out.html = xml_.dataIsland(listName_);
  return out;
}

PageFragment XmlTree::option(const std::string& params) const {
  // "L|P": level character first, prefix after the '|' at index 1; e.g. "3|gc" gives select "gc3",
  // target "gc3Div" and next select "gc4".
  std::string level = params.substr(0, 1);
  std::string prefix = params.size() > 2 ? params.substr(2) : "";
  std::string select = prefix + level;
  std::string next = prefix + std::to_string(levelNumber(level) + 1);
  PageFragment out{select + "Div", ""};
  if (!loaded_) return out;
  std::string options;
  // Option values are item codes; the shown text drops the level prefix.
  for (const auto& [code, name] : levelMap(level)) options += optionTag(code, XMLTools::withoutLevel(name));
  out.html = "<div id=" + htmlEscape(select) + "Div>" + htmlEscape(level) + ".<select size=1 name=" +
             htmlEscape(select) + changeHandler(next) + "><option></option>" + options + "</select></div>";
  return out;
}

PageFragment XmlTree::option2(const std::string& params) const {
  std::string level = params.substr(0, 1);
  // Unit lists ignore P and use the list name: level "3" of jfdw gives div "jfdw3Div" and select
  // "JFDW3", the field DJJC reads.
  std::string idPrefix = isUnitList() ? listName_ : (params.size() > 2 ? params.substr(2) : "");
  std::string namePrefix = isUnitList() ? toUpper(listName_) : idPrefix;
  PageFragment out{idPrefix + level + "Div", ""};
  if (!loaded_) return out;
  std::string options;
  if (isUnitList()) {
    for (const auto& [code, label] : unitLabels(level)) options += optionTag(code, label);
  } else {
    for (const auto& [code, name] : levelMap(level)) {
      std::string shortName = XMLTools::withoutLevel(name);
      // Value and text are both the short name, so these forms submit names, not codes.
      options += optionTag(shortName, shortName);
    }
  }
  out.html = "<div id=" + htmlEscape(idPrefix + level) + "Div><select size=1 name=" + htmlEscape(namePrefix + level) +
             "><option></option>" + options + "</select></div>";
  return out;
}

PageFragment XmlTree::option3(const std::string& params) const {
  // The column name goes into SQL text, so it must pass isIdentifier; e.g. "5" selects gc5 from
  // b_ys_fyb. On failure the fragment keeps its target with empty html.
  std::string column = "gc" + params;
  PageFragment out{"GC" + params + "Div", ""};
  if (!isIdentifier(column)) return out;
  Renderers renderers(budget_);
  out.html = "<div id=GC" + htmlEscape(params) + "Div>" +
             renderers.getSelect("select distinct " + column + "," + column + " as gc from b_ys_fyb order by " + column,
                                 "GC" + params, " size=1 ") +
             "</div>";
  return out;
}

PageFragment XmlTree::optionLeaf(const std::string& selectName) const {
  PageFragment out{selectName + "Div", ""};
  if (!loaded_) return out;
  out.html = "<div id=" + htmlEscape(selectName) + "Div><select size=1 name=" + htmlEscape(selectName) +
             "><option></option>" + xml_.optionsLeaves() + "</select></div>";
  return out;
}

PageFragment XmlTree::optionAllDms(const std::string& selectName) const {
  PageFragment out{selectName + "Div", ""};
  if (!loaded_) return out;
  // No empty first option here, unlike the other selects.
  out.html = "<div id=" + htmlEscape(selectName) + "Div><select size=1 name=" + htmlEscape(selectName) + ">" +
             xml_.optionsAll() + "</select></div>";
  return out;
}

PageFragment XmlTree::optionPoint(const std::string& params) const {
  // The code is the first 19 characters, the target the last three and the level its final digit;
  // target "gc3" gives level 3 and next select "gc4". Past kDeepestSelect, e.g. target "gc7", no
  // change handler is added.
  std::string code = params.substr(0, 19);
  std::string target = params.size() >= 3 ? params.substr(params.size() - 3) : params;
  std::string level = params.empty() ? "" : params.substr(params.size() - 1);
  int nextLevel = levelNumber(level) + 1;
  PageFragment out{target + "Div", ""};
  if (!loaded_) return out;
  std::string handler = nextLevel <= kDeepestSelect ? changeHandler(target.substr(0, 2) + std::to_string(nextLevel)) : "";
  out.html = "<div id=" + htmlEscape(target) + "Div>" + htmlEscape(level) + ".<select size=1 name=" +
             htmlEscape(target) + handler + "><option></option>" + xml_.optionsChildren(code) + "</select></div>";
  return out;
}

bool XmlTree::addItem(const std::string& parentCode, const std::string& name) {
  std::string text = trim(name);
  if (!loaded_ || text.empty()) return false;
  XmlNode chosen = parentCode.empty() ? tree_ : xml_.findItem(parentCode);
  if (!chosen) return false;
  // The new level follows the level written in the parent's code.
  int level = levelOfCode(parentCode) + 1;
  if (level > kDeepestLevel) return false;
  // Level 1 always goes under the root, even for a parent code whose digit is unreadable.
  XmlNode parent = level == 1 ? tree_ : chosen;
  std::string itemName = std::to_string(level) + "." + text;
  // The code hashes the parent's path with the new name, so the same name twice under one parent
  // yields the same code and is refused at the next step.
  std::string code = "DM" + std::to_string(level) + md5Key(XMLTools::pathOf(parent) + itemName + "|");
  if (xml_.findItem(code)) return false;
  XmlNode item = XMLTools::appendNode(parent, "node");
  XMLTools::setAttr(item, "name", itemName);
  XMLTools::setAttr(item, "dm", code);
  return storeChange();
}

bool XmlTree::deleteItem(const std::string& code) {
  if (!loaded_ || code.empty()) return false;
  XmlNode item = xml_.findItem(code);
  if (!item) return false;
  // remove_child takes the whole subtree with the item.
  item.parent().remove_child(item);
  return storeChange();
}

bool XmlTree::undoTree() {
  std::string previous = budget_.getXml(kTreeTable, undoRow());
  // An absent or unreadable "_re" row leaves the tree unchanged. Undo does not rewrite "_re", so a
  // second undo stores the same text again.
  if (!isTreeDocument(previous)) return false;
  return budget_.setXml(kTreeTable, listName_, previous);
}

// The undo copy and the new text are stored together or not at all.
bool XmlTree::storeChange() {
  // The undo row receives loadedText_, the text as loaded at construction, so two changes through
  // one object both keep the same undo copy.
  return budget_.executeBatch({}, {{kTreeTable, undoRow(), loadedText_}, {kTreeTable, listName_, xml_.serialise()}});
}

}  // namespace qw
