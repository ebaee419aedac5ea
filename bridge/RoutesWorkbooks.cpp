#include "bridge/Routes.h"
#include "store/TextTools.h"
#include "store/UploadedFile.h"
#include "store/Workbook.h"
#include "store/WorkbookExport.h"

namespace qw {

namespace {

// The titles of an uploaded workbook for the customisation pages; a path
// that is no upload of this run is never opened.
bool excelFields(RouteContext& call) {
  std::string path = call.f("EFile_Path");
  std::string titles;
  if (!path.empty()) {
    std::string file = uploadedFile(call.workingDirectory(), path);
    WorkbookResult result{WorkbookStatus::Missing, 0, 0};
    if (!file.empty()) titles = join(readWorkbookTitles(file, result), "|");
    if (!result.ok()) call.field(call.page(), "message", workbookMessage(result));
  }
  call.field(call.page(), "EFile_Path", path);
  call.field(call.page(), "Field_List", titles);
  return false;
}

// Listings of budget items live in the budget database, quota tables in the
// quota database: the export runs on the database whose dictionary knows
// the listed table.
bool openExcel(RouteContext& call) {
  const std::string& sql = call.params();
  if (exportToExcel(call.budget(), sql, call.workingDirectory()) ||
      exportToExcel(call.quota(), sql, call.workingDirectory()))
    call.open(std::string("files/") + kExportPage);
  return false;
}

}  // namespace

// Workbooks: the titles of an uploaded workbook and the export of a listing.
void addWorkbookRoutes(RouteTable& table) {
  table.bean("SQLTools", {
      {"getExcelFields", excelFields},
      {"openExcel", openExcel},
  });
}

}  // namespace qw
