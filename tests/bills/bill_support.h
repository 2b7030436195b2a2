// What the printing tests share: customers as bytes, and looking back at
// what the screen showed.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "screen/memory_terminal.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace bill_tests {

struct Customer {
  std::string name, active = "Y";
  std::int32_t monthly_charge = 0;
  std::string street1 = "1 Oak Lane", street2, city = "Springfield", state = "OH", zip = "45501", country;
  std::vector<std::string> comments;
};

inline Customer who(const std::string& name, const std::string& active, std::int32_t monthly_charge) {
  Customer c;
  c.name = name;
  c.active = active;
  c.monthly_charge = monthly_charge;
  return c;
}

inline billing::CustomerRecord record_of(const Customer& c) {
  billing::CustomerRecord r;
  std::memset(&r, 0, sizeof r);
  dos::set_slot(r.name, c.name);
  dos::set_slot(r.sort_name, c.name);
  dos::set_slot(r.active, c.active);
  dos::set_slot(r.street1, c.street1);
  dos::set_slot(r.street2, c.street2);
  dos::set_slot(r.city, c.city);
  dos::set_slot(r.state, c.state);
  dos::set_slot(r.zip, c.zip);
  dos::set_slot(r.country, c.country);
  char* comments[] = {r.comment1, r.comment2, r.comment3, r.comment4};
  for (std::size_t i = 0; i < c.comments.size() && i < 4; ++i) std::strncpy(comments[i], c.comments[i].c_str(), 40);
  r.monthly_charge = c.monthly_charge;
  dos::set_slot(r.start_date, "01/01/95");
  r.record_mark = billing::kRecordMark;
  return r;
}

inline std::string customer_file(const std::vector<Customer>& customers) {
  std::string bytes;
  for (const Customer& c : customers) {
    billing::CustomerRecord r = record_of(c);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

inline std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// True when the text stood on the screen before some key was read, also
// when a window wrapped it over several rows: rows are read without their
// box lines and with runs of blanks taken as one.
inline bool was_said(const screen::MemoryTerminal& t, const std::string& text) {
  for (const screen::Cells& cells : t.snapshots) {
    std::string all;
    for (const auto& row : cells)
      for (const screen::Cell& c : row) {
        char ch = c.ch >= 0xB0 && c.ch <= 0xDF ? ' ' : static_cast<char>(c.ch);
        if (ch == ' ' && (all.empty() || all.back() == ' ')) continue;
        all.push_back(ch);
      }
    if (all.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bill_tests
