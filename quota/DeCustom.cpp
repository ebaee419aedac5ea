#include "quota/DeCustom.h"

#include "quota/Definition.h"
#include "store/TextTools.h"

namespace qw {

DeCustom::DeCustom(SQLTools& quota, SQLTools& budget) : quota_(quota), budget_(budget) {
  gcTree_.loadXml(budget_.getXml("b_xml2", "gc"));
  ztTree_.loadXml(budget_.getXml("b_xml2", "zt"));
}

std::string DeCustom::optionALL() { return definitionSelect(""); }

std::string DeCustom::optionBase() { return definitionSelect(" and tree_type='base'"); }

std::string DeCustom::definitionSelect(const std::string& filter) {
  // One reading of the definitions serves every leaf: item code -> path.
  ResultTable rows = quota_.query("select gcdm,gc_all from b_xml where 1=1" + filter);
  TextMap paths;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 2) paths.emplace(rows[r][0], rows[r][1]);

  std::string html = "<select name=tableName size=10 onchange=change() ><option></option>";
  auto addLeaves = [&](const XMLTools& tree, const std::string& prefix) {
    tree.forEachLeaf([&](XmlNode leaf) {
      std::string code = XMLTools::getAttr(leaf, "dm");
      auto path = paths.find(code);
      if (path == paths.end()) return;
      html += optionTag(definitionCode(prefix, code), path->second);
    });
  };
  addLeaves(gcTree_, "DJ");
  addLeaves(ztTree_, "GZ");
  return html + "</select>";
}

}  // namespace qw
