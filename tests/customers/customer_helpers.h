// What the customer tests share: records and index lines built by hand.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "customers/customer_file.h"
#include "dos/text_slot.h"

namespace customer_tests {

// The constructor's defaults let a test name just the fields it cares about. The charge is no
// argument and stays 0 unless set afterwards.
struct Person {
  Person(std::string n, std::string s, std::string a = "Y", std::string p = "", std::string start = "",
         std::string stop = "")
      : name(std::move(n)), sort_name(std::move(s)), active(std::move(a)), phone(std::move(p)),
        start_date(std::move(start)), stop_date(std::move(stop)) {}
  std::string name, sort_name, active, phone, start_date, stop_date;
  std::int32_t charge = 0;
};

inline billing::CustomerRecord record_of(const Person& p) {
  // Value initialization clears the fields that aren't set below.
  billing::CustomerRecord r{};
  dos::set_slot(r.name, p.name);
  dos::set_slot(r.sort_name, p.sort_name);
  dos::set_slot(r.active, p.active);
  dos::set_slot(r.phone, p.phone);
  dos::set_slot(r.start_date, p.start_date);
  dos::set_slot(r.stop_date, p.stop_date);
  r.monthly_charge = p.charge;
  // A rebuild stops at a record with a wrong mark, so records built here need the right one.
  r.record_mark = billing::kRecordMark;
  return r;
}

inline std::string bytes_of(const billing::CustomerRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

inline std::string file_of(const std::vector<Person>& people) {
  std::string out;
  // The number isn't stored: a person's position in the list, from 0, is the customer number.
  for (const Person& p : people) out += bytes_of(record_of(p));
  return out;
}

// Text, its NUL, then blanks to `size` bytes.
inline std::string padded(const std::string& text, std::size_t size) {
  std::string s = text + '\0';
  // This also cuts, so text of `size` or more characters loses its NUL. For "12" and 9 the result
  // is the digits, a NUL and six blanks.
  s.resize(size, ' ');
  return s;
}

// One index line, spelled out field by field as the file holds it.
inline std::string index_line(int number, const std::string& sort_key, const std::string& active,
                              const std::string& date, const std::string& phone) {
  // The parts come to 10 + 34 + 5 + 9 + 14 + 4 = 76 bytes, with the phone at offset 58.
  std::string line = padded(std::to_string(number), 9) + '\0';
  line += padded(sort_key, 33) + '\0';
  line += padded(active, 4) + '\0';
  line += padded(date, 9);
  std::string p = phone.substr(0, 14);
  // A short phone is filled with NULs, not blanks, and one of 14 characters has no NUL.
  p.resize(14, '\0');
  line += p;
  line += std::string("\0\0\r\n", 4);
  return line;
}

}  // namespace customer_tests
