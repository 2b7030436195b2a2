// The owner's small settings files in the program folder, plain text that
// any editor changes:
//   reminders.txt  the reminder texts of statements --reminders, one
//                  section per age ([30], [60], [90]), written with the
//                  defaults on first use;
//   tallowby.ini   the tool's settings; its section [late fees] turns the
//                  late fees on (nothing is charged without it).
// Both are UTF-8 (what is printed is turned into code page 437); lines
// beginning with # are comments.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/platform.h"

namespace receivables {

constexpr const char* kRemindersFile = "reminders.txt";
constexpr const char* kSettingsFile = "tallowby.ini";

// The reminder texts, as code page 437 lines: [0] for an account whose
// oldest charge owed is up to 60 days past due, [1] 61 to 90, [2] over 90.
struct Reminders {
  std::array<std::vector<std::string>, 3> texts;
  const std::vector<std::string>& for_days(int oldest_days) const;
};
extern const char* const kDefaultReminders;

// Reads reminders.txt of the program folder, writing it with the defaults
// first when there is none (`written` says so). False with `problem` set
// when it cannot be read or written, or a line stands outside a section.
bool load_reminders(dos::Platform& p, const std::string& program_folder, Reminders& out, bool& written,
                    std::string& problem);
// The texts of a reminders.txt; false with `problem` set, naming the line.
bool parse_reminders(const std::string& text, Reminders& out, std::string& problem);

// The late fee of [late fees]: fixed plus percent of the amount past due,
// held between minimum and maximum, for customers owing anything more
// than after_days past due.
struct LateFees {
  std::int64_t fixed = 0;    // cents
  double percent = 0;        // 1.5 is 1.5 %
  std::int64_t minimum = 0;  // cents; 0: none
  std::int64_t maximum = 0;  // cents; 0: none
  int after_days = 30;
  // The fee on `overdue` cents past due, in cents (half a cent up).
  std::int64_t fee_on(std::int64_t overdue) const;
};

// Reads tallowby.ini of the program folder. `set_up` false (and true
// returned) when there is no file or no [late fees] in it. False with
// `problem` set when the file cannot be read or a value is wrong.
bool load_late_fees(dos::Platform& p, const std::string& program_folder, LateFees& out, bool& set_up,
                    std::string& problem);
bool parse_late_fees(const std::string& text, LateFees& out, bool& set_up, std::string& problem);

}  // namespace receivables
