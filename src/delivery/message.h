// A message as the mail commands send it, composed by GMime: RFC 5322
// headers (From, Reply-To, To with the customer's name, Subject, Date,
// Message-ID), a plain-text body and the PDF attached in base64; names and
// the subject RFC 2047-encoded where they are not plain ASCII.
//
// Nothing that comes from a file or a setting can make a header line of
// its own: every text that goes into a header has its control characters
// (CR and LF among them) made blanks before GMime sees it, and addresses
// are held to the record's rule (stores/customer_email.h) before they get
// here.
#pragma once

#include <string>

namespace delivery {

struct Mailbox {
  std::string name;     // UTF-8; may be empty
  std::string address;  // checked
};

struct MessageParts {
  Mailbox from, reply_to, to;  // reply_to.address empty: none
  std::string subject;         // UTF-8
  std::string body;            // UTF-8, lines ended by "\n"
  std::string attachment;      // the PDF's bytes
  std::string attachment_name;
  std::string message_id;      // without the angle brackets
  long long date = 0;          // seconds since the epoch
};

// A Message-ID unique to this message: "tallowby.<kind>.<customer>.<random>@<domain of from>".
std::string new_message_id(const std::string& kind, long customer, const std::string& from_address);

// The message's bytes; `crlf` ends its lines with CR LF, as SMTP wants
// them, else with LF, as sendmail and .eml files do.
std::string compose_message(const MessageParts& parts, bool crlf);

// A text made fit for a header: every control character a blank.
std::string header_text(const std::string& text);

}  // namespace delivery
