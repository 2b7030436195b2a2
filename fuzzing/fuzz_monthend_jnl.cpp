// MONTHEND.JNL as the End of month update reads it, over a data folder of
// two customers' month and history files, in December (so the year-end step
// reads the histories too).
//
// The rules a broken journal gets: one that cannot be read stops the update
// with nothing changed; whatever it names, no file but the month and history
// files of the customers changes, and every history file ends holding its
// old entries and then either nothing of the month (its .CUR file still
// there) or the whole month once (the .CUR file gone). A journal of a run
// stopped while adding is trusted to say how long the history was, within
// the length it says that run added (see below).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "periodend/handlers.h"
#include "screen/keys.h"
#include "support/fuzz_office.h"
#include "support/ledger_entry.h"

using namespace fuzzing;
using testing_support::entry_bytes;

namespace {

struct Customer {
  const char* number;
  std::string history, month;
};

const Customer kCustomers[] = {
    {"000123",
     entry_bytes("01/15/95", "Lawn Care for January", 2500, 0, 2500) + entry_bytes("02/01/95", "Payment", 0, 2500, 0) +
         entry_bytes("02/15/95", "Lawn Care for February", 2500, 0, 2500) + entry_bytes("03/15/95", "Hedges", 4000, 0, 6500) +
         entry_bytes("03/20/95", "Payment", 0, 2000, 4500),
     entry_bytes("12/01/95", "Lawn Care for December", 2500, 0, 7000) + entry_bytes("12/05/95", "Payment", 0, 7000, 0) +
         entry_bytes("12/09/95", "Leaves", 1500, 0, 1500)},
    {"000456", entry_bytes("11/15/95", "Pool Service for November", 6000, 0, 6000) + entry_bytes("11/30/95", "Payment", 0, 1000, 5000),
     entry_bytes("12/15/95", "Pool Service for December", 6000, 0, 11000) + entry_bytes("12/20/95", "Chlorine", 900, 0, 11900)},
};

using Files = std::map<std::string, std::string>;

Files files_under(const std::string& folder) {
  Files out;
  std::error_code ec;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, ec))
    if (f.is_regular_file()) out[f.path().lexically_relative(folder).string()] = read_file(f.path().string());
  return out;
}

bool is_ledger_of_the_update(const std::string& relative) {
  for (const Customer& c : kCustomers) {
    std::string n = c.number;
    if (relative == "$DATA/" + n + ".CUR" || relative == "$DATA/95" + n + ".HIS" || relative == "$DATA/96" + n + ".HIS")
      return true;
  }
  return false;
}

// The length a journal of a run stopped while adding the customer's month
// says the run added (at least 1 for such a journal), 0 for any other. A
// journal lists the files of a batch four lines each after its first line.
std::size_t adding_length(const std::uint8_t* data, std::size_t size, const std::string& number) {
  const std::string journal(reinterpret_cast<const char*>(data), size);
  if (journal.compare(0, 2, "A\n") != 0) return 0;
  std::vector<std::string> lines;
  for (std::size_t at = 2, nl; (nl = journal.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(journal.substr(at, nl - at));
  for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
    if (lines[i].compare(0, 6, number) != 0) continue;
    long long n = std::strtoll(lines[i + 3].c_str(), nullptr, 10);
    return n > 0 ? static_cast<std::size_t>(std::min<long long>(n, 1 << 30)) : 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  billing::App& app = o.app;
  for (const Customer& c : kCustomers) {
    write_file(o.data(std::string("95") + c.number + ".HIS"), c.history);
    write_file(o.data(std::string(c.number) + ".CUR"), c.month);
  }
  billing::CustomerRecord r{};
  dos::set_slot(r.name, "Ann Smith");
  r.record_mark = billing::kRecordMark;
  write_file(o.data("CUSTOMER.DAT"), std::string(reinterpret_cast<const char*>(&r), sizeof r));
  // The files of the start folder a path out of the data folder would reach.
  write_file(o.file("billing.ini"), std::string(reinterpret_cast<const char*>(&app.config.record), 376));
  write_file(o.file("MAIN.HLP"), "%%\r\n1,0:1\r\n%%\r\n.1\r\nHelp\r\nText\r\n");
  write_file(o.file("INDXSRTD"), std::string(76, 'x'));
  write_file(o.data("MONTHEND.JNL"), data, size);
  const Files before = files_under(o.folder.path());

  for (int i = 0; i < 8; ++i) o.terminal.key(screen::kEsc);
  FUZZ_CHECK(o.run([&] { billing::month_end_update(app); }));

  const Files after = files_under(o.folder.path());
  // Nothing else changes, whatever the journal names.
  for (const auto& [name, bytes] : before) {
    if (name == "$DATA/MONTHEND.JNL" || is_ledger_of_the_update(name)) continue;
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) {
      std::fprintf(stderr, "changed: %s\n", name.c_str());
      FUZZ_CHECK(false);
    }
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) || name == "$DATA/MONTHEND.JNL" || is_ledger_of_the_update(name)) continue;
    std::fprintf(stderr, "made: %s\n", name.c_str());
    FUZZ_CHECK(false);
  }
  for (const Customer& c : kCustomers) {
    const std::string n = c.number;
    auto cur = after.find("$DATA/" + n + ".CUR");
    auto his = after.find("$DATA/95" + n + ".HIS");
    FUZZ_CHECK(his != after.end());
    // A journal of a run stopped while adding may cut the history back by
    // what it says that run added: it holds nothing that tells a right
    // length from a wrong one inside that reach.
    std::size_t kept = c.history.size();
    const std::size_t added = adding_length(data, size, n);
    if (added > 0) {
      std::size_t reach = std::max<std::size_t>(added, billing::kLedgerEntrySize - 1);
      std::size_t shortest = c.history.size() > reach ? c.history.size() - reach : 0;
      while (kept > shortest && his->second.compare(0, kept, c.history, 0, kept) != 0) kept -= billing::kLedgerEntrySize;
    }
    FUZZ_CHECK(kept % billing::kLedgerEntrySize == 0);
    const std::string old = c.history.substr(0, kept);
    if (cur != after.end()) {
      // Kept: whole, and nothing of it in the history.
      FUZZ_CHECK(cur->second == c.month);
      FUZZ_CHECK(his->second == old);
    } else {
      FUZZ_CHECK(his->second == old + c.month);
    }
  }
  return 0;
}
