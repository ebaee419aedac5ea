#pragma once

#include <string>

#include "store/SQLTools.h"
#include "store/Schema.h"

namespace qw {

// Maintenance of the two database files: ten backup slots per database in
// the working directory's "db" folder, restore from a slot, replacement of
// the quota database by an uploaded backup, and emptying all user data.
// Every operation answers what really happened; none of them ever leaves a
// database half-changed.

constexpr const char* kBackupFolder = "db";
constexpr int kBackupSlots = 10;

// "ys_bak" + N + ".fdb" for the budget database, "de_bak" + N + ".fdb" for
// the quota database, N = 1 … kBackupSlots.
std::string backupSlotFile(DatabaseKind kind, int slot);

// The path of a slot file of the kind in the backup folder; empty unless
// name is exactly one of its ten slot file names.
std::string backupSlotPath(const std::string& workingDirectory, DatabaseKind kind, const std::string& name);

// Backs the database up into the named slot (the folder is made when
// missing); false for a name that is no slot of the kind or a failed backup.
bool backupToSlot(SQLTools& db, DatabaseKind kind, const std::string& name);

// Restores the database from the named slot; false for a name that is no
// slot of the kind, a missing, corrupt or truncated slot, or a backup of
// another kind of database, and then the live database is as it was.
bool restoreFromSlot(SQLTools& db, DatabaseKind kind, const std::string& name);

// Replaces the quota database by a backup-format file that was uploaded
// ("uploads/NAME"); restored the same safe way as a slot.
bool changeQuotaDatabase(SQLTools& quota, const std::string& uploadPath);

// Empties the quota definitions and their dictionaries, the category lists
// and every budget, in one two-database transaction: both databases are
// emptied or neither. Users, tree documents, the budget dictionary and the
// quota tables themselves stay.
bool clearAllData(SQLTools& quota, SQLTools& budget);

}  // namespace qw
