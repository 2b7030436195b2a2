// The date texts computed once at start-up from the clock.
#pragma once

#include <ctime>
#include <string>

namespace billing {

struct DateContext {
  std::string current_year2;
  std::string next_year2;
  std::string current_year4;
  std::string today_text;   // MM/DD/YY
  std::string next_month2;
  std::string current_month_index;  // one character: the month 0-11
  std::string history_year;
  bool is_december = false;
};

// From a local time; history_year is left to start-up.
DateContext make_date_context(const std::tm& local);

}  // namespace billing
