#include "customers/customer_file.h"

#include <cstring>
#include <string>

#include "dos/text_slot.h"
#include "frame/app.h"

namespace billing {

CustomerFile office_customer_file(App& app) { return CustomerFile(app.platform, app.paths().customer_file()); }

dos::Status open_customers(App& app, CustomerFile& file) {
  dos::Status s = file.open();
  if (s.ok()) app.customers.highest_customer = file.highest();
  return s;
}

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

bool customer_walk_ended(App& app) {
  CustomerState& c = app.customers;
  if (!c.file || c.current_customer < 0) return true;
  if (!c.file->seek(static_cast<std::int64_t>(c.current_customer) * 512)) return false;
  CustomerRecord r;
  long got = c.file->read(&r, sizeof r);
  if (got < 0) return false;
  return got < static_cast<long>(sizeof r) || r.record_mark != kRecordMark;
}

namespace {

// Every whole record of the open customer file; a torn tail is no record.
bool read_whole_records(dos::File& f, std::string& out) {
  out.clear();
  if (!f.seek(0)) return false;
  char buf[65536];
  for (;;) {
    long n = f.read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  out.resize(out.size() / sizeof(CustomerRecord) * sizeof(CustomerRecord));
  return true;
}

// Puts the record at `number` (-1: after the last whole record) into a copy
// of the file written beside it and renamed over it, so that a stop at any
// point leaves the old file or the new one, never a record half written.
// The handle then reads the new file.
int put_record(App& app, std::int64_t number, const CustomerRecord& r) {
  CustomerState& c = app.customers;
  if (!c.file) return -1;
  std::string bytes;
  if (!read_whole_records(*c.file, bytes)) return -1;
  std::size_t at = number < 0 ? bytes.size() : static_cast<std::size_t>(number) * sizeof r;
  if (at > bytes.size()) return -1;
  if (at == bytes.size()) bytes.resize(at + sizeof r);
  std::memcpy(bytes.data() + at, &r, sizeof r);
  const std::string path = app.path(app.config.customer_file_path);
  if (!dos::replace_file_atomically(app.platform, path, bytes)) return -1;
  c.file = app.platform.open(path, dos::kRead | dos::kWrite);
  return 0;
}

}  // namespace

int write_customer(App& app) {
  CustomerState& c = app.customers;
  if (!c.file || c.current_customer < 0) return -1;
  c.record.record_mark = kRecordMark;
  return put_record(app, c.current_customer, c.record);
}

int append_customer(App& app, const CustomerRecord& r) { return put_record(app, -1, r); }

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
