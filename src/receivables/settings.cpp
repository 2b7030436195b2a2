/*
 * Turns two small text files into the reminder texts and the late-fee terms, and works out a fee
 * from those terms. Each load function finds its file in the program folder, reads it whole and
 * hands the text to its parse function, which works on the text alone; the load function then puts
 * the path before any complaint. A missing reminders file is written with the defaults, while a
 * missing settings file only means that no late fees are set up. No state is kept between calls,
 * so an edited file counts from the next load.
 */
#include "receivables/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dos/cp437.h"
#include "dos/dollars.h"
#include "stores/rewrite.h"

namespace receivables {

// Serves both as the first contents of the file and as the text parsed in that same run, so it
// must keep to the rules of parse_reminders: the section names exactly as here, only # and blank
// lines before [30], and no printed line over 76 characters, since the rest would be cut.
const char* const kDefaultReminders =
    "# The reminder texts of tallowby statements --reminders: each reminder\n"
    "# prints the text of the age of the customer's oldest charge still owed.\n"
    "#   [30]  up to 60 days past due\n"
    "#   [60]  61 to 90 days past due\n"
    "#   [90]  more than 90 days past due\n"
    "# The lines under a section are printed as they stand (up to 76\n"
    "# characters a line); lines beginning with # are left out.\n"
    "\n"
    "[30]\n"
    "Our records show that part of your balance is past due. If you have\n"
    "already sent your payment, thank you; otherwise please pay the amount\n"
    "due at your earliest convenience.\n"
    "\n"
    "[60]\n"
    "Your account is now more than 60 days past due. Please send your payment\n"
    "of the amount due today, or call us if there is a question about your bill.\n"
    "\n"
    "[90]\n"
    "Your account is more than 90 days past due. Unless we receive your\n"
    "payment within ten days, we will have to stop the service. Please call\n"
    "us today to settle your account.\n";

namespace {

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Only A to Z change, so the bytes of a UTF-8 character pass through whole.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// UTF-8 to code page 437 for printing: a character it lacks becomes "?",
// a byte that is no UTF-8 is taken as code page 437 already.
std::string printable_cp437(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The top bits of the first byte give the length, and the masks below keep the bits that
    // belong to the character. For C3 A9 (é), C3 >> 5 is 6, so two bytes; 03 shifted left by six,
    // with 29 from A9, makes E9.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t u = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // A character cut off by the end of the text fails here, before the loop could read past the
    // end.
    bool ok = length > 0 && i + length <= utf8.size();
    for (int k = 1; ok && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      u = (u << 6) | (next & 0x3F);
    }
    // Only one byte is passed over, so the next is tried afresh as the start of a character. The
    // byte kept is 0x80 or above, because a lower one always counts as a whole character.
    if (!ok) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int b = dos::cp437_for_text(u);
    out.push_back(b < 32 ? '?' : static_cast<char>(b));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The lines of a text, line ends of either kind.
std::vector<std::string> lines_of(const std::string& text) {
  // Blank lines are kept, since the parsers count entries to name a line. A line end at the very
  // end of the text adds no empty line.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The whole of a small file; not found when it is not there.
dos::Status read_small_file(dos::Platform& p, const std::string& path, std::string& out) {
  out.clear();
  dos::Result<std::unique_ptr<dos::File>> opened = p.open(path, dos::kRead);
  // Handed back unchanged, because the callers tell a missing file from other failures by this
  // status.
  if (!opened.ok()) return opened.status();
  std::unique_ptr<dos::File> f = std::move(opened).value();
  char buffer[4096];
  for (;;) {
    dos::Result<std::size_t> n = f->read(buffer, sizeof buffer);
    if (!n.ok()) return n.status();
    if (*n == 0) break;
    out.append(buffer, *n);
    // Tested after each block, so at most one buffer beyond 1 MiB is held before the file is
    // refused.
    if (out.size() > (1u << 20)) return dos::Status::corruption(path, "longer than a settings file can be");
  }
  return dos::Status();
}

std::string in_folder(const std::string& folder, const char* name) {
  // An empty folder gives the bare name; adding the slash there would make it a path from the
  // root.
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

const std::vector<std::string>& Reminders::for_days(int oldest_days) const {
  // Each limit belongs to the younger text: 60 days gives [0], 61 and 90 give [1], 91 gives [2].
  return texts[oldest_days > 90 ? 2 : oldest_days > 60 ? 1 : 0];
}

bool parse_reminders(const std::string& text, Reminders& out, std::string& problem) {
  out = Reminders{};
  int section = -1;
  int number = 0;
  for (const std::string& raw : lines_of(text)) {
    ++number;
    const std::string line = trim(raw);
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '[') {
      if (line == "[30]") section = 0;
      else if (line == "[60]") section = 1;
      else if (line == "[90]") section = 2;
      else {
        problem = "line " + std::to_string(number) + ": the sections are [30], [60] and [90], not " + line;
        return false;
      }
      // A section named a second time goes on adding to the lines it already has.
      continue;
    }
    if (section < 0) {
      if (line.empty()) continue;
      problem = "line " + std::to_string(number) + " stands before the first section ([30], [60] or [90])";
      return false;
    }
    // Taken from the raw line so that its indentation is printed; only blanks at the end go. The
    // cut to 76 comes after the conversion, when a character is one byte and cannot be split.
    std::string printed = printable_cp437(raw.substr(0, raw.find_last_not_of(" \t\r") + 1));
    out.texts[static_cast<std::size_t>(section)].push_back(printed.substr(0, 76));
  }
  // The blank lines that end a section are the space before the next.
  for (auto& t : out.texts)
    while (!t.empty() && trim(t.back()).empty()) t.pop_back();
  return true;
}

bool load_reminders(dos::Platform& p, const std::string& program_folder, Reminders& out, bool& written,
                    std::string& problem) {
  written = false;
  const std::string path = in_folder(program_folder, kRemindersFile);
  std::string text;
  dos::Status s = read_small_file(p, path, text);
  if (s.is_not_found()) {
    s = billing::replace_whole_file(p, path, kDefaultReminders);
    if (!s.ok()) {
      problem = path + " could not be written: " + s.to_string() + ".";
      return false;
    }
    written = true;
    // The defaults go through the same parse as an owner's file, so the first run prints what
    // later ones will.
    text = kDefaultReminders;
  } else if (!s.ok()) {
    problem = path + " could not be read: " + s.to_string() + ".";
    return false;
  }
  if (!parse_reminders(text, out, problem)) {
    problem = path + ", " + problem;
    return false;
  }
  return true;
}

std::int64_t LateFees::fee_on(std::int64_t overdue) const {
  // Percent is per hundred and the 0.5 before floor rounds to the nearest cent: 1.5 % of 10100
  // cents is 151.5, which becomes 152. after_days plays no part here, so the caller has to apply
  // it.
  std::int64_t fee = fixed + static_cast<std::int64_t>(std::floor(static_cast<double>(overdue) * percent / 100 + 0.5));
  if (minimum > 0 && fee < minimum) fee = minimum;
  if (maximum > 0 && fee > maximum) fee = maximum;
  return fee;
}

bool parse_late_fees(const std::string& text, LateFees& out, bool& set_up, std::string& problem) {
  out = LateFees{};
  set_up = false;
  bool in_section = false, has_fixed = false, has_percent = false;
  int number = 0;
  // Returns false so that a caller can set the problem and leave in one statement; number is
  // captured by reference and is the current line.
  auto wrong = [&](const std::string& why) {
    problem = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  for (const std::string& raw : lines_of(text)) {
    ++number;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // The name must match whole, apart from case. Any other section switches reading off again,
      // and its lines are passed over unchecked.
      in_section = lower(line) == "[late fees]";
      set_up = set_up || in_section;
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return wrong("a setting is written key = value, not " + line);
    const std::string key = lower(trim(line.substr(0, eq)));
    const std::string value = trim(line.substr(eq + 1));
    if (key == "fixed" || key == "minimum" || key == "maximum") {
      std::int64_t cents;
      if (!dos::parse_dollars(value, cents) || cents < 0)
        return wrong(key + " takes an amount of dollars, as 5.00: not " + value);
      (key == "fixed" ? out.fixed : key == "minimum" ? out.minimum : out.maximum) = cents;
      // Noted apart from the amount, so that a fixed fee written as 0 still counts as given.
      if (key == "fixed") has_fixed = true;
    } else if (key == "percent") {
      char* end = nullptr;
      double v = std::strtod(value.c_str(), &end);
      // The empty test is needed because strtod stops at once on an empty text, which looks like a
      // full match. Writing !(v >= 0) also turns away NaN, for which every comparison is false.
      if (value.empty() || *end != '\0' || !(v >= 0) || v > 100)
        return wrong("percent takes a number from 0 to 100, as 1.5: not " + value);
      out.percent = v;
      has_percent = true;
    } else if (key == "after_days") {
      // Digits only and at most four of them, so stoi can neither throw nor overflow.
      if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos)
        return wrong("after_days takes a number of days, as 30: not " + value);
      out.after_days = std::stoi(value);
    } else {
      return wrong("there is no setting " + key + " under [late fees] (fixed, percent, minimum, maximum, after_days)");
    }
  }
  if (!set_up) return true;
  if (!has_fixed && !has_percent) {
    problem = "[late fees] needs fixed or percent (or both)";
    return false;
  }
  if (out.minimum > 0 && out.maximum > 0 && out.minimum > out.maximum) {
    problem = "[late fees]: minimum is more than maximum";
    return false;
  }
  return true;
}

bool load_late_fees(dos::Platform& p, const std::string& program_folder, LateFees& out, bool& set_up,
                    std::string& problem) {
  set_up = false;
  const std::string path = in_folder(program_folder, kSettingsFile);
  std::string text;
  dos::Status s = read_small_file(p, path, text);
  // Not an error: set_up stays false and out is left as the caller passed it.
  if (s.is_not_found()) return true;
  if (!s.ok()) {
    problem = path + " could not be read: " + s.to_string() + ".";
    return false;
  }
  if (!parse_late_fees(text, out, set_up, problem)) {
    problem = path + ", " + problem;
    return false;
  }
  return true;
}

}  // namespace receivables
