#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quota/XMLTools.h"
#include "registers/XmlTree.h"
#include "store/SQLTools.h"
#include "store/TextTools.h"

namespace qw::test {

// The code of the item at the end of a path of names (without level prefixes).
inline std::string treeCode(const TextList& names) {
  std::string path;
  for (std::size_t level = 1; level <= names.size(); ++level) path += std::to_string(level) + "." + names[level - 1] + "|";
  return "DM" + std::to_string(names.size()) + md5Key(path);
}

// Adds the items of the path that the tree does not have yet, top-down, as the
// maintenance page does; returns the code of the last one.
inline std::string addTreePath(SQLTools& db, const std::string& list, const TextList& names) {
  std::string parent;
  for (std::size_t level = 1; level <= names.size(); ++level) {
    std::string code = treeCode(TextList(names.begin(), names.begin() + static_cast<long>(level)));
    XMLTools stored;
    stored.loadTree(db.getXml("b_xml2", list));
    if (!stored.findItem(code)) EXPECT_TRUE(XmlTree(list, db).addItem(parent, names[level - 1])) << names[level - 1];
    parent = code;
  }
  return parent;
}

}  // namespace qw::test
