// tallowby backup: the whole office (billing.ini and the data folder) in
// one archive; tallowby restore (restore.h) puts it back.
//
// backup [DEST] [--wait SECONDS]: under the data folder's lock for reading,
// which a billing program holds against it for as long as it runs, so that
// no month-end or bill run is copied half-way. A billing program at work
// makes the backup refuse at once, or wait up to SECONDS for it to end. The archive
// (backup_archive.h) is written beside its name as NAME.part, read back
// whole and every member compared with the file it came from, and only
// then renamed to tallowby-<business>-<YYYY-MM-DD>-<HHMMSS>.tar.gz in DEST
// (default: the current folder).
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

// The page --help shows.
extern const char* const kBackupManual;

// backup runs under the data folder's lock for reading, which the runner
// takes.
int run_backup(const Arguments& a, ToolContext& c);
std::string backup_usage_fault(const Arguments& a);

// The business name as part of a file name: letters and digits (accented
// ones without their accents), every other run of characters one "-";
// "office" when nothing is left.
std::string safe_file_name(const std::string& cp437);
// tallowby-<business>-<YYYY-MM-DD>-<HHMMSS>.tar.gz
std::string backup_name(const std::string& business_cp437, const std::tm& t);

}  // namespace datatools
