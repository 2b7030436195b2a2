// What every store does to a file: opens it so that one not there reads as
// missing, and reads a record whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing::file_io {

// Opens a store's file. Whatever cause the system gives, a file that is
// not there is not found, as it always has been: only one that is there
// and will not open is an error. Only a regular file opens (through a
// link or not): a FIFO or a device at a data file's name, or a link to
// /dev/zero, is an error at once ("Not a regular file"), never a read
// that waits for ever or never ends.
dos::Result<std::unique_ptr<dos::File>> open(dos::Platform& platform, const std::string& path, unsigned flags);

// The whole of a store's file, opened as open() opens it.
dos::Result<std::string> read_whole(dos::Platform& platform, const std::string& path);

// Reads until count bytes or the end of the file: the bytes read. A record
// is whole only when all of it came.
dos::Result<std::size_t> read_full(dos::File& file, void* buffer, std::size_t count);

}  // namespace billing::file_io
