// The quota tables of base definitions, made and reloaded from workbooks.
#include "quota/DeCustom.h"

#include "store/QuotaTables.h"
#include "store/TextTools.h"
#include "store/UploadedFile.h"

namespace qw {

namespace {

// The names are trimmed and kept in definition order, so they pair position by position with
// fieldKinds.
TextList fieldTitles(const std::vector<TableField>& fields) {
  TextList titles;
  for (const TableField& field : fields) titles.push_back(trim(field.name));
  return titles;
}

TextList fieldKinds(const std::vector<TableField>& fields) {
  TextList kinds;
  for (const TableField& field : fields) kinds.push_back(field.type);
  return kinds;
}

// The general message and the workbook's own reason.
bool workbookFault(const QuotaImportResult& result, std::string& message) {
  if (result.ok()) return true;
  message = std::string(kWorkbookFaulty) + quotaImportMessage(result);
  return false;
}

}  // namespace

// An empty workbook path, meaning no usable upload, fails before QuotaTables is consulted.
bool DeCustom::checkWorkbook(const Definition& definition, const std::string& workbook, std::string& message) {
  if (workbook.empty()) {
    message = kWorkbookFaulty;
    return false;
  }
  QuotaTables tables(quota_);
  return workbookFault(tables.check(fieldTitles(definition.tableFields), fieldKinds(definition.tableFields), workbook),
                       message);
}

// The code names the table to build, and the definition supplies its columns in order.
bool DeCustom::createQuotaTable(const Definition& definition, const std::string& code, const std::string& workbook,
                                std::string& message) {
  QuotaTables tables(quota_);
  return workbookFault(tables.createQuotaTable(code, fieldTitles(definition.tableFields),
                                               fieldKinds(definition.tableFields), workbook),
                       message);
}

// Only a base definition whose quota table exists is reloaded. These early refusals return false
// without setting the message; after the import, the message is always replaced by the import's
// report.
bool DeCustom::insertPL(const FieldMap& form, const std::string& workingDirectory, std::string& message) {
  std::string code = valueOf(form, "tableName");
  XMLTools xml;
  std::string workbook = uploadedFile(workingDirectory, valueOf(form, "EFile_Path"));
  if (treeType(code) != kTreeBase || !isQuotaTable(code) || !xml.loadTree(quota_.getXml("b_xml", code)) ||
      workbook.empty())
    return false;
  std::vector<TableField> fields = DefinitionReader(xml.root()).tableFields().value_or(std::vector<TableField>{});
  QuotaImportResult result = QuotaTables(quota_).importRows(code, fieldTitles(fields), fieldKinds(fields), workbook);
  message = quotaImportMessage(result);
  return result.ok();
}

}  // namespace qw
