// The customer master file CUSTOMER.DAT (record n is customer n) and the
// 76-byte lines of the name index CUSTINDX.DAT / INDXSRTD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos/platform.h"

namespace billing {

struct App;

constexpr std::uint16_t kRecordMark = 0x1234;

struct CustomerRecord {
  char name[41];
  char sort_name[31];
  char active[2];
  char street1[36];
  char street2[31];
  char city[21];
  char state[17];
  char zip[11];
  char country[19];
  char comment1[41];
  char comment2[41];
  char comment3[41];
  char comment4[41];
  char maintainer[16];
  char phone[23];
  std::int32_t monthly_charge;
  char start_date[9];
  char stop_date[9];
  std::uint16_t record_mark;
  unsigned char reserved[76];
};

static_assert(sizeof(CustomerRecord) == 512);
static_assert(offsetof(CustomerRecord, name) == 0);
static_assert(offsetof(CustomerRecord, sort_name) == 41);
static_assert(offsetof(CustomerRecord, active) == 72);
static_assert(offsetof(CustomerRecord, street1) == 74);
static_assert(offsetof(CustomerRecord, street2) == 110);
static_assert(offsetof(CustomerRecord, city) == 141);
static_assert(offsetof(CustomerRecord, state) == 162);
static_assert(offsetof(CustomerRecord, zip) == 179);
static_assert(offsetof(CustomerRecord, country) == 190);
static_assert(offsetof(CustomerRecord, comment1) == 209);
static_assert(offsetof(CustomerRecord, comment2) == 250);
static_assert(offsetof(CustomerRecord, comment3) == 291);
static_assert(offsetof(CustomerRecord, comment4) == 332);
static_assert(offsetof(CustomerRecord, maintainer) == 373);
static_assert(offsetof(CustomerRecord, phone) == 389);
static_assert(offsetof(CustomerRecord, monthly_charge) == 412);
static_assert(offsetof(CustomerRecord, start_date) == 416);
static_assert(offsetof(CustomerRecord, stop_date) == 425);
static_assert(offsetof(CustomerRecord, record_mark) == 434);
static_assert(offsetof(CustomerRecord, reserved) == 436);

struct CustomerIndexEntry {
  char number_text[9];
  char nul9;
  char sort_key[34];
  char active_text[5];
  char date_text[9];
  char phone_text[14];
  char zero[2];
  char line_end[2];  // CR LF
};

static_assert(sizeof(CustomerIndexEntry) == 76);
static_assert(offsetof(CustomerIndexEntry, sort_key) == 10);
static_assert(offsetof(CustomerIndexEntry, active_text) == 44);
static_assert(offsetof(CustomerIndexEntry, date_text) == 49);
static_assert(offsetof(CustomerIndexEntry, phone_text) == 58);
static_assert(offsetof(CustomerIndexEntry, zero) == 72);
static_assert(offsetof(CustomerIndexEntry, line_end) == 74);

// The customer globals: one record buffer and at most one open handle.
struct CustomerState {
  CustomerRecord record{};
  std::int32_t current_customer = 0;
  std::int32_t highest_customer = -1;
  std::unique_ptr<dos::File> file;
};

// 0 ok, -1 cannot open. Creates an empty file when there is none.
int open_customer_file(App& app);
int close_customer_file(App& app);
// 0 ok, 20 when record current_customer is missing, short or unmarked.
int read_customer(App& app);
// After read_customer failed: true when record current_customer is not
// there whole or lacks its mark (the end of a walk over the customers),
// false when it could not be read (an error, which must not pass for the end).
bool customer_walk_ended(App& app);
// 0 ok, -1 failure. Sets the mark and writes record current_customer. The
// file is replaced whole in one rename (old or new, synced); the handle is
// opened again on the new file.
int write_customer(App& app);
// Removes trailing blanks from the text fields (not `active`) and clears
// the bytes after each text.
void trim_customer_fields(CustomerRecord& r);
// Appends a record after the last whole one (a torn tail is dropped), the
// file replaced whole as by write_customer; 0 ok, -1 failure. The file must
// be open.
int append_customer(App& app, const CustomerRecord& r);

}  // namespace billing
