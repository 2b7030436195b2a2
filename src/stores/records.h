// The records of the data files, as they lie on the disk: the 512-byte
// customer record of CUSTOMER.DAT (record n is customer n), the 76-byte line
// of the name index CUSTINDX.DAT and its sorted copy INDXSRTD, and the
// 62-byte ledger entry of the .CUR and .HIS files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace billing {

// The records are written as they lie in memory, and the disk holds them little-endian.
static_assert(std::endian::native == std::endian::little);

// The word in every customer record and ledger entry written (bytes 34 12).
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
  // The e-mail address, NUL-terminated; zero for none (stores/customer_email.h).
  char email[76];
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
static_assert(offsetof(CustomerRecord, email) == 436);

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

#pragma pack(push, 1)
struct LedgerEntry {
  unsigned char reserved;
  char date[9];
  char description[36];
  std::int32_t billed;
  std::int32_t paid;
  std::int32_t balance_due;
  char tax_flag[2];
  std::uint16_t record_mark;
};
#pragma pack(pop)

static_assert(sizeof(LedgerEntry) == 62);
static_assert(offsetof(LedgerEntry, reserved) == 0);
static_assert(offsetof(LedgerEntry, date) == 1);
static_assert(offsetof(LedgerEntry, description) == 10);
static_assert(offsetof(LedgerEntry, billed) == 46);
static_assert(offsetof(LedgerEntry, paid) == 50);
static_assert(offsetof(LedgerEntry, balance_due) == 54);
static_assert(offsetof(LedgerEntry, tax_flag) == 58);
static_assert(offsetof(LedgerEntry, record_mark) == 60);

constexpr std::size_t kLedgerEntrySize = sizeof(LedgerEntry);

// The description of a generated tax line: "Tax Charged" and blanks to 35.
extern const char* const kTaxLineText;

// A fresh entry: reserved 0, tax "N", mark set, texts empty.
LedgerEntry make_ledger_entry();

}  // namespace billing
