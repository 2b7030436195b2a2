#include "customers/customer_file.h"

#include <cstring>

#include "dos/text_slot.h"
#include "frame/app.h"

namespace billing {

int open_customer_file(App& app) {
  CustomerState& c = app.customers;
  close_customer_file(app);
  c.file = app.platform.open(app.path(app.config.customer_file_path), dos::kRead | dos::kWrite | dos::kCreate);
  if (!c.file) return -1;
  std::int64_t size = c.file->size();
  if (size < 0) size = 0;
  c.highest_customer = static_cast<std::int32_t>(size / 512 - 1);
  return 0;
}

int close_customer_file(App& app) {
  CustomerState& c = app.customers;
  if (c.file) {
    c.file->close();
    c.file.reset();
  }
  return 0;
}

int read_customer(App& app) {
  CustomerState& c = app.customers;
  if (!c.file || c.current_customer < 0) return 20;
  if (!c.file->seek(static_cast<std::int64_t>(c.current_customer) * 512)) return 20;
  CustomerRecord r;
  if (c.file->read(&r, sizeof r) != static_cast<long>(sizeof r)) return 20;
  if (r.record_mark != kRecordMark) return 20;
  c.record = r;
  return 0;
}

int write_customer(App& app) {
  CustomerState& c = app.customers;
  if (!c.file || c.current_customer < 0) return -1;
  if (!c.file->seek(static_cast<std::int64_t>(c.current_customer) * 512)) return -1;
  c.record.record_mark = kRecordMark;
  if (c.file->write(&c.record, sizeof c.record) != static_cast<long>(sizeof c.record)) return -1;
  return 0;
}

int append_customer(App& app, const CustomerRecord& r) {
  CustomerState& c = app.customers;
  if (!c.file) return -1;
  std::int64_t size = c.file->size();
  if (size < 0) return -1;
  // A torn last record is overwritten, so the new customer is readable.
  if (!c.file->seek(size / 512 * 512)) return -1;
  if (c.file->write(&r, sizeof r) != static_cast<long>(sizeof r)) return -1;
  return 0;
}

namespace {
// Trailing blanks removed, and everything after the text cleared, so that a
// written record holds no leftovers of the form's blank padding.
template <std::size_t N>
void trim_field(char (&slot)[N]) {
  dos::trim_slot(slot);
  std::size_t n = strnlen(slot, N);
  if (n < N) std::memset(slot + n, 0, N - n);
}
}  // namespace

void trim_customer_fields(CustomerRecord& r) {
  trim_field(r.name);
  trim_field(r.sort_name);
  trim_field(r.street1);
  trim_field(r.street2);
  trim_field(r.city);
  trim_field(r.state);
  trim_field(r.zip);
  trim_field(r.country);
  trim_field(r.phone);
  trim_field(r.comment1);
  trim_field(r.comment2);
  trim_field(r.comment3);
  trim_field(r.comment4);
  trim_field(r.maintainer);
}

}  // namespace billing
