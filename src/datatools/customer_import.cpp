/*
 * Turns the rows of a sheet into new customer records, or into a list of what is wrong with them.
 * read_customer_sheet runs read_rows twice over a freshly opened sheet: once to check, and again
 * to keep the records if the first pass found no fault. read_rows matches the first row to columns
 * through column_key and kHeadings, then has a RowReader put each cell into a zeroed record.
 * RowReader reports only by adding to the shared list of faults, so a row is judged by whether
 * that list grew. Duplicates and warnings go into lists of their own and do not stop an import.
 */
#include "datatools/customer_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <utility>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "dos/collate.h"
#include "dos/dollars.h"
#include "dos/text_slot.h"
#include "stores/customer_email.h"

namespace datatools {

namespace {

// The order matters: a value is the index of its name in kColumnNames, the first kFormColumns
// values are the ones offered to the user, and fields_of turns the rest into bit numbers. kColumns
// must stay last, as it sizes the name table.
enum Column {
  kName, kSortName, kActive, kStreet, kCity, kState, kZip, kCountry, kPhone, kMaintainer, kCharge, kComments, kEmail,
  // The form's lines one by one.
  kStreet1, kStreet2, kComment1, kComment2, kComment3, kComment4,
  // What the customer export writes beside the form's fields: a new
  // customer gets its number and its dates here, so these are read past.
  kNumber, kStartDate, kStopDate, kColumns
};

// Each column's name in messages.
const std::array<const char*, kColumns> kColumnNames = {
    "name",     "sort name", "active",    "street",    "city",      "state",     "zip",
    "country",  "phone",     "maintainer", "monthly charge", "comments", "email", "street 1", "street 2",
    "comment 1", "comment 2", "comment 3", "comment 4", "number", "start date", "stop date"};
// Counts kName to kEmail, so the list in a message stops before the single lines (street 1,
// comment 1) and the export's own columns.
constexpr std::size_t kFormColumns = 13;

// The headings each column is known by, as column_key leaves them: the
// names above, the customer form's labels, and what spreadsheets call them.
struct Heading {
  Column column;
  // Must be spelled as column_key leaves a heading, lower case without blanks or signs; a key such
  // as "Zip Code" could never match.
  const char* key;
};
// Many keys may lead to one column, but a key should stand here once: the search in read_rows does
// not stop at a match, so the last of two equal keys would win.
const Heading kHeadings[] = {
    {kName, "name"}, {kName, "customername"}, {kName, "fullname"}, {kName, "clientname"},
    {kSortName, "sortname"}, {kSortName, "nameforsortpurposes"}, {kSortName, "sortas"}, {kSortName, "sortkey"},
    {kActive, "active"}, {kActive, "activecustomer"}, {kActive, "activecustomeryn"}, {kActive, "activeyn"},
    {kActive, "isactive"},
    {kStreet, "street"}, {kStreet, "address"}, {kStreet, "streetaddress"},
    {kStreet1, "street1"}, {kStreet1, "1ststreet"}, {kStreet1, "firststreet"}, {kStreet1, "address1"},
    {kStreet1, "addressline1"},
    {kStreet2, "street2"}, {kStreet2, "2ndstreet"}, {kStreet2, "secondstreet"}, {kStreet2, "address2"},
    {kStreet2, "addressline2"},
    {kCity, "city"}, {kCity, "town"},
    {kState, "state"}, {kState, "province"}, {kState, "stateprovince"}, {kState, "stateorprovince"},
    {kState, "region"},
    {kZip, "zip"}, {kZip, "zipcode"}, {kZip, "postcode"}, {kZip, "postalcode"}, {kZip, "zippostcode"},
    {kZip, "ziporpostalcode"},
    {kCountry, "country"},
    {kPhone, "phone"}, {kPhone, "telephone"}, {kPhone, "phonenumber"}, {kPhone, "telephonenumber"},
    {kPhone, "tel"}, {kPhone, "phoneno"},
    {kMaintainer, "maintainer"}, {kMaintainer, "maintainername"}, {kMaintainer, "worker"},
    {kCharge, "monthlycharge"}, {kCharge, "monthlyservicecharge"}, {kCharge, "servicecharge"},
    {kCharge, "charge"}, {kCharge, "monthlyfee"}, {kCharge, "monthlyrate"},
    {kComments, "comments"}, {kComments, "comment"}, {kComments, "notes"}, {kComments, "note"},
    {kComment1, "comment1"}, {kComment2, "comment2"}, {kComment3, "comment3"}, {kComment4, "comment4"},
    {kNumber, "number"}, {kNumber, "customernumber"}, {kNumber, "customerno"}, {kNumber, "customerid"},
    {kNumber, "no"},
    {kEmail, "email"}, {kEmail, "emailaddress"}, {kEmail, "mail"},
    {kStartDate, "startdate"}, {kStopDate, "stopdate"},
};

// The record's fields a column fills, one bit each, so that two columns
// that would fill one field (street and street 1) are told.
enum Field : unsigned {
  fStreet1 = 1u << 0, fStreet2 = 1u << 1, fComment1 = 1u << 2, fComment2 = 1u << 3, fComment3 = 1u << 4,
  fComment4 = 1u << 5
};
// Two columns clash when their bits overlap. kStreet gives bits 0 and 1 and kStreet1 gives bit 0,
// so a sheet with both is refused, while street 1 beside street 2 is accepted.
unsigned fields_of(Column c) {
  switch (c) {
    case kStreet: return fStreet1 | fStreet2;
    case kStreet1: return fStreet1;
    case kStreet2: return fStreet2;
    case kComments: return fComment1 | fComment2 | fComment3 | fComment4;
    case kComment1: return fComment1;
    case kComment2: return fComment2;
    case kComment3: return fComment3;
    case kComment4: return fComment4;
    // A column that shares its field with no other gets a bit of its own, above the six of Field:
    // kCity is 4 and gets bit 12, the last, kStopDate, is 21 and gets bit 29. Past value 23 the
    // shift would leave a 32-bit unsigned.
    default: return 1u << (8 + static_cast<unsigned>(c));
  }
}

// The charge field's range on the customer form, in cents.
constexpr std::int64_t kHighestCharge = 999999;

// A view into a record, not a copy: it may be used only while that record lives. The size counts
// the closing zero byte.
struct Slot {
  char* text;
  std::size_t size;
};

// The size is deduced from the array itself, so it follows the record's layout when a field there
// changes length.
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
    case kStreet1: return {slot(r.street1)};
    case kStreet2: return {slot(r.street2)};
    case kCity: return {slot(r.city)};
    case kState: return {slot(r.state)};
    case kZip: return {slot(r.zip)};
    case kCountry: return {slot(r.country)};
    case kPhone: return {slot(r.phone)};
    case kMaintainer: return {slot(r.maintainer)};
    case kComments: return {slot(r.comment1), slot(r.comment2), slot(r.comment3), slot(r.comment4)};
    case kComment1: return {slot(r.comment1)};
    case kComment2: return {slot(r.comment2)};
    case kComment3: return {slot(r.comment3)};
    case kComment4: return {slot(r.comment4)};
    // The flag, the charge, the e-mail address, the number and the dates have no text slots here;
    // read_rows handles them before it falls back to RowReader::text.
    default: return {};
  }
}

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  // For "  ab " the first character kept is at 2 and the last at 3, so 3 - 2 + 1 = 2 are taken.
  // Only blanks go; tabs and line breaks stay.
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A heading as it is looked up: its letters in lower case and its digits,
// without blanks or signs ("Monthly Charge ($)" is "monthlycharge").
std::string column_key(const std::string& header) {
  std::string k;
  for (char c : header) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Bytes from 0x80 up are kept so that a heading with foreign letters does not shrink to a
    // known key, and a country written only in such letters does not become empty, which
    // home_country takes for the home country.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) k.push_back(c);
  }
  return k;
}

// Blanks at either end dropped and runs of them one, every byte as the
// index sorts it: how two texts of a duplicate compare.
void add_folded(std::uint64_t& hash, std::string_view text) {
  bool blank = true;  // drops leading blanks
  auto add = [&](unsigned char b) {
    hash ^= b;
    hash *= 0x100000001b3ULL;  // FNV-1a
  };
  bool pending = false;
  for (char c : text) {
    if (c == ' ') {
      // A blank is only noted here and added when another character follows, so a run counts once
      // and trailing blanks not at all: " Ann  Lee " is hashed as "Ann Lee".
      pending = !blank;
      continue;
    }
    if (pending) add(' ');
    pending = false;
    blank = false;
    add(dos::collating_value(c));
  }
  // A zero closes each text, so that "ab" followed by "c" does not feed the same bytes as "a"
  // followed by "bc".
  add(0);
}

bool us_zip(std::string_view z) {
  // Length 5 is the plain ZIP and 10 the ZIP+4; in the loop below, index 5 is reached only in the
  // longer form, where it must be the dash.
  if (z.size() != 5 && z.size() != 10) return false;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (i == 5 ? z[i] != '-' : !std::isdigit(static_cast<unsigned char>(z[i]))) return false;
  return true;
}

// A ZIP that a spreadsheet took for a number: 1 to 4 digits, maybe with the 4 of ZIP+4.
bool short_zip(std::string_view z) {
  std::size_t dash = z.find('-');
  // Without a dash the position is npos and the whole text is taken. "2134" and "2134-1234" pass,
  // "02134" has all its digits and does not, nor does "213-45", whose second part is not 4 digits.
  std::string_view five = z.substr(0, dash);
  if (five.empty() || five.size() > 4 || five.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (dash == std::string_view::npos) return true;
  std::string_view four = z.substr(dash + 1);
  return four.size() == 4 && four.find_first_not_of("0123456789") == std::string_view::npos;
}

// A customer in the business's own country: none named, or the US by a common name.
bool home_country(const std::string& country) {
  // Going through column_key makes "U.S.A." and "usa" the same.
  std::string k = column_key(country);
  return k.empty() || k == "us" || k == "usa" || k == "unitedstates" || k == "unitedstatesofamerica";
}

// As the customer form leaves the sort name and the maintainer: lower case,
// upper case at the start and after every blank.
void capitalise(char* s) {
  bool word_start = true;
  for (; *s; ++s) {
    unsigned char ch = static_cast<unsigned char>(*s);
    if (word_start && ch >= 'a' && ch <= 'z') *s = static_cast<char>(ch - 'a' + 'A');
    else if (!word_start && ch >= 'A' && ch <= 'Z') *s = static_cast<char>(ch - 'A' + 'a');
    // Only a blank begins a new word, so "o'neil mary-ann" becomes "O'neil Mary-ann" and
    // "McDONALD" becomes "Mcdonald". Letters outside A to Z are left as they are.
    word_start = *s == ' ';
  }
}

// A text of the file in a message, its control bytes shown, not sent to the terminal.
std::string quoted(const std::string& s) { return "\"" + shown_text(s) + "\""; }

// Puts the cells of one row into a record. Its methods return nothing: a bad cell adds a fault,
// and the caller must compare the number of faults before and after and drop the record if it
// grew, since a cell may have been stored in part. The list is held by reference and must outlive
// the reader.
class RowReader {
 public:
  RowReader(int line, int row, bool in_rows, std::vector<ImportFault>& faults)
      : line_(line), row_(row), in_rows_(in_rows), faults_(faults) {}

  void text(Column c, const std::string& cell, bool exact, billing::CustomerRecord& r) {
    std::vector<Slot> slots = slots_of(c, r);
    const std::string value = exact ? cell : typed_text(cell);
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Runs at least once, so an empty cell still gives one empty line and the code below always
    // has a first line to store.
    for (;;) {
      std::size_t nl = value.find('\n', from);
      std::string piece = value.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      lines.push_back(piece);
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    // Empty lines at the end are already gone, so "12 Main St" with a line break after it fits one
    // slot; an empty line in the middle counts, as it keeps its place. This check also keeps the
    // index into slots below within range.
    if (lines.size() > slots.size()) {
      fault(c, slots.size() == 1 ? "holds a line break; it takes one line"
                                 : "has " + std::to_string(lines.size()) + " lines; at most " +
                                       std::to_string(slots.size()) + " fit");
      return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string which = slots.size() == 1 ? "" : "line " + std::to_string(i + 1) + " ";
      // Converted before it is measured, because the slot holds code page 437: an "é" is two bytes
      // in UTF-8 but takes one in the record.
      Cp437Text t = utf8_to_cp437(lines[i]);
      if (t.bad_utf8) {
        fault(c, which + "is not UTF-8 text (save the spreadsheet as CSV in UTF-8)");
        return;
      }
      if (!t.ok) {
        fault(c, which + "holds " + quoted(t.culprit) + ", which the program cannot store");
        return;
      }
      // One byte of the slot is kept for the closing zero, so a slot of 21 bytes takes 20
      // characters. A longer text is a fault and is not cut.
      std::size_t room = slots[i].size - 1;
      if (t.text.size() > room) {
        fault(c, which + "is " + std::to_string(t.text.size()) + " characters long; at most " + std::to_string(room) +
                     " fit");
        return;
      }
      // The whole slot is cleared first, which also leaves the text closed by a zero, as it is at
      // least one byte shorter than the slot.
      std::memset(slots[i].text, 0, slots[i].size);
      std::memcpy(slots[i].text, t.text.data(), t.text.size());
    }
  }

  void active(const std::string& value, billing::CustomerRecord& r) {
    std::string v = trimmed(value);
    // An empty flag is N, as on the customer form.
    char flag = v.empty() ? 'N' : v.size() == 1 ? v[0] : '?';
    // " y " is trimmed to one letter and stored as Y; "Yes" is longer than one letter, became "?"
    // above and is refused.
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
    if (!dos::parse_written_dollars(value, cents)) {
      fault(kCharge, quoted(value) + " is not an amount; write it as 25 or 1,234.50");
      return;
    }
    // The range is checked on the 64-bit amount, before it is narrowed to the record's 32 bits
    // below; 999999 cents is 9999.99.
    if (cents < 0 || cents > kHighestCharge) {
      fault(kCharge, "is " + quoted(value) + "; it must be from 0.00 to 9999.99");
      return;
    }
    r.monthly_charge = static_cast<std::int32_t>(cents);
  }

  // An empty cell is no address.
  void email(const std::string& value, bool exact, billing::CustomerRecord& r) {
    // The apostrophe of the export is taken off before the blanks are, and only for cells that are
    // not exact; a workbook's cell is taken as it stands.
    const std::string a = trimmed(exact ? value : typed_text(value));
    if (a.empty()) return;
    if (std::string why = billing::email_problem(a); !why.empty()) {
      fault(kEmail, quoted(value) + ": " + why);
      return;
    }
    billing::set_email(r, a);
  }

  // The column's name is more than wording: read_rows looks for the name column's in the faults to
  // see whether the name was already complained of.
  void fault(Column c, const std::string& message) { faults_.push_back(at(kColumnNames[c], message)); }
  void row_fault(const std::string& message) { faults_.push_back(at("", message)); }
  ImportFault at(const std::string& column, const std::string& message) const {
    // A workbook's line is already its row, so the separate row number is left 0 and fault_text
    // does not print it twice.
    return {line_, column, message, in_rows_ ? 0 : row_, in_rows_};
  }

 private:
  int line_, row_;
  bool in_rows_;
  std::vector<ImportFault>& faults_;
};

// A row of nothing but separators, or with no fields at all, counts as blank; a tab does not.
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
  if (f.line == 0) return f.message;
  std::string row = f.row != 0 && f.row != f.line ? " (row " + std::to_string(f.row) + ")" : "";
  return (f.in_rows ? "row " : "line ") + std::to_string(f.line) + row + (f.column.empty() ? "" : ", " + f.column) +
         ": " + f.message;
}

// The keys in ImportRules::existing are compared with the ones made here, so the fields, their
// order and the folding must be the same for both. The city is not part of it.
std::uint64_t duplicate_key(const billing::CustomerRecord& r) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string& text : {dos::slot_text(r.name), dos::slot_text(r.street1), dos::slot_text(r.street2),
                                  dos::slot_text(r.zip)})
    add_folded(hash, text);
  return hash;
}

bool us_zip_office(const billing::ConfigRecord& business) {
  // The country is asked for too, because other countries also have postcodes of five digits.
  return us_zip(dos::slot_text(business.business_zip)) && home_country(dos::slot_text(business.business_country));
}

namespace {

// One reading of the sheet: every row checked; the records kept only when `keep`.
CustomerImport read_rows(SheetRows& sheet, const ImportRules& rules, bool keep) {
  CustomerImport out;
  const bool in_rows = sheet.numbered_by_row();
  auto file_fault = [&](int line, const std::string& message) {
    out.faults.push_back({line, "", message, 0, in_rows});
  };
  CsvRow header;
  if (!sheet.next(header)) {
    if (sheet.failed()) file_fault(sheet.error_line(), sheet.error());
    else file_fault(in_rows ? 0 : 1, "the file is empty; its first row must name the columns");
    return out;
  }
  // Which column each field of a row belongs to.
  std::vector<Column> columns;
  // A bad heading does not end the loop, so the user hears of all of them at once.
  bool header_ok = true;
  unsigned filled = 0;
  std::vector<std::string> headings;
  for (const std::string& h : header.fields) {
    const std::string key = column_key(h);
    const Heading* known = nullptr;
    for (const Heading& k : kHeadings)
      if (key == k.key) known = &k;
    if (!known) {
      file_fault(header.line, "no column is called " + quoted(h) + "; the columns are " + known_columns());
      header_ok = false;
      // An unknown heading is not put in columns, which from then on no longer lines up with the
      // fields of a row; the return after the loop keeps such a list from being used. An empty
      // heading matches no key and ends up here too.
      continue;
    }
    const Column c = known->column;
    for (std::size_t seen = 0; seen < columns.size(); ++seen) {
      if (columns[seen] == c) {
        file_fault(header.line, "the column " + quoted(h) + " is named twice");
        header_ok = false;
      } else if ((fields_of(columns[seen]) & fields_of(c)) != 0) {
        file_fault(header.line, "the columns " + quoted(headings[seen]) + " and " + quoted(h) + " fill the same field");
        header_ok = false;
      }
    }
    filled |= fields_of(c);
    columns.push_back(c);
    headings.push_back(h);
  }
  if (!header_ok) return out;
  out.active_column = (filled & fields_of(kActive)) != 0;

  // Kept in 64 bits so that counting on past the highest number cannot overflow.
  std::int64_t next_number = rules.first_number;
  bool past_last = false;
  std::unordered_map<std::uint64_t, int> earlier;  // the rows taken so far, by duplicate_key
  CsvRow row;
  // The count goes up for blank rows as well, so that i + 1 stays the row a spreadsheet shows, the
  // header being row 1.
  for (int i = 1; sheet.next(row); ++i) {
    if (blank_row(row)) continue;
    std::size_t faults_before = out.faults.size();
    RowReader reader(row.line, i + 1, in_rows, out.faults);
    billing::CustomerRecord r{};
    // Without the column every customer is billed; an empty cell is N, as on the form.
    r.active[0] = out.active_column ? 'N' : 'Y';
    // A row may be shorter than the header: the fields it lacks keep the zeroed record's empty
    // values, and the flag its default.
    for (std::size_t f = 0; f < row.fields.size(); ++f) {
      const std::string& value = row.fields[f];
      if (f >= columns.size()) {
        // Blank fields beyond the header are passed over. The first one with text gives a single
        // fault for the row, not one for each extra field.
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
        case kEmail: reader.email(value, sheet.exact_cells(), r); break;
        default: reader.text(columns[f], value, sheet.exact_cells(), r); break;
      }
    }
    // Looks only at the faults of this row. A name refused as too long leaves the slot empty, and
    // would otherwise be called missing as well.
    bool name_faulted = std::any_of(out.faults.begin() + static_cast<std::ptrdiff_t>(faults_before), out.faults.end(),
                                    [](const ImportFault& f) { return f.column == kColumnNames[kName]; });
    if (r.name[0] == '\0' && !name_faulted) reader.fault(kName, "is empty; a customer needs a name");
    // A faulted row goes no further: it is not compared with others and takes no customer number.
    if (out.faults.size() != faults_before) continue;
    if (!rules.allow_duplicates) {
      const std::uint64_t key = duplicate_key(r);
      std::string same;
      if (rules.existing)
        if (auto known = rules.existing->find(key); known != rules.existing->end())
          same = "customer " + std::to_string(known->second);
      // A match among the office's customers is named first; an earlier row is named only when
      // there was none.
      if (auto seen = earlier.find(key); same.empty() && seen != earlier.end())
        same = std::string(in_rows ? "row " : "line ") + std::to_string(seen->second);
      if (!same.empty()) {
        out.duplicates.push_back(reader.at("", "has the name, street and ZIP of " + same + ": likely the same customer, left out"));
        // Left out before the numbering below, so a duplicate uses up no number and does not count
        // against the room left.
        continue;
      }
      earlier.emplace(key, row.line);
    }
    if (rules.us_zips && home_country(dos::slot_text(r.country)) && short_zip(dos::slot_text(r.zip))) {
      const std::string zip = dos::slot_text(r.zip);
      // The digits before the dash, or all when there is none: "2134-1234" has 4, so one zero is
      // put in front and the message asks about "02134-1234".
      const std::size_t digits = std::min(zip.find('-'), zip.size());
      out.warnings.push_back(reader.at(kColumnNames[kZip], "is " + quoted(zip) + ", " + std::to_string(digits) +
                                                               " digits where a US ZIP has 5: was it " +
                                                               std::string(5 - digits, '0') + zip +
                                                               " before a spreadsheet took it for a number?"));
    }
    // Must come before the sort name is capitalised, so that a name copied here gets the same
    // treatment as one from the sheet.
    if (r.sort_name[0] == '\0') dos::set_slot(r.sort_name, dos::slot_text(r.name));
    capitalise(r.sort_name);
    capitalise(r.maintainer);
    dos::set_slot(r.active[0] == 'Y' ? r.start_date : r.stop_date, rules.today);
    r.record_mark = billing::kRecordMark;
    // The first row past the last number is told; the ones after it need not be.
    if (next_number++ > kHighestCustomer && !past_last) {
      // With a first number of 999998, two rows fit and the third would be 1000000. The count was
      // already raised in the condition, hence the 1 taken off in the message; the room is 999999
      // + 1 - 999998 = 2.
      past_last = true;
      reader.row_fault("would be customer " + std::to_string(next_number - 1) + ": customers are numbered up to " +
                       std::to_string(kHighestCustomer) + ", so the office has room for " +
                       std::to_string(std::max<std::int64_t>(0, kHighestCustomer + std::int64_t{1} - rules.first_number)) +
                       " more");
    }
    if (out.faults.size() != faults_before || !keep) continue;
    out.customers.push_back(r);
    // Pushed together with the record, so that lines[i] belongs to customers[i].
    out.lines.push_back(row.line);
  }
  // next() returns false at the end and at a fault alike; without this check a sheet that broke
  // off halfway would pass as complete.
  if (sheet.failed()) file_fault(sheet.error_line(), sheet.error());
  return out;
}

}  // namespace

CustomerImport read_customer_sheet(const SheetOpener& open, const ImportRules& rules) {
  // Checked whole first, holding nothing but the faults: only a sound
  // sheet that fits is read again for its records.
  {
    // The block closes the first sheet before the second is opened.
    std::unique_ptr<SheetRows> sheet = open();
    CustomerImport checked = read_rows(*sheet, rules, false);
    if (!checked.faults.empty()) return checked;
  }
  std::unique_ptr<SheetRows> sheet = open();
  // The opener must start again from the first row. The second reading makes all the checks anew
  // and returns lists of its own, so duplicates and warnings are not told twice, and a fault that
  // turns up only now is still returned.
  return read_rows(*sheet, rules, true);
}

// Leaves the other rules at their defaults: rows are compared with each other but not with the
// office's customers, and short ZIPs are not warned of. The text must stay alive during the call,
// as both readings take it from the caller's memory.
CustomerImport read_customer_csv(std::string_view csv_text, const std::string& today, std::int32_t first_number) {
  ImportRules rules;
  rules.today = today;
  rules.first_number = first_number;
  return read_customer_sheet(
      [csv_text] { return std::make_unique<CsvReader>(text_source(csv_text), CsvReader::kFindSeparator); }, rules);
}

}  // namespace datatools
