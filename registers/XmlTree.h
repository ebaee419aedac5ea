#pragma once

#include <map>
#include <string>

#include "quota/XMLTools.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// An HTML fragment and the id of the page element it is written into.
struct PageFragment {
  std::string target;
  std::string html;
};

// One reference tree ("gc", "zt", "jfdw" or "yfdw") of the budget database:
// the selects the pages show of it and the changes its maintenance page makes.
// Every change first keeps the tree as it was under the list name + "_re",
// which gives one step of undo.
class XmlTree {
 public:
  XmlTree(std::string listName, SQLTools& budget);
  virtual ~XmlTree() = default;

  // False when the stored document is missing, not a tree or deeper than
  // nine levels; every operation then renders nothing and changes nothing.
  bool isLoaded() const { return loaded_; }

  PageFragment isLand() const;
  // params "L|P": the level-L select named P + L whose change loads level L + 1.
  PageFragment option(const std::string& params) const;
  // gc, zt: params "L|P", options submit names. jfdw, yfdw: params "L",
  // options submit unit codes (units of equal names stay apart) and show
  // unitLabels.
  PageFragment option2(const std::string& params) const;
  // The level-N names already used in fee items.
  PageFragment option3(const std::string& params) const;
  PageFragment optionLeaf(const std::string& selectName) const;
  PageFragment optionAllDms(const std::string& selectName) const;
  // params: item code + "|" + target select name (two letters and a level digit).
  PageFragment optionPoint(const std::string& params) const;

  // A new item named by the trimmed name under the item with parentCode (a top
  // item when it is empty). False for a duplicate path, a parent that is not in
  // the tree, an empty name or a tenth level; nothing is stored then.
  bool addItem(const std::string& parentCode, const std::string& name);
  // Removes the item with its subtree; false when no item has the code.
  bool deleteItem(const std::string& code);
  // Puts the tree back as it was before its last change.
  bool undoTree();

  // Code → name of every item whose name begins with the level digit, in code order.
  std::map<std::string, std::string> levelMap(const std::string& level) const;
  // Code → option text of every item of the level: its name without level
  // prefix, preceded by as many of its ancestors' names as it takes to tell it
  // from another item of the level with the same name ("上海分公司 / 工程部").
  std::map<std::string, std::string> unitLabels(const std::string& level) const;

 private:
  bool storeChange();
  std::map<std::string, XmlNode> levelItems(const std::string& level) const;
  std::string undoRow() const { return listName_ + "_re"; }
  bool isUnitList() const { return listName_ == "jfdw" || listName_ == "yfdw"; }

  std::string listName_;
  std::string loadedText_;
  SQLTools& budget_;
  XMLTools xml_;
  XmlNode tree_;
  bool loaded_ = false;
};

// True when text is a tree the program can read: root `tree`, below it only
// `node` elements with a `name` and a `dm`, at most nine levels deep.
bool isTreeDocument(const std::string& text);

}  // namespace qw
