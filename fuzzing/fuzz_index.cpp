// The name index as the program reads it: the index store over
// CUSTINDX.DAT and INDXSRTD, the sort, the browse list of a letter, and the
// lookup form choosing a customer from that list.
//
// The rules a broken file gets: an entry is 76 bytes and a short tail is
// none; the browse list holds, in file order, up to 200 entries whose sort
// name begins with the letter (in any case or accent: the first letters
// that collate alike, dos/collate.h), named by up to 33 bytes of it and
// numbered by up to 10 bytes of the number text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "customers/index_file.h"
#include "stores/index_lines.h"
#include "customers/lookup.h"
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
  billing::sort_index_entries(entries);
  FUZZ_CHECK(entries.size() == whole);

  // The browse list of every first letter the file holds, and of one it may not.
  std::set<int> letters = {'A'};
  for (std::size_t n = 0; n < whole; ++n) letters.insert(upper(data[n * kEntry + 10]));
  for (int letter : letters) {
    std::vector<billing::BrowseEntry> list;
    int rc = billing::build_browse_list(app, static_cast<char>(letter), list);
    std::vector<billing::BrowseEntry> expected;
    for (std::size_t n = 0; n < whole && expected.size() < kBrowseLimit; ++n) {
      const std::uint8_t* e = data + n * kEntry;
      if (upper(e[10]) != letter) continue;
      expected.push_back({text_at(e + 10, 33), text_at(e, 10)});
    }
    FUZZ_CHECK(rc == (expected.empty() ? -1 : 0));
    FUZZ_CHECK(list.size() == expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      FUZZ_CHECK(list[i].name == expected[i].name);
      FUZZ_CHECK(list[i].number == expected[i].number);
    }
  }
  // Reading the index never rewrites it.
  FUZZ_CHECK(read_file(o.file("INDXSRTD")) == std::string(reinterpret_cast<const char*>(data), size));

  // The lookup form: the first entry's letter typed, the first row chosen.
  if (whole > 0) {
    unsigned char letter = data[10];
    if (letter > ' ' && letter <= '~') {
      o.terminal.keys({screen::kTab, letter, screen::kEsc, screen::kEnter});
      std::int32_t chosen = -2;
      FUZZ_CHECK(o.run([&] { chosen = billing::lookup_customer(app, 0); }));
      std::string number;
      for (std::size_t n = 0; n < whole; ++n)
        if (upper(data[n * kEntry + 10]) == upper(letter)) {
          number = text_at(data + n * kEntry, 10);
          break;
        }
      FUZZ_CHECK(chosen == static_cast<std::int32_t>(std::strtol(number.c_str(), nullptr, 10)));
    }
  }
  return 0;
}
