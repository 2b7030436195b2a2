// Forms: labels and fields in a window, edited the same way everywhere.
//
// Field editing: typing overwrites at the cursor and moves right (Insert
// toggles insert mode); in a number field the first key typed replaces the
// old value. Left and Right move inside the field; Home goes to its first
// position, End past its last non-blank. Backspace deletes left of the
// cursor, Delete at it; neither leaves the field. Ctrl-End and Ctrl-K
// clear from the cursor to the end of the field. In a field of one cell
// (a flag, a tax letter) all of them make it a blank. Tab and Down go to
// the next field, Shift-Tab and Up to the previous one; Enter goes to the
// next and leaves on the last; Esc leaves from anywhere. Leaving tests the
// current field's range and check and then stores every field into its
// variable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dollars.h"
#include "screen/kit.h"

namespace screen {

enum class FieldKind {
  kText,          // a NUL-terminated slot
  kChar,          // one printable character: the first byte of a slot
  kInteger,       // signed 32-bit
  kAmount,        // signed 32-bit cents, two decimals
  kAmountCommas,  // the same with thousand commas
  kDecimal,       // 32-bit float
  kShowInteger,   // display-only
  kShowText       // display-only
};

struct FormField {
  int row = 0, col = 0, width = 0;
  FieldKind kind = FieldKind::kText;
  char* slot = nullptr;           // kText, kChar, kShowText
  std::size_t slot_size = 0;
  std::int32_t* number = nullptr; // kInteger, kAmount*, kShowInteger
  float* decimal = nullptr;       // kDecimal
  std::string help;
  bool ranged = false;
  std::int64_t low = 0, high = 0; // in the field's own unit (cents for amounts)
  // Whether the text is one the field takes; it may tidy the text it is
  // given (the field's text without trailing blanks).
  std::function<bool(std::string&)> check;
  std::string buffer;             // the text being edited
  bool typed_into = false;        // a key changed it (even to what it was)
};

// The amount fields read what they are given as the data tools do (dos/dollars.h).
using dos::parse_dollars;
// Cents with two decimals, with or without thousand commas.
std::string format_cents(std::int64_t cents, bool commas);
// A fraction in at most width characters (".06375").
std::string format_decimal(float value, int width);

class Form {
 public:
  // Window look: the colours of the window, the fields and the current field.
  void set_look(unsigned char window, unsigned char field, unsigned char current, Border border,
                const std::string& title = "");
  // The window in the form colours of the roles (colours.h), with this border.
  void set_border(Border border, const std::string& title = "") {
    set_look(colour(Colour::kWindow), colour(Colour::kField), colour(Colour::kCurrentField), border, title);
  }
  void place(int row, int col) { row_ = row, col_ = col; }

  void label(int row, int col, const std::string& text);
  template <std::size_t N>
  void text(int row, int col, int width, char (&slot)[N], const std::string& help = "") {
    add_slot(row, col, width, FieldKind::kText, slot, N, help);
  }
  template <std::size_t N>
  void one_char(int row, int col, char (&slot)[N], const std::string& help = "") {
    add_slot(row, col, 1, FieldKind::kChar, slot, N, help);
  }
  template <std::size_t N>
  void show_text(int row, int col, int width, char (&slot)[N]) {
    add_slot(row, col, width, FieldKind::kShowText, slot, N, "");
  }
  void integer(int row, int col, int width, std::int32_t& value, const std::string& help = "");
  void amount(int row, int col, int width, std::int32_t& cents, bool commas, const std::string& help = "");
  void decimal(int row, int col, int width, float& value, const std::string& help = "");
  void show_integer(int row, int col, int width, std::int32_t& value);
  // Range of the field added last, "(low,high)" in the field's unit.
  void range(std::int64_t low, std::int64_t high);
  // A check of the field added last, run when the field is left after a
  // key changed it: a text it refuses beeps, shows the field's help line
  // and keeps the field current.
  void check(std::function<bool(std::string& text)> ok);
  // Run when the form is about to be left, every field stored: the number
  // of a field (from 0, in the order added) that must be mended first, or
  // -1. The form goes back to that field as to one its check refused.
  void leave_check(std::function<int()> check) { leave_check_ = std::move(check); }
  // Where a form without a prompt line says things (a refused field's help,
  // the note of a read-only form): a screen row, whose text is given back
  // when the form is hidden. Without one such a form only beeps.
  void status_row(int row) { status_row_ = row; }
  // The fields are for looking at: a key that would change one only beeps,
  // and the first such key puts the note on the status line.
  void read_only(const std::string& note) {
    read_only_ = true;
    read_only_note_ = note;
  }

  // Saves the screen beneath and draws.
  void show(Kit& kit);
  // Runs the form: the number of the last field (from 1) when left with
  // Enter there, 0 on Esc. Shows it first when it is not shown.
  int run(Kit& kit);
  // Restores the screen beneath.
  void hide(Kit& kit);

  std::vector<FormField>& fields() { return fields_; }

 private:
  void add_slot(int row, int col, int width, FieldKind kind, char* slot, std::size_t size, const std::string& help);
  void load(FormField& f);
  void store(FormField& f);
  bool in_range(const FormField& f);
  bool passes_check(FormField& f);
  // An editing key on the current field; false when it is none.
  bool edit(Kit& kit, FormField& f, int key, int& pos, bool& typed);
  // Text on the status line in place of what stood there; unsay() gives that back.
  void say(Kit& kit, const std::string& text);
  void unsay(Kit& kit);
  void draw_field(Kit& kit, const FormField& f, bool current);
  int screen_row(int r) const;
  int screen_col(int c) const;

  struct Label {
    int row, col;
    std::string text;
  };
  std::vector<Label> labels_;
  std::vector<FormField> fields_;
  int row_ = -1, col_ = -1;
  unsigned char window_colour_ = colour(Colour::kWindow), field_colour_ = colour(Colour::kField),
                current_colour_ = colour(Colour::kCurrentField);
  Border border_ = Border::kBoxPrompt;
  std::string title_;
  Window window_;
  bool insert_ = false;
  std::function<int()> leave_check_;
  bool read_only_ = false;
  std::string read_only_note_;
  int status_row_ = -1;
  std::string said_;           // what the status line shows of the form's, if anything
  Cells status_beneath_{};     // the screen as it was before the form said anything
};

}  // namespace screen
