/*
 * Lays down a start folder holding the help file and a raw configuration record, then builds a
 * billing program over it. The files are written before the program object is made, and restart
 * replaces only that object, so folder, clock and terminal carry over. The clock stands still
 * until a test sets it again.
 */
#include "support/fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/text_slot.h"
#include "session/session.h"

namespace testing_support {

TestPlatform::TestPlatform() : ForwardingPlatform(dos::make_posix_platform()) { set_date(1995, 12, 14); }

void TestPlatform::set_date(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  // December 1995 goes in as year 95, month 11; the -1 below lets mktime work out daylight saving
  // itself.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  now_ = std::mktime(&t);
}

bool is_capture_file(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".PRN") == 0;
}

std::string config_bytes(const billing::ConfigRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string shipped_help_path() { return std::string(SOURCE_FOLDER) + "/data/MAIN.HLP"; }

Office::Office() : Office(sample_config()) {}

Office::Office(const billing::ConfigRecord& config) {
  write_file(folder / "MAIN.HLP", read_file(shipped_help_path()));
  write_file(folder / "billing.ini", config_bytes(config));
  restart();
}

billing::App& Office::restart() {
  // The new program is built before the old one is destroyed, and references to the old one then
  // dangle.
  app = std::make_unique<billing::App>(platform, kit, folder.path());
  return *app;
}

int Office::start() { return billing::start_billing(*app); }

std::unique_ptr<billing::Office> hold_data_folder(dos::Platform& platform, const std::string& program_folder,
                                                  billing::Office::LockKind kind) {
  auto office = std::make_unique<billing::Office>(platform, program_folder);
  if (!office->open().ok() || !office->lock(kind).ok()) return nullptr;
  return office;
}

}  // namespace testing_support
