// The mail run: one message per customer with an address, its PDF
// attached, the text from the kind's template; the customers without one
// set aside "to print", their pages in one PDF; each message at most once
// by the send log (stores/send_log.h):
//   - a message the log holds as sent is not sent again;
//   - one whose answer never came (its last line `sending`) is "unknown"
//     and sent again only when asked (--resend-unknown), with its
//     Message-ID as before, so that a mail system that saw it can tell;
//   - one refused, or not sent, is sent again;
//   - the `sending` line is written and synced just before the message is
//     committed, the answer line after it.
// A recipient refused is told with the server's words and the run goes on;
// a server that cannot be reached, a login refused, a connection lost or a
// log that cannot be written stop the run at once: what was sent is in the
// log, and the next run sends the rest.
//
// The kinds (bills, statements, reminders) are sources of the same
// outgoing messages; the PDFs, the documents of one pdf::DocumentSet, are
// rendered a few messages ahead by threads kept for the run, so memory is
// that of a few messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "delivery/templates.h"
#include "delivery/transport.h"
#include "dos/platform.h"
#include "dos/status.h"
#include "pdf/mono_font.h"
#include "stores/send_log.h"

namespace delivery {

struct Outgoing {
  billing::SendKey key;   // kind, customer, invoice or period
  std::string name;       // UTF-8, the To line's and {name}
  std::string email;      // empty: to print
  Fields fields;          // for the template
  std::string printed;    // the printer bytes of the customer's pages
  std::string pdf_name;   // the attachment's file name
  std::string what;       // "invoice 10023", "statement 02/01/95-02/28/95": for the lists
};

class Source {
 public:
  virtual ~Source() = default;
  // The next customer's message; `done` once there is none. An error when
  // a file could not be read.
  virtual dos::Status next(Outgoing& out, bool& done) = 0;
  // How many there will be at most, for the progress; 0 when not known.
  virtual std::int64_t total() const { return 0; }
  // The codes its pages may show, when known before the first (a bill
  // run's, from its capture), so that the run's font is cut down once;
  // else none, and the font is cut down again as new codes are met.
  virtual dos::Status expected_codes(pdf::CodeSet&) { return {}; }
};

struct SendOptions {
  MailTemplate text;
  Mailbox from, reply_to;
  bool resend_unknown = false;
  std::string to_print_pdf;  // where the pages of those without an address go
  std::string pdf_title;     // the to-print PDF's title
};

struct SendSummary {
  int sent = 0, refused = 0, to_print = 0, already_sent = 0, unknown = 0;
  std::vector<std::string> refused_lines, unknown_lines, to_print_lines;
  bool stopped = false;    // the run stopped before its end
  std::string stop_reason;
  bool to_print_written = false;
};

// Sends what `source` gives through `transport`; `log` is null for a dry
// run, which sends nothing and writes no log but skips what the log holds
// as sent. `progress` is told the messages looked at. An error Status for
// a file that could not be read or written; a stopped run is told in the
// summary.
dos::Status send_all(dos::Platform& p, Source& source, Transport& transport, billing::SendLog& log, bool dry_run,
                     const SendOptions& options, const std::function<void(std::int64_t)>& progress,
                     SendSummary& summary);

// "$25.00", "$12.50 CR", "$0.00".
std::string amount_due_text(std::int64_t cents);

}  // namespace delivery
