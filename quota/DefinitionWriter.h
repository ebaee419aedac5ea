#pragma once

#include <string>

#include "quota/Definition.h"
#include "store/SQLTools.h"

namespace qw {

// The b_xml row of a definition besides its document.
struct DefinitionRow {
  std::string code;      // filename: "DJ" or "GZ" + the item code from its fourth character
  std::string gcAll;     // the item's path in its tree
  std::string bz;        // free description
  std::string gcdm;      // the item code
  std::string menuType;  // "singe" or "multi" (base and clone)
};

// Writes definitions: builds the document of a base, clone or rate
// definition and replaces the definition's b_xml row with it.
class DefinitionWriter {
 public:
  explicit DefinitionWriter(SQLTools& quota) : quota_(quota) {}
  virtual ~DefinitionWriter() = default;

  static std::string buildDocument(const Definition& definition);
  // base and clone: every summed workload name followed by "|"; rate: the
  // "^"/"@" layout that rate fees are recomputed from.
  static std::string sumFields(const Definition& definition);

  // Replaces the row and writes the document. The old row is removed and the
  // new one inserted in one transaction, so a failed insert keeps the old
  // definition. Base definitions also record their fields' list flags; the
  // follow-up statements (the numbering of rate rows) run in the same
  // transaction after the row is in place.
  bool save(const DefinitionRow& row, const Definition& definition, const TextList& followUp = {});

 private:
  // Inserts of the b_de_dic rows of fields that have none yet.
  TextList fieldFlagInserts(const std::vector<TableField>& fields);

  SQLTools& quota_;
};

}  // namespace qw
