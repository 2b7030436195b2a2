// billing.ini: the 376-byte configuration record, read and written whole.
// Its checks, its business form and the values derived from it stand above.
#pragma once

#include <string>

#include "dos/platform.h"
#include "dos/status.h"
#include "stores/config_record.h"

namespace billing {

// What reading billing.ini found beside the record.
struct ConfigFound {
  bool opened = false;    // the file opened: a failure after this is a read error
  bool writable = false;  // it opened for writing too
  bool whole = false;     // all 376 bytes were there
};

// Reads up to 376 bytes into `out`; a short file is accepted as read, the
// bytes it lacks zero. A file that may be read but not written is read
// (saving it later says so). Not found when it is not there; an I/O error
// when it is there and will not open (a folder of that name, say) or read.
// `found`, when given, tells what stood at the name.
dos::Status read_config(dos::Platform& platform, const std::string& path, ConfigRecord& out,
                        ConfigFound* found = nullptr);
// The record in billing.ini's bytes, as read_config takes them: a short
// file as far as it goes, the bytes it lacks zero.
ConfigRecord config_record_of(const std::string& bytes);
// Replaces the file with the record, written beside and renamed.
dos::Status write_config(dos::Platform& platform, const std::string& path, const ConfigRecord& record);

}  // namespace billing
