/*
 * Reads the [mail] section of the settings file into a MailSettings and turns down, in words for
 * the user, whatever could not be sent with. Each value is checked on its own as the settings are
 * walked, and the rules that join several values come after the walk, once all are known. The
 * password is read last, and until then out.password holds the path of its file. Every failure
 * returns false with the problem set, and out may then be partly filled.
 */
#include "delivery/mail_settings.h"

#include "dos/ini_text.h"
#include "stores/customer_email.h"

namespace delivery {

const char* const kMailSettingsHelp =
    "    [mail]\n"
    "    smtp = smtps://mail.example.com:465\n"
    "    user = billing@example.com\n"
    "    password_file = mail-password\n"
    "    from = Greenway Lawn Care <billing@example.com>\n"
    "    reply_to = ann@example.com\n";

namespace {

std::string trim(const std::string& s) { return dos::ini_trim(s); }

bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c == 127) return true;
  return false;
}

std::string lower(const std::string& s) { return dos::ini_lower(s); }

// The host of smtp://HOST[:PORT][/...], brackets of an IPv6 address kept.
std::string host_of(const std::string& rest) {
  std::size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  authority = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  // An IPv6 address has colons of its own, so it is cut after its bracket: [::1]:25 gives [::1].
  // With no closing bracket, npos + 1 wraps to 0 and the host comes out empty, which the caller
  // refuses.
  if (!authority.empty() && authority[0] == '[') return lower(authority.substr(0, authority.find(']') + 1));
  return lower(authority.substr(0, authority.find(':')));
}

// Only a leading / makes a path stand as it is; keys/mail goes under the folder just as a bare
// name does.
std::string in_folder(const std::string& folder, const std::string& name) {
  return name.find('/') != std::string::npos && name[0] == '/' ? name : folder + "/" + name;
}

std::string octal(int mode) {
  char b[8];
  std::snprintf(b, sizeof b, "%04o", mode);
  return b;
}

}  // namespace

// The last < splits name from address, so a name may hold one itself. out is filled before the
// verdict, so a caller must look at the result before using it.
bool parse_mailbox(const std::string& text, Mailbox& out) {
  out = Mailbox{};
  const std::string t = trim(text);
  const std::size_t open = t.rfind('<');
  if (open != std::string::npos) {
    if (t.back() != '>') return false;
    out.name = trim(t.substr(0, open));
    if (out.name.size() >= 2 && out.name.front() == '"' && out.name.back() == '"')
      out.name = out.name.substr(1, out.name.size() - 2);
    out.address = trim(t.substr(open + 1, t.size() - open - 2));
  } else {
    out.address = t;
  }
  return !has_control(out.name) && billing::email_problem(out.address).empty();
}

bool load_mail_settings(dos::Platform& p, const std::string& program_folder, bool with_password, MailSettings& out,
                        std::string& problem) {
  out = MailSettings{};
  const std::string path = program_folder + "/" + kToolSettingsFile;
  out.settings_path = path;
  dos::Result<std::string> text = dos::read_whole_file(p, path);
  if (!text.ok()) {
    problem = text.status().is_not_found()
                  ? std::string("there is no ") + kToolSettingsFile + " in the program folder to say how to send mail"
                  : path + " could not be read (" + text.status().to_string() + ")";
    return false;
  }
  dos::IniText ini;
  if (!dos::parse_ini(*text, ini, problem)) {
    problem = path + ", " + problem;
    return false;
  }
  const dos::IniSection* mail = ini.section("mail");
  if (!mail) {
    problem = path + " has no [mail] section to say how to send mail";
    return false;
  }
  // Returns false every time, so that a bad setting can set the problem with its line number and
  // leave the function in one statement.
  auto wrong = [&](const dos::IniSetting& s, const std::string& why) {
    problem = path + ", line " + std::to_string(s.line) + ": " + why;
    return false;
  };
  for (const dos::IniSetting& s : mail->settings) {
    if (has_control(s.value)) return wrong(s, s.key + " holds a control character");
    if (s.key == "smtp") {
      // Lowered only to compare the scheme; the URL is stored as the user wrote it.
      const std::string url = lower(s.value);
      if (url.rfind("smtps://", 0) == 0) {
        out.smtp_url = s.value;
      } else if (url.rfind("smtp://", 0) == 0) {
        const std::string host = host_of(s.value.substr(7));
        const bool here = host == "localhost" || host == "127.0.0.1" || host == "[::1]";
        out.smtp_url = s.value;
        out.starttls_required = !here;
      } else {
        return wrong(s, "smtp takes smtps://HOST:465 (or smtp://HOST:587 for STARTTLS), not " + s.value);
      }
      if (host_of(s.value.substr(s.value.find("://") + 3)).empty()) return wrong(s, "smtp names no server");
    } else if (s.key == "user") {
      out.user = s.value;
    } else if (s.key == "password_file") {
      if (s.value.empty()) return wrong(s, "password_file names no file");
      out.password = in_folder(program_folder, s.value);  // the path, until it is read
    } else if (s.key == "ca_file") {
      out.ca_file = in_folder(program_folder, s.value);
    } else if (s.key == "sendmail") {
      if (s.value.empty() || s.value[0] != '/') return wrong(s, "sendmail takes the program's full path, as /usr/sbin/sendmail");
      out.sendmail = s.value;
    } else if (s.key == "from" || s.key == "reply_to") {
      Mailbox box;
      if (!parse_mailbox(s.value, box))
        return wrong(s, s.key + " takes an address, as Name <name@example.com>: not " + s.value);
      (s.key == "from" ? out.from : out.reply_to) = box;
    } else if (s.key == "password") {
      return wrong(s, "the password does not stand in tallowby.ini: put it alone in a file of its own that only you "
                      "may read (chmod 600), and name that file with password_file");
    } else {
      return wrong(s, "there is no setting " + s.key +
                          " under [mail] (smtp, user, password_file, ca_file, sendmail, from, reply_to)");
    }
  }
  // Equal emptiness means both ways were given or neither, and both cases are refused.
  if (out.smtp_url.empty() == out.sendmail.empty()) {
    problem = path + ": [mail] names one way to send: smtp = smtps://HOST:465, or sendmail = /usr/sbin/sendmail";
    return false;
  }
  if (out.from.address.empty()) {
    problem = path + ": [mail] needs from = Name <address>, the sender of the messages";
    return false;
  }
  // The password is still the file's path here, so this compares which settings were given,
  // without opening the file. With sendmail no login is asked for.
  if (out.sendmail.empty() && out.user.empty() != out.password.empty()) {
    problem = path + ": [mail] names user and password_file together";
    return false;
  }
  if (!out.smtp_url.empty() && out.user.empty() && out.starttls_required) {
    problem = path + ": a server on another machine needs user and password_file";
    return false;
  }
  // A caller that did not ask for the password gets the path left in out.password, and must not
  // use it as a password.
  if (!with_password || out.password.empty()) return true;
  const std::string file = out.password;
  // Emptied first, so that a failure below cannot leave the path standing as the password.
  out.password.clear();
  const int mode = p.permissions(file);
  if (mode < 0) {
    problem = "the password file " + file + " is not there";
    return false;
  }
  // 077 covers every permission of group and others: 0640 & 077 is 040 and is refused, while 0600
  // and 0400 give 0 and pass.
  if ((mode & 077) != 0) {
    problem = "the password file " + file + " may be read by others (mode " + octal(mode) +
              "); make it yours alone with:  chmod 600 " + file;
    return false;
  }
  dos::Result<std::string> secret = dos::read_whole_file(p, file);
  if (!secret.ok()) {
    problem = "the password file " + file + " could not be read (" + secret.status().to_string() + ")";
    return false;
  }
  std::string pw = *secret;
  // Only the first line counts, and a file without a newline is taken whole. The \r of a CR LF
  // ending goes too, but blanks stay, as they may belong to the password.
  pw = pw.substr(0, pw.find('\n'));
  if (!pw.empty() && pw.back() == '\r') pw.pop_back();
  if (pw.empty()) {
    problem = "the password file " + file + " holds no password on its first line";
    return false;
  }
  out.password = pw;
  return true;
}

}  // namespace delivery
