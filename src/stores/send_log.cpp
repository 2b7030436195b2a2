/*
 * Keeps a log file of sent messages, one tab-separated line an event, and reads it back as the
 * last state of each key. append() writes a line with its line end last, so a write cut short
 * leaves a tail without one; read() passes over that tail and open() truncates it before new lines
 * follow. open() must come before append(), which refuses without a file, while read() works from
 * the path alone and needs no open log.
 */
#include "stores/send_log.h"

#include <cstdio>
#include <cstdlib>

#include "dos/path_names.h"
#include "stores/file_io.h"

namespace billing {

namespace {

// Indexed by SendState's value and searched by state_named(), so the order must be the enum's:
// "refused" is index 2, kRefused.
constexpr const char* kStates[] = {"sending", "sent", "refused", "not sent"};

// A field of the log: no tab, no line end, no control byte.
std::string field(std::string text) {
  // The cast keeps bytes of 128 and up, which a signed char would make negative and so less than
  // 32.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

bool state_named(const std::string& s, SendState& out) {
  for (int i = 0; i < 4; ++i)
    if (s == kStates[i]) {
      out = static_cast<SendState>(i);
      return true;
    }
  return false;
}

}  // namespace

const char* send_state_name(SendState s) { return kStates[static_cast<int>(s)]; }

std::string send_log_time(const std::tm& t) {
  char b[80];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return b;
}

dos::Status SendLog::read(std::map<SendKey, SendEntry>& out) {
  out.clear();
  dos::Result<std::string> text = file_io::read_whole(platform_, path_);
  if (!text.ok()) return text.status().is_not_found() ? dos::Status() : std::move(text).status();
  const std::string& t = *text;
  int number = 0;
  for (std::size_t at = 0;;) {
    std::size_t end = t.find('\n', at);
    if (end == std::string::npos) break;  // a torn last line, or none
    std::string line = t.substr(at, end - at);
    at = end + 1;
    ++number;
    // Starts with one field, so six tabs make the seven wanted, empty ones included.
    std::vector<std::string> f(1);
    for (char c : line) {
      if (c == '\t') f.emplace_back();
      else f.back() += c;
    }
    SendEntry e;
    char* stop = nullptr;
    // Without seven fields stop stays null; the size test comes first below, so it is not followed
    // then.
    long customer = f.size() == 7 ? std::strtol(f[2].c_str(), &stop, 10) : -1;
    if (f.size() != 7 || f[1].empty() || f[2].empty() || *stop != '\0' || customer < 0 ||
        !state_named(f[5], e.state))
      return dos::Status::corruption(path_, "line " + std::to_string(number) + " is not one of the send log's");
    e.when = f[0];
    e.key = {f[1], static_cast<std::int32_t>(customer), f[3]};
    e.message_id = f[4];
    e.answer = f[6];
    out[e.key] = e;
  }
  return {};
}

dos::Status SendLog::open() {
  close();
  // Asked before the open, which creates the file.
  const bool made = !platform_.exists(path_);
  dos::Result<std::unique_ptr<dos::File>> f = file_io::open(platform_, path_, dos::kRead | dos::kWrite | dos::kCreate);
  if (!f.ok()) return std::move(f).status();
  std::unique_ptr<dos::File> file = std::move(f).value();
  dos::Result<std::int64_t> size = file->size();
  if (!size.ok()) return std::move(size).status();
  // Back to the end of the last whole line.
  std::int64_t keep = *size;
  char c = 0;
  // With "ab\ncd" keep goes from 5 to 3, just past the line end; with no line end it reaches 0.
  while (keep > 0) {
    if (dos::Status s = file->seek(keep - 1); !s.ok()) return s;
    dos::Result<std::size_t> n = file->read(&c, 1);
    if (!n.ok()) return std::move(n).status();
    if (*n == 1 && c == '\n') break;
    --keep;
  }
  if (keep != *size)
    if (dos::Status s = file->truncate(keep); !s.ok()) return s;
  if (dos::Status s = file->seek(keep); !s.ok()) return s;
  if (made) {
    if (dos::Status s = file->sync(); !s.ok()) return s;
    if (dos::Status s = platform_.sync_directory(dos::folder_of(path_)); !s.ok()) return s;
  }
  // Kept only now, so a failure above leaves the log closed.
  file_ = std::move(file);
  return {};
}

dos::Status SendLog::append(const SendEntry& e, bool synced) {
  if (!file_) return dos::Status::failed(dos::Status::Op::kWrite, path_, "the send log is not open");
  const std::string line = field(e.when) + "\t" + field(e.key.kind) + "\t" + std::to_string(e.key.customer) + "\t" +
                           field(e.key.reference) + "\t" + field(e.message_id) + "\t" + send_state_name(e.state) +
                           "\t" + field(e.answer) + "\n";
  if (dos::Status s = file_->write(line.data(), line.size()); !s.ok()) return s;
  return synced ? file_->sync() : dos::Status();
}

dos::Status SendLog::sync() { return file_ ? file_->sync() : dos::Status(); }

void SendLog::close() {
  if (file_) static_cast<void>(file_->close());
  file_.reset();
}

}  // namespace billing
