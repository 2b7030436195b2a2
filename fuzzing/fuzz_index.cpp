// The name index as the program reads it: the index store over
// CUSTINDX.DAT and INDXSRTD, the sort, the browse list of a letter, and the
// lookup form choosing a customer from that list.
//
// The customer file is made of the input's entries (the customer an entry
// numbers, with its sort name, active flag, date and telephone), so that an
// input that is a sound index matches it. The rules a broken file gets: an
// entry is 76 bytes and a short tail is none; an index that does not match
// the customer file is never offered, but made anew first; the browse list
// holds, in the sorted index's order, up to 200 entries whose sort name
// begins with the letter (in any case or accent: the first letters that
// collate alike, dos/collate.h), named by up to 33 bytes of it and numbered
// by up to 10 bytes of the number text; a matching index is never written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "customers/index_file.h"
#include "stores/index_lines.h"
#include "customers/lookup.h"
#include "dos/text_slot.h"
#include "dos/collate.h"
#include "screen/keys.h"
#include "stores/index_store.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

namespace {

constexpr std::size_t kEntry = sizeof(billing::CustomerIndexEntry);
constexpr std::size_t kBrowseLimit = 200;

int upper(unsigned char c) { return dos::collating_value(static_cast<char>(c)); }

std::string text_at(const std::uint8_t* p, std::size_t room) {
  const char* s = reinterpret_cast<const char*>(p);
  return std::string(s, strnlen(s, room));
}

// The customer an index entry stands for, as far as the entry tells.
billing::CustomerRecord customer_of(const billing::CustomerIndexEntry& e) {
  billing::CustomerRecord r{};
  dos::set_slot(r.sort_name, text_at(reinterpret_cast<const std::uint8_t*>(e.sort_key), sizeof e.sort_key));
  dos::set_slot(r.active, text_at(reinterpret_cast<const std::uint8_t*>(e.active_text), sizeof e.active_text));
  const std::string date = text_at(reinterpret_cast<const std::uint8_t*>(e.date_text), sizeof e.date_text);
  dos::set_slot(r.active[0] == 'N' || r.active[0] == 'n' ? r.stop_date : r.start_date, date);
  std::memcpy(r.phone, e.phone_text, sizeof e.phone_text);
  r.record_mark = billing::kRecordMark;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  billing::App& app = o.app;
  write_file(o.file("INDXSRTD"), data, size);
  write_file(o.data("CUSTINDX.DAT"), data, size);
  const std::size_t whole = size / kEntry;

  std::vector<billing::CustomerIndexEntry> entries;
  FUZZ_CHECK(billing::read_index(app.platform, app.office.paths().index_file(), entries).ok());
  FUZZ_CHECK(entries.size() == whole);
  FUZZ_CHECK(whole == 0 || std::memcmp(entries.data(), data, whole * kEntry) == 0);
  FUZZ_CHECK(billing::read_index(app.platform, app.office.paths().sorted_index_file(), entries).ok());
  FUZZ_CHECK(entries.size() == whole);

  // Customer n is the entry numbered n, when the entries number 0 to whole - 1
  // once each; else they are the customers in the file's order.
  std::vector<billing::CustomerRecord> customers(whole);
  std::vector<bool> numbered(whole);
  bool each_once = true;
  for (const billing::CustomerIndexEntry& e : entries) {
    const std::string number = text_at(reinterpret_cast<const std::uint8_t*>(e.number_text), 9);
    char* end = nullptr;
    long n = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || n < 0 || static_cast<std::size_t>(n) >= whole || numbered[n]) {
      each_once = false;
      break;
    }
    numbered[n] = true;
    customers[n] = customer_of(e);
  }
  if (!each_once)
    for (std::size_t n = 0; n < whole; ++n) customers[n] = customer_of(entries[n]);
  std::string file;
  for (const billing::CustomerRecord& r : customers) file.append(reinterpret_cast<const char*>(&r), sizeof r);
  write_file(o.data("CUSTOMER.DAT"), file);
  app.customers.highest_customer = static_cast<std::int32_t>(whole) - 1;

  // The index a rebuild makes of that customer file.
  std::vector<billing::CustomerIndexEntry> sound;
  for (std::size_t n = 0; n < whole; ++n)
    sound.push_back(billing::make_index_entry(customers[n], static_cast<std::int32_t>(n)));
  billing::sort_index_entries(sound);
  const std::string sound_bytes(reinterpret_cast<const char*>(sound.data()), sound.size() * kEntry);
  const bool matched = sound_bytes == std::string(reinterpret_cast<const char*>(data), size);

  // The browse list of every first letter the file holds, and of one it may not.
  std::set<int> letters = {'A'};
  for (std::size_t n = 0; n < whole; ++n) letters.insert(upper(data[n * kEntry + 10]));
  for (int letter : letters) {
    std::vector<billing::BrowseEntry> list;
    int rc = billing::build_browse_list(app, static_cast<char>(letter), list);
    std::vector<billing::BrowseEntry> expected;
    for (const billing::CustomerIndexEntry& e : sound) {
      const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(&e);
      if (upper(b[10]) != letter || expected.size() == kBrowseLimit) continue;
      expected.push_back({text_at(b + 10, 33), text_at(b, 10)});
    }
    FUZZ_CHECK(rc == (expected.empty() ? -1 : 0));
    FUZZ_CHECK(list.size() == expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      FUZZ_CHECK(list[i].name == expected[i].name);
      FUZZ_CHECK(list[i].number == expected[i].number);
    }
    // What the lookup offered is the sound index, on the disk: a matching one as it stood.
    FUZZ_CHECK(read_file(o.file("INDXSRTD")) == sound_bytes);
  }
  if (matched) FUZZ_CHECK(read_file(o.file("INDXSRTD")) == std::string(reinterpret_cast<const char*>(data), size));

  // The lookup form: the first entry's letter typed, the first row chosen:
  // the first customer of that letter in the sound index, never another.
  if (whole > 0) {
    unsigned char letter = data[10];
    if (letter > ' ' && letter <= '~') {
      o.terminal.keys({screen::kTab, letter, screen::kEsc, screen::kEnter});
      std::int32_t chosen = -2;
      FUZZ_CHECK(o.run([&] { chosen = billing::lookup_customer(app, 0); }));
      std::string number;
      for (const billing::CustomerIndexEntry& e : sound)
        if (upper(static_cast<unsigned char>(e.sort_key[0])) == upper(letter)) {
          number = text_at(reinterpret_cast<const std::uint8_t*>(e.number_text), 10);
          break;
        }
      FUZZ_CHECK(chosen == static_cast<std::int32_t>(std::strtol(number.c_str(), nullptr, 10)));
    }
  }
  return 0;
}
