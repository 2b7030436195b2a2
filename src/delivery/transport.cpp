#include "delivery/transport.h"

#include <curl/curl.h>

#include <cstring>
#include <exception>
#include <mutex>

#include "dos/path_names.h"

namespace delivery {

namespace {

// ---- SMTP through libcurl: one handle for the run, so that one
// connection carries every message while the server keeps it.
class SmtpTransport : public Transport {
 public:
  explicit SmtpTransport(const MailSettings& s) : settings_(s) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
  }
  ~SmtpTransport() override {
    if (curl_) curl_easy_cleanup(curl_);
  }
  bool crlf() const override { return true; }
  std::string name() const override { return settings_.smtp_url; }

  Answer send(const Envelope& e, const std::string& message, const std::function<bool()>& commit) override;

 private:
  struct Transfer {
    const std::string* message = nullptr;
    std::size_t at = 0;
    const std::function<bool()>* commit = nullptr;
    bool committed = false, refused_commit = false;
    bool answered_after_commit = false;
    std::string last_line;   // the server's last line
    std::string error_line;  // its last that said no (4xx, 5xx)
    std::exception_ptr thrown;
  };
  static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* data);
  static int debug(CURL*, curl_infotype type, char* text, std::size_t size, void* data);

  const MailSettings& settings_;
  CURL* curl_ = nullptr;
};

std::size_t SmtpTransport::read(char* buffer, std::size_t size, std::size_t count, void* data) {
  Transfer& t = *static_cast<Transfer*>(data);
  const std::size_t room = size * count;
  const std::size_t n = std::min(room, t.message->size() - t.at);
  if (!t.committed && t.at + n == t.message->size()) {
    // The last of the data is next, and then its end: once the server
    // sees that, it has the message.
    try {
      if (!(*t.commit)()) {
        t.refused_commit = true;
        return CURL_READFUNC_ABORT;
      }
    } catch (...) {
      t.thrown = std::current_exception();
      return CURL_READFUNC_ABORT;
    }
    t.committed = true;
  }
  std::memcpy(buffer, t.message->data() + t.at, n);
  t.at += n;
  return n;
}

// Only what the server says is kept: what goes to it (the login among it)
// is never looked at.
int SmtpTransport::debug(CURL*, curl_infotype type, char* text, std::size_t size, void* data) {
  if (type != CURLINFO_HEADER_IN) return 0;
  Transfer& t = *static_cast<Transfer*>(data);
  std::string line(text, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  t.last_line = line;
  if (!line.empty() && (line[0] == '4' || line[0] == '5')) t.error_line = line;
  if (t.committed) t.answered_after_commit = true;
  return 0;
}

Answer SmtpTransport::send(const Envelope& e, const std::string& message, const std::function<bool()>& commit) {
  Answer a;
  if (!curl_) {
    a.text = "libcurl could not be started";
    a.stop = true;
    return a;
  }
  Transfer t;
  t.message = &message;
  t.commit = &commit;
  const std::string from = "<" + e.from + ">", to = "<" + e.to + ">";
  curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
  curl_easy_reset(curl_);
  curl_easy_setopt(curl_, CURLOPT_URL, settings_.smtp_url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl_, CURLOPT_USE_SSL, static_cast<long>(settings_.starttls_required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!settings_.user.empty()) {
    curl_easy_setopt(curl_, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  if (!settings_.ca_file.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, settings_.ca_file.c_str());
  curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &SmtpTransport::read);
  curl_easy_setopt(curl_, CURLOPT_READDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &SmtpTransport::debug);
  curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server that stops answering for a minute is gone.
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 60L);
  const CURLcode rc = curl_easy_perform(curl_);
  curl_slist_free_all(rcpt);
  if (t.thrown) std::rethrow_exception(t.thrown);
  long code = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
  a.text = rc == CURLE_OK || t.error_line.empty() ? t.last_line : t.error_line;
  if (rc == CURLE_OK) {
    a.kind = Answer::Kind::kSent;
    return a;
  }
  if (t.refused_commit) {
    a.kind = Answer::Kind::kNotSent;
    a.text = "not sent: the send log could not be written";
    a.stop = true;
    return a;
  }
  if (t.committed) {
    // The data went; what the server made of it is known only from its words.
    if (t.answered_after_commit && code >= 500) a.kind = Answer::Kind::kRefused;
    else if (t.answered_after_commit && code >= 400) a.kind = Answer::Kind::kNotSent;
    else {
      a.kind = Answer::Kind::kUnknown;
      a.text = std::string("no answer came: ") + curl_easy_strerror(rc);
      a.stop = true;
    }
    return a;
  }
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      a.kind = Answer::Kind::kNotSent;
      a.text = (rc == CURLE_LOGIN_DENIED ? "the server " + settings_.smtp_url + " refused the login (user " +
                                               settings_.user + "): "
                : rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT
                    ? "the server " + settings_.smtp_url + " could not be reached: "
                    : "no safe connection to " + settings_.smtp_url + " could be made: ") +
               curl_easy_strerror(rc) + (t.last_line.empty() ? "" : " (the server said: " + t.last_line + ")");
      a.stop = true;
      return a;
    default: break;
  }
  // Refused before the data: the sender or the recipient, in the server's words.
  if (code >= 500) {
    a.kind = Answer::Kind::kRefused;
    return a;
  }
  a.kind = Answer::Kind::kNotSent;
  if (code >= 400) return a;
  a.text = "the connection to " + settings_.smtp_url + " was lost: " + curl_easy_strerror(rc);
  a.stop = true;
  return a;
}

// ---- sendmail: the whole message in a file first, then sendmail started
// on it, so that a stop while it is written never hands sendmail half a
// message (which it would send as it stands).
class SendmailTransport : public Transport {
 public:
  SendmailTransport(dos::Platform& p, std::string sendmail, std::string outbox)
      : p_(p), sendmail_(std::move(sendmail)), outbox_(std::move(outbox)) {}
  bool crlf() const override { return false; }
  std::string name() const override { return sendmail_; }

  Answer send(const Envelope&, const std::string& message, const std::function<bool()>& commit) override {
    Answer a;
    dos::Result<std::unique_ptr<dos::File>> f = p_.open(outbox_, dos::kWrite | dos::kFresh | dos::kPrivate);
    dos::Status s = f.ok() ? (*f)->write(message.data(), message.size()) : f.status();
    if (f.ok()) {
      dos::Status closed = (*f)->close();
      if (s.ok()) s = std::move(closed);
    }
    if (!s.ok()) {
      static_cast<void>(p_.remove_file(outbox_));
      a.text = "the message could not be written for sendmail: " + s.message();
      a.stop = true;
      return a;
    }
    if (!commit()) {
      static_cast<void>(p_.remove_file(outbox_));
      a.text = "not sent: the send log could not be written";
      a.stop = true;
      return a;
    }
    // The paths go to the shell as its arguments, never into its command.
    dos::Result<int> status =
        p_.run_and_wait("/bin/sh", {"sh", "-c", "exec \"$0\" -t -oi < \"$1\"", sendmail_, outbox_});
    static_cast<void>(p_.remove_file(outbox_));
    if (!status.ok()) {
      a.kind = status.status().operation() == dos::Status::Op::kStart ? Answer::Kind::kNotSent : Answer::Kind::kUnknown;
      a.text = sendmail_ + " " + status.status().to_string();
      a.stop = true;
      return a;
    }
    a.text = sendmail_ + " ended with status " + std::to_string(*status);
    if (*status == 0) {
      a.kind = Answer::Kind::kSent;
    } else if (*status == 67 || *status == 68) {
      // sysexits: no such user, no such host.
      a.kind = Answer::Kind::kRefused;
    } else {
      // 127: no such program; 75: try again later; others: it could not send.
      a.kind = Answer::Kind::kNotSent;
      a.stop = true;
    }
    return a;
  }

 private:
  dos::Platform& p_;
  std::string sendmail_, outbox_;
};

// ---- A dry run: each message an .eml file, nothing sent.
class EmlTransport : public Transport {
 public:
  EmlTransport(dos::Platform& p, std::string folder) : p_(p), folder_(std::move(folder)) {}
  bool crlf() const override { return false; }
  std::string name() const override { return folder_; }

  Answer send(const Envelope& e, const std::string& message, const std::function<bool()>&) override {
    Answer a;
    dos::Status s = made_ || p_.is_directory(folder_) ? dos::Status() : p_.make_directory(folder_);
    made_ = s.ok();
    const std::string path = folder_ + "/" + e.file_name;
    if (s.ok()) {
      dos::Result<std::unique_ptr<dos::File>> f = p_.open(path, dos::kWrite | dos::kFresh);
      s = f.ok() ? (*f)->write(message.data(), message.size()) : f.status();
      if (f.ok()) {
        dos::Status closed = (*f)->close();
        if (s.ok()) s = std::move(closed);
      }
    }
    if (!s.ok()) {
      a.text = s.message();
      a.stop = true;
      return a;
    }
    a.kind = Answer::Kind::kSent;
    a.text = "written to " + e.file_name;
    return a;
  }

 private:
  dos::Platform& p_;
  std::string folder_;
  bool made_ = false;  // the folder is there: asked once a run
};

}  // namespace

std::unique_ptr<Transport> smtp_transport(const MailSettings& settings) {
  return std::make_unique<SmtpTransport>(settings);
}
std::unique_ptr<Transport> sendmail_transport(dos::Platform& p, const std::string& sendmail, const std::string& outbox) {
  return std::make_unique<SendmailTransport>(p, sendmail, outbox);
}
std::unique_ptr<Transport> eml_transport(dos::Platform& p, const std::string& folder) {
  return std::make_unique<EmlTransport>(p, folder);
}

}  // namespace delivery
