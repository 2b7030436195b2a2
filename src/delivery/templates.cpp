/*
 * Turns a text file the owner edits into a checked subject and body, and those into one customer's
 * message. load_template reads the file, or writes the default when there is none, and passes
 * either through parse_template, which refuses unknown fields at load time. fill_template later
 * runs over the result with a customer's values. Checking and filling share one scanner, `filled`,
 * told apart by which of its two pointers is null.
 */
#include "delivery/templates.h"

#include <set>

#include "dos/path_names.h"
#include "dos/rewrite.h"

namespace delivery {

const char* const kTemplateFields = "{name}, {invoice}, {amount_due}, {due_date}, {period}, {business}";

namespace {

// The check and the filling both go by this set. kTemplateFields and kNotes spell out the same
// names for the user, so a new field has to go into all three.
const std::set<std::string> kKnown = {"name", "invoice", "amount_due", "due_date", "period", "business"};

const char* const kNotes =
    "# The message sent with each %s. The first line after these notes is\n"
    "# the subject, then a blank line, then the text. These fields are\n"
    "# filled in: {name} {invoice} {amount_due} {due_date} {period} {business}\n";

std::string notes(const std::string& what) {
  std::string n = kNotes;
  // kNotes has to keep its %s: without it find gives npos and replace throws.
  return n.replace(n.find("%s"), 2, what);
}

// Fills the fields of one text; `problem` names the first unknown one.
std::string filled(const std::string& text, const Fields* fields, std::string* problem) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t open = text.find('{', at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    std::size_t close = text.find('}', open);
    const std::string name = close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    if (!kKnown.count(name)) {
      if (problem && problem->empty())
        *problem = "{" + (close == std::string::npos ? text.substr(open + 1) : name) + "} is no field (the fields are " +
                   kTemplateFields + ")";
      // Just the brace is copied and the scan goes on right behind it, so a field further along is
      // still found: "{x {name}" first gives the unknown name "x {name", then "{x " is kept and
      // {name} is filled.
      out += '{';
      at = open + 1;
      continue;
    }
    // With null `fields` this is parse_template's check: a known name is passed over and the
    // returned text goes unused.
    if (fields) {
      auto it = fields->find(name);
      // A known field the caller gave no value for becomes empty text, not an error.
      std::string value = it == fields->end() ? "" : it->second;
      // The cast matters where char is signed: UTF-8 bytes from 128 up would be negative there,
      // count as below 32 and be blanked.
      for (char& c : value)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
      // The value goes straight to the result and is not scanned again, so braces in a customer's
      // name stay as they are.
      out += value;
    }
    at = close + 1;
  }
  return out;
}

}  // namespace

std::string default_template(const std::string& kind) {
  if (kind == "bill")
    return notes("bill") +
           "Subject: Your bill {invoice} from {business}\n"
           "\n"
           "Dear {name},\n"
           "\n"
           "Your bill {invoice} is attached as a PDF. The amount due is\n"
           "{amount_due}, due on {due_date}.\n"
           "\n"
           "Thank you for your business.\n"
           "\n"
           "{business}\n";
  if (kind == "statement")
    return notes("statement of account") +
           "Subject: Your statement of account from {business}\n"
           "\n"
           "Dear {name},\n"
           "\n"
           "Your statement of account for {period} is attached as a PDF.\n"
           "The balance is {amount_due}.\n"
           "\n"
           "Thank you for your business.\n"
           "\n"
           "{business}\n";
  // A kind other than the two above gets the reminder's text.
  return notes("reminder") +
         "Subject: A reminder from {business}: {amount_due} is past due\n"
         "\n"
         "Dear {name},\n"
         "\n"
         "Our records show {amount_due} on your account, part of it past due.\n"
         "Your statement is attached as a PDF. If you have paid already,\n"
         "thank you, and please take no notice of this reminder.\n"
         "\n"
         "{business}\n";
}

bool parse_template(const std::string& raw, MailTemplate& out, std::string& problem) {
  out = MailTemplate{};
  std::string text;
  // With the CRs gone, CR LF and LF files pass the same tests below; a CR left in would make the
  // blank line look filled.
  for (char c : raw)
    if (c != '\r') text += c;
  std::size_t at = 0;
  int line = 1;
  while (at < text.size() && text[at] == '#') {
    std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++line;
  }
  std::size_t end = text.find('\n', at);
  const std::string first = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (first.rfind("Subject:", 0) != 0) {
    problem = "line " + std::to_string(line) + " is to be the subject, \"Subject: ...\"";
    return false;
  }
  out.subject = first.substr(8);
  // A subject of blanks alone gives npos here, which erases all of it: an empty subject is
  // accepted.
  out.subject.erase(0, out.subject.find_first_not_of(' '));
  at = end == std::string::npos ? text.size() : end + 1;
  // A file that ends with its subject line is accepted too, with an empty body.
  if (at < text.size()) {
    if (text[at] != '\n') {
      problem = "line " + std::to_string(line + 1) + " is to be blank, between the subject and the text";
      return false;
    }
    out.body = text.substr(at + 1);
  }
  if (!out.body.empty() && out.body.back() != '\n') out.body += '\n';
  std::string unknown;
  filled(out.subject, nullptr, &unknown);
  // `unknown` is shared by both calls: a complaint about the subject stays, since `filled` writes
  // only into an empty one.
  filled(out.body, nullptr, &unknown);
  if (!unknown.empty()) {
    problem = unknown;
    return false;
  }
  return true;
}

bool load_template(dos::Platform& p, const std::string& program_folder, const std::string& kind, MailTemplate& out,
                   bool& written, std::string& problem) {
  written = false;
  const std::string folder = program_folder + "/mail";
  const std::string path = folder + "/" + kind + ".txt";
  dos::Result<std::string> text = dos::read_whole_file(p, path);
  std::string content;
  if (text.ok()) {
    content = *text;
  } else if (text.status().is_not_found()) {
    // Only a missing file brings in the default. After another read failure the owner's text may
    // still be there, so it is not written over.
    content = default_template(kind);
    dos::Status s = p.is_directory(folder) ? dos::Status() : p.make_directory(folder);
    if (s.ok()) s = dos::replace_file_atomically(p, path, content);
    if (!s.ok()) {
      problem = "the message text " + path + " could not be written (" + s.to_string() + ")";
      return false;
    }
    written = true;
  } else {
    problem = "the message text " + path + " could not be read (" + text.status().to_string() + ")";
    return false;
  }
  // A default just written is parsed like an owner's text, so both come out in the same form.
  if (!parse_template(content, out, problem)) {
    problem = path + ": " + problem;
    return false;
  }
  return true;
}

MailTemplate fill_template(const MailTemplate& t, const Fields& fields) {
  return {filled(t.subject, &fields, nullptr), filled(t.body, &fields, nullptr)};
}

}  // namespace delivery
