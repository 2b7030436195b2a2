// Other programs run from the tests (ledger, hledger, the built tallowby):
// an argument vector, its exit status and what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace datatools_testing {

// Runs a program with an argument vector: its exit status and what it printed.
inline int run(const std::vector<std::string>& argv, std::string& out, const std::string& scratch) {
  std::string out_path = scratch + "/out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  out = testing_support::read_file(out_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool have(const std::string& program) {
  std::string out;
  testing_support::TempFolder t;
  return run({program, "--version"}, out, t.path()) == 0;
}

// Account balances as ledger prints them, one line per account, of the
// journal file: all of it, or the postings a query names ("and", "%file=HIS").
// --pedantic: an account, a commodity or a tag the journal has not declared
// is an error.
inline std::map<std::string, std::string> ledger_balances(const std::string& path, const std::vector<std::string>& query,
                                                          const std::string& folder) {
  std::vector<std::string> argv = {"ledger", "-f", path, "--pedantic", "--flat", "--no-total", "--format",
                                   "%(account)=%(display_total)\n", "bal"};
  argv.insert(argv.end(), query.begin(), query.end());
  std::string out;
  int status = run(argv, out, folder);
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> b;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t nl = out.find('\n', at);
    std::string line = out.substr(at, nl - at);
    at = nl == std::string::npos ? out.size() : nl + 1;
    std::size_t eq = line.rfind('=');
    if (eq != std::string::npos) b[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return b;
}

}  // namespace datatools_testing
