// bench_harness: times every batch operation of the billing program on
// generated offices, beside its floor, and prints the table.
//
// The parent generates the offices once, then runs each measurement in a
// child process of its own (this program again, with "child ..."), so that
// the peak memory the parent reads from wait4 belongs to that one run.
// The child starts the billing program over the office on the in-memory
// terminal (start-up is not timed), presses the operation's keys and times
// the menu handler alone.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "customers/handlers.h"
#include "stores/customer_email.h"
#include "stores/office.h"
#include "datatools/tool.h"
#include "receivables/aging_report.h"
#include "receivables/statements.h"
#include "tools/command.h"
#include "floors.h"
#include "frame/app.h"
#include "ledgers/handlers.h"
#include "office_gen.h"
#include "other_renderers.h"
#include "pdf/pdf_file.h"
#include "periodend/handlers.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "session/session.h"
#include "stores/ledger_store.h"

// Handed to posix_spawn so that the children run with the parent's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace bench {
namespace {

// ---------------------------------------------------------------- operations

constexpr const char* kPdfLabel = "PDF of the bill run";
// The same capture through the renderers the program's is set beside.
constexpr const char* kCairoLabel = "PDF of the bill run, cairo";
constexpr const char* kHaruLabel = "PDF of the bill run, libharu";
constexpr const char* kTexttopdfLabel = "PDF of the bill run, texttopdf";
constexpr const char* kTexttopdf = "/usr/lib/cups/filter/texttopdf";
// Pages a second of the renderer before it wrote its PDF itself (cairo's
// surface: 10,000 bills, bench/run on this machine).
constexpr double kRendererBefore = 10200;
// The accounting report for 100,000 customers with its PDF before, in seconds.
constexpr double kAccountingBefore = 27.1;
// The income report for 100,000 customers read on one thread, in seconds
// (bench/run on this machine, the build before the reports read in threads).
constexpr double kIncomeBefore = 1.09;

// Tells what an office's size counts: customers for the first, ledger entries for the second. An
// operation is run only on offices of its own kind.
enum class Kind { kCustomers, kLedger };

struct Op {
  const char* id;
  const char* label;
  Kind kind;
  bool december;     // run on the 14th of December (the year-end), else of June
  std::vector<int> keys;  // the answers to the operation's questions
  billing::MenuResult (*handler)(billing::App&);
  FloorFn floor;
  // A command of tallowby over the office instead of a menu handler, run
  // through the tool's runner; its arguments (OUT: the file it writes, in
  // the office's folder).
  const char* tool = nullptr;
  std::vector<std::string> tool_args = {};
  const char* tool_output = nullptr;
  // Made before the floor is timed (what the floor must take as given).
  void (*prepare_floor)(const std::string& office) = nullptr;
  // Made before the command and before its floor, untimed: what both
  // take as given (a bill run for the bills' and mail's commands).
  void (*prepare_run)(const std::string& office) = nullptr;
  // The threads that read a report's ledgers (App::reading_threads); 0 as the program takes them.
  unsigned reading_threads = 0;
  // A peer's command line in place of the tool (sh -c, in the office's
  // folder), timed whole as a process of its own, for a row to set the
  // tool beside; tool_output names what it writes there.
  const char* peer = nullptr;
};

// The printer stream of the aging and of the statements, as the commands
// render them, for the floor to render: the same pages, into aging.prn and
// statements.prn.
void prepare_aging(const std::string& office);
void prepare_statements(const std::string& office);
// Every customer but each tenth given an e-mail address, then the bill run
// printed into LPT1 (its capture, its PDF and its list of bills).
void prepare_bill_run(const std::string& office);

using namespace screen;

// Keys a user presses: Down Down Enter picks row 3 of a selection panel
// ("Select ALL customers", "All customers"); Esc answers "no" to the sales
// message question, leaves message boxes, the help screen and the notices
// that wait for a key, and leaves each page of the ledger editor.
const std::vector<Op>& operations() {
  static const std::vector<Op> ops = {
      {"bills", "Bill run, all customers", Kind::kCustomers, false,
       {kEsc, kDown, kDown, kEnter, kEsc, kEsc}, billing::print_bills, floor_bills},
      {"month_end", "Month-end update", Kind::kCustomers, false, {kEsc, kEsc}, billing::month_end_update,
       floor_month_end},
      {"year_end", "Year-end (December month-end)", Kind::kCustomers, true, {kEsc, kEsc},
       billing::month_end_update, floor_year_end},
      {"index", "Index rebuild", Kind::kCustomers, false, {}, billing::rebuild_customer_index, floor_index},
      {"labels", "Labels, all customers", Kind::kCustomers, false, {kDown, kDown, kEnter, kEsc, kEsc},
       billing::print_labels, floor_labels},
      {"maintainer", "Maintainer report", Kind::kCustomers, false, {kEsc}, billing::maintainer_report,
       floor_maintainer},
      {"accounting", "Accounting report, all", Kind::kCustomers, false, {kDown, kDown, kEnter, kEsc},
       billing::accounting_report, floor_accounting},
      {"customer_report", "Customer report, both lists", Kind::kCustomers, false, {kDown, kDown, kEnter},
       billing::customer_report, floor_customer_report},
      {"income", "Income report", Kind::kCustomers, false, {}, billing::income_report, floor_income},
      // The same with its ledgers read by the printing thread alone, as before they were read in threads.
      {"income_one_thread", "Income report, one reading thread", Kind::kCustomers, false, {}, billing::income_report,
       floor_income, nullptr, {}, nullptr, nullptr, nullptr, 1},
      // Historical files: the year form (Esc keeps this year), the lookup
      // (Esc chooses customer 0), then one Esc per page.
      {"editor_view", "Ledger editor, view (history)", Kind::kLedger, false, {kEsc, kEsc},
       billing::history_ledger_view, floor_editor_view},
      // Current month files: the lookup, then one Esc per page; every page saved.
      {"editor_edit", "Ledger editor, edit (current)", Kind::kLedger, false, {kEsc},
       billing::current_ledger_edit, floor_editor_edit},
      // The command-line tool: no start-up, no keys.
      {"check", "tallowby check", Kind::kCustomers, false, {}, nullptr, floor_check, "check", {}},
      {"backup", "tallowby backup (gzip -6, written, read back)", Kind::kCustomers, false, {}, nullptr, floor_backup,
       "backup", {"OUT"}, "tallowby-Greenway-Lawn-Care-1995-06-14-100000.tar.gz"},
      // What a user would do without it: tar through pigz (every core),
      // then tar's own comparison of the archive with the files.
      {"backup_pigz", "tar -I pigz -cf, then tar -df (read back)", Kind::kCustomers, false, {}, nullptr,
       floor_backup, "backup", {}, "peer.tar.gz", nullptr, nullptr, 0,
       "tar -I pigz -cf peer.tar.gz billing.ini DATA && tar -I pigz -df peer.tar.gz"},
      {"export", "tallowby export --journal", Kind::kCustomers, false, {}, nullptr, floor_export,
       "export", {"--journal", "-o", "OUT"}, "books.journal"},
      {"export_ledgers", "tallowby export --ledgers", Kind::kCustomers, false, {}, nullptr, floor_export,
       "export", {"--ledgers", "-o", "OUT"}, "ledgers.csv"},
      {"export_customers", "tallowby export --customers", Kind::kCustomers, false, {}, nullptr,
       floor_export_customers, "export", {"--customers", "-o", "OUT"}, "customers.csv"},
      // The receivables, each to a file so that no output is held by the harness.
      {"aging", "tallowby report aging --pdf", Kind::kCustomers, false, {}, nullptr, floor_aging_pdf, "report",
       {"aging", "--pdf", "OUT"}, "aging.pdf", prepare_aging},
      {"statements", "tallowby statements --all --pdf", Kind::kCustomers, false, {}, nullptr,
       floor_statements_pdf, "statements", {"--all", "--from", "05/01/95", "--pdf", "OUT"}, "statements.pdf",
       prepare_statements},
      {"tax", "tallowby report tax --by quarter --csv", Kind::kCustomers, false, {}, nullptr, floor_receivables,
       "report", {"tax", "--by", "quarter", "--csv"}},
      // A bill run's bills, each a PDF of its own, and each as a message.
      {"bills_split", "tallowby bills --split", Kind::kCustomers, false, {}, nullptr, floor_bill_pdfs_synced, "bills",
       {"--split", "OUT"}, "split", nullptr, prepare_bill_run},
      {"mail_dry_run", "tallowby mail bills --dry-run", Kind::kCustomers, false, {}, nullptr, floor_bill_pdfs,
       "mail", {"bills", "--dry-run", "OUT"}, "eml", nullptr, prepare_bill_run},
  };
  return ops;
}

// Null for an unknown id, which main turns into exit code 2.
const Op* find_op(const std::string& id) {
  for (const Op& op : operations())
    if (id == op.id) return &op;
  return nullptr;
}

// ---------------------------------------------------------------- small file helpers

std::int64_t folder_bytes(const std::string& folder) {
  // Looks at the folder's own files and not into folders below it. A missing folder gives 0, so an
  // operation that made no LPT1 folder counts as having printed nothing.
  std::int64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += static_cast<std::int64_t>(it->file_size(ec));
  return total;
}

// Returns -1 when the folder cannot be opened, so that callers can tell this from 0, a folder with
// no matching name.
long count_matching(const std::string& folder, const std::function<bool(const std::string&)>& match) {
  long n = 0;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return -1;
  while (dirent* e = ::readdir(d))
    if (match(e->d_name)) ++n;
  ::closedir(d);
  return n;
}

bool ends_with_nocase(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  // The length is compared first, since the pointer would otherwise start before the string.
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Goes through the folder because the file may be spelled in either case on the disk. -1 means no
// such file, which an empty file, size 0, does not.
std::int64_t file_size_nocase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (strcasecmp(it->path().filename().c_str(), name.c_str()) == 0) return static_cast<std::int64_t>(it->file_size(ec));
  return -1;
}

// The sizes of the PDFs a print run left in its capture folder.
std::vector<std::int64_t> pdf_sizes(const std::string& folder) {
  std::vector<std::int64_t> sizes;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && ends_with_nocase(it->path().string(), ".pdf"))
      sizes.push_back(static_cast<std::int64_t>(it->file_size(ec)));
  return sizes;
}

// A file that cannot be read gives an empty text. The stamp checks lean on this: a missing stamp
// simply differs from the wanted one.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts matches that do not overlap, since the search goes on behind the last one. The needle
// must not be empty, or the position would stop moving.
long count_text(const std::string& hay, const std::string& needle) {
  long n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// ---------------------------------------------------------------- the child

struct ChildOutcome {
  // Failure is the starting value, so a path that leaves early needs to set only the detail.
  std::string status = "fail";  // ok, notbuilt, fail
  double seconds = 0;
  std::int64_t print_bytes = 0;
  long peak_kib = -1;  // taken when the measured work ends, before any checking
  std::string detail;
};

// A figure of /proc/self/status in KiB (VmHWM: the peak resident set of
// this process since it started this program; the peak that wait4 reports
// for a child also counts the parent it was spawned from).
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::size_t n = std::strlen(key);
  // The character after the key must be the colon, so a longer name with the same start does not
  // match. For a line such as VmHWM: 20480 kB, atol skips the blanks and stops at the unit, giving
  // 20480.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return 0;
}

// Starts the peak afresh from what is resident now, so that the peak read
// afterwards is that of the measured work (start-up's own peak is left out).
void reset_peak() {
  // On Linux, writing 5 to clear_refs resets the peak resident size to the present one. If the
  // file cannot be opened the measurement goes on, and the peak then includes start-up.
  int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, "5", 1) != 1) {
  }
  ::close(fd);
}

// Prints the one line that spawn_child parses: the word RESULT, then status, seconds, bytes, peak
// and, as the rest of the line, the detail. The order here and there must match. Line ends in the
// detail become blanks because the parent reads a single line, and nine decimals keep the
// nanoseconds that last_balance needs.
void report(const ChildOutcome& o) {
  std::string detail = o.detail;
  std::replace(detail.begin(), detail.end(), '\n', ' ');
  std::printf("RESULT %s %.9f %lld %ld %s\n", o.status.c_str(), o.seconds, static_cast<long long>(o.print_bytes),
              o.peak_kib >= 0 ? o.peak_kib : status_kib("VmHWM"), detail.c_str());
  std::fflush(stdout);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The renderer alone over the captures a print run left in `folder`, in
// the run's own process after it, so that the allocator stands as the
// program left it; seconds in all, -1 when one would not render.
double render_captures_again(dos::Platform& os, const std::string& folder, const std::string& out) {
  double total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!ends_with_nocase(it->path().string(), ".PRN")) continue;
    auto opened = os.open(it->path().string(), dos::kRead);
    if (!opened.ok()) return -1;
    std::unique_ptr<dos::File> in = std::move(opened).value();
    pdf::PdfOptions options;
    options.paper = pdf::system_paper();
    options.create_date = "1995-06-14T10:00:00";
    pdf::Input read = [&](char* buffer, std::size_t size) -> long {
      dos::Result<std::size_t> n = in->read(buffer, size);
      return n.ok() ? static_cast<long>(*n) : -1;
    };
    int pages = 0;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = pdf::write_pdf_file(os, read, out, options, pages).ok();
    total += seconds_since(t0);
    fs::remove(out, ec);
    if (!ok) return -1;
  }
  return total;
}

// What the operation left behind: "" when it did its work, else why not.
std::string check_effect(const Op& op, const std::string& office, long size, long cur_before, long keys_used,
                         std::int64_t print_bytes, int handler_result, std::string& note) {
  std::string data = office + "/DATA";
  std::string id = op.id;
  // An operation that took no key and printed nothing is taken as not built yet, not as failed.
  // The answer notbuilt is a fixed word that child_op compares with; other non-empty answers are
  // shown as the reason for a failure.
  bool touched = keys_used > 0 || print_bytes > 0;
  if (id == "bills") {
    if (print_bytes == 0) return touched ? "printed nothing" : "notbuilt";
    long invoices = 0;
    std::error_code ec;
    for (fs::directory_iterator it(office + "/LPT1", ec), end; !ec && it != end; it.increment(ec))
      invoices += count_text(read_text(it->path().string()), "INVOICE:");
    // The number of invoices is only told in the notes; a bill run passes as soon as it has
    // printed something.
    note = std::to_string(invoices) + " invoices";
    return "";
  }
  if (id == "month_end" || id == "year_end") {
    long cur = count_matching(data, [](const std::string& n) { return ends_with_nocase(n, ".CUR"); });
    long next = count_matching(data, [](const std::string& n) { return n.rfind("96", 0) == 0 && ends_with_nocase(n, ".HIS"); });
    // Comes before the test for files left over, because an operation that did nothing leaves them
    // too and would be called failed.
    if (cur == cur_before && handler_result == 0 && !touched) return "notbuilt";
    if (cur != 0) return std::to_string(cur) + " current-month files left";
    if (id == "year_end") {
      // Covers both 0, no such file, and the -1 that count_matching gives for a folder it cannot
      // open.
      if (next <= 0) return "no next-year history files";
      note = std::to_string(next) + " next-year files";
    }
    return "";
  }
  if (id == "index") {
    std::int64_t idx = file_size_nocase(data, "CUSTINDX.DAT"), srt = file_size_nocase(office, "INDXSRTD");
    if (idx < 0 && srt < 0) return "notbuilt";
    // The index holds one 76-byte line per customer, so 1,000 customers must give 76,000 bytes, in
    // the plain file and in the sorted one alike.
    std::int64_t want = static_cast<std::int64_t>(size) * 76;
    if (idx != want || srt != want)
      return "index sizes " + std::to_string(idx) + "/" + std::to_string(srt) + ", expected " + std::to_string(want);
    return "";
  }
  if (op.kind == Kind::kLedger) {
    // KeyFeed hands out the answers to the questions first and Esc after them, so the keys beyond
    // the answers are the Esc presses that left a page. With one answer and 3 keys used, 2 pages
    // were shown.
    long pages = keys_used - static_cast<long>(op.keys.size());
    // 10 entries must show 10 / 10 + 1 = 2 pages and 1,000,000 entries 100,001. child_op supplies
    // the same number of Esc presses, so the two formulas have to change together.
    long want = size / 10 + 1;
    if (keys_used == 0) return "notbuilt";
    if (pages != want) return "showed " + std::to_string(pages) + " pages, expected " + std::to_string(want);
    note = std::to_string(pages) + " pages";
    if (id == "editor_edit") {
      std::int64_t after = file_size_nocase(data, "000000.CUR");
      // Saving the pages unchanged must keep the ledger at 62 bytes an entry: 620 bytes for 10
      // entries. A lost or doubled entry shows up here as another size.
      if (after != static_cast<std::int64_t>(size) * 62)
        return "ledger holds " + std::to_string(after) + " bytes after saving, expected " +
               std::to_string(static_cast<std::int64_t>(size) * 62);
    }
    return "";
  }
  // The print runs.
  if (print_bytes == 0) return touched ? "printed nothing" : "notbuilt";
  return "";
}

// A program started with these file actions (destroyed here) and waited
// for: how long it took, its peak as the system counts it (the largest of
// it and the processes it waited for), how it ended.
struct Spawned {
  int rc = -1;  // posix_spawn's
  int status = 0;
  double seconds = 0;
  long peak_kib = -1;
  bool ok() const { return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

Spawned spawn_timed(std::vector<std::string> args, posix_spawn_file_actions_t& actions) {
  Spawned run;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  run.rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  rusage usage{};
  if (run.rc == 0)
    while (::wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
  run.seconds = seconds_since(t0);
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// A peer's command over the office, timed whole; its peak is that of the
// largest process it waited for, as the system counts it.
int child_peer(const Op& op, const std::string& office) {
  ChildOutcome out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const Spawned run = spawn_timed({"/bin/sh", "-c", "cd '" + office + "' && " + op.peer}, actions);
  out.seconds = run.seconds;
  out.peak_kib = run.peak_kib;
  std::error_code ec;
  out.print_bytes = static_cast<std::int64_t>(fs::file_size(office + "/" + op.tool_output, ec));
  if (run.ok()) out.status = "ok";
  else out.detail = std::string(op.peer) + (run.rc != 0 ? ": could not be started" : ": failed");
  report(out);
  return 0;
}

// A command of the tool over the office, timed whole (it finds the office itself).
int child_tool(const Op& op, const std::string& office) {
  if (op.peer) return child_peer(op, office);
  ChildOutcome out;
  BenchPlatform platform(kYear, kCurrentMonth, kRunDay);
  std::vector<std::string> args = {op.tool};
  args.insert(args.end(), op.tool_args.begin(), op.tool_args.end());
  for (std::string& a : args)
    if (a == "OUT") a = op.tool_output && std::string(op.id) != "backup" ? office + "/" + op.tool_output : office;
  if (op.prepare_run) op.prepare_run(office);
  std::ostringstream said, err;
  datatools::ToolContext c{platform, office, said, err, false};
  reset_peak();
  auto t0 = std::chrono::steady_clock::now();
  int status = tools::run_tool(args, c);
  out.seconds = seconds_since(t0);
  out.peak_kib = status_kib("VmHWM");
  if (op.tool_output) {
    std::error_code ec;
    const std::string made = office + "/" + op.tool_output;
    out.print_bytes = fs::is_directory(made, ec) ? folder_bytes(made)
                                                 : static_cast<std::int64_t>(fs::file_size(made, ec));
  }
  if (status != datatools::kExitDone) {
    out.detail = "status " + std::to_string(status) + ": " + err.str() + said.str();
  } else {
    out.status = "ok";
    std::string last = said.str();
    while (!last.empty() && last.back() == '\n') last.pop_back();
    out.detail = last.substr(last.rfind('\n') + 1);
  }
  report(out);
  return 0;
}

int child_op(const Op& op, const std::string& office, long size) {
  if (op.tool) return child_tool(op, office);
  ChildOutcome out;
  BenchPlatform platform(kYear, op.december ? 12 : kCurrentMonth, kRunDay);
  long spare = op.kind == Kind::kLedger ? size / 10 + 1 : 6;
  KeyFeed terminal(op.keys, spare);
  screen::Kit kit(terminal);
  billing::App app(platform, kit, office);
  int started = billing::start_billing(app);
  if (started != -1) {
    out.detail = "start-up ended with code " + std::to_string(started);
    report(out);
    return 0;
  }
  if (op.reading_threads > 0) app.reading_threads = op.reading_threads;
  long cur_before = count_matching(office + "/DATA", [](const std::string& n) { return ends_with_nocase(n, ".CUR"); });
  long keys_before = terminal.keys_used();
  int result = 0;
  reset_peak();
  auto t0 = std::chrono::steady_clock::now();
  try {
    result = op.handler(app);
  } catch (const screen::KeyScriptEnded&) {
    out.seconds = seconds_since(t0);
    out.peak_kib = status_kib("VmHWM");
    out.detail = "asked for more keys than a user presses (" + std::to_string(terminal.keys_used() - keys_before - 1) +
                 " given)";
    report(out);
    return 0;
  }
  out.seconds = seconds_since(t0);
  out.peak_kib = status_kib("VmHWM");
  out.print_bytes = folder_bytes(office + "/LPT1");
  long used = terminal.keys_used() - keys_before;
  std::string note;
  std::string problem = check_effect(op, office, size, cur_before, used, out.print_bytes, result, note);
  if (problem.empty() && out.print_bytes > 0) {
    double again = render_captures_again(platform, office + "/LPT1", office + "/renderer-alone.pdf");
    if (again >= 0) std::printf("RENDERED %.9f\n", again);
  }
  if (problem == "notbuilt") {
    out.status = "notbuilt";
  } else if (!problem.empty()) {
    out.detail = problem;
  } else {
    out.status = "ok";
    out.detail = note;
  }
  report(out);
  return 0;
}

// A floor's work, timed and reported.
int timed_floor(const std::function<bool(std::string& error)>& work) {
  // Wraps a floor in the same clock and peak readings as the operation. It returns 0 even when the
  // work failed, because the outcome travels in the result line; a non-zero exit is left for bad
  // arguments.
  ChildOutcome out;
  std::string error;
  reset_peak();
  auto t0 = std::chrono::steady_clock::now();
  bool ok = work(error);
  out.seconds = seconds_since(t0);
  out.peak_kib = status_kib("VmHWM");
  out.status = ok ? "ok" : "fail";
  out.detail = error;
  report(out);
  return 0;
}

void prepare_aging(const std::string& office) {
  BenchPlatform platform(kYear, kCurrentMonth, kRunDay);
  billing::Office o(platform, office);
  if (!o.open().ok()) return;
  receivables::Books books{o, kYear, receivables::day_of(kYear, kCurrentMonth, kRunDay)};
  receivables::AgingRequest request;
  request.as_of = books.today;
  receivables::AgingReport report;
  std::vector<std::string> notes;
  if (!receivables::aging_report(books, receivables::due_day_of(o.record()), request, report, notes).ok()) return;
  std::ofstream(office + "/aging.prn", std::ios::binary)
      << receivables::table_pages(receivables::aging_pages(billing::heading_lines(o.record()), report));
}

void prepare_statements(const std::string& office) {
  BenchPlatform platform(kYear, kCurrentMonth, kRunDay);
  billing::Office o(platform, office);
  if (!o.open().ok()) return;
  receivables::Books books{o, kYear, receivables::day_of(kYear, kCurrentMonth, kRunDay)};
  receivables::StatementRequest q;
  q.who = receivables::StatementRequest::Who::kAll;
  q.from = receivables::day_of(kYear, 5, 1);
  q.to = books.today;
  receivables::StatementWalk walk(books, q, receivables::due_day_of(o.record()));
  const billing::HeadingLines heading = billing::heading_lines(o.record());
  std::ofstream out(office + "/statements.prn", std::ios::binary);
  receivables::Statement st;
  bool done = false;
  while (walk.next(st, done).ok() && !done) out << st.pages(heading);
}

void prepare_bill_run(const std::string& office) {
  const std::string customers = office + "/DATA/CUSTOMER.DAT";
  std::string bytes = read_text(customers);
  for (std::size_t n = 0; n * 512 + 512 <= bytes.size(); ++n) {
    if (n % 10 == 9) continue;
    billing::CustomerRecord r;
    std::memcpy(&r, bytes.data() + n * 512, 512);
    billing::set_email(r, "customer" + std::to_string(n) + "@example.com");
    std::memcpy(bytes.data() + n * 512, &r, 512);
  }
  std::ofstream(customers, std::ios::binary | std::ios::trunc) << bytes;
  BenchPlatform platform(kYear, kCurrentMonth, kRunDay);
  KeyFeed terminal({kEsc, kDown, kDown, kEnter, kEsc, kEsc}, 6);
  screen::Kit kit(terminal);
  billing::App app(platform, kit, office);
  if (billing::start_billing(app) == -1) billing::print_bills(app);
}

int child_floor(const Op& op, const std::string& office, std::int64_t print_bytes, const std::string& pdfs) {
  if (op.prepare_run) op.prepare_run(office);
  if (op.prepare_floor) op.prepare_floor(office);
  FloorArgs a{office, print_bytes, {}};
  std::stringstream sizes(pdfs == "-" ? "" : pdfs);
  for (std::string item; std::getline(sizes, item, ',');) a.pdf_bytes.push_back(std::atoll(item.c_str()));
  return timed_floor([&](std::string& error) { return op.floor(a, error); });
}

// A renderer's run told: its PDF's size, pages and pages a second.
void report_pdf(ChildOutcome& out, bool ok, const std::string& error, int pages, const std::string& out_path) {
  std::error_code ec;
  out.print_bytes = static_cast<std::int64_t>(fs::file_size(out_path, ec));
  if (!ok) {
    out.detail = error;
  } else {
    out.status = "ok";
    char b[96];
    std::snprintf(b, sizeof b, "%d pages, %.0f pages/s, PDF %.1f MB", pages, pages / out.seconds, out.print_bytes / 1e6);
    out.detail = b;
  }
  report(out);
}

// The PDF of a bill run's capture file: the renderer alone, streamed from
// the capture into a PDF beside `out` and renamed into place, on letter.
int child_pdf(const std::string& capture, const std::string& out_path) {
  ChildOutcome out;
  std::unique_ptr<dos::Platform> os = dos::make_posix_platform();
  auto opened = os->open(capture, dos::kRead);
  if (!opened.ok()) {
    out.detail = opened.status().message();
    report(out);
    return 0;
  }
  std::unique_ptr<dos::File> in = std::move(opened).value();
  pdf::PdfOptions options;
  options.paper = pdf::paper_named("letter");
  options.create_date = "1995-06-14T10:00:00";
  pdf::Input read = [&](char* buffer, std::size_t size) -> long {
    dos::Result<std::size_t> n = in->read(buffer, size);
    return n.ok() ? static_cast<long>(*n) : -1;
  };
  int pages = 0;
  std::string error;
  reset_peak();
  auto t0 = std::chrono::steady_clock::now();
  dos::Status written = pdf::write_pdf_file(*os, read, out_path, options, pages);
  bool ok = written.ok();
  if (!ok) error = pdf::pdf_failure(written);
  out.seconds = seconds_since(t0);
  out.peak_kib = status_kib("VmHWM");
  report_pdf(out, ok, error, pages, out_path);
  return 0;
}

// The same capture through cairo or libharu.
int child_pdf_other(const std::string& which, const std::string& capture, const std::string& out_path) {
  ChildOutcome out;
  int pages = 0;
  std::string error;
  reset_peak();
  auto t0 = std::chrono::steady_clock::now();
  bool ok = which == "cairo" ? render_with_cairo(capture, out_path, pages, error)
                             : render_with_haru(capture, out_path, pages, error);
  out.seconds = seconds_since(t0);
  out.peak_kib = status_kib("VmHWM");
  report_pdf(out, ok, error, pages, out_path);
  return 0;
}

// cups-filters' texttopdf over the capture (plain text at 10 cpi and 6 lpi
// in Courier, which it does not embed), timed from its start to its end.
int child_texttopdf(const std::string& capture, const std::string& out_path, int pages) {
  ChildOutcome out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Spawned run = spawn_timed({kTexttopdf, "1", "bench", "bills", "1", "", capture}, actions);
  out.seconds = run.seconds;
  // Its own peak: it was started by exec, from this small process.
  out.peak_kib = run.peak_kib;
  report_pdf(out, run.ok(), std::string(kTexttopdf) + (run.rc != 0 ? " could not be started (cups-filters)" : " failed"),
             pages, out_path);
  return 0;
}

int child_pdf_floor(const std::string& capture, const std::string& out_path, std::int64_t pdf_bytes) {
  // pdf_bytes is the size of the PDF that the renderer has just made, so both sides write the same
  // amount.
  return timed_floor([&](std::string& error) { return floor_pdf(capture, out_path, pdf_bytes, error); });
}

// last_balance by Google Benchmark: the median of repeated timings of one
// call, beside the floor (open, pread of the last entry, close).
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  // Google Benchmark goes on to the timings only when this returns true.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    // With seven repetitions the library also reports aggregates such as the mean; only the median
    // is kept. Both benchmarks are registered in nanoseconds, so the factor 1e-9 gives seconds.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[r.run_name.function_name] = r.GetAdjustedRealTime() * 1e-9;
  }
  std::map<std::string, double> medians;
};

int child_last_balance(const std::string& office) {
  ChildOutcome out;
  BenchPlatform platform(kYear, kCurrentMonth, kRunDay);
  KeyFeed terminal({}, 0);
  screen::Kit kit(terminal);
  billing::App app(platform, kit, office);
  if (billing::start_billing(app) != -1) {
    out.detail = "start-up failed";
    report(out);
    return 0;
  }
  const std::string spelled = app.office.paths().history_ledger(kYear2, 0);
  std::string native = office + "/DATA/95000000.HIS";
  std::int32_t expect = floor_last_balance(native);
  // As a caller opens a ledger: by the office's spelling, a finder at hand.
  auto last_balance = [&] {
    std::int32_t balance = 0;
    static_cast<void>(billing::Ledger(app.platform, spelled, app.office.paths().finder()).last_balance(balance));
    return balance;
  };
  std::int32_t got = last_balance();
  benchmark::RegisterBenchmark("last_balance", [&](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(last_balance());
  })->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("floor", [&](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(floor_last_balance(native));
  })->Unit(benchmark::kNanosecond);
  std::vector<std::string> args = {"bench", "--benchmark_repetitions=7", "--benchmark_min_time=0.2",
                                   "--benchmark_report_aggregates_only=true"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  out.seconds = reporter.medians["last_balance"];
  out.print_bytes = 0;
  if (got != expect) {
    out.detail = "last_balance gave " + std::to_string(got) + ", the file ends with " + std::to_string(expect);
  } else {
    out.status = "ok";
    char b[64];
    std::snprintf(b, sizeof b, "floor %.9f", reporter.medians["floor"]);
    out.detail = b;
  }
  report(out);
  return 0;
}

// ---------------------------------------------------------------- the parent

struct Settings {
  // The values that hold when the command line does not say otherwise. An empty only list means
  // every operation, and an empty markdown name means that no such file is written.
  std::string scratch;
  std::vector<long> sizes = {1000, 10000, 100000};
  std::vector<long> ledgers = {10, 1000000};
  int reps = 5;
  int reps_large = 3;       // at 100,000 customers and the 1,000,000-entry ledger
  double timeout = 120;     // seconds per run
  double row_budget = 90;   // seconds of runs per row: a slow row gets fewer runs
  std::uint64_t seed = 1995;
  std::vector<std::string> only;
  std::string markdown;
};

std::string self_path() {
  char buf[4096];
  // readlink does not end the text with a zero, so one byte of the buffer is kept back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "bench_harness";
  buf[n] = '\0';
  return buf;
}

struct Measured {
  std::string status = "fail";  // ok, notbuilt, fail, timeout
  double seconds = 0;
  double rendered = -1;  // a print run's captures rendered again after it
  std::int64_t print_bytes = 0;
  long peak_kib = 0;
  std::string detail;
};

// Runs this program as a child and waits at most `timeout` seconds.
Measured spawn_child(const std::vector<std::string>& args, double timeout) {
  Measured m;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    m.detail = "pipe failed";
    return m;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<std::string> full = args;
  full.insert(full.begin(), self_path());
  std::vector<char*> argv;
  for (std::string& s : full) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawn(&pid, full[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    m.detail = "could not start the child";
    return m;
  }
  std::string output;
  auto t0 = std::chrono::steady_clock::now();
  bool timed_out = false;
  for (;;) {
    double left = timeout - seconds_since(t0);
    if (left <= 0) {
      timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0) {
      char buf[4096];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};  // only waited for: see status_kib
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    m.peak_kib = 0;  // wait4 would count the parent too
    m.status = "timeout";
    m.seconds = timeout;
    m.detail = "stopped after " + std::to_string(static_cast<int>(timeout)) + " s";
    return m;
  }
  std::size_t at = output.rfind("RESULT ");
  if (at == std::string::npos) {
    m.detail = WIFSIGNALED(status) ? std::string("child died of signal ") + std::to_string(WTERMSIG(status))
                                   : "child gave no result (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    return m;
  }
  std::size_t again = output.find("RENDERED ");
  if (again != std::string::npos && again < at) m.rendered = std::atof(output.c_str() + again + 9);
  std::istringstream line(output.substr(at + 7));
  long long bytes = 0;
  line >> m.status >> m.seconds >> bytes >> m.peak_kib;
  m.print_bytes = bytes;
  std::getline(line, m.detail);
  if (!m.detail.empty() && m.detail[0] == ' ') m.detail.erase(0, 1);
  return m;
}

// A generated office. The name also serves as the name of its work folder and as the key under
// which the parent keeps its WorkCopy.
struct Office {
  std::string master;
  std::string name;
  long size;
  Kind kind;
};

// The state of one file: a run that writes a file changes its time.
struct FileState {
  // Size and time in nanoseconds stand for the content, so two offices are compared without
  // reading a single file. The comparison is useful only because restore_file gives a copy the
  // time of its master.
  std::int64_t size = 0;
  std::int64_t mtime = 0;
  bool operator==(const FileState&) const = default;
};
using Snapshot = std::map<std::string, FileState>;

// Every regular file under a folder, by relative path; the folders too (size -1).
Snapshot snapshot(const std::string& folder) {
  Snapshot s;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // lstat does not follow links, so a link is neither a folder nor a regular file here and is
    // left out.
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    // Cuts the folder and the slash behind it: /s/work/DATA/x under /s/work leaves DATA/x. The
    // folder must therefore be given without a slash at its end.
    std::string rel = it->path().string().substr(folder.size() + 1);
    if (S_ISDIR(st.st_mode))
      s[rel] = {-1, 0};
    else if (S_ISREG(st.st_mode))
      s[rel] = {st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return s;
}

// Puts a master file's bytes into the work copy in place (its blocks are
// reused, not freed and allocated again) and gives it the master's time.
bool restore_file(const std::string& from, const std::string& to, const FileState& state) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Opened without O_TRUNC, which would free the blocks that are meant to be reused.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  off_t at = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    // A short write counts as a failure here and is not continued.
    if (::pwrite(out, buf.data(), static_cast<std::size_t>(n), at) != n) ok = false;
    at += n;
  }
  // Cuts off the tail when the run had made the file longer than its master.
  ok = ::ftruncate(out, at) == 0 && ok;
  // The time is set after the last write, since writing would move it again. Without it the next
  // snapshot would find the file changed and restore it every time.
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = state.mtime / 1000000000LL;
  times[0].tv_nsec = times[1].tv_nsec = state.mtime % 1000000000LL;
  ok = ::futimens(out, times) == 0 && ok;
  ::close(in);
  ok = ::close(out) == 0 && ok;
  return ok;
}

// The copy of an office that the runs work on. Before every run it is put
// back exactly as generated: files a run made are removed, files it changed
// or removed are written again from the master, and everything is flushed
// to disk, so that each run meets the office as a fresh copy would, on the
// disk and not only in memory. Restoring in place costs far less than
// copying (on this disk removing a file that is on the disk is slow), and
// the copy is kept for the next bench run.
class WorkCopy {
 public:
  WorkCopy(std::string master, std::string work) : master_(std::move(master)), work_(std::move(work)) {}
  const std::string& folder() const { return work_; }

  // What the last restore had to do, for the log.
  std::string last_restore;

  bool restore(std::string& error) {
    // The master is looked at once for each WorkCopy, so it must not change while the harness
    // runs.
    if (master_snap_.empty()) master_snap_ = snapshot(master_);
    std::error_code ec;
    fs::create_directories(work_, ec);
    Snapshot now = snapshot(work_);
    long removed = 0, written = 0;
    // Extra files first (deepest paths last in the map order, so remove
    // whole folders that the master does not have).
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
      // Going backwards through the sorted paths meets the files before the folder that holds
      // them. The folder is then removed as well if the master lacks it.
      if (master_snap_.count(it->first)) continue;
      fs::remove_all(work_ + "/" + it->first, ec);
      ++removed;
    }
    for (const auto& [rel, state] : master_snap_) {
      auto it = now.find(rel);
      // Size -1 marks a folder, which is created when missing and has no content to compare. A
      // folder's path sorts before the paths inside it, so it exists by the time its files are
      // written.
      if (state.size < 0) {
        if (it == now.end()) fs::create_directories(work_ + "/" + rel, ec);
        continue;
      }
      // Same size and same time: the run left the file alone, and nothing is written. A run that
      // touched few files is therefore restored quickly even in a large office.
      if (it != now.end() && it->second == state) continue;
      if (!restore_file(master_ + "/" + rel, work_ + "/" + rel, state)) {
        error = "could not restore " + work_ + "/" + rel;
        return false;
      }
      ++written;
    }
    ::sync();
    last_restore = std::to_string(written) + " files restored, " + std::to_string(removed) + " removed";
    return true;
  }

 private:
  std::string master_, work_;
  Snapshot master_snap_;
};

struct Row {
  const Op* op = nullptr;
  std::string label;
  std::string size_text;
  long size = 0;
  Kind kind = Kind::kCustomers;
  std::string status = "fail";
  std::vector<double> times, floors;
  // A print run into the capture folder makes its PDF: the renderer's own
  // time over the captures each run left, run again alone in the run's
  // own process after it.
  std::vector<double> renderer;
  long peak_kib = 0;
  std::int64_t print_bytes = 0;
  std::vector<std::int64_t> pdf_bytes;  // of those, each PDF the run made
  std::string detail;
  std::string floor_detail;
  double rate = 0;  // seconds per customer of a run stopped part-way
  double median() const { return median_of(times); }
  double floor_median() const { return median_of(floors); }
  double renderer_median() const { return median_of(renderer); }
  static double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
};

std::string with_commas(long n) {
  std::string s = std::to_string(n), out;
  int k = 0;
  // Builds the number from its last digit and puts a comma before each further group of three:
  // 100000 becomes 100,000.
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (k && k % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++k;
  }
  return out;
}

// Picks the unit by size: 0.0123 s becomes 12.3 ms. A time of 0 means that nothing was measured
// and gives a dash.
std::string time_text(double s) {
  char b[32];
  if (s <= 0) return "-";
  if (s < 1e-6) std::snprintf(b, sizeof b, "%.0f ns", s * 1e9);
  else if (s < 1e-3) std::snprintf(b, sizeof b, "%.2f us", s * 1e6);
  else if (s < 1) std::snprintf(b, sizeof b, "%.1f ms", s * 1e3);
  else std::snprintf(b, sizeof b, "%.2f s", s);
  return b;
}

std::string mib_text(long kib) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MiB", kib / 1024.0);
  return b;
}

bool wanted(const Settings& s, const std::string& id) {
  return s.only.empty() || std::find(s.only.begin(), s.only.end(), id) != s.only.end();
}

// v2: the offices hold INVOCNUM.DAT as their bill runs left it (one made
// before it is no office that has billed, which check tells).
std::string stamp_text(const Office& o, std::uint64_t seed) {
  return std::string("bench office v2 ") + (o.kind == Kind::kLedger ? "ledger " : "customers ") +
         std::to_string(o.size) + " seed " + std::to_string(seed) + "\n";
}

bool ensure_master(Office& o, const Settings& s, std::string& error) {
  std::string stamp_path = o.master + "/.generated";
  if (read_text(stamp_path) == stamp_text(o, s.seed)) return true;
  std::error_code ec;
  // An office with another stamp, or one left half made, is cleared away first so that no old file
  // mixes with the new ones.
  fs::remove_all(o.master, ec);
  fs::create_directories(o.master);
  auto t0 = std::chrono::steady_clock::now();
  OfficeStats stats;
  bool ok = o.kind == Kind::kLedger
                ? write_ledger_office(o.master, o.size, s.seed, BENCH_HELP_FILE, stats, error)
                : write_customer_office(o.master, o.size, s.seed, BENCH_HELP_FILE, stats, error);
  if (!ok) return false;
  // Written last, so that a generation that was broken off leaves no stamp and is done again next
  // time.
  std::ofstream(stamp_path) << stamp_text(o, s.seed);
  std::fprintf(stderr, "  generated %s: %ld customers (%ld active), %ld ledger files, %.1f MB in %.1f s\n",
               o.name.c_str(), stats.customers, stats.active, stats.ledger_files, stats.bytes / 1e6, seconds_since(t0));
  return true;
}

std::string machine_text(const std::string& scratch) {
  std::string cpu = "unknown";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the blank behind it.
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  // The mount that holds the scratch folder.
  std::string device = "?", type = "?", mount;
  std::ifstream mounts("/proc/mounts");
  std::string real = fs::weakly_canonical(scratch).string();
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream l(line);
    std::string dev, mnt, fstype;
    l >> dev >> mnt >> fstype;
    // Several mount points can be the start of the path, such as / and /home, and the longest one
    // holds the folder. On equal length the later line wins, as the later mount covers the
    // earlier.
    if (real.rfind(mnt, 0) == 0 && mnt.size() >= mount.size()) mount = mnt, device = dev, type = fstype;
  }
  std::string rotational = "?";
  std::string dev_name = device.substr(device.rfind('/') + 1);
  // Only whole block devices have such an entry, so for a partition or a network mount the text is
  // empty and the question mark stays.
  std::string r = read_text("/sys/block/" + dev_name + "/queue/rotational");
  if (!r.empty()) rotational = r[0] == '1' ? "rotating" : "non-rotating";
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  char b[512];
  std::snprintf(b, sizeof b, "nproc %ld, CPU %s, %.0f GiB RAM; scratch on %s (%s, %s, mounted at %s)",
                ::sysconf(_SC_NPROCESSORS_ONLN), cpu.c_str(), pages * static_cast<double>(page) / (1 << 30),
                device.c_str(), type.c_str(), rotational.c_str(), mount.c_str());
  return b;
}

void print_table(const std::vector<Row>& rows, const std::string& machine, const Settings& s, double total,
                 std::FILE* md) {
  std::printf("\n%s\n", machine.c_str());
  std::printf("%-32s %-11s %10s %4s %10s %8s %9s %10s  %s\n", "operation", "N", "median", "runs", "floor", "ratio",
              "per cust", "peak RSS", "notes");
  if (md) {
    std::fprintf(md, "Machine: %s.\n\n", machine.c_str());
    std::fprintf(md, "| operation | N | median | runs | floor | ratio | per customer | peak RSS | notes |\n");
    std::fprintf(md, "|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
  }
  for (const Row& r : rows) {
    std::string median, ratio = "-", per = "-", peak = "-";
    std::string notes = r.detail;
    if (r.status == "ok") {
      median = time_text(r.median());
      peak = mib_text(r.peak_kib);
      if (r.floor_median() > 0) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2fx", r.median() / r.floor_median());
        ratio = b;
      }
      if (r.kind == Kind::kCustomers) per = time_text(r.median() / static_cast<double>(r.size));
    } else if (r.status == "notbuilt") {
      median = "not built yet";
    } else if (r.status == "timeout") {
      median = "> " + time_text(r.times.empty() ? s.timeout : r.times[0]);
      if (r.rate > 0) {
        // The whole run at the rate of the part that was done.
        per = "~" + time_text(r.rate);
        if (r.floor_median() > 0) {
          char b[32];
          std::snprintf(b, sizeof b, "~%.2fx", r.rate * static_cast<double>(r.size) / r.floor_median());
          ratio = b;
        }
      }
    } else {
      median = "failed";
    }
    if (!r.floor_detail.empty()) notes += (notes.empty() ? "" : "; ") + std::string("floor: ") + r.floor_detail;
    std::string runs = std::to_string(r.times.size());
    std::string floor = time_text(r.floor_median());
    std::printf("%-32s %-11s %10s %4s %10s %8s %9s %10s  %s\n", r.label.c_str(), r.size_text.c_str(), median.c_str(),
                runs.c_str(), floor.c_str(), ratio.c_str(), per.c_str(), peak.c_str(), notes.c_str());
    if (md)
      std::fprintf(md, "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.label.c_str(), r.size_text.c_str(),
                   median.c_str(), runs.c_str(), floor.c_str(), ratio.c_str(), per.c_str(), peak.c_str(),
                   notes.c_str());
  }

  // The targets.
  std::vector<std::string> verdicts;
  auto find_row = [&](const std::string& id, long size) -> const Row* {
    for (const Row& r : rows)
      if (r.op && id == r.op->id && r.size == size && r.status == "ok") return &r;
    return nullptr;
  };
  // The cost of the whole operation: measured, or for a run stopped part-way
  // the rate of the part done times the customers.
  auto whole_time = [&](const std::string& id, long size) -> double {
    for (const Row& r : rows)
      if (r.op && id == r.op->id && r.size == size) {
        if (r.status == "ok") return r.median();
        if (r.status == "timeout" && r.rate > 0) return r.rate * static_cast<double>(size);
      }
    return 0;
  };
  auto floor_time = [&](const std::string& id, long size) -> double {
    for (const Row& r : rows)
      if (r.op && id == r.op->id && r.size == size) return r.floor_median();
    return 0;
  };
  for (const Op& op : operations()) {
    if (op.kind != Kind::kCustomers) continue;
    std::string line = std::string(op.label) + ": ";
    std::vector<std::string> parts;
    for (long n : {10000L, 100000L}) {
      double t = whole_time(op.id, n), f = floor_time(op.id, n);
      if (t <= 0 || f <= 0) continue;
      // A print run into a capture folder makes its PDF while it prints:
      // CPU work on threads of its own, with no I/O floor, timed alone over
      // the same captures. The run costs the longer of the two, so it is
      // judged against the longer of its floor and that time.
      const Row* timed = find_row(op.id, n);
      const bool with_pdf = timed && !timed->renderer.empty();
      if (with_pdf) f = std::max(f, timed->renderer_median());
      double ratio = t / f;
      char b[128];
      std::snprintf(b, sizeof b, "%.2fx %s at %s (%s)", ratio,
                    with_pdf ? "the longer of floor and PDF renderer" : "floor", with_commas(n).c_str(),
                    ratio <= 1.5 ? "met" : "MISSED");
      parts.push_back(b);
    }
    double small = whole_time(op.id, 1000), large = whole_time(op.id, 100000);
    if (small > 0 && large > 0) {
      double growth = (large / 100000) / (small / 1000);
      char b[96];
      std::snprintf(b, sizeof b, "cost per customer x%.2f from 1,000 to 100,000 (%s)", growth,
                    growth <= 1.5 ? "flat" : "GROWS");
      parts.push_back(b);
    }
    if (parts.empty()) continue;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "") + parts[i];
    verdicts.push_back(line);
  }
  const Row* lb10 = nullptr;
  const Row* lb1m = nullptr;
  for (const Row& r : rows)
    if (!r.op && r.label == "last_balance" && r.status == "ok") (r.size <= 10 ? lb10 : lb1m) = &r;
  if (lb10 && lb1m) {
    double k = lb1m->median() / lb10->median();
    char b[128];
    std::snprintf(b, sizeof b, "last_balance: 1,000,000 entries take %.2fx the 10-entry time (%s)", k,
                  k <= 2 ? "met" : "MISSED");
    verdicts.push_back(b);
  }
  for (const char* id : {"editor_view", "editor_edit"}) {
    const Row* a = find_row(id, 10);
    const Row* b = find_row(id, 1000000);
    if (a && b) {
      long d = b->peak_kib - a->peak_kib;
      char t[160];
      std::snprintf(t, sizeof t, "%s: peak RSS %s at 10 entries, %s at 1,000,000 (difference %.2f MiB, %s)",
                    find_op(id)->label, mib_text(a->peak_kib).c_str(), mib_text(b->peak_kib).c_str(), d / 1024.0,
                    std::labs(d) <= 1024 ? "met" : "MISSED");
      verdicts.push_back(t);
    }
  }
  // The renderer streams its pages: what its peak gains a page must be far
  // below what a page takes in the PDF (it keeps only each object's place
  // for the cross-reference table, a few bytes a page, to end the file with).
  const Row* pdf_small = nullptr;
  const Row* pdf_large = nullptr;
  for (const Row& r : rows) {
    if (r.op || r.label != kPdfLabel || r.status != "ok") continue;
    if (!pdf_small || r.size < pdf_small->size) pdf_small = &r;
    if (!pdf_large || r.size > pdf_large->size) pdf_large = &r;
  }
  int small_pages = 0, large_pages = 0;
  if (pdf_small && pdf_large && pdf_small != pdf_large &&
      std::sscanf(pdf_small->detail.c_str(), "%d pages", &small_pages) == 1 &&
      std::sscanf(pdf_large->detail.c_str(), "%d pages", &large_pages) == 1 && large_pages > small_pages) {
    double gained = (pdf_large->peak_kib - pdf_small->peak_kib) * 1024.0 / (large_pages - small_pages);
    double page_bytes = static_cast<double>(pdf_large->print_bytes) / large_pages;
    char t[320];
    std::snprintf(t, sizeof t,
                  "%s: peak RSS %s at %s pages, %s at %s: %.0f bytes a page more, against %.0f bytes a page of PDF "
                  "(%s)",
                  kPdfLabel, mib_text(pdf_small->peak_kib).c_str(), with_commas(small_pages).c_str(),
                  mib_text(pdf_large->peak_kib).c_str(), with_commas(large_pages).c_str(), gained, page_bytes,
                  gained <= page_bytes / 10 ? "streamed" : "HOLDS THE PAGES");
    verdicts.push_back(t);
  }
  // The renderer against what it was and against texttopdf, over the same
  // capture in this run.
  auto renderer_row = [&](const char* label, long size) -> const Row* {
    for (const Row& r : rows)
      if (!r.op && r.label == label && r.size == size && r.status == "ok") return &r;
    return nullptr;
  };
  for (long n : {10000L, 100000L}) {
    const Row* ours = renderer_row(kPdfLabel, n);
    int pages = 0;
    if (!ours || std::sscanf(ours->detail.c_str(), "%d pages", &pages) != 1 || ours->median() <= 0) continue;
    double rate = pages / ours->median();
    char t[320];
    int k = std::snprintf(t, sizeof t, "%s: %s pages/s at %s, %.1fx the %s pages/s before (5x: %s)", kPdfLabel,
                          with_commas(std::lround(rate)).c_str(), with_commas(n).c_str(), rate / kRendererBefore,
                          with_commas(std::lround(kRendererBefore)).c_str(),
                          rate >= 5 * kRendererBefore ? "met" : "MISSED");
    if (const Row* c = renderer_row(kCairoLabel, n))
      k += std::snprintf(t + k, sizeof t - k, "; %.1fx cairo's %s pages/s in this run", c->median() / ours->median(),
                         with_commas(std::lround(pages / c->median())).c_str());
    if (const Row* h = renderer_row(kHaruLabel, n))
      k += std::snprintf(t + k, sizeof t - k, "; %.1fx libharu's", h->median() / ours->median());
    if (const Row* x = renderer_row(kTexttopdfLabel, n))
      k += std::snprintf(t + k, sizeof t - k, "; %.1fx texttopdf's %s pages/s (faster: %s)", x->median() / ours->median(),
                         with_commas(std::lround(pages / x->median())).c_str(),
                         ours->median() < x->median() ? "met" : "MISSED");
    verdicts.push_back(t);
  }
  // A row at 100,000 against what it took before a change, and the speed-up promised.
  auto faster_than_before = [&](const char* id, const char* how, double before, const char* before_was,
                                double promised) {
    double t = whole_time(id, 100000);
    if (t <= 0) return;
    char b[240];
    std::snprintf(b, sizeof b, "%s, %s: %s at 100,000, %.1fx faster than the %.2f s %s (%.1fx: %s)", find_op(id)->label,
                  how, time_text(t).c_str(), before / t, before, before_was, promised,
                  before / t >= promised ? "met" : "MISSED");
    verdicts.push_back(b);
  };
  // The tools hold no more as the office grows: the peak at 100,000 within 1.5x the one at 10,000.
  for (const char* id : {"check", "backup", "export", "export_ledgers", "export_customers", "year_end"}) {
    const Row* a = find_row(id, 10000);
    const Row* b = find_row(id, 100000);
    if (!a || !b || a->peak_kib <= 0 || b->peak_kib <= 0) continue;
    double k = static_cast<double>(b->peak_kib) / a->peak_kib;
    char t[200];
    std::snprintf(t, sizeof t, "%s: peak RSS %s at 10,000, %s at 100,000 (%.2fx: %s)", find_op(id)->label,
                  mib_text(a->peak_kib).c_str(), mib_text(b->peak_kib).c_str(), k, k <= 1.5 ? "flat" : "GROWS");
    verdicts.push_back(t);
  }
  // The backup against tar through pigz with its read-back, in this run.
  for (long n : {10000L, 100000L}) {
    double ours = whole_time("backup", n), peer = whole_time("backup_pigz", n);
    if (ours <= 0 || peer <= 0) continue;
    char b[200];
    std::snprintf(b, sizeof b, "%s at %s: %s against %s for %s (%.2fx its time; faster: %s)", find_op("backup")->label,
                  with_commas(n).c_str(), time_text(ours).c_str(), time_text(peer).c_str(), find_op("backup_pigz")->label,
                  ours / peer, ours < peer ? "met" : "MISSED");
    verdicts.push_back(b);
  }
  faster_than_before("accounting", "with its PDF", kAccountingBefore, "before", 3.3);
  faster_than_before("income", "its ledgers read in threads", kIncomeBefore, "on one thread before", 2);
  // And against its own ledgers read on one thread in this run.
  for (long n : {10000L, 100000L}) {
    double threads = whole_time("income", n), one = whole_time("income_one_thread", n);
    if (threads <= 0 || one <= 0) continue;
    char b[200];
    std::snprintf(b, sizeof b, "%s at %s: %s, %.1fx faster than %s on one reading thread in this run (2x: %s)",
                  find_op("income")->label, with_commas(n).c_str(), time_text(threads).c_str(), one / threads,
                  time_text(one).c_str(), one / threads >= 2 ? "met" : "MISSED");
    verdicts.push_back(b);
  }
  std::printf("\nTargets:\n");
  if (md) std::fprintf(md, "\nTargets:\n\n");
  for (const std::string& v : verdicts) {
    std::printf("  %s\n", v.c_str());
    if (md) std::fprintf(md, "- %s\n", v.c_str());
  }
  std::printf("\nWhole run: %.0f s.\n", total);
  if (md) std::fprintf(md, "\nWhole run: %.0f s.\n", total);
}

// How far a run that was stopped got: the month-end and year-end close one
// current-month file per customer, so the files left tell the customers done.
double progress_rate(const Op& op, const std::string& folder, long size, double seconds, std::string& detail) {
  std::string id = op.id;
  // The other operations leave no trace of their progress that is counted here, so they give 0,
  // which the table takes as unknown.
  if (id != "month_end" && id != "year_end") return 0;
  long left = count_matching(folder + "/DATA", [](const std::string& n) { return ends_with_nocase(n, ".CUR"); });
  // With 100,000 customers and 60,000 files left after 120 s, 40,000 are done at 0.003 s each. The
  // office must have had one such file per customer at the start.
  long done = size - left;
  if (left < 0 || done <= 0) return 0;
  char b[160];
  std::snprintf(b, sizeof b, "; it had closed %s of %s months", with_commas(done).c_str(), with_commas(size).c_str());
  detail += b;
  return seconds / static_cast<double>(done);
}

int parent(const Settings& s) {
  auto t_start = std::chrono::steady_clock::now();
  fs::create_directories(s.scratch + "/master");
  fs::create_directories(s.scratch + "/work");
  std::vector<Office> offices;
  for (long n : s.sizes)
    offices.push_back({s.scratch + "/master/customers-" + std::to_string(n), "customers-" + std::to_string(n), n,
                       Kind::kCustomers});
  for (long n : s.ledgers)
    offices.push_back({s.scratch + "/master/ledger-" + std::to_string(n), "ledger-" + std::to_string(n), n, Kind::kLedger});
  std::fprintf(stderr, "Offices in %s/master\n", s.scratch.c_str());
  for (Office& o : offices) {
    std::string error;
    if (!ensure_master(o, s, error)) {
      std::fprintf(stderr, "bench_harness: %s\n", error.c_str());
      return 1;
    }
  }

  std::vector<Row> rows;
  std::map<std::string, std::unique_ptr<WorkCopy>> copies;
  auto copy_of = [&](const Office& o) -> WorkCopy& {
    auto& c = copies[o.name];
    if (!c) c = std::make_unique<WorkCopy>(o.master, s.scratch + "/work/" + o.name);
    return *c;
  };
  for (const Op& op : operations()) {
    if (!wanted(s, op.id)) continue;
    for (const Office& o : offices) {
      if (o.kind != op.kind) continue;
      Row row;
      row.op = &op;
      row.label = op.label;
      row.size = o.size;
      row.kind = o.kind;
      row.size_text = with_commas(o.size) + (o.kind == Kind::kLedger ? " ent." : "");
      bool large = o.size >= 100000;
      int reps = large ? s.reps_large : s.reps;
      // An operation that takes long at 10,000 customers is run once at
      // 100,000 (its cost per customer is what the table shows).
      if (large && o.kind == Kind::kCustomers) {
        for (const Row& r : rows)
          if (r.op == &op && r.size == 10000 && r.status == "ok" && r.median() * 10 > 60) reps = 1;
      }
      std::fprintf(stderr, "%s, %s:", op.label, row.size_text.c_str());
      bool stop = false;
      for (int rep = 0; rep < reps && !stop; ++rep) {
        for (int floor = 0; floor < 2 && !stop; ++floor) {
          std::string error;
          WorkCopy& copy = copy_of(o);
          std::string folder = copy.folder();
          if (!copy.restore(error)) {
            std::fprintf(stderr, "\nbench_harness: %s\n", error.c_str());
            return 1;
          }
          Measured m;
          if (floor == 0) {
            m = spawn_child({"child", "op", op.id, folder, std::to_string(o.size)}, s.timeout);
          } else {
            std::string pdfs;
            for (std::int64_t b : row.pdf_bytes) pdfs += (pdfs.empty() ? "" : ",") + std::to_string(b);
            m = spawn_child({"child", "floor", op.id, folder, std::to_string(row.print_bytes), pdfs.empty() ? "-" : pdfs},
                            s.timeout);
          }
          if (floor == 1) {
            if (m.status == "ok") row.floors.push_back(m.seconds);
            else row.floor_detail = m.status + " " + m.detail;
            continue;
          }
          row.peak_kib = std::max(row.peak_kib, m.peak_kib);
          if (m.status == "ok") {
            row.status = "ok";
            row.times.push_back(m.seconds);
            row.print_bytes = m.print_bytes;
            row.pdf_bytes = pdf_sizes(folder + "/LPT1");
            row.detail = m.detail;
            std::fprintf(stderr, " %s", time_text(m.seconds).c_str());
            if (m.rendered > 0) row.renderer.push_back(m.rendered);
            // Slow rows get fewer runs, so that the whole run keeps to its time.
            if (rep == 0 && m.seconds > 0) reps = std::min(reps, std::max(1, static_cast<int>(s.row_budget / m.seconds)));
            continue;
          }
          // Not built, failed or too slow: said once, not repeated. The
          // floor is still measured once beside it.
          if (row.status != "ok") {
            row.status = m.status;
            row.detail = m.detail;
          } else {
            row.detail += "; a later run: " + m.status + " " + m.detail;
          }
          if (m.status == "timeout") {
            row.times.push_back(m.seconds);
            row.rate = progress_rate(op, folder, o.size, m.seconds, row.detail);
          }
          std::fprintf(stderr, " %s %s", m.status.c_str(), m.detail.c_str());
          if (rep > 0) stop = true;
          reps = 1;
        }
      }
      if (!row.renderer.empty()) {
        row.detail += (row.detail.empty() ? "" : "; ") + std::string("its PDF alone ") +
                      time_text(row.renderer_median());
      }
      std::fprintf(stderr, "\n");
      rows.push_back(row);
    }
  }

  if (wanted(s, "pdf")) {
    // The bill run's capture of each office, made once and kept beside the offices.
    fs::create_directories(s.scratch + "/captures");
    for (const Office& o : offices) {
      if (o.kind != Kind::kCustomers) continue;
      Row row;
      row.label = kPdfLabel;
      row.size = o.size;
      row.kind = o.kind;
      row.size_text = with_commas(o.size);
      std::string capture = s.scratch + "/captures/bills-" + std::to_string(o.size) + ".prn";
      std::string error;
      if (read_text(capture + ".stamp") != stamp_text(o, s.seed)) {
        WorkCopy& copy = copy_of(o);
        if (!copy.restore(error)) {
          std::fprintf(stderr, "bench_harness: %s\n", error.c_str());
          return 1;
        }
        Measured m = spawn_child({"child", "op", "bills", copy.folder(), std::to_string(o.size)}, s.timeout * 5);
        std::string made;
        std::error_code ec;
        for (fs::directory_iterator it(copy.folder() + "/LPT1", ec), end; !ec && it != end; it.increment(ec))
          if (ends_with_nocase(it->path().string(), ".PRN")) made = it->path().string();
        if (m.status != "ok" || made.empty() ||
            !fs::copy_file(made, capture, fs::copy_options::overwrite_existing, ec)) {
          std::fprintf(stderr, "bench_harness: no bill run capture for %s (%s %s)\n", o.name.c_str(), m.status.c_str(),
                       m.detail.c_str());
          continue;
        }
        std::ofstream(capture + ".stamp") << stamp_text(o, s.seed);
      }
      // The program's renderer, then the others over the same capture, each
      // beside the floor of reading the capture and writing its PDF's bytes.
      int pages = 0;
      for (const char* label : {kPdfLabel, kCairoLabel, kHaruLabel, kTexttopdfLabel}) {
        Row r = row;
        r.label = label;
        std::string out = s.scratch + "/work/bills-" + std::to_string(o.size) + ".pdf";
        int reps = o.size >= 100000 ? s.reps_large : s.reps;
        std::fprintf(stderr, "%s, %s:", label, r.size_text.c_str());
        for (int rep = 0; rep < reps; ++rep) {
          std::error_code ec;
          fs::remove(out, ec);
          std::vector<std::string> args = {"child", "pdf", capture, out};
          if (label == kCairoLabel) args = {"child", "pdf_other", "cairo", capture, out};
          if (label == kHaruLabel) args = {"child", "pdf_other", "haru", capture, out};
          if (label == kTexttopdfLabel) args = {"child", "texttopdf", capture, out, std::to_string(pages)};
          Measured m = spawn_child(args, s.timeout);
          r.peak_kib = std::max(r.peak_kib, m.peak_kib);
          r.status = m.status;
          r.detail = m.detail;
          if (m.status != "ok") break;
          if (label == kPdfLabel) std::sscanf(m.detail.c_str(), "%d pages", &pages);
          r.times.push_back(m.seconds);
          r.print_bytes = m.print_bytes;
          std::fprintf(stderr, " %s", time_text(m.seconds).c_str());
          Measured f =
              spawn_child({"child", "pdf_floor", capture, out + ".floor", std::to_string(m.print_bytes)}, s.timeout);
          if (f.status == "ok") r.floors.push_back(f.seconds);
          fs::remove(out + ".floor", ec);
          if (rep == 0 && m.seconds > 0)
            reps = std::min(reps, std::max(1, static_cast<int>(s.row_budget / m.seconds)));
        }
        std::error_code ec;
        fs::remove(out, ec);
        std::fprintf(stderr, "\n");
        rows.push_back(r);
      }
    }
  }

  if (wanted(s, "last_balance")) {
    for (const Office& o : offices) {
      if (o.kind != Kind::kLedger) continue;
      Row row;
      row.label = "last_balance";
      row.size = o.size;
      row.kind = o.kind;
      row.size_text = with_commas(o.size) + " ent.";
      std::string error;
      WorkCopy& copy = copy_of(o);
      std::string folder = copy.folder();
      if (!copy.restore(error)) {
        std::fprintf(stderr, "bench_harness: %s\n", error.c_str());
        return 1;
      }
      Measured m = spawn_child({"child", "last_balance", folder}, s.timeout);
      row.status = m.status;
      row.peak_kib = m.peak_kib;
      if (m.status == "ok") {
        row.times.push_back(m.seconds);
        double floor = 0;
        std::sscanf(m.detail.c_str(), "floor %lf", &floor);
        row.floors.push_back(floor);
        row.detail = "median of 7 repetitions (Google Benchmark)";
      } else {
        row.detail = m.detail;
      }
      std::fprintf(stderr, "last_balance, %s: %s\n", row.size_text.c_str(), time_text(m.seconds).c_str());
      rows.push_back(row);
    }
  }

  std::FILE* md = s.markdown.empty() ? nullptr : std::fopen(s.markdown.c_str(), "w");
  print_table(rows, machine_text(s.scratch), s, seconds_since(t_start), md);
  if (md) std::fclose(md);
  return 0;
}

// Turns 10,1000000 into 10 and 1000000. atol gives 0 for an item that is not a number.
std::vector<long> parse_list(const std::string& text) {
  std::vector<long> out;
  std::stringstream ss(text);
  for (std::string item; std::getline(ss, item, ',');) out.push_back(std::atol(item.c_str()));
  return out;
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_harness --scratch FOLDER [--sizes 1000,10000,100000] [--ledgers 10,1000000]\n"
               "                     [--reps 5] [--reps-large 3] [--timeout SECONDS] [--row-budget SECONDS] [--seed S]\n"
               "                     [--only op,op...] [--markdown FILE]\n"
               "operations: bills month_end year_end index labels maintainer accounting customer_report\n"
               "            income income_one_thread editor_view editor_edit check backup backup_pigz export\n"
               "            export_ledgers export_customers aging\n"
               "            statements tax last_balance pdf\n");
  return 2;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  std::vector<std::string> a(argv + 1, argv + argc);
  if (!a.empty() && a[0] == "child") {
    if (a.size() >= 5 && a[1] == "op") {
      const Op* op = find_op(a[2]);
      return op ? child_op(*op, a[3], std::atol(a[4].c_str())) : 2;
    }
    if (a.size() >= 5 && a[1] == "floor") {
      const Op* op = find_op(a[2]);
      return op ? child_floor(*op, a[3], std::atoll(a[4].c_str()), a.size() >= 6 ? a[5] : "-") : 2;
    }
    if (a.size() >= 3 && a[1] == "last_balance") return child_last_balance(a[2]);
    if (a.size() >= 4 && a[1] == "pdf") return child_pdf(a[2], a[3]);
    if (a.size() >= 5 && a[1] == "pdf_floor") return child_pdf_floor(a[2], a[3], std::atoll(a[4].c_str()));
    if (a.size() >= 5 && a[1] == "pdf_other") return child_pdf_other(a[2], a[3], a[4]);
    if (a.size() >= 5 && a[1] == "texttopdf") return child_texttopdf(a[2], a[3], std::atoi(a[4].c_str()));
    return 2;
  }
  Settings s;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto value = [&]() -> std::string { return i + 1 < a.size() ? a[++i] : ""; };
    if (a[i] == "--scratch") s.scratch = value();
    else if (a[i] == "--sizes") s.sizes = parse_list(value());
    else if (a[i] == "--ledgers") s.ledgers = parse_list(value());
    else if (a[i] == "--reps") s.reps = std::atoi(value().c_str());
    else if (a[i] == "--reps-large") s.reps_large = std::atoi(value().c_str());
    else if (a[i] == "--timeout") s.timeout = std::atof(value().c_str());
    else if (a[i] == "--row-budget") s.row_budget = std::atof(value().c_str());
    else if (a[i] == "--seed") s.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a[i] == "--markdown") s.markdown = value();
    else if (a[i] == "--only") {
      std::stringstream ss(value());
      for (std::string item; std::getline(ss, item, ',');) s.only.push_back(item);
    } else return usage();
  }
  if (s.scratch.empty() || s.reps < 1 || s.reps_large < 1) return usage();
  s.scratch = fs::absolute(s.scratch).string();
  return parent(s);
}
