// bench_generate: writes one benchmark office.
//   bench_generate --customers N [--seed S] FOLDER
//   bench_generate --ledger ENTRIES [--seed S] FOLDER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "office_gen.h"

int main(int argc, char** argv) {
  // -1 marks an option that was not given, so 0 remains a usable count.
  long customers = -1, entries = -1;
  std::uint64_t seed = 1995;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that comes last, without its value, falls through to the unknown-argument message.
    if (a == "--customers" && i + 1 < argc) customers = std::atol(argv[++i]);
    else if (a == "--ledger" && i + 1 < argc) entries = std::atol(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!a.empty() && a[0] != '-') folder = a;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  // The two comparisons are equal when both counts are given or neither is, so exactly one of them
  // has to be present. Wrong arguments end with 2, a failed generation with 1.
  if (folder.empty() || (customers < 0) == (entries < 0)) {
    std::fprintf(stderr, "usage: bench_generate (--customers N | --ledger ENTRIES) [--seed S] FOLDER\n");
    return 2;
  }
  bench::OfficeStats stats;
  std::string error;
  // The chosen count also picks the kind of office: many customers, or one built around its ledger
  // entries.
  bool ok = customers >= 0
                ? bench::write_customer_office(folder, customers, seed, BENCH_HELP_FILE, stats, error)
                : bench::write_ledger_office(folder, entries, seed, BENCH_HELP_FILE, stats, error);
  if (!ok) {
    std::fprintf(stderr, "bench_generate: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %ld customers (%ld active), %ld ledger files, %lld bytes\n", folder.c_str(), stats.customers,
              stats.active, stats.ledger_files, static_cast<long long>(stats.bytes));
  return 0;
}
