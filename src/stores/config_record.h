// The configuration record: the 376 bytes that are the whole of
// billing.ini. Its checks, the business form and the values derived from it
// stand above the stores.
#pragma once

#include <cstddef>

namespace billing {

// Fixes the layout of the configuration so that its bytes in memory are its bytes on disk:
// read_config copies the file straight into it and write_config stores it unchanged. Text sits in
// fixed slots, one after another, around a single binary float. Changing the size or order of a
// member therefore changes the file format, and the assertions below stop the build when one
// moves.
struct ConfigRecord {
  char business_name[41];
  char business_street1[36];
  char business_street2[31];
  char business_city[21];
  char business_state[17];
  char business_zip[11];
  char business_phone[23];
  char service_message[36];
  float sales_tax_rate;
  char due_day[3];
  char diskette_drive[2];
  char before_or_after[2];
  char program_dir[36];
  char data_dir[36];
  char keyboard_help[2];
  char business_country[19];
  char country_on_invoice[2];
  char printer_port[6];
  unsigned char reserved1[8];
  char version_text[26];
  unsigned char reserved2[14];
};

static_assert(sizeof(ConfigRecord) == 376);
static_assert(offsetof(ConfigRecord, business_name) == 0);
static_assert(offsetof(ConfigRecord, business_street1) == 41);
static_assert(offsetof(ConfigRecord, business_street2) == 77);
static_assert(offsetof(ConfigRecord, business_city) == 108);
static_assert(offsetof(ConfigRecord, business_state) == 129);
static_assert(offsetof(ConfigRecord, business_zip) == 146);
static_assert(offsetof(ConfigRecord, business_phone) == 157);
static_assert(offsetof(ConfigRecord, service_message) == 180);
// The eight text slots before the float add up to 216 bytes (180 + 36), a multiple of four, so it
// needs no padding in front of it; a slot of another length there could bring in hidden bytes.
static_assert(offsetof(ConfigRecord, sales_tax_rate) == 216);
static_assert(offsetof(ConfigRecord, due_day) == 220);
static_assert(offsetof(ConfigRecord, diskette_drive) == 223);
static_assert(offsetof(ConfigRecord, before_or_after) == 225);
static_assert(offsetof(ConfigRecord, program_dir) == 227);
static_assert(offsetof(ConfigRecord, data_dir) == 263);
static_assert(offsetof(ConfigRecord, keyboard_help) == 299);
static_assert(offsetof(ConfigRecord, business_country) == 301);
static_assert(offsetof(ConfigRecord, country_on_invoice) == 320);
static_assert(offsetof(ConfigRecord, printer_port) == 322);
static_assert(offsetof(ConfigRecord, reserved1) == 328);
static_assert(offsetof(ConfigRecord, version_text) == 336);
static_assert(offsetof(ConfigRecord, reserved2) == 362);

}  // namespace billing
