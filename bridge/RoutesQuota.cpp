#include "bridge/Routes.h"

namespace qw {

// Quota customisation, browsing and the quota test page.
void addQuotaRoutes(RouteTable& table) {
  table.bean("DeCustom", {});
  table.bean("XmlWorkFlow", {});
}

}  // namespace qw
