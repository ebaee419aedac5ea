/*
 * Resolves slot names to files in the working directory's backup folder and runs the database's
 * own backup and restore on them. An uploaded replacement and the clearing of data also go through
 * SQLTools calls. A name counts only when it equals one of the kind's generated slot file names,
 * so backupSlotPath is the check that every slot operation passes before any file is touched.
 * Clearing hands both delete lists to a single two-database batch.
 */
#include "store/Maintenance.h"

#include <filesystem>

#include "store/UploadedFile.h"

namespace qw {

namespace {

// Quota slot files start with "de_bak" and every other kind's with "ys_bak".
const char* slotPrefix(DatabaseKind kind) { return kind == DatabaseKind::Quota ? "de_bak" : "ys_bak"; }

// The delete statements that clear each database; any table not listed here keeps its rows.
const TextList kQuotaClear = {"delete from b_xml", "delete from b_data_dic2", "delete from b_de_dic"};
const TextList kBudgetClear = {"delete from b_lb1",     "delete from b_lb2",    "delete from b_lb3",
                               "delete from b_lb4",     "delete from b_djb",    "delete from b_gzl",
                               "delete from b_gzl_tmp", "delete from b_ys_fyb", "delete from b_ys_gzlb",
                               "delete from b_ys_pb"};

}  // namespace

std::string backupSlotFile(DatabaseKind kind, int slot) {
  // For example, the budget kind and slot 3 give "ys_bak3.fdb".
  return slotPrefix(kind) + std::to_string(slot) + ".fdb";
}

std::string backupSlotPath(const std::string& workingDirectory, DatabaseKind kind, const std::string& name) {
  // The name is compared with each generated name from 1 to kBackupSlots, so a name like
  // "ys_bak11.fdb" or one holding a folder part gives an empty path.
  for (int slot = 1; slot <= kBackupSlots; ++slot) {
    if (name == backupSlotFile(kind, slot)) return workingDirectory + "/" + kBackupFolder + "/" + name;
  }
  return "";
}

bool backupToSlot(SQLTools& db, DatabaseKind kind, const std::string& name) {
  std::string path = backupSlotPath(db.workingDirectory(), kind, name);
  if (path.empty()) return false;
  std::error_code error;
  // The error_code overload reports a failure instead of throwing; a folder that already exists is
  // no error.
  std::filesystem::create_directories(db.workingDirectory() + "/" + kBackupFolder, error);
  // The backup runs only when making the folder reported no error.
  return !error && db.backupDatabase(path);
}

bool restoreFromSlot(SQLTools& db, DatabaseKind kind, const std::string& name) {
  std::string path = backupSlotPath(db.workingDirectory(), kind, name);
  std::error_code error;
  // A missing slot file makes is_regular_file false without throwing, so the live database is left
  // untouched.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  // A budget backup made before the fee sums existed gets them at once.
  return db.restoreDatabase(path, schemaTables(kind)) && (kind == DatabaseKind::Quota || ensureFeeSums(db));
}

bool changeQuotaDatabase(SQLTools& quota, const std::string& uploadPath) {
  std::string file = uploadedFile(quota.workingDirectory(), uploadPath);
  // An empty name from uploadedFile stops here, before the database is touched.
  return !file.empty() && quota.restoreDatabase(file, schemaTables(DatabaseKind::Quota));
}

bool clearAllData(SQLTools& quota, SQLTools& budget) {
  // Both lists go to a single call, which runs the two-database transaction.
  return SQLTools::executeBatches(quota, kQuotaClear, budget, kBudgetClear);
}

}  // namespace qw
