#pragma once

#include <optional>
#include <string>

#include "budget/ItemBook.h"
#include "quota/XmlWorkFlow.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// The budget line a parameter form is for.
struct ParamLine {
  std::string code, gc1, ysmc, yslb, ysnf;
};

// The parameter form of a priced item: the definition's inputs, special
// conditions and workloads as IN<k>/HD<k> pairs. Defaults come from what the
// budget line recorded before, or, when stored is given (a change), from the
// item's stored parameters 'name=value'.
std::string parameterForm(ItemBook& items, XmlWorkFlow& workflow, SQLTools& budget, const ParamLine& line,
                          const std::optional<TextMap>& stored);

// The pairs 'name=value' of a stored parameter text, joined by ",".
TextMap storedPairs(const std::string& text);

}  // namespace qw
