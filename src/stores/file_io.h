// What every store does to a file: turns a failed platform call into a
// Status that carries the errno, reads a record whole, and finds the folder
// a file's name lives in.
#pragma once

#include <cstddef>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing::file_io {

// Why an open failed: not found when the file is not there, else an I/O
// error with the platform's errno.
dos::Status open_failure(dos::Platform& platform, const std::string& path);
// An I/O error with the errno of the file's last failed call.
dos::Status file_failure(const dos::File& file, const std::string& path);
// An I/O error with the errno of the platform's last failed call.
dos::Status platform_failure(const dos::Platform& platform, const std::string& path);

// Reads until count bytes or the end of the file: the bytes read, -1 on an
// error. A record is whole only when all of it came.
long read_full(dos::File& file, void* buffer, std::size_t count);


}  // namespace billing::file_io
