// The mail tests' world: a real SMTP server (aiosmtpd, started on a free
// port with STARTTLS and a login on a throw-away certificate), an office
// whose bill run is printed and whose tallowby.ini points at the server,
// and the messages the server took read back with Python's email package.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "delivery_support.h"
#include "stores/customer_email.h"

// POSIX leaves it to the program to declare this; posix_spawn needs it to hand our environment on
// to the server.
extern char** environ;

namespace delivery_testing {

// Debian's Python, where python3-aiosmtpd is.
constexpr const char* kPython = "/usr/bin/python3";

// The full path of a helper script beside the tests, so they run from any working directory.
// SOURCE_FOLDER has to be defined by the build.
inline std::string here(const std::string& name) { return std::string(SOURCE_FOLDER) + "/tests/delivery/" + name; }

// A certificate for 127.0.0.1 made once for the test program.
struct Certificate {
  // Must stay declared before cert and key, whose paths are built from it; members are initialized
  // in order of declaration.
  testing_support::TempFolder folder;
  std::string cert = folder / "cert.pem", key = folder / "key.pem";
  Certificate() {
    shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
          "' -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost 2>/dev/null");
  }
  // Made on the first call and kept until the program ends, so the key is generated once and every
  // server shows the same certificate.
  static const Certificate& get() {
    static Certificate c;
    return c;
  }
};

// Owns one server process. The constructor returns once the server has reported its port, so a
// test can connect at once; the port stays -1 if the start failed. The destructor ends the process
// and waits for it.
class SmtpServer {
 public:
  // `faults`: the server's options (--refuse ADDRESS, --drop-after K, --hang-after K).
  explicit SmtpServer(const std::string& folder, const std::vector<std::string>& faults = {}, int port = 0)
      : folder_(folder) {
    fs::create_directories(folder);
    const Certificate& c = Certificate::get();
    std::vector<std::string> argv = {kPython,      here("smtp_server.py"), folder,       "--cert", c.cert, "--key",
                                     c.key,        "--user",               "billing",    "--password",
                                     "s3cret pass", "--port",             std::to_string(port)};
    argv.insert(argv.end(), faults.begin(), faults.end());
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the pipes' original ends. If it held the
    // writing end of its own input, closing ours in stop() would never reach it as end of input.
    // The copies made by adddup2 as 0 and 1 do stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    // These pointers lead into argv's strings, so argv must not change from here until the spawn.
    for (std::string& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, kPython, &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_server_ = in[1];
    // Waits for the server's first line, read byte by byte up to the line break: "ready 40123"
    // gives port 40123. If the process never started, the read meets the end at once and the port
    // stays -1.
    std::string line;
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    ::close(out[0]);
    if (line.rfind("ready ", 0) == 0) port_ = std::stoi(line.substr(6));
  }
  ~SmtpServer() { stop(); }
  // A copy would close the same pipe and wait for the same process a second time.
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  int port() const { return port_; }
  // Closing the pipe is the sign for the server to end, so it must come before the wait. Both
  // members go back to -1, so the destructor may follow an explicit call; the port number is kept.
  void stop() {
    if (to_server_ >= 0) ::close(to_server_);
    to_server_ = -1;
    if (pid_ > 0) {
      int status;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // The messages taken, read back: each a map of what read_messages.py says.
  std::vector<std::map<std::string, std::string>> messages() const { return read_messages(folder_); }

  // Needs no running server, so it also reads the folders of stopped servers and of dry runs. The
  // script prints "key: value" lines with a blank line after each message.
  static std::vector<std::map<std::string, std::string>> read_messages(const std::string& folder) {
    std::vector<std::map<std::string, std::string>> out;
    std::string text = shell(std::string(kPython) + " '" + here("read_messages.py") + "' '" + folder + "'");
    std::map<std::string, std::string> m;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.empty()) {
        if (!m.empty()) out.push_back(m);
        m.clear();
        continue;
      }
      // A line without ": " becomes a key with an empty value, since substr up to npos takes the
      // whole line.
      std::size_t colon = line.find(": ");
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 2), plain;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
          char n = value[++i];
          plain += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
          plain += value[i];
        }
      }
      m[line.substr(0, colon)] = plain;
    }
    // The last message may end with the text instead of a blank line.
    if (!m.empty()) out.push_back(m);
    return out;
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = -1;
  int to_server_ = -1;
};

// The bill office with e-mail addresses and tallowby.ini for a server.
struct MailOffice : BillOffice {
  using BillOffice::BillOffice;

  // Address i goes into the i-th 512-byte record; an empty one means no address. The file must
  // hold at least as many records as there are addresses, because the copies are not checked
  // against its size.
  void set_emails(const std::vector<std::string>& emails) {
    std::string bytes = testing_support::read_file(o.data("CUSTOMER.DAT"));
    for (std::size_t i = 0; i < emails.size(); ++i) {
      billing::CustomerRecord r;
      std::memcpy(&r, bytes.data() + i * 512, 512);
      billing::set_email(r, emails[i]);
      std::memcpy(bytes.data() + i * 512, &r, 512);
    }
    testing_support::write_file(o.data("CUSTOMER.DAT"), bytes);
  }
  std::string password_file() const { return o.folder / "mail-password"; }
  // Writes the password file with mode 0600, as the tool refuses one that others may read, and
  // names the test certificate as ca_file, so that the server's self-signed one is accepted.
  // `extra` follows the last line and so belongs to [mail].
  void smtp_settings(int port, const std::string& extra = "") {
    testing_support::write_file(password_file(), "s3cret pass\n");
    ::chmod(password_file().c_str(), 0600);
    testing_support::write_file(o.folder / "tallowby.ini",
                                "[late fees]\nfixed = 5.00\n\n[mail]\nsmtp = smtp://127.0.0.1:" + std::to_string(port) +
                                    "\nuser = billing\npassword_file = mail-password\nca_file = " +
                                    Certificate::get().cert +
                                    "\nfrom = Greenway Lawn Care <billing@greenway.example>\n"
                                    "reply_to = ann@greenway.example\n" +
                                    extra);
  }
  // A missing log reads as empty, so tests can compare it with "" when nothing was sent.
  std::string log() const {
    return fs::exists(o.data("SENDLOG.TXT")) ? testing_support::read_file(o.data("SENDLOG.TXT")) : "";
  }
};

// Moves on by one character after each find, so overlapping matches count too: "aa" is in "aaa"
// twice.
inline std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace delivery_testing
