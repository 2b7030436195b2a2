// The tool's own files read back whatever they hold: SENDLOG.TXT (the
// mail commands' send log), NAME.bills (a bill run's list of its bills) and
// tallowby.ini's text.
//
// The rules: none of them crashes or reads past what it was given; a send
// log that reads is opened for appending (a torn last line cut off), and
// what is appended reads back as the last state of its message, every
// other message's state as before; a bill list that reads holds bills
// whose bytes run forward.
#include <cstdint>
#include <map>
#include <string>

#include "dos/ini_text.h"
#include "stores/bill_index.h"
#include "stores/send_log.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string log_path = o.data("SENDLOG.TXT");
  write_file(log_path, data, size);
  billing::SendLog log(o.platform, log_path);
  std::map<billing::SendKey, billing::SendEntry> before, after;
  if (log.read(before).ok()) {
    FUZZ_CHECK(log.open().ok());
    billing::SendEntry e;
    e.when = "1995-02-14 10:00:00";
    e.key = {"bill", 7, "10001"};
    e.message_id = "<a@example.com>";
    e.state = billing::SendState::kSent;
    e.answer = "250 Ok";
    FUZZ_CHECK(log.append(e, true).ok());
    log.close();
    FUZZ_CHECK(log.read(after).ok());
    FUZZ_CHECK(after.count(e.key) && after[e.key].state == billing::SendState::kSent);
    after.erase(e.key);
    before.erase(e.key);
    FUZZ_CHECK(after.size() == before.size());
    for (const auto& [key, entry] : before) FUZZ_CHECK(after.count(key) && after[key].state == entry.state);
  }

  write_file(o.data("A.bills"), data, size);
  billing::BillIndex list;
  if (billing::read_bill_index(o.platform, o.data("A.bills"), list).ok())
    for (const billing::BillListing& b : list.bills) FUZZ_CHECK(b.from >= 0 && b.to >= b.from);

  dos::IniText ini;
  std::string problem;
  if (dos::parse_ini(bytes, ini, problem))
    for (const dos::IniSection& s : ini.sections)
      for (const dos::IniSetting& k : s.settings) FUZZ_CHECK(!k.key.empty() && k.line > 0);
  return 0;
}
