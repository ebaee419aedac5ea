#include <sys/stat.h>

#include <ctime>

#include "bridge/Routes.h"
#include "store/Maintenance.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// "%Y年%m月%d日  %H:%M:%S" of the file's last write, local time; empty when
// the time cannot be converted.
std::string lastWriteTime(const struct stat& info) {
  struct tm local {};
  if (!localtime_r(&info.st_mtime, &local)) return "";
  char text[64];
  return std::strftime(text, sizeof text, "%Y年%m月%d日  %H:%M:%S", &local) ? text : "";
}

// The ten backup slots of one database as options, used or not.
std::string backupSlotOptions(const std::string& workingDirectory, DatabaseKind kind) {
  TextList numerals = split("一,二,三,四,五,六,七,八,九,十", ',');
  std::string options;
  for (int slot = 1; slot <= kBackupSlots; ++slot) {
    std::string file = backupSlotFile(kind, slot);
    std::string path = backupSlotPath(workingDirectory, kind, file);
    std::string label = "备份" + numerals[slot - 1];
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      label += " (备份时间：" + lastWriteTime(info) + ")";
    } else {
      label += " (未使用)";
    }
    options += "<option value='" + file + "'>" + label + "</option>";
  }
  return options;
}

RouteHandler backupSlotRoute(DatabaseKind kind, const std::string& name) {
  return [kind, name](RouteContext& call) {
    std::string options = backupSlotOptions(call.workingDirectory(), kind);
    for (const std::string& list : {std::string("bf"), std::string("re")}) {
      std::string div = list + name + "Div";
      call.into(call.page(), div,
                "<div id=" + div + "><select size=10 id=" + list + name + "List>" + options + "</select></div>");
    }
    return false;
  };
}

using Database = SQLTools& (RouteContext::*)();

// Backup and restore take the slot file name from params; any other name
// is refused before a file is touched.
RouteHandler backupRoute(Database database, DatabaseKind kind) {
  return [database, kind](RouteContext& call) { return backupToSlot((call.*database)(), kind, call.params()); };
}

RouteHandler restoreRoute(Database database, DatabaseKind kind) {
  return [database, kind](RouteContext& call) { return restoreFromSlot((call.*database)(), kind, call.params()); };
}

}  // namespace

// Backup slots, restore, replacement of the quota database and clearing.
void addMaintenanceRoutes(RouteTable& table) {
  table.bean("SQLTools", {
      {"getYsFiles", backupSlotRoute(DatabaseKind::Budget, "Ys")},
      {"getDeFiles", backupSlotRoute(DatabaseKind::Quota, "De")},
      {"backupYs", backupRoute(&RouteContext::budget, DatabaseKind::Budget)},
      {"backupDe", backupRoute(&RouteContext::quota, DatabaseKind::Quota)},
      {"RestoreYs", restoreRoute(&RouteContext::budget, DatabaseKind::Budget)},
      {"RestoreDe", restoreRoute(&RouteContext::quota, DatabaseKind::Quota)},
      {"clearDB", [](RouteContext& call) { return clearAllData(call.quota(), call.budget()); }},
      {"changeDB", [](RouteContext& call) { return changeQuotaDatabase(call.quota(), call.params()); }},
  });
}

}  // namespace qw
