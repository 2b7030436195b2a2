#include "customers/customer_file.h"

#include <cstring>
#include <string>

#include "dos/text_slot.h"
#include "frame/app.h"

namespace billing {

CustomerFile office_customer_file(App& app) { return app.office.customer_file(); }

dos::Status open_customers(App& app, CustomerFile& file) {
  dos::Status s = file.open();
  if (s.ok()) app.customers.highest_customer = file.highest();
  return s;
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
