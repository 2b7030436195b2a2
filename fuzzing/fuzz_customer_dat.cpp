// CUSTOMER.DAT as the program reads it: the customer store opened and read
// over every record, the Display walk through the customer form, the index
// rebuild's walk, and an append on a file that may end torn.
//
// The rules a broken file gets: customer n is the 512 bytes at n x 512; a
// record without the mark, or a short one at the end, cannot be read (and
// ends a walk); a walk ends at the first record it cannot read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/index_file.h"
#include "stores/index_lines.h"
#include "customers/maintenance.h"
#include "dos/text_slot.h"
#include "screen/keys.h"
#include "stores/index_store.h"
#include "support/fuzz_office.h"
#include "support/open_files.h"

using namespace fuzzing;

namespace {

constexpr std::size_t kRecord = sizeof(billing::CustomerRecord);

bool marked(const std::uint8_t* data, std::size_t size, std::size_t n) {
  if ((n + 1) * kRecord > size) return false;
  std::uint16_t mark;
  std::memcpy(&mark, data + n * kRecord + offsetof(billing::CustomerRecord, record_mark), sizeof mark);
  return mark == billing::kRecordMark;
}

// Records from 0 that a walk reads before it stops.
std::size_t readable_run(const std::uint8_t* data, std::size_t size) {
  std::size_t n = 0;
  while (marked(data, size, n)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  const std::string path = o.data("CUSTOMER.DAT");
  write_file(path, data, size);
  billing::App& app = o.app;
  billing::CustomerState& c = app.customers;
  const std::int32_t whole = static_cast<std::int32_t>(size / kRecord);

  // Every record, and one past the end: read only when whole and marked.
  billing::CustomerFile file = billing::office_customer_file(app);
  FUZZ_CHECK(billing::open_customers(app, file).ok());
  FUZZ_CHECK(c.highest_customer == whole - 1);
  for (c.current_customer = 0; c.current_customer <= whole; ++c.current_customer) {
    dos::Status s = file.read(c.current_customer, c.record);
    bool readable = marked(data, size, static_cast<std::size_t>(c.current_customer));
    FUZZ_CHECK(s.ok() == readable);
    FUZZ_CHECK(s.ok() || billing::CustomerFile::ends_walk(s));
    if (s.ok()) {
      FUZZ_CHECK(std::memcmp(&c.record, data + c.current_customer * kRecord, kRecord) == 0);
      // What the index and the forms make of it.
      billing::CustomerIndexEntry e = billing::make_index_entry(c.record, c.current_customer);
      FUZZ_CHECK(e.line_end[0] == '\r' && e.line_end[1] == '\n');
      billing::CustomerRecord trimmed = c.record;
      billing::trim_customer_fields(trimmed);
    }
  }
  file.close();

  // Display from customer 0: the lookup form left at once, then the form
  // and "look at the next?" answered yes for every record it shows.
  const std::size_t run = readable_run(data, size);
  o.terminal.key(screen::kEsc);
  for (std::size_t i = 0; i <= run; ++i) o.terminal.keys({screen::kEsc, screen::kEsc});
  bool lasted = o.run([&] { billing::display_customers(app); });
  if (whole > 0) {
    // The walk stops at the first record it cannot read, with keys to spare.
    FUZZ_CHECK(lasted);
    FUZZ_CHECK(o.terminal.keys_left() == 2);
  }
  // Display closes the file it opened, however it ends.
  FUZZ_CHECK(!testing_support::held_open(path));

  // The index rebuild reads the same run of records, and no further.
  billing::rebuild_customer_index(app);
  std::vector<billing::CustomerIndexEntry> entries;
  FUZZ_CHECK(billing::read_index(app.platform, app.office.paths().index_file(), entries).ok());
  FUZZ_CHECK(entries.size() == run);
  FUZZ_CHECK(billing::read_index(app.platform, app.office.paths().sorted_index_file(), entries).ok());
  FUZZ_CHECK(entries.size() == run);
  FUZZ_CHECK(read_file(path) == std::string(reinterpret_cast<const char*>(data), size));

  // A new customer after the last whole record, a torn tail overwritten,
  // every record before it untouched.
  billing::CustomerRecord fresh{};
  dos::set_slot(fresh.name, "Ann Smith");
  dos::set_slot(fresh.active, "Y");
  fresh.record_mark = billing::kRecordMark;
  FUZZ_CHECK(billing::open_customers(app, file).ok());
  FUZZ_CHECK(file.append(fresh).ok());
  file.close();
  std::string after = read_file(path);
  FUZZ_CHECK(after.size() == (static_cast<std::size_t>(whole) + 1) * kRecord);
  FUZZ_CHECK(std::memcmp(after.data(), data, static_cast<std::size_t>(whole) * kRecord) == 0);
  FUZZ_CHECK(billing::open_customers(app, file).ok());
  FUZZ_CHECK(c.highest_customer == whole);
  c.current_customer = whole;
  FUZZ_CHECK(file.read(c.current_customer, c.record).ok());
  FUZZ_CHECK(std::memcmp(&c.record, &fresh, kRecord) == 0);
  return 0;
}
