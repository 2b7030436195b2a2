// The built billing program killed with SIGKILL at random moments of a
// month-end and of a bill run over a generated office of a few thousand
// customers, started again and run again, until the run gets to its end;
// then the folder is put back and it starts over, until the set number of
// kills is reached (RELIABILITY_KILLS, 20 unless set; RELIABILITY_SEED fixes
// the moments). After every kill each file is its old self or its new self;
// every run that gets to its end leaves the files of a run never killed.
// The program reads the real clock; a small library put before the C
// library gives it the date of the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/pty_program.h"

namespace fs = std::filesystem;
using testing_support::entry_bytes;
using testing_support::PtyProgram;
using testing_support::read_file;
using testing_support::write_file;

namespace {

using Files = std::map<std::string, std::string>;  // name in the data folder, bytes
using namespace std::chrono_literals;

int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

const int kCustomers = std::max(1, setting("RELIABILITY_CUSTOMERS", 2500));

// ---- the generated office ----

std::string customer_bytes(int n) {
  billing::CustomerRecord r;
  std::memset(&r, 0, sizeof r);
  static const char* const kFirst[] = {"Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
  static const char* const kLast[] = {"Archer", "Baker", "Cole", "Dunn", "Ely", "Fox", "Gray", "Hill", "Ives"};
  std::string first = kFirst[n % 8], last = kLast[(n / 8) % 9];
  dos::set_slot(r.name, first + " " + last + " " + std::to_string(n));
  dos::set_slot(r.sort_name, last + " " + first);
  bool active = n % 10 != 9;
  dos::set_slot(r.active, active ? "Y" : "N");
  dos::set_slot(r.street1, std::to_string(n % 900 + 1) + " Elm Street");
  dos::set_slot(r.city, "Springfield");
  dos::set_slot(r.state, "OH");
  dos::set_slot(r.zip, "45501");
  dos::set_slot(r.maintainer, n % 3 ? "Pat" : "Lou");
  dos::set_slot(r.phone, "555-0100");
  r.monthly_charge = 1500 + (n % 7) * 500;
  dos::set_slot(active ? r.start_date : r.stop_date, "01/03/95");
  r.record_mark = billing::kRecordMark;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string name_of(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// The data folder of an office in November 1995: every customer's year so
// far, and this month's payments and (for some) the month's charge already.
// Every customer has both ledgers, the month's maybe empty: a name not on
// the disk costs the program a look through the whole folder, which over
// thousands of files would make the runs slow without making them safer.
Files generated_office() {
  Files f;
  std::string customers;
  for (int n = 0; n < kCustomers; ++n) {
    customers += customer_bytes(n);
    std::int32_t charge = 1500 + (n % 7) * 500;
    f[name_of("95%06d.HIS", n)] = n % 3 == 2 ? entry_bytes("10/20/95", "Paid in full", 0, 0, 0)
                                             : entry_bytes("09/15/95", "Lawn Care for September", charge, 0, charge) +
                                                   entry_bytes("10/15/95", "Lawn Care for October", charge, 0, 2 * charge);
    std::string month;
    if (n % 4 == 0) month += entry_bytes("11/05/95", "Payment", 0, charge, charge);
    if (n % 11 == 0) month += entry_bytes("11/10/95", "Lawn Care for November", charge, 0, 2 * charge);
    if (n % 5 == 1) month += entry_bytes("11/12/95", "Mulch", 2000, 0, 3000);
    f[name_of("%06d.CUR", n)] = month;
  }
  f["CUSTOMER.DAT"] = customers;
  f["INVOCNUM.DAT"] = std::string(" 000020000\0\0", 12);
  return f;
}

Files read_data(const std::string& folder) {
  Files f;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) f[e.path().filename().string()] = read_file(e.path().string());
  return f;
}

bool is_ledger(const std::string& name) {
  return name.size() > 4 && (name.compare(name.size() - 4, 4, ".CUR") == 0 || name.compare(name.size() - 4, 4, ".HIS") == 0);
}

// A ledger's whole entries (a missing one has none); other files as they are.
std::optional<std::string> state(const Files& f, const std::string& name) {
  auto it = f.find(name);
  if (is_ledger(name)) return it == f.end() ? std::string() : it->second.substr(0, it->second.size() / 62 * 62);
  if (it == f.end()) return std::nullopt;
  return it->second;
}

long counter(const Files& f) {
  auto it = f.find("INVOCNUM.DAT");
  if (it == f.end() || it->second.size() != 12 || it->second[0] != ' ') return -1;
  return std::strtol(it->second.c_str(), nullptr, 10);
}

std::set<long> invoice_numbers(const std::string& printed) {
  std::set<long> out;
  const std::string mark = "INVOICE: ";
  for (std::size_t at = printed.find(mark); at != std::string::npos; at = printed.find(mark, at + 1)) {
    std::size_t p = at + mark.size();
    while (p < printed.size() && printed[p] == ' ') ++p;
    out.insert(std::strtol(printed.c_str() + p, nullptr, 10));
  }
  return out;
}

// ---- the program ----

std::string clock_library(const testing_support::TempFolder& folder) {
  std::tm t{};
  t.tm_year = 95, t.tm_mon = 10, t.tm_mday = 20, t.tm_hour = 10, t.tm_isdst = -1;
  long long when = static_cast<long long>(std::mktime(&t));
  std::string source = folder / "clock.c", library = folder / "clock.so";
  write_file(source, "#include <time.h>\ntime_t time(time_t* t) { time_t v = " + std::to_string(when) +
                         "; if (t) *t = v; return v; }\n");
  std::string command = "cc -shared -fPIC -o '" + library + "' '" + source + "'";
  if (std::system(command.c_str()) != 0) return "";
  return library;
}

struct Office {
  // The office lives in memory (/dev/shm) where there is one: a SIGKILL
  // leaves the system's page cache as it was, so the disk's own syncs play
  // no part here (power cuts are the fault sweep's), and they would only
  // make every run slower.
  testing_support::TempFolder top{testing_support::memory_temp_root()};
  std::string folder = top / "office";
  std::string data = folder + "/$DATA";
  std::string clock = clock_library(top);
  Files initial = generated_office();

  void reset() {
    fs::remove_all(folder);
    write_file(folder + "/MAIN.HLP", read_file(testing_support::shipped_help_path()));
    write_file(folder + "/billing.ini", testing_support::config_bytes(testing_support::sample_config()));
    for (const auto& [name, bytes] : initial) write_file(data + "/" + name, bytes);
  }

  std::unique_ptr<PtyProgram> start() {
    setenv("LD_PRELOAD", clock.c_str(), 1);
    // A sanitised build wants its own library first; the clock has no say in that.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    auto run = std::make_unique<PtyProgram>(std::string(PROGRAM_FOLDER) + "/KESTRALP.EXE", folder);
    unsetenv("LD_PRELOAD");
    unsetenv("ASAN_OPTIONS");
    return run;
  }

  // What the printer got, run by run; the files are taken away once read.
  std::vector<std::string> take_prints() {
    std::vector<std::string> names, out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder + "/LPT1", ec)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (testing_support::is_capture_file(n)) out.push_back(read_file(n));
      fs::remove(n);
    }
    return out;
  }
};

// One operation driven to its busy part, then left to run until `finished`
// shows on the screen.
struct Operation {
  const char* name;
  const char* menu_key;
  std::vector<std::string> keys;  // after the menu entry, up to the busy part
  const char* finished;           // on the screen once the work is done
};

const Operation kBills{"bill run", "P", {"B", PtyProgram::kEsc, PtyProgram::kEsc, PtyProgram::kEsc},
                       "When the invoices are completed"};
const Operation kMonthEnd{"month-end", "M", {PtyProgram::kEnter}, "Press Esc to leave help"};

const char* const kUnfinished = "The last End of month update did not get";

// Started and driven to the busy part; nullptr (with a failure) when it did
// not get there. A month-end stopped part-way is told first.
std::unique_ptr<PtyProgram> begin(Office& o, const Operation& op) {
  const bool unfinished = fs::exists(o.data + "/MONTHEND.JNL");
  auto run = o.start();
  auto deadline = std::chrono::steady_clock::now() + 30s;
  bool told = false, menu = false;
  while (!menu && std::chrono::steady_clock::now() < deadline) {
    if (!told && run->wait_for(kUnfinished, 50ms)) {
      told = true;
      run->send("x");
    }
    menu = run->wait_for("MAIN MENU (PF1 HELP).", 50ms);
  }
  if (!menu) {
    ADD_FAILURE() << op.name << ": no menu\n" << run->screen_text();
    return nullptr;
  }
  EXPECT_EQ(told, unfinished) << op.name << ": the unfinished month-end " << (told ? "told" : "not told");
  run->send(op.menu_key);
  if (!run->wait_for("MENU (PF1 HELP)", 10s)) return nullptr;
  for (const std::string& k : op.keys) run->send(k);
  return run;
}

// Ends a run that got to its end; its exit code.
int finish(PtyProgram& run, const Operation& op) {
  if (&op == &kBills) {
    run.send(PtyProgram::kEsc);  // the closing word
    run.send(PtyProgram::kEsc);  // the print menu
    run.send("Q");
    run.wait_for("Do you wish to leave the BILLING program?", 10s);
    run.send(PtyProgram::kEnter);
  } else {
    run.send(PtyProgram::kEsc);  // help
    run.wait_for("Please backup the data files", 10s);
    run.send(PtyProgram::kEsc);
  }
  return run.wait_exit(30s);
}

// Every file of the folder after a kill is its initial self or its state
// after a whole run; a month file gone has its month in the history.
void expect_old_or_new(const Files& initial, const Files& done, const Files& now, const std::string& where) {
  std::set<std::string> names;
  for (const Files* f : {&initial, &done, &now})
    for (const auto& [name, bytes] : *f) names.insert(name);
  for (const std::string& name : names) {
    if (name == "INVOCNUM.DAT" || name == "MONTHEND.JNL" || name.find(".new") != std::string::npos) continue;
    auto s = state(now, name);
    EXPECT_TRUE(s == state(initial, name) || s == state(done, name)) << where << ": " << name;
  }
  for (const auto& [name, bytes] : initial) {
    if (name.size() != 10 || name.compare(6, 4, ".CUR") != 0 || now.count(name)) continue;
    std::string history = "95" + name.substr(0, 6) + ".HIS";
    EXPECT_EQ(state(now, history), state(done, history)) << where << ": " << name << " gone, its month not in " << history;
  }
  if (now.count("INVOCNUM.DAT")) {
    EXPECT_GE(counter(now), counter(initial)) << where;
  }
}

void kill_test(const Operation& op) {
  Office o;
  ASSERT_FALSE(o.clock.empty()) << "no C compiler for the clock library";
  const int kills_wanted = setting("RELIABILITY_KILLS", 20);
  const unsigned seed = static_cast<unsigned>(setting("RELIABILITY_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 random(seed);
  SCOPED_TRACE(std::string(op.name) + ", seed " + std::to_string(seed));

  // A run never killed: the files it leaves, and how long it takes.
  o.reset();
  auto clean = begin(o, op);
  ASSERT_TRUE(clean);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(clean->wait_for(op.finished, 600s)) << clean->screen_text();
  auto took = std::chrono::steady_clock::now() - t0;
  const Files done = read_data(o.data);
  const std::vector<std::string> clean_prints = o.take_prints();
  const int clean_exit = finish(*clean, op);
  clean.reset();
  if (&op == &kMonthEnd) {
    ASSERT_EQ(clean_exit, 255);
    for (const auto& [name, bytes] : done) ASSERT_FALSE(name.find(".CUR") != std::string::npos) << name;
  } else {
    ASSERT_EQ(clean_prints.size(), 1u);
    ASSERT_GT(counter(done), counter(o.initial));
  }
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(took);
  std::printf("%s: the work of a whole run takes %lld ms\n", op.name, static_cast<long long>(whole.count()));
  auto month_files = [](const Files& f) {
    long n = 0;
    for (const auto& [name, bytes] : f) n += name.find(".CUR") != std::string::npos;
    return n;
  };

  int kills = 0, completions = 0;
  bool ended = false;
  while (!ended && !::testing::Test::HasFailure()) {
    o.reset();
    std::set<long> numbers;  // every invoice number on paper in this round
    long drawn = 0;          // numbers drawn by the killed runs of this round
    for (;;) {
      Files before_run = read_data(o.data);
      auto run = begin(o, op);
      ASSERT_TRUE(run);
      // Somewhere in the work still to do: a rerun of the bills prints every
      // bill again, one of the month-end has only the month files left.
      long long left = whole.count();
      if (&op == &kMonthEnd) left = left * month_files(before_run) / std::max(1L, month_files(o.initial));
      std::uniform_int_distribution<long long> when(0, left * 11 / 10 + 50);
      // After the last kill the run is left to finish: the end state is checked.
      const bool last = kills >= kills_wanted;
      auto delay = std::chrono::milliseconds(when(random));
      bool finished = run->wait_for(op.finished, last ? std::chrono::milliseconds(600s) : delay);
      if (!finished && !last && run->kill(SIGKILL)) {
        ++kills;
        const std::string where = std::string(op.name) + ", kill " + std::to_string(kills) + " after " +
                                  std::to_string(delay.count()) + " ms";
        Files now = read_data(o.data);
        expect_old_or_new(o.initial, done, now, where);
        drawn += counter(now) - counter(before_run);
        for (const std::string& p : o.take_prints())
          for (long n : invoice_numbers(p)) EXPECT_TRUE(numbers.insert(n).second) << where << ": invoice " << n << " twice";
        if (::testing::Test::HasFailure()) break;
        continue;
      }
      if (!finished) {
        ASSERT_TRUE(run->wait_for(op.finished, 600s)) << run->screen_text();
      }
      // The run got to its end: the files of a run never killed.
      ++completions;
      const std::string where = std::string(op.name) + ", whole run after " + std::to_string(kills) + " kills";
      Files now = read_data(o.data);
      for (const auto& [name, bytes] : done) {
        if (name == "INVOCNUM.DAT") continue;
        EXPECT_EQ(state(now, name), state(done, name)) << where << ": " << name;
      }
      for (const auto& [name, bytes] : now) {
        if (done.count(name) || name.find(".new") != std::string::npos) continue;
        EXPECT_EQ(state(now, name), state(done, name)) << where << ": " << name << " left over";
      }
      if (&op == &kBills) {
        EXPECT_EQ(counter(now), counter(done) + drawn) << where;
        std::vector<std::string> prints = o.take_prints();
        ASSERT_EQ(prints.size(), 1u) << where;
        std::set<long> printed = invoice_numbers(prints[0]);
        ASSERT_EQ(printed.size(), invoice_numbers(clean_prints[0]).size()) << where;
        for (long n : printed) EXPECT_TRUE(numbers.insert(n).second) << where << ": invoice " << n << " printed again";
        EXPECT_EQ(*printed.rbegin(), counter(now)) << where;
      }
      EXPECT_EQ(finish(*run, op), clean_exit) << where;
      ended = kills >= kills_wanted;
      break;
    }
  }
  std::printf("%s: %d kills in a row, %d whole runs after kills, seed %u\n", op.name, kills, completions, seed);
  EXPECT_EQ(kills, kills_wanted);
}

TEST(KilledProgram, BillRun) { kill_test(kBills); }

TEST(KilledProgram, MonthEnd) { kill_test(kMonthEnd); }

// One user at a time: a second program on the same folder says so and
// ends; a program killed leaves no lock behind.
TEST(KilledProgram, ASecondProgramStopsAndAKilledOneLeavesNoLock) {
  Office o;
  ASSERT_FALSE(o.clock.empty()) << "no C compiler for the clock library";
  o.reset();
  auto first = o.start();
  ASSERT_TRUE(first->wait_for("MAIN MENU (PF1 HELP).", 30s)) << first->screen_text();
  const std::string ini = read_file(o.folder + "/billing.ini");
  auto second = o.start();
  ASSERT_TRUE(second->wait_for("in use", 30s)) << second->screen_text();
  second->send("x");
  EXPECT_EQ(second->wait_exit(30s), 4);
  EXPECT_EQ(read_file(o.folder + "/billing.ini"), ini);
  ASSERT_TRUE(first->kill(SIGKILL));
  auto third = o.start();
  EXPECT_TRUE(third->wait_for("MAIN MENU (PF1 HELP).", 30s)) << third->screen_text();
}

}  // namespace
