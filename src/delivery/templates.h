// The texts of the messages, one file per kind in the program folder's
// folder mail/ (bill.txt, statement.txt, reminder.txt), plain UTF-8 that
// the owner edits: lines beginning with # at the top are notes, then the
// line "Subject: ...", a blank line, and the text of the message. Fields
// in braces are filled in for each customer: {name}, {invoice},
// {amount_due}, {due_date}, {period}, {business}. A file that is not there
// is written with the defaults on first use.
#pragma once

#include <map>
#include <string>

#include "dos/platform.h"

namespace delivery {

struct MailTemplate {
  std::string subject;
  std::string body;  // lines ended by "\n"
};

using Fields = std::map<std::string, std::string>;

// The fields a template may name.
extern const char* const kTemplateFields;

// The template of a kind ("bill", "statement", "reminder"): read from
// mail/<kind>.txt, or first written there with the defaults (`written`
// says so). False with `problem` naming the file and line when it cannot be
// read or written, or breaks the format.
bool load_template(dos::Platform& p, const std::string& program_folder, const std::string& kind, MailTemplate& out,
                   bool& written, std::string& problem);
bool parse_template(const std::string& text, MailTemplate& out, std::string& problem);
// The default text of a kind's file.
std::string default_template(const std::string& kind);

// The template's subject and text with the fields filled in. A field's
// value never brings a control character into either (each is a blank),
// so a name cannot add a header line or a line to the text.
MailTemplate fill_template(const MailTemplate& t, const Fields& fields);

}  // namespace delivery
