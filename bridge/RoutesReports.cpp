// Routes of the report bean (ReportYS).
#include "bridge/Routes.h"
#include "reports/ReportYS.h"

namespace qw {

namespace {

// The report is written into the working directory and shown in a new
// window; a refused report leaves its message in the page's field "msg".
// The call itself answers false: the page has nothing to update.
RouteHandler reportRoute(ReportOutcome (ReportYS::*report)(const FieldMap&, const std::string&)) {
  return [report](RouteContext& call) {
    FieldMap form = call.readForm();
    ReportOutcome outcome = (ReportYS(call.budget()).*report)(form, call.workingDirectory());
    call.field(call.page(), "msg", reportMessage(outcome.status));
    if (outcome.status == ReportStatus::Done) call.open(std::string(kWorkFilesAddress) + outcome.page);
    return false;
  };
}

}  // namespace

void addReportRoutes(RouteTable& table) {
  table.bean("ReportYS", {
      {"rpA", reportRoute(&ReportYS::rpA)},
      {"rp2", reportRoute(&ReportYS::rp2)},
  });
}

}  // namespace qw
