// tallowby restore: an office back from what tallowby backup wrote.
//
// restore ARCHIVE [--into FOLDER] [--force]: FOLDER (default: the program
// folder) gets billing.ini, and the data folder goes where that billing.ini
// says, as the billing program would find it from FOLDER. Never half:
//   1. the archive is read to its end and checked; a damaged or hostile
//      one is refused before anything is written;
//   2. the restore journal in FOLDER is taken (stores/restore_journal.h):
//      a second restore waits or refuses, and no billing program or
//      command works on the office until it is gone; the data folders are
//      held for writing;
//   3. the data folder is unpacked beside its place (<data>.restoring-<stamp>,
//      billing.ini.restoring-<stamp>), read back and compared, its name
//      index made (INDXSRTD.restoring-<stamp> beside INDXSRTD), and all of
//      it put on the disk;
//   4. the journal says so, and the renames put it in place. From there the
//      restore is finished, by this run or by the next start. An office
//      already there (a billing.ini, or a data folder with files) is
//      replaced only with --force and kept as <data>.before-restore-<stamp>
//      and billing.ini.before-restore-<stamp>.
// The data folder must lie inside FOLDER (through the links on the way), or
// be the one the billing.ini already in FOLDER names: a billing.ini from an
// archive does not choose where in the system files are written. A folder
// that holds files but no CUSTOMER.DAT is not an office and is never
// replaced. An office whose data folder is its program folder cannot be
// restored (it needs a data folder of its own).
#pragma once

#include "datatools/tool.h"

namespace datatools {

// The page --help shows.
extern const char* const kRestoreManual;

// restore finds no office before it starts and takes the lock for writing
// itself, on the folders the archive names.
int run_restore(const Arguments& a, ToolContext& c);
std::string restore_usage_fault(const Arguments& a);

}  // namespace datatools
