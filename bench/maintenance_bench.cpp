// maintenance_bench backup DIR FILE | restore DIR FILE: one backup of DIR's
// quota database into FILE while the database object is connected, or one
// restore of FILE into it (restored beside the live file, checked, swapped
// in and reconnected), as the program does them. maintenance_bench.sh times
// these against gbak and fbsvcmgr on the same files.
#include <iostream>
#include <string>

#include "store/SQLTools.h"
#include "store/Schema.h"

int main(int argc, char** argv) {
  using namespace qw;
  std::string action = argc == 4 ? argv[1] : "";
  if (action != "backup" && action != "restore") {
    std::cerr << "usage: maintenance_bench backup|restore DIR FILE\n";
    return 2;
  }
  SQLTools quota(argv[2], kQuotaFile);
  if (!quota.isOpen()) {
    std::cerr << "cannot open the quota database: " << quota.openError() << "\n";
    return 1;
  }
  bool done = action == "backup" ? quota.backupDatabase(argv[3])
                                 : quota.restoreDatabase(argv[3], schemaTables(DatabaseKind::Quota));
  if (!done) std::cerr << action << " failed; see the debug file in " << argv[2] << "\n";
  return done ? 0 : 1;
}
