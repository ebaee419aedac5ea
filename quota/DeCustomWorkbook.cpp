#include "quota/DeCustom.h"

namespace qw {

std::optional<ResultTable> DeCustom::workbookRows(const Definition&, const FieldMap&) { return std::nullopt; }

bool DeCustom::createQuotaTable(const Definition&, const std::string&, const ResultTable&) { return false; }

bool DeCustom::insertPL(const FieldMap&, const std::string&) { return false; }

}  // namespace qw
