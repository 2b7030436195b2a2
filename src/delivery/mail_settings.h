// The [mail] section of tallowby.ini in the program folder: how the mail
// commands send, and from whom.
//   smtp = smtps://mail.example.com:465   TLS from the start, or
//   smtp = smtp://mail.example.com:587    STARTTLS, required; plain
//                                         smtp:// only to this machine
//                                         (localhost, 127.0.0.1, ::1)
//   user = billing@example.com            the login, with
//   password_file = mail-password         the password, alone in a file
//                                         that only its owner may read
//                                         (chmod 600); a name without /
//                                         is in the program folder
//   ca_file = /path/ca.pem                a certificate authority of
//                                         one's own (optional)
//   sendmail = /usr/sbin/sendmail         instead of smtp: the system's
//                                         sendmail -t -oi (msmtp, Postfix,
//                                         Exim)
//   from = Greenway Lawn Care <billing@example.com>
//   reply_to = ann@example.com            (optional)
// The password is read from its file when a run starts and never shown,
// logged or passed on a command line.
#pragma once

#include <string>

#include "delivery/message.h"
#include "dos/platform.h"

namespace delivery {

constexpr const char* kToolSettingsFile = "tallowby.ini";

struct MailSettings {
  std::string smtp_url;  // empty when sendmail is used
  bool starttls_required = false;
  std::string user, password;
  std::string ca_file;
  std::string sendmail;
  Mailbox from, reply_to;
  std::string settings_path;  // for messages
};

extern const char* const kMailSettingsHelp;  // the key = value lines, for the help

// Reads [mail] of tallowby.ini in the program folder, the password too
// when `with_password`. False with `problem` set for the user: no file or
// no [mail], a wrong or missing value, a password file others may read
// (with the chmod to type).
bool load_mail_settings(dos::Platform& p, const std::string& program_folder, bool with_password, MailSettings& out,
                        std::string& problem);

// The mailbox of a From line: "Name <a@b.c>" or "a@b.c"; false when the
// address is none.
bool parse_mailbox(const std::string& text, Mailbox& out);

}  // namespace delivery
