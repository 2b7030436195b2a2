#include "ledgers/ledger_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "frame/app.h"

namespace billing {

std::string current_ledger_path(const App& app, std::int32_t customer) {
  char name[32];
  std::snprintf(name, sizeof name, "%06ld.CUR", static_cast<long>(customer));
  return dos::slot_text(app.config.record.data_dir) + name;
}

std::string history_ledger_path(const App& app, const std::string& year2, std::int32_t customer) {
  char name[32];
  std::snprintf(name, sizeof name, "%06ld.HIS", static_cast<long>(customer));
  return dos::slot_text(app.config.record.data_dir) + year2 + name;
}

std::string typed_year2(const std::string& typed) {
  std::size_t a = typed.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::string t = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
  if (t.size() > 2) return "";
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return t.size() == 1 ? "0" + t : t;
}

namespace {

// The value of the leading digits (no sign, no blanks); -1 when there are
// none or too many to be a customer number.
long long leading_digits(const std::string& s) {
  long long v = 0;
  std::size_t n = 0;
  for (; n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])); ++n) {
    v = v * 10 + (s[n] - '0');
    if (v > 99999999999LL) return -1;
  }
  return n == 0 ? -1 : v;
}

std::int32_t as_customer(long long v) {
  return v < 0 || v > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t customer_from_current_name(const std::string& name) { return as_customer(leading_digits(name)); }

std::int32_t customer_from_history_name(const std::string& name, const std::string& year2) {
  long long whole = leading_digits(name);
  long long base = leading_digits(year2 + "000000");
  if (whole < 0 || base < 0) return -1;
  return as_customer(whole - base);
}

bool read_last_balance(App& app, const std::string& path, std::int32_t& balance) {
  balance = 0;
  // A native path spelled as on the disk opens as it stands, with no lookup
  // of its own (a report that found the data folder once names its ledgers
  // so); any other is found without regard to case.
  const bool as_native = !path.empty() && path[0] == '/';
  std::unique_ptr<dos::File> f;
  if (as_native) f = app.platform.open(path, dos::kRead);
  std::string native = path;
  if (!f) {
    native = app.path(path);
    if (!as_native || native != path) f = app.platform.open(native, dos::kRead);
  }
  if (!f) return !app.platform.exists(native);
  std::int64_t size = f->size();
  if (size < 0) return false;
  std::int64_t whole = size / static_cast<std::int64_t>(kLedgerEntrySize);
  if (whole == 0) return true;
  LedgerEntry e;
  if (!f->seek((whole - 1) * static_cast<std::int64_t>(kLedgerEntrySize))) return false;
  if (f->read(&e, sizeof e) != static_cast<long>(sizeof e)) return false;
  balance = e.balance_due;
  return true;
}

}  // namespace billing
