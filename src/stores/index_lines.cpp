/*
 * Builds the fixed-width index line of a customer and puts such lines in collating order. A line
 * is laid out by byte offset, and its sort key is a view into the line itself. Sorting and the
 * single comparison take their key from the same function, so both compare the same bytes.
 */
#include "stores/index_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/collate.h"
#include "dos/text_slot.h"

namespace billing {

namespace {

// Text and its terminator from `at`, at most `room` characters of it.
void put_text(char* at, std::size_t room, const std::string& text) {
  // Writes up to room + 1 bytes, since the NUL comes after the characters.
  std::size_t n = std::min(text.size(), room);
  std::memcpy(at, text.data(), n);
  at[n] = '\0';
}

// Column 10 on, up to the line end: what "SORT /+10" compares.
std::string_view sort_key_of(const CustomerIndexEntry& e) {
  constexpr std::size_t from = 9, to = offsetof(CustomerIndexEntry, line_end);
  return std::string_view(reinterpret_cast<const char*>(&e) + from, to - from);
}

}  // namespace

CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number) {
  CustomerIndexEntry e;
  char* b = reinterpret_cast<char*>(&e);
  // Blanks go in first, so what a short text leaves of its field stays blank after its NUL: number
  // 123 gives "123", a NUL, then five blanks before the NUL at 9.
  std::memset(b, ' ', sizeof e);
  b[9] = b[43] = b[48] = b[63] = '\0';
  put_text(b + 0, 9, std::to_string(number));
  put_text(b + 10, 33, dos::slot_text(r.sort_name));
  put_text(b + 44, 4, dos::slot_text(r.active));
  bool inactive = r.active[0] == 'N' || r.active[0] == 'n';
  put_text(b + 49, 8, inactive ? dos::slot_text(r.stop_date) : dos::slot_text(r.start_date));
  // Exactly 14 bytes of the phone, NUL-padded; bytes 72-73 end a full one.
  std::size_t phone = strnlen(r.phone, sizeof r.phone);
  for (std::size_t i = 0; i < 14; ++i) b[58 + i] = i < phone ? r.phone[i] : '\0';
  b[72] = b[73] = '\0';
  b[74] = '\r';
  b[75] = '\n';
  return e;
}

bool sorts_before(const CustomerIndexEntry& a, const CustomerIndexEntry& b) {
  return dos::collates_before(sort_key_of(a), sort_key_of(b));
}

void sort_index_entries(std::vector<CustomerIndexEntry>& entries) {
  // The view returned for each index points into `entries`, so the entries stay where they are
  // until the order is known.
  const std::vector<std::uint32_t> order =
      dos::collated_order(entries.size(), [&](std::size_t i) { return sort_key_of(entries[i]); });
  std::vector<CustomerIndexEntry> sorted;
  sorted.reserve(entries.size());
  for (std::uint32_t i : order) sorted.push_back(entries[i]);
  entries.swap(sorted);
}

}  // namespace billing
