/*
 * Builds and runs a data-entry form in a text window. The caller sets the look and adds labels and
 * fields, each field holding a pointer to the caller's variable. show() loads those variables into
 * padded text buffers and opens the window; run() then moves between the editable fields and
 * passes other keys to edit(), which changes the buffers. Before a field is left, its text must
 * pass in_range() and passes_check(); store() then writes it to the variable and load() brings it
 * back in its kept form. say() and unsay() share one saved screen for messages on the status row.
 */
#include "screen/form.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace screen {

namespace {

bool is_number_kind(FieldKind k) {
  return k == FieldKind::kInteger || k == FieldKind::kAmount || k == FieldKind::kAmountCommas ||
         k == FieldKind::kDecimal;
}
// Fields of these kinds are drawn in the window's colour, skipped by the cursor and never written
// back by store().
bool is_display_kind(FieldKind k) { return k == FieldKind::kShowInteger || k == FieldKind::kShowText; }

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Judges one character, not the whole text: "1-2" can be typed into an integer field and is
// refused later by in_range(). Number kinds let the blank through, as buffers are padded with
// blanks.
bool accepts(FieldKind kind, unsigned char c) {
  switch (kind) {
    case FieldKind::kInteger: return std::isdigit(c) || c == '-' || c == ' ';
    case FieldKind::kAmount:
    case FieldKind::kAmountCommas: return std::isdigit(c) || c == '-' || c == '.' || c == ',' || c == ' ';
    case FieldKind::kDecimal: return std::isdigit(c) || c == '-' || c == '.' || c == ' ';
    case FieldKind::kChar: return c >= 32 && c <= 126;
    default: return c >= 32 && c != 127;
  }
}

}  // namespace

std::string format_cents(std::int64_t cents, bool commas) {
  bool negative = cents < 0;
  // Adding 1 before negating keeps the lowest 64-bit value from overflowing, since its positive
  // does not fit in int64; the 1 is added back unsigned.
  std::uint64_t v = negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string whole = std::to_string(v / 100);
  // Works from the right so that positions still to come stay valid: 1234567 cents give "12345", a
  // comma at 2, and in the end "12,345.67".
  if (commas)
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(v % 100));
  return (negative ? "-" : "") + whole + "." + frac;
}

// Gives up decimals one at a time until the text fits, dropping trailing zeros and the zero before
// the point: 12.3456 in width 5 becomes 12.35, and 0.5 becomes .5. A value too wide even without
// decimals becomes a row of asterisks.
std::string format_decimal(float value, int width) {
  for (int precision = 6; precision >= 0; --precision) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", precision, static_cast<double>(value));
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    if (static_cast<int>(s.size()) <= width) return s;
  }
  return std::string(static_cast<std::size_t>(width), '*');
}

void Form::set_look(unsigned char window, unsigned char field, unsigned char current, Border border,
                    const std::string& title) {
  window_colour_ = window;
  field_colour_ = field;
  current_colour_ = current;
  border_ = border;
  title_ = title;
}

void Form::label(int row, int col, const std::string& text) { labels_.push_back({row, col, text}); }

// The form keeps the address, so the slot must live as long as the form is used. For a text, size
// counts the terminator that store() writes.
void Form::add_slot(int row, int col, int width, FieldKind kind, char* slot, std::size_t size,
                    const std::string& help) {
  FormField f;
  f.row = row, f.col = col, f.width = width, f.kind = kind;
  f.slot = slot, f.slot_size = size, f.help = help;
  fields_.push_back(std::move(f));
}

void Form::integer(int row, int col, int width, std::int32_t& value, const std::string& help) {
  FormField f;
  f.row = row, f.col = col, f.width = width, f.kind = FieldKind::kInteger, f.number = &value, f.help = help;
  fields_.push_back(std::move(f));
}

void Form::amount(int row, int col, int width, std::int32_t& cents, bool commas, const std::string& help) {
  FormField f;
  f.row = row, f.col = col, f.width = width;
  f.kind = commas ? FieldKind::kAmountCommas : FieldKind::kAmount;
  f.number = &cents, f.help = help;
  fields_.push_back(std::move(f));
}

void Form::decimal(int row, int col, int width, float& value, const std::string& help) {
  FormField f;
  f.row = row, f.col = col, f.width = width, f.kind = FieldKind::kDecimal, f.decimal = &value, f.help = help;
  fields_.push_back(std::move(f));
}

void Form::show_integer(int row, int col, int width, std::int32_t& value) {
  FormField f;
  f.row = row, f.col = col, f.width = width, f.kind = FieldKind::kShowInteger, f.number = &value;
  fields_.push_back(std::move(f));
}

// Applies to the field added last, so it must follow that field's call; with no field yet it does
// nothing. in_range() uses the bounds for integers and amounts, not for decimals.
void Form::range(std::int64_t low, std::int64_t high) {
  if (fields_.empty()) return;
  fields_.back().ranged = true;
  fields_.back().low = low;
  fields_.back().high = high;
}

// The field's text from its variable, padded to the field's width. A value
// wider than its field is shown whole, never cut.
void Form::load(FormField& f) {
  std::string s;
  switch (f.kind) {
    case FieldKind::kText:
    case FieldKind::kShowText: {
      std::size_t n = strnlen(f.slot, f.slot_size);
      s.assign(f.slot, n);
      if (static_cast<int>(s.size()) > f.width) s.resize(static_cast<std::size_t>(f.width));
      break;
    }
    case FieldKind::kChar: s.assign(1, f.slot[0] ? f.slot[0] : ' '); break;
    case FieldKind::kInteger:
    case FieldKind::kShowInteger: s = std::to_string(*f.number); break;
    case FieldKind::kAmount: s = format_cents(*f.number, false); break;
    case FieldKind::kAmountCommas: {
      s = format_cents(*f.number, true);
      // The commas go first when space is short: 123456789 cents take 12 characters as
      // 1,234,567.89 but 10 without them.
      if (static_cast<int>(s.size()) > f.width) s = format_cents(*f.number, false);
      break;
    }
    case FieldKind::kDecimal: s = format_decimal(*f.decimal, f.width); break;
  }
  if (static_cast<int>(s.size()) < f.width) s.resize(static_cast<std::size_t>(f.width), ' ');
  f.buffer = s;
}

bool Form::in_range(const FormField& f) {
  if (!is_number_kind(f.kind)) return true;
  std::string t = trim(f.buffer);
  std::int64_t v = 0;
  if (f.kind == FieldKind::kDecimal) {
    // An unfinished number passes, and store() turns each of these three texts into 0.
    if (t.empty() || t == "." || t == "-") return true;
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    // strtod must use up the whole text; a blank inside, as in "1 2", stops it early and the field
    // is refused.
    return end && *end == '\0';
  }
  if (f.kind == FieldKind::kInteger) {
    if (t.empty()) v = 0;
    else {
      std::size_t i = t[0] == '-' ? 1 : 0;
      // A lone minus is no number. The limit of 12 characters keeps strtoll far from overflow, so
      // the 32-bit test below sees the true value and refuses 2147483648.
      if (i == t.size() || t.size() > 12) return false;
      for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
      v = std::strtoll(t.c_str(), nullptr, 10);
      if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return false;
    }
  } else if (!parse_dollars(t, v)) {
    return false;
  }
  return !f.ranged || (v >= f.low && v <= f.high);
}

void Form::store(FormField& f) {
  std::string t = trim(f.buffer);
  switch (f.kind) {
    case FieldKind::kText: {
      // Taken from the buffer, not from t, so leading blanks are kept and only trailing ones go.
      std::string s = f.buffer;
      while (!s.empty() && s.back() == ' ') s.pop_back();
      std::size_t n = std::min(s.size(), f.slot_size - 1);
      std::memcpy(f.slot, s.data(), n);
      f.slot[n] = '\0';
      break;
    }
    case FieldKind::kChar:
      // An empty slot left untouched stays empty.
      if (!(f.slot[0] == '\0' && (f.buffer.empty() || f.buffer[0] == ' '))) f.slot[0] = f.buffer.empty() ? ' ' : f.buffer[0];
      break;
    case FieldKind::kInteger: {
      std::int64_t v = t.empty() ? 0 : std::strtoll(t.c_str(), nullptr, 10);
      if (v <= std::numeric_limits<std::int32_t>::max() && v >= std::numeric_limits<std::int32_t>::min())
        *f.number = static_cast<std::int32_t>(v);
      break;
    }
    case FieldKind::kAmount:
    case FieldKind::kAmountCommas: {
      std::int64_t v = 0;
      if (parse_dollars(t, v)) *f.number = static_cast<std::int32_t>(v);
      break;
    }
    case FieldKind::kDecimal: *f.decimal = t.empty() ? 0.0f : std::strtof(t.c_str(), nullptr); break;
    default: break;
  }
}

int Form::screen_row(int r) const { return Kit::interior_row(window_, border_) + r; }
int Form::screen_col(int c) const { return Kit::interior_col(window_, border_) + c; }

void Form::draw_field(Kit& kit, const FormField& f, bool current) {
  unsigned char colour = current ? current_colour_ : field_colour_;
  if (is_display_kind(f.kind)) colour = window_colour_;
  kit.screen().text(screen_row(f.row), screen_col(f.col), f.buffer, colour);
}

void Form::show(Kit& kit) {
  int height = 1, width = 1;
  for (const Label& l : labels_) {
    height = std::max(height, l.row + 1);
    width = std::max(width, l.col + static_cast<int>(l.text.size()));
  }
  // Loading comes before measuring because the window is sized from the buffers, and a number
  // wider than its field makes a longer buffer.
  for (FormField& f : fields_) {
    load(f);
    height = std::max(height, f.row + 1);
    width = std::max(width, f.col + static_cast<int>(f.buffer.size()));
    // The prompt line holds the whole help line.
    if (border_ == Border::kBoxPrompt) width = std::max(width, static_cast<int>(f.help.size()));
  }
  window_ = kit.open_window(row_, col_, height, width, window_colour_, border_, title_);
  if (border_ == Border::kBoxPrompt) {
    // The prompt line is the status line while the form is up: what stood
    // beside it on that row (the frame's notice of keys) would read as part
    // of the help, so its text goes; hiding the form brings it back.
    int r = Kit::prompt_row(window_);
    kit.blank_text(r, 0, window_.col);
    kit.blank_text(r, window_.col + window_.width, kCols);
  }
  for (const Label& l : labels_) kit.screen().text(screen_row(l.row), screen_col(l.col), l.text, window_colour_);
  for (const FormField& f : fields_) draw_field(kit, f, false);
}

void Form::hide(Kit& kit) {
  kit.close_window(window_);
  unsay(kit);
  kit.screen().show_cursor(false);
}

// Like range(), this belongs to the field added last. The function gets the text without trailing
// blanks, may rewrite it, and refuses it by returning false.
void Form::check(std::function<bool(std::string&)> ok) {
  if (!fields_.empty()) fields_.back().check = std::move(ok);
}

bool Form::passes_check(FormField& f) {
  // A text the user did not touch is theirs to keep, whatever it is.
  if (!f.check || !f.typed_into) return true;
  std::string text = f.buffer;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!f.check(text)) return false;
  if (static_cast<int>(text.size()) < f.width) text.resize(static_cast<std::size_t>(f.width), ' ');
  f.buffer = text;
  return true;
}

void Form::say(Kit& kit, const std::string& text) {
  if (status_row_ < 0 || status_row_ >= kRows || said_ == text) return;
  // Saved for the first message only; a second one shown over it must not take the first for what
  // lay beneath.
  if (said_.empty()) status_beneath_ = kit.screen().cells();
  // The row's own colours stay: only its characters change (drawing would
  // send the colours through the attribute map again).
  Cells cells = kit.screen().cells();
  auto& row = cells[static_cast<std::size_t>(status_row_)];
  std::string shown = text.substr(0, kCols);
  int start = (kCols - static_cast<int>(shown.size())) / 2;
  for (int c = 0; c < kCols; ++c) {
    int i = c - start;
    row[static_cast<std::size_t>(c)].ch =
        i >= 0 && i < static_cast<int>(shown.size()) ? static_cast<unsigned char>(shown[static_cast<std::size_t>(i)]) : ' ';
  }
  kit.screen().restore(cells);
  said_ = text;
}

void Form::unsay(Kit& kit) {
  if (said_.empty()) return;
  Cells cells = kit.screen().cells();
  // Puts back this one row, so what was drawn elsewhere since the message stays.
  cells[static_cast<std::size_t>(status_row_)] = status_beneath_[static_cast<std::size_t>(status_row_)];
  kit.screen().restore(cells);
  said_.clear();
}

// Returns whether the key was dealt with, which includes refusals that have already beeped; run()
// beeps for the rest, F1 excepted. pos stays between 0 and len - 1, and typed tells whether this
// visit to the field has changed it.
bool Form::edit(Kit& kit, FormField& f, int key, int& pos, bool& typed) {
  const int len = static_cast<int>(f.buffer.size());
  const bool changes = key == kBackspace || key == kDelete || key == kCtrlEnd || key == kCtrlK || key_char(key) != 0;
  if (changes && read_only_) {
    kit.beep();
    say(kit, read_only_note_);
    return true;
  }
  if (key == kLeft) {
    pos = std::max(0, pos - 1);
  } else if (key == kRight) {
    pos = std::min(len - 1, pos + 1);
  } else if (key == kHome) {
    pos = 0;
  } else if (key == kEnd) {
    std::size_t last = f.buffer.find_last_not_of(' ');
    pos = last == std::string::npos ? 0 : std::min(len - 1, static_cast<int>(last) + 1);
  } else if (key == kInsert) {
    insert_ = !insert_;
  } else if (key == kBackspace) {
    // A one-cell field keeps its cursor on its only cell, so there is
    // nothing left of it: Backspace blanks the cell, as Delete does.
    if (len == 1) {
      f.buffer[0] = ' ';
    } else if (pos > 0) {
      f.buffer.erase(static_cast<std::size_t>(pos - 1), 1);
      // The blank added at the end keeps the buffer's length, on which len and the cursor's limits
      // rest.
      f.buffer.push_back(' ');
      --pos;
    }
  } else if (key == kDelete) {
    f.buffer.erase(static_cast<std::size_t>(pos), 1);
    f.buffer.push_back(' ');
  } else if (key == kCtrlEnd || key == kCtrlK) {
    // Typing over a longer text would keep its tail: this clears it.
    f.buffer.replace(static_cast<std::size_t>(pos), std::string::npos, static_cast<std::size_t>(len - pos), ' ');
  } else if (unsigned char c = key_char(key)) {
    if (!accepts(f.kind, c)) {
      kit.beep();
      return true;
    }
    // The first character typed at the start of a number replaces the old one: a 7 over "125"
    // leaves "7", not "725".
    if (!typed && pos == 0 && is_number_kind(f.kind)) f.buffer.assign(f.buffer.size(), ' ');
    if (insert_) {
      // Inserting pushes the last cell out, so that cell must be blank: in "AB  " an X at 1 gives
      // "AXB ".
      if (f.buffer.back() == ' ') {
        f.buffer.insert(f.buffer.begin() + pos, static_cast<char>(c));
        f.buffer.pop_back();
      } else {
        kit.beep();  // the field is full
      }
    } else {
      f.buffer[static_cast<std::size_t>(pos)] = static_cast<char>(c);
    }
    pos = std::min(len - 1, pos + 1);
  } else {
    return false;
  }
  if (changes) typed = f.typed_into = true;
  return true;
}

int Form::run(Kit& kit) {
  if (!window_.shown) show(kit);
  // Holds indexes into fields_ of the fields the cursor can stop at. at counts within this list,
  // while result and the answer of leave_check_ count within fields_.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (!is_display_kind(fields_[i].kind)) order.push_back(i);
  int result = 0;
  if (order.empty()) {
    while (kit.read_key() != kEsc) {
    }
  } else {
    std::size_t at = 0;
    int pos = 0;
    bool typed = false;
    // A field that must be mended before it may be left: its help is said.
    auto refuse = [&](FormField& f) {
      kit.beep();
      if (!read_only_) say(kit, f.help);
    };
    for (;;) {
      FormField& f = fields_[order[at]];
      draw_field(kit, f, true);
      if (border_ == Border::kBoxPrompt) {
        int inner = window_.width - 2;
        std::string help = f.help.substr(0, static_cast<std::size_t>(std::max(inner, 0)));
        help.resize(static_cast<std::size_t>(std::max(inner, 0)), ' ');
        kit.screen().text(Kit::prompt_row(window_), window_.col + 1, help, window_colour_);
      }
      int len = static_cast<int>(f.buffer.size());
      kit.screen().set_cursor(screen_row(f.row), screen_col(f.col) + std::min(pos, len - 1));
      kit.screen().show_cursor(true);
      int key = kit.read_key();
      int move = 0;  // +1 next field, -1 previous, 2 leave
      if (key == kEsc) {
        move = 2;
        result = 0;
      } else if (key == kEnter) {
        if (at + 1 == order.size()) {
          move = 2;
          // The field's place among all fields, display ones included, counted from 1; 0 is left
          // for Esc.
          result = static_cast<int>(order[at]) + 1;
        } else {
          move = 1;
        }
      } else if (key == kTab || key == kDown) {
        move = 1;
      } else if (key == kShiftTab || key == kUp) {
        move = -1;
      } else if (!edit(kit, f, key, pos, typed) && key != kF1) {
        kit.beep();
      }
      if (move == 0) continue;
      // Reached by Esc as well as by the other leaving keys. On a refusal pos and typed stay as
      // they are, so the user goes on at the same cell.
      if (!in_range(f)) {
        kit.out_of_range();
        continue;
      }
      if (!passes_check(f)) {
        refuse(f);
        continue;
      }
      // The read-only note is left standing while the user moves between fields.
      if (said_ != read_only_note_) unsay(kit);
      // Show the value as it will be kept.
      store(f);
      // Read back from the variable, so an integer typed as 007 shows as 7.
      load(f);
      draw_field(kit, f, false);
      // Adding the size before taking 1 off keeps the unsigned sum from wrapping: with 3 fields,
      // one back from 0 is (0 + 3 - 1) % 3 = 2.
      std::size_t next = move > 0 ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
      if (move == 2) {
        int mend = -1;
        if (leave_check_) {
          // The check takes no arguments, so the variables behind the fields are brought up to
          // date before it is called.
          for (FormField& each : fields_) store(each);
          mend = leave_check_();
        }
        // A mend of -1 becomes a number no index reaches, so nothing is found and the form is
        // left; the index of a display field has the same effect. Otherwise the cursor goes to the
        // field named.
        auto back = std::find(order.begin(), order.end(), static_cast<std::size_t>(mend));
        if (back == order.end()) break;
        next = static_cast<std::size_t>(back - order.begin());
        refuse(fields_[*back]);
      }
      at = next;
      pos = 0;
      typed = false;
    }
  }
  // Comes after Esc as well: a result of 0 does not mean that the variables were left as they
  // were.
  for (FormField& f : fields_) store(f);
  return result;
}

}  // namespace screen
