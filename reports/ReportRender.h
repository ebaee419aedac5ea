#pragma once

#include <string>
#include <vector>

#include "reports/ReportYS.h"

// Rendering of the two reports: the HTML worksheet merged into its template,
// and the same values as a workbook.
namespace qw {

// How a line of the fee category form gets its amount.
enum class CategoryKind { Sum, Total, Works, Materials, MainMaterials };

// One amount line of the fee category form: its label, and the condition on
// the fee items whose ys_fy it adds up (Sum lines only).
struct CategoryLine {
  const char* label;
  CategoryKind kind;
  const char* condition;
};

// Marker numbers of the form's values; the amounts start at kFirstAmount.
constexpr std::size_t kFirstAmount = 3;
constexpr std::size_t kCategoryValues = 40;
enum class CategoryValue : std::size_t {
  Direct = 5,
  Labour = 9,
  Auxiliary = 19,
  Machines = 21,
  Indirect = 22,
  Instruments = 23,
  Measures = 25,
  Profit = 36,
  Tax = 38,
};

// Lines 3 … 39 of the form, in marker order.
const std::vector<CategoryLine>& categoryLines();

// The outline number of the index-th (from 0) printed item of a level 2 … 7
// under its parent: 一, (一), 1, (1), a, (a). Past the end of a level's list
// the numbering continues with plain numbers.
std::string outlineLabel(int level, int index);

// The template of that name in the working directory, or the one compiled in.
std::string reportTemplate(const std::string& workingDirectory, const std::string& name);

// The rows of the summary report as worksheet markup, every text escaped.
std::string summaryRows(const SummaryReport& report);
std::string fillSummaryTemplate(std::string templateText, const SummaryReport& report);
// The forty texts of the category form, escaped, in marker order.
std::vector<std::string> categoryTexts(const CategoryReport& report);
std::string fillCategoryTemplate(std::string templateText, const CategoryReport& report);

// False when the file could not be written whole.
bool writeReportPage(const std::string& path, const std::string& html);
bool writeSummaryWorkbook(const std::string& path, const SummaryReport& report);
bool writeCategoryWorkbook(const std::string& path, const CategoryReport& report);

}  // namespace qw
