#pragma once

#include <map>
#include <string>
#include <vector>

namespace qw {

using TextList = std::vector<std::string>;
// Ordered by byte-wise comparison of the names, as std::string compares.
using FieldMap = std::map<std::string, std::string>;
using TextMap = std::map<std::string, std::string>;
// Row 0 is the header row; data rows start at index 1.
using ResultTable = std::vector<TextList>;

}  // namespace qw
