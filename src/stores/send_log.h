// SENDLOG.TXT in the data folder: every message the tool's mail commands
// send, so that a run stopped anywhere (a kill, the network gone, a full
// disk) and run again sends only what was not sent. Plain text, a line an
// event, fields apart by tabs:
//   date and time <TAB> kind <TAB> customer <TAB> reference <TAB>
//   Message-ID <TAB> state <TAB> the server's answer
// kind is bill, statement or reminder; the reference the invoice number or
// the period; the state one of
//   sending   written and synced just before the message is committed
//             (the last of its bytes handed to the server or to sendmail);
//   sent      the server took it;
//   refused   the server refused it (its words follow): not delivered;
//   not sent  the message did not get through whole: not delivered.
// A message's state is its last line's. One whose last line is `sending`
// got no answer: it may or may not have gone, and is "unknown". Only the
// `sending` line is synced before the message goes; an answer line lost in
// a power cut leaves the message unknown, never sent twice. A line cut off
// by a crash (no line end) is no line: the next append writes over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing {

struct SendKey {
  std::string kind;
  std::int32_t customer = 0;
  std::string reference;
  bool operator<(const SendKey& o) const {
    return std::tie(kind, customer, reference) < std::tie(o.kind, o.customer, o.reference);
  }
};

enum class SendState { kSending, kSent, kRefused, kNotSent };

struct SendEntry {
  std::string when;  // "YYYY-MM-DD hh:mm:ss"
  SendKey key;
  std::string message_id;
  SendState state = SendState::kSending;
  std::string answer;
};

const char* send_state_name(SendState s);

class SendLog {
 public:
  // `path` is the native path of SENDLOG.TXT.
  SendLog(dos::Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

  // Every message's last state; an empty log when there is none yet.
  // Corruption, naming the line, for a line that is not one of the log's
  // (a torn last line is passed over, as no line).
  dos::Status read(std::map<SendKey, SendEntry>& out);

  // Opens the log for appending (made when missing, its folder synced
  // then); a torn last line is cut off first.
  dos::Status open();
  // Appends the entry; `synced` pushes it to the disk before returning.
  dos::Status append(const SendEntry& e, bool synced);
  // Pushes what was appended to the disk.
  dos::Status sync();
  void close();

  const std::string& path() const { return path_; }

 private:
  dos::Platform& platform_;
  std::string path_;
  std::unique_ptr<dos::File> file_;
};

// "YYYY-MM-DD hh:mm:ss" of a local time.
std::string send_log_time(const std::tm& t);

}  // namespace billing
