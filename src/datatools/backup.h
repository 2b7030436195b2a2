// tallowby backup and tallowby restore: the whole office (billing.ini and
// the data folder) in one archive, and back.
//
// backup [DEST] [--wait SECONDS]: under the data folder's lock for reading,
// which a billing program holds against it for as long as it runs, so that
// no month-end or bill run is copied half-way. A billing program at work
// makes the backup refuse at once, or wait up to SECONDS for it to end. The archive
// (backup_archive.h) is written beside its name as NAME.part, read back
// whole and every member compared with the file it came from, and only
// then renamed to tallowby-<business>-<YYYY-MM-DD>-<HHMMSS>.tar.gz in DEST
// (default: the current folder).
//
// restore ARCHIVE [--into FOLDER] [--force]: FOLDER (default: the program
// folder) gets billing.ini, and the data folder goes where that billing.ini
// says, as the billing program would find it from FOLDER. Never half:
//   1. the archive is read to its end and checked; a damaged or hostile
//      one is refused before anything is written;
//   2. the data folder is unpacked beside its place (<data>.restoring,
//      billing.ini.restoring), read back and compared;
//   3. then put in place by renames. An office already there (a billing.ini,
//      or a data folder with files) is replaced only with --force, never
//      while a billing program works on it, and is kept as
//      <data>.before-restore-<stamp> and billing.ini.before-restore-<stamp>.
// The data folder must lie inside FOLDER, or be the one the billing.ini
// already in FOLDER names: a billing.ini from an archive does not choose
// where in the system files are written. A folder that holds files but
// no CUSTOMER.DAT is not an office and is never replaced. An office whose
// data folder is its program folder cannot be restored (it needs a data
// folder of its own).
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

// The pages --help shows.
extern const char* const kBackupManual;
extern const char* const kRestoreManual;

// backup runs under the data folder's lock for reading, which the runner
// takes; restore finds no office before it starts and takes the lock for
// writing itself, on the folders the archive names.
int run_backup(const Arguments& a, ToolContext& c);
int run_restore(const Arguments& a, ToolContext& c);
std::string backup_usage_fault(const Arguments& a);
std::string restore_usage_fault(const Arguments& a);

// The business name as part of a file name: letters and digits (accented
// ones without their accents), every other run of characters one "-";
// "office" when nothing is left.
std::string safe_file_name(const std::string& cp437);
// tallowby-<business>-<YYYY-MM-DD>-<HHMMSS>.tar.gz
std::string backup_name(const std::string& business_cp437, const std::tm& t);

}  // namespace datatools
