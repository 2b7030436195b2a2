#include "datatools/customer_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "dos/text_slot.h"
#include "dos/dollars.h"
#include "stores/customer_email.h"

namespace datatools {

namespace {

enum Column {
  kName, kSortName, kActive, kStreet, kCity, kState, kZip, kCountry, kPhone, kMaintainer, kCharge, kComments, kEmail,
  // What the customer export writes beside the form's fields: a new
  // customer gets its number and its dates here, so these are read past.
  kNumber, kStartDate, kStopDate
};

const std::array<const char*, 16> kColumnNames = {
    "name",       "sort name",      "active",   "street", "city",   "state",      "zip",      "country", "phone",
    "maintainer", "monthly charge", "comments", "email",  "number", "start date", "stop date"};
constexpr std::size_t kFormColumns = 13;

// The charge field's range on the customer form, in cents.
constexpr std::int64_t kHighestCharge = 999999;

struct Slot {
  char* text;
  std::size_t size;
};

template <std::size_t N>
Slot slot(char (&s)[N]) {
  return {s, N};
}

// Where a text column goes: one slot, or one per line.
std::vector<Slot> slots_of(Column c, billing::CustomerRecord& r) {
  switch (c) {
    case kName: return {slot(r.name)};
    case kSortName: return {slot(r.sort_name)};
    case kStreet: return {slot(r.street1), slot(r.street2)};
    case kCity: return {slot(r.city)};
    case kState: return {slot(r.state)};
    case kZip: return {slot(r.zip)};
    case kCountry: return {slot(r.country)};
    case kPhone: return {slot(r.phone)};
    case kMaintainer: return {slot(r.maintainer)};
    case kComments: return {slot(r.comment1), slot(r.comment2), slot(r.comment3), slot(r.comment4)};
    default: return {};
  }
}

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Header names are taken in any case, with "_" or "-" for a blank.
std::string column_key(const std::string& header) {
  std::string k;
  for (char c : trimmed(header)) {
    if (c == '_' || c == '-') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' && (k.empty() || k.back() == ' ')) continue;
    k.push_back(c);
  }
  return k;
}

// As the customer form leaves the sort name and the maintainer: lower case,
// upper case at the start and after every blank.
void capitalise(char* s) {
  bool word_start = true;
  for (; *s; ++s) {
    unsigned char ch = static_cast<unsigned char>(*s);
    if (word_start && ch >= 'a' && ch <= 'z') *s = static_cast<char>(ch - 'a' + 'A');
    else if (!word_start && ch >= 'A' && ch <= 'Z') *s = static_cast<char>(ch - 'A' + 'a');
    word_start = *s == ' ';
  }
}

// A text of the file in a message, its control bytes shown, not sent to the terminal.
std::string quoted(const std::string& s) { return "\"" + shown_text(s) + "\""; }

class RowReader {
 public:
  RowReader(int line, int row, std::vector<ImportFault>& faults) : line_(line), row_(row), faults_(faults) {}

  void text(Column c, const std::string& cell, billing::CustomerRecord& r) {
    std::vector<Slot> slots = slots_of(c, r);
    const std::string value = typed_text(cell);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
      std::size_t nl = value.find('\n', from);
      std::string piece = value.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      lines.push_back(piece);
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    if (lines.size() > slots.size()) {
      fault(c, slots.size() == 1 ? "holds a line break; it takes one line"
                                 : "has " + std::to_string(lines.size()) + " lines; at most " +
                                       std::to_string(slots.size()) + " fit");
      return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string which = slots.size() == 1 ? "" : "line " + std::to_string(i + 1) + " ";
      Cp437Text t = utf8_to_cp437(lines[i]);
      if (t.bad_utf8) {
        fault(c, which + "is not UTF-8 text (save the spreadsheet as CSV in UTF-8)");
        return;
      }
      if (!t.ok) {
        fault(c, which + "holds " + quoted(t.culprit) + ", which the program cannot store");
        return;
      }
      std::size_t room = slots[i].size - 1;
      if (t.text.size() > room) {
        fault(c, which + "is " + std::to_string(t.text.size()) + " characters long; at most " + std::to_string(room) +
                     " fit");
        return;
      }
      std::memset(slots[i].text, 0, slots[i].size);
      std::memcpy(slots[i].text, t.text.data(), t.text.size());
    }
  }

  void active(const std::string& value, billing::CustomerRecord& r) {
    std::string v = trimmed(value);
    // An empty flag is N, as on the customer form.
    char flag = v.empty() ? 'N' : v.size() == 1 ? v[0] : '?';
    if (flag == 'y' || flag == 'n') flag = static_cast<char>(flag - 'a' + 'A');
    if (flag != 'Y' && flag != 'N') {
      fault(kActive, "is " + quoted(value) + "; it must be Y or N");
      return;
    }
    r.active[0] = flag;
    r.active[1] = '\0';
  }

  void charge(const std::string& value, billing::CustomerRecord& r) {
    std::int64_t cents = 0;
    if (!dos::parse_dollars(value, cents)) {
      fault(kCharge, quoted(value) + " is not an amount; write it as 25 or 1,234.50");
      return;
    }
    if (cents < 0 || cents > kHighestCharge) {
      fault(kCharge, "is " + quoted(value) + "; it must be from 0.00 to 9999.99");
      return;
    }
    r.monthly_charge = static_cast<std::int32_t>(cents);
  }

  // An empty cell is no address.
  void email(const std::string& value, billing::CustomerRecord& r) {
    const std::string a = trimmed(value);
    if (a.empty()) return;
    if (std::string why = billing::email_problem(a); !why.empty()) {
      fault(kEmail, quoted(value) + ": " + why);
      return;
    }
    billing::set_email(r, a);
  }

  void fault(Column c, const std::string& message) { faults_.push_back({line_, kColumnNames[c], message, row_}); }
  void row_fault(const std::string& message) { faults_.push_back({line_, "", message, row_}); }

 private:
  int line_, row_;
  std::vector<ImportFault>& faults_;
};

bool blank_row(const CsvRow& row) {
  for (const std::string& f : row.fields)
    if (f.find_first_not_of(" \n") != std::string::npos) return false;
  return true;
}

std::string known_columns() {
  std::string s;
  for (std::size_t c = 0; c < kFormColumns; ++c) s += std::string(s.empty() ? "" : ", ") + kColumnNames[c];
  return s;
}

}  // namespace

std::string fault_text(const ImportFault& f) {
  std::string row = f.row != 0 && f.row != f.line ? " (row " + std::to_string(f.row) + ")" : "";
  return "line " + std::to_string(f.line) + row + (f.column.empty() ? "" : ", " + f.column) + ": " + f.message;
}

namespace {

// One reading of the text: every row checked; the records kept only when `keep`.
CustomerImport read_rows(CsvReader& csv, const std::string& today, std::int32_t first_number, bool keep) {
  CustomerImport out;
  CsvRow header;
  if (!csv.next(header)) {
    if (csv.failed()) out.faults.push_back({csv.error_line(), "", csv.error()});
    else out.faults.push_back({1, "", "the file is empty; its first row must name the columns"});
    return out;
  }
  // Which column each field of a row belongs to.
  std::vector<Column> columns;
  bool header_ok = true;
  for (const std::string& h : header.fields) {
    std::string key = column_key(h);
    std::size_t c = 0;
    while (c < kColumnNames.size() && key != kColumnNames[c]) ++c;
    if (c == kColumnNames.size()) {
      out.faults.push_back({header.line, "", "no column is called " + quoted(h) + "; the columns are " + known_columns()});
      header_ok = false;
      continue;
    }
    for (Column seen : columns)
      if (seen == static_cast<Column>(c)) {
        out.faults.push_back({header.line, "", "the column " + quoted(h) + " is named twice"});
        header_ok = false;
      }
    columns.push_back(static_cast<Column>(c));
  }
  if (!header_ok) return out;

  std::int64_t next_number = first_number;
  bool past_last = false;
  CsvRow row;
  for (int i = 1; csv.next(row); ++i) {
    if (blank_row(row)) continue;
    std::size_t faults_before = out.faults.size();
    RowReader reader(row.line, i + 1, out.faults);
    billing::CustomerRecord r{};
    r.active[0] = 'N';
    for (std::size_t f = 0; f < row.fields.size(); ++f) {
      const std::string& value = row.fields[f];
      if (f >= columns.size()) {
        if (value.find_first_not_of(' ') != std::string::npos) {
          reader.row_fault("has " + std::to_string(row.fields.size()) + " fields; the first row names " +
                           std::to_string(columns.size()) + " columns");
          break;
        }
        continue;
      }
      switch (columns[f]) {
        case kNumber:
        case kStartDate:
        case kStopDate: break;
        case kActive: reader.active(value, r); break;
        case kCharge: reader.charge(value, r); break;
        case kEmail: reader.email(value, r); break;
        default: reader.text(columns[f], value, r); break;
      }
    }
    bool name_faulted = std::any_of(out.faults.begin() + static_cast<std::ptrdiff_t>(faults_before), out.faults.end(),
                                    [](const ImportFault& f) { return f.column == kColumnNames[kName]; });
    if (r.name[0] == '\0' && !name_faulted) reader.fault(kName, "is empty; a customer needs a name");
    if (r.sort_name[0] == '\0') dos::set_slot(r.sort_name, dos::slot_text(r.name));
    capitalise(r.sort_name);
    capitalise(r.maintainer);
    dos::set_slot(r.active[0] == 'Y' ? r.start_date : r.stop_date, today);
    r.record_mark = billing::kRecordMark;
    // The first row past the last number is told; the ones after it need not be.
    if (next_number++ > kHighestCustomer && !past_last) {
      past_last = true;
      reader.row_fault("would be customer " + std::to_string(next_number - 1) + ": customers are numbered up to " +
                       std::to_string(kHighestCustomer) + ", so the office has room for " +
                       std::to_string(std::max<std::int64_t>(0, kHighestCustomer + std::int64_t{1} - first_number)) +
                       " more");
    }
    if (out.faults.size() != faults_before || !keep) continue;
    out.customers.push_back(r);
    out.lines.push_back(row.line);
  }
  if (csv.failed()) out.faults.push_back({csv.error_line(), "", csv.error()});
  return out;
}

}  // namespace

CustomerImport read_customer_csv(const std::function<CsvReader::Source()>& open, const std::string& today,
                                 std::int32_t first_number) {
  // Checked whole first, holding nothing but the faults: only a sound
  // file that fits is read again for its records.
  {
    CsvReader csv(open());
    CustomerImport checked = read_rows(csv, today, first_number, false);
    if (!checked.faults.empty()) return checked;
  }
  CsvReader csv(open());
  return read_rows(csv, today, first_number, true);
}

CustomerImport read_customer_csv(std::string_view csv_text, const std::string& today, std::int32_t first_number) {
  return read_customer_csv([csv_text] { return text_source(csv_text); }, today, first_number);
}

}  // namespace datatools
