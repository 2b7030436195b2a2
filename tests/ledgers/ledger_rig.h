// What the ledger tests share: ledgers written and read back, an office
// whose program stands on the fault platform, and a typist that moves
// through the ledger form field by field.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dos/text_slot.h"
#include "ledgers/ledger_editor.h"
#include "ledgers/ledger_file.h"
#include "screen/keys.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace ledger_rig {

inline std::string bytes_of(const std::vector<billing::LedgerEntry>& entries) {
  std::string s;
  for (const billing::LedgerEntry& e : entries) s.append(reinterpret_cast<const char*>(&e), sizeof e);
  return s;
}

// The whole entries of a file (a short tail is left out).
inline std::vector<billing::LedgerEntry> entries_of(const std::string& bytes) {
  std::vector<billing::LedgerEntry> out;
  for (std::size_t at = 0; at + sizeof(billing::LedgerEntry) <= bytes.size(); at += sizeof(billing::LedgerEntry)) {
    billing::LedgerEntry e;
    std::memcpy(&e, bytes.data() + at, sizeof e);
    out.push_back(e);
  }
  return out;
}

inline std::vector<std::int32_t> balances_of(const std::vector<billing::LedgerEntry>& entries) {
  std::vector<std::int32_t> out;
  for (const billing::LedgerEntry& e : entries) out.push_back(+e.balance_due);
  return out;
}

inline std::vector<std::string> descriptions_of(const std::vector<billing::LedgerEntry>& entries) {
  std::vector<std::string> out;
  for (const billing::LedgerEntry& e : entries) out.push_back(dos::slot_text(e.description));
  return out;
}

// A ledger of charges of 10.00 each from a balance of 0, "Charge 1" onwards.
inline std::vector<billing::LedgerEntry> charges(int count) {
  std::vector<billing::LedgerEntry> v;
  for (int i = 0; i < count; ++i)
    v.push_back(testing_support::entry("12/01/95", "Charge " + std::to_string(i + 1), 1000, 0, 1000 * (i + 1)));
  return v;
}

// An office started up to its menu, whose program stands on a platform
// that can fail files. Customer 123's ledgers are the ones used.
struct LedgerOffice : testing_support::Office {
  testing_support::FaultPlatform faulty{platform};

  LedgerOffice() {
    app = std::make_unique<billing::App>(faulty, kit, folder.path());
    start_result = start();
    terminal.keep_snapshots = true;
  }
  int start_result;

  std::string cur() const { return data("000123.CUR"); }
  std::string his(const std::string& year) const { return data(year + "000123.HIS"); }

  billing::LedgerOutcome edit(std::int32_t opening = 0, std::int32_t customer = 123) {
    return billing::edit_ledger(*app, app->office.current_ledger(customer), true, customer, "Ann Smith",
                                "4 Oak Lane", opening, app->config.record.sales_tax_rate);
  }
  billing::LedgerOutcome view(const std::string& year) {
    return billing::edit_ledger(*app, app->office.history_ledger(year, 123), false, 123, "Ann Smith",
                                "4 Oak Lane", 0, app->config.record.sales_tax_rate);
  }

  // The text a snapshot shows at a screen row and column.
  std::string at(std::size_t snapshot, int row, int col, int width) const {
    const screen::Cells& cells = terminal.snapshots.at(snapshot);
    std::string s;
    for (int c = col; c < col + width && c < screen::kCols; ++c) s.push_back(static_cast<char>(cells[row][c].ch));
    return s;
  }
  // True when any snapshot showed the text on one row.
  bool ever_showed(const std::string& text) const {
    for (const screen::Cells& cells : terminal.snapshots)
      for (const auto& row : cells) {
        std::string s;
        for (const screen::Cell& c : row) s.push_back(static_cast<char>(c.ch));
        if (s.find(text) != std::string::npos) return true;
      }
    return false;
  }
};

// The ledger form on screen: window at row 3, column 1, a border of one.
constexpr int kFirstLineRow = 3 + 1 + 7;
constexpr int kInnerCol = 1 + 1;
enum Column { kDate = 0, kDescription, kBilled, kTax, kPaid, kDue };
constexpr int kColumnAt[] = {0, 9, 45, 55, 57, 67};

// Types into the ledger form: fields are visited in the kit's order (date,
// description, billed, tax, paid, due, line by line), with Tab and Shift-Tab.
class Typist {
 public:
  explicit Typist(screen::MemoryTerminal& t) : t_(t) { page_starts.push_back(0); }

  void go(int line, Column column) {
    int target = line * 6 + column;
    while (at_ < target) send(screen::kTab), ++at_;
    while (at_ > target) send(screen::kShiftTab), --at_;
  }
  void type(int line, Column column, const std::string& text) {
    go(line, column);
    for (unsigned char c : text) send(c);
  }
  // Empties a text field from its first position.
  void clear(int line, Column column, int width) {
    go(line, column);
    for (int i = 0; i < width; ++i) send(screen::kDelete);
  }
  void line(int n, const std::string& date, const std::string& description, const std::string& billed,
            const std::string& tax = "", const std::string& paid = "") {
    if (!date.empty()) type(n, kDate, date);
    if (!description.empty()) type(n, kDescription, description);
    if (!billed.empty()) type(n, kBilled, billed);
    if (!tax.empty()) type(n, kTax, tax);
    if (!paid.empty()) type(n, kPaid, paid);
  }
  void key(int k) { send(k); }
  // Esc: the page is left; the next page begins.
  void next_page() {
    send(screen::kEsc);
    at_ = 0;
    page_starts.push_back(sent_);
  }

  // The snapshot index of each page's first key.
  std::vector<std::size_t> page_starts;

 private:
  void send(int k) {
    t_.key(k);
    ++sent_;
  }
  screen::MemoryTerminal& t_;
  int at_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace ledger_rig
