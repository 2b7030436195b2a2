// Where a composed message goes: the office's SMTP server through libcurl
// (SMTPS, or STARTTLS, with a login), the system's sendmail -t -oi, or, for
// a dry run, an .eml file in a folder. Each tells apart what the sender's
// log must know: the message went (the server's words), was refused (and
// the run goes on), did not go (nothing was committed), or its answer never
// came (unknown). A message is committed when its last bytes are handed
// over (the end of the data to the server, sendmail started on the whole
// message): `commit` is called just before, and nothing goes when it says
// no.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "delivery/mail_settings.h"
#include "dos/platform.h"

namespace delivery {

struct Answer {
  enum class Kind { kSent, kRefused, kNotSent, kUnknown } kind = Kind::kNotSent;
  std::string text;   // the server's (or sendmail's) words
  bool stop = false;  // the run cannot go on: the server unreachable, the login refused, the connection lost
};

struct Envelope {
  std::string from, to;  // addresses
  std::string file_name; // for a dry run's .eml
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Whether messages are to end their lines with CR LF.
  virtual bool crlf() const = 0;
  virtual Answer send(const Envelope& e, const std::string& message, const std::function<bool()>& commit) = 0;
  // What the transport is, for the user: "smtps://mail.example.com:465".
  virtual std::string name() const = 0;
};

std::unique_ptr<Transport> smtp_transport(const MailSettings& settings);
// `outbox`: the file the message is written to for sendmail to read.
std::unique_ptr<Transport> sendmail_transport(dos::Platform& p, const std::string& sendmail, const std::string& outbox);
std::unique_ptr<Transport> eml_transport(dos::Platform& p, const std::string& folder);

}  // namespace delivery
