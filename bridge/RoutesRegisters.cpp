#include "bridge/Routes.h"

namespace qw {

// Reference trees, the budget register and the budget copy.
void addRegisterRoutes(RouteTable& table) {
  table.bean("gc", {});
  table.bean("zt", {});
  table.bean("jfdw", {});
  table.bean("yfdw", {});
  table.bean("DJJC", {});
}

}  // namespace qw
