// billing.ini as start-up reads it: load_config, the validation loop with
// the business form, and the values derived from the record.
//
// The key script answers a refused record the way a user would: any key for
// the notice, then the form with every checked field typed right. So a
// record passes at once without a word, or after one round of the form;
// never does it keep the user in the loop.
#include <cstdint>
#include <cstring>

#include "dos/text_slot.h"
#include "frame/screen_frame.h"
#include "reports/printer.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

namespace {

void tab(screen::MemoryTerminal& t, int times) {
  for (int i = 0; i < times; ++i) t.key(screen::kTab);
}

void retype(screen::MemoryTerminal& t, const std::string& text, int width) {
  t.type(text);
  for (int i = 0; i < width; ++i) t.key(screen::kDelete);
}

// The notice, then the business form from its first field to its last.
void correcting_keys(screen::MemoryTerminal& t, const billing::ConfigRecord& r) {
  t.key(screen::kEnter);
  tab(t, 7);
  t.type("N");  // country on invoice
  tab(t, 3);
  // A rate too wide for its field cannot be left until it is typed anew.
  if (screen::format_decimal(r.sales_tax_rate, 6)[0] == '*') t.type(".06");
  tab(t, 2);
  t.type("A");  // diskette drive
  tab(t, 1);
  t.type("A");  // before or after
  tab(t, 1);
  t.type("N");  // keyboard help
  tab(t, 1);
  retype(t, "C:\\", 35);
  tab(t, 1);
  retype(t, "C:\\$DATA\\", 35);
  tab(t, 1);
  t.type("LPT1");
  t.key(screen::kEnter);  // Enter on the last field leaves the form
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  write_file(o.file("billing.ini"), data, size);
  billing::App& app = o.app;

  FUZZ_CHECK(billing::load_config(app).ok());
  FUZZ_CHECK(app.config.loaded);
  billing::ConfigRecord expected{};
  std::memcpy(&expected, data, size < sizeof expected ? size : sizeof expected);
  FUZZ_CHECK(std::memcmp(&app.config.record, &expected, sizeof expected) == 0);

  correcting_keys(o.terminal, app.config.record);
  const std::size_t script = o.terminal.keys_left();
  int rounds = 0;
  bool keys_lasted = o.run([&] {
    while (!billing::validate_config(app)) {
      ++rounds;
      FUZZ_CHECK(rounds == 1);  // the corrected record must pass
    }
  });
  FUZZ_CHECK(keys_lasted);
  // A record that passes at once is passed without a word.
  if (rounds == 0) FUZZ_CHECK(o.terminal.keys_left() == script);
  // What passed holds the letters the program relies on.
  const billing::ConfigRecord& r = app.config.record;
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  FUZZ_CHECK(upper(r.country_on_invoice[0]) == 'Y' || upper(r.country_on_invoice[0]) == 'N');
  FUZZ_CHECK(upper(r.diskette_drive[0]) == 'A' || upper(r.diskette_drive[0]) == 'B');
  FUZZ_CHECK(upper(r.before_or_after[0]) == 'A' || upper(r.before_or_after[0]) == 'B');
  FUZZ_CHECK(upper(r.keyboard_help[0]) == 'Y' || upper(r.keyboard_help[0]) == 'N');
  FUZZ_CHECK(billing::printer_port_for(app.config.active_printer_port).size() == 4);

  billing::prepare_directories(app);
  billing::set_frame_texts(app);
  billing::save_config(app);
  billing::draw_screen_frame(app);
  o.terminal.present(o.kit.screen());

  // Saved as it stands, whole: the next start reads the same record.
  std::string saved = read_file(o.file("billing.ini"));
  FUZZ_CHECK(saved.size() == sizeof(billing::ConfigRecord));
  FUZZ_CHECK(std::memcmp(saved.data(), &app.config.record, saved.size()) == 0);
  return 0;
}
