/*
 * Tests how money amounts are turned into text and how print runs reach a port, which can be a
 * capture folder, a FIFO or a script. The port tests start an Office, set up the port, then make a
 * PrintRun, write to it and end it; the port must be ready first, because opened() is asked as
 * soon as the run exists. What arrived is read back and compared byte for byte. Keys queued on the
 * terminal act as the user: a key used up means a notice waited for it, a key left over means
 * nothing was asked.
 */
#include "reports/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "bill_support.h"
#include "frame/app.h"
#include "frame/config.h"
#include "reports/report_support.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Zero gives an empty text and the sign is dropped, so 1234 and -1234 both print as $12.34;
// whoever needs the credit shown has to use amount_column. LLONG_MIN is the hard case: its
// magnitude, 9223372036854775808, does not fit in a signed 64-bit number, so it cannot be had by
// plain negation.
TEST(AmountText, DollarsWithoutSignOrBlanks) {
  struct Case {
    std::int64_t cents;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "$.01"},
      {5, "$.05"},
      {9, "$.09"},
      {10, "$.10"},
      {50, "$.50"},
      {99, "$.99"},
      {100, "$1.00"},
      {1234, "$12.34"},
      {123456, "$1234.56"},
      {-1234, "$12.34"},
      {-5, "$.05"},
      {INT32_MAX, "$21474836.47"},
      {INT32_MIN, "$21474836.48"},
      // Sums of many entries go past 32 bits and still print whole.
      {300000000000LL, "$3000000000.00"},
      {LLONG_MIN, "$92233720368547758.08"},
  };
  for (const Case& c : cases) EXPECT_EQ(billing::amount_text(c.cents), c.text) << c.cents;
}

// The amount text stands right-aligned in nine places, and three more hold the credit mark or
// blanks. For 2500 the text $25.00 has six characters, so 3 + 6 + 3 makes twelve. Zero has an
// empty text and leaves twelve blanks. A longer text is not cut: 1000000000 takes fifteen places
// and moves whatever follows it on the line.
TEST(AmountColumn, TwelveCharactersWithTheCreditMark) {
  struct Case {
    std::int64_t cents;
    const char* text;
  } cases[] = {
      {2500, "   $25.00   "},
      {-1234, "   $12.34 CR"},
      {0, "            "},
      {-5, "     $.05 CR"},
      {999999999, "$9999999.99   "},
      {9999999, "$99999.99   "},  // the widest that keeps twelve
      // Wider than its nine places: whole and unpadded.
      {1000000000, "$10000000.00   "},
      {-1000000000, "$10000000.00 CR"},
  };
  for (const Case& c : cases) EXPECT_EQ(billing::amount_column(c.cents), c.text) << c.cents;
}

// Without a point the number is whole dollars, so 12 gives 1200 cents. With one, the digits count
// as they stand and are not filled up to two places, so 12.3 gives 123. A leading minus makes the
// result negative, a trailing CR does not, and reading ends at a character that does not belong,
// as in $7.5x.
TEST(ParseAmount, ReadsTheDollarFormBack) {
  struct Case {
    const char* text;
    std::int64_t cents;
  } cases[] = {
      {"$25.00", 2500},
      {"$.05", 5},
      {"$12.34 CR", 1234},
      {"12", 1200},
      {"12.3", 123},
      {"$1000.00", 100000},
      {"", 0},
      {"$3000000000.00", 300000000000LL},
      {"-12.50", -1250},
      {"$7.5x", 75},
  };
  for (const Case& c : cases) EXPECT_EQ(billing::parse_amount(c.text), c.cents) << c.text;
  // The round trip is made with positive amounts because amount_text drops the sign, so -5 would
  // come back as 5. 2147483647 is the last value that fits in 32 bits, and the one after it needs
  // 64.
  for (std::int64_t cents : {1LL, 9LL, 10LL, 99LL, 100LL, 123456LL, 2147483647LL, 987654321012LL})
    EXPECT_EQ(billing::parse_amount(billing::amount_text(cents)), cents) << cents;
}

// The comparison is exact: lower case, a trailing blank, an unknown port and an empty setting all
// fall back to LPT1 instead of being refused.
TEST(PortChoice, OnlyExactLpt2AndLpt3LeaveLpt1) {
  struct Case {
    const char* active;
    const char* port;
  } cases[] = {{"LPT1", "LPT1"}, {"LPT2", "LPT2"}, {"LPT3", "LPT3"}, {"lpt2", "LPT1"},
               {"Lpt3", "LPT1"}, {"LPT4", "LPT1"}, {"", "LPT1"},     {"LPT2 ", "LPT1"}};
  for (const Case& c : cases) EXPECT_EQ(billing::printer_port_for(c.active), c.port) << c.active;
}

// One print run of fixed bytes; whether the run reported every byte delivered.
bool print_run(billing::App& app, const std::string& bytes) {
  billing::PrintRun run(app);
  bool opened = run.opened();
  run.write(bytes);
  run.print("%s|%d\r\n", "tail", 7);
  // Ended before the && below is reached, so that a run that did not open is ended too and is not
  // left to its destructor.
  bool ended = run.end();
  return opened && ended;
}

// The literal is split after \x1b because the C that follows is a hex digit and would become part
// of the escape. It has 14 bytes, and the length 15 takes in its closing NUL as well, so with the
// one appended two NULs stand before "end". A run that handled its bytes as a C string would lose
// everything from there on.
const std::string kSample = std::string("\n\r\x0e" "TITLE\r\n\f\x1b" "C\x06", 15) + std::string(1, '\0') + "end";

TEST(PrinterPorts, EachRunGoesWholeToTheConfiguredPortsCaptureFolder) {
  // The last name is in lower case and so no exact match: its bytes are expected in the LPT1
  // folder.
  for (const char* port : {"LPT1", "LPT2", "LPT3", "lpt3"}) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    o.app->config.active_printer_port = port;
    std::string expected_folder = billing::printer_port_for(port);
    ASSERT_TRUE(print_run(*o.app, kSample));
    std::string first = o.app->printer.last_capture;
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(o.file(expected_folder))) << port;
    EXPECT_EQ(read_file(first), kSample + "tail|7\r\n") << port;
    // A second run in the same second gets a file of its own.
    ASSERT_TRUE(print_run(*o.app, "second"));
    EXPECT_NE(o.app->printer.last_capture, first);
    EXPECT_EQ(read_file(first), kSample + "tail|7\r\n");
    EXPECT_EQ(read_file(o.app->printer.last_capture), "second" + std::string("tail|7\r\n"));
    // The folders of the ports not chosen must not even be created.
    for (const char* other : {"LPT1", "LPT2", "LPT3"}) {
      if (expected_folder == other) continue;
      EXPECT_FALSE(file_exists(o.file(other))) << port << " " << other;
    }
    EXPECT_FALSE(o.app->printer.run_open);
  }
}

// A run that a way out leaves without end() is still closed, without a
// word: what it printed reaches a port that takes it, and the printer is free
// for the next run. While an exception passes, nothing is asked or waited for.
TEST(PrinterPorts, ARunLeftWithoutItsEndClosesWithoutAWord) {
  struct Case {
    const char* what;
    bool reachable;
    bool throws;
  } cases[] = {
      {"a capture folder", true, false},
      {"a port that cannot be reached", false, false},
      {"a capture folder, an exception passing", true, true},
      {"a port that cannot be reached, an exception passing", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Office o;
    ASSERT_EQ(o.start(), -1);
    // A plain file under the port's name makes the port unreachable, since it is neither a folder,
    // a FIFO nor an executable script.
    if (!c.reachable) write_file(o.file("LPT1"), "not a printer");
    // Bait: a notice that waited for a key would take it, and the count below would drop to 0.
    o.terminal.key('x');
    try {
      // The run lives inside the try block, so its destructor has finished, with or without an
      // exception, before the checks below look at the printer.
      billing::PrintRun run(*o.app);
      run.write("printed");
      if (c.throws) throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(o.terminal.keys_left(), 1u) << "nothing was told";
    EXPECT_FALSE(o.app->printer.run_open);
    // With an exception passing, the test does not ask whether the bytes arrived, only that the
    // printer is free again.
    if (c.reachable && !c.throws) {
      EXPECT_EQ(read_file(o.app->printer.last_capture), "printed");
    }
    // The plain file has to go, or the next run would fail because of the port and say nothing
    // about whether the printer is free.
    if (!c.reachable) std::filesystem::remove(o.file("LPT1"));
    EXPECT_TRUE(print_run(*o.app, "next")) << "the printer is free";
  }
}

// Collects what is written into a FIFO until its last writer closes.
class FifoReader {
 public:
  // The order of the opens matters. Opening the read end without O_NONBLOCK would wait for a
  // writer, and the write end can only be opened at once because a reader is there. The flag is
  // cleared afterwards so that read() in the thread waits for data; otherwise it would return -1
  // on an empty FIFO and end the loop early.
  explicit FifoReader(const std::string& path) {
    read_fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // A writer of our own keeps the FIFO open until the run is over.
    hold_fd_ = ::open(path.c_str(), O_WRONLY);
    ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) & ~O_NONBLOCK);
    thread_ = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(read_fd_, buf, sizeof buf)) > 0) bytes_.append(buf, static_cast<std::size_t>(n));
    });
  }
  // Closing our own writer lets read() return 0 once the print run has closed its end too. The
  // join comes before bytes_ is used because the thread appends to it until then. This has to be
  // called once for each reader: destroying a thread that was not joined ends the program.
  std::string finish() {
    ::close(hold_fd_);
    thread_.join();
    ::close(read_fd_);
    return bytes_;
  }

 private:
  int read_fd_ = -1, hold_fd_ = -1;
  std::thread thread_;
  std::string bytes_;
};

TEST(PrinterPorts, AFifoAndAScriptReceiveTheSameBytesAsTheCaptureFile) {
  // Writing to a pipe whose reader has gone would otherwise kill the test process; with the signal
  // ignored the write fails with an error the run can report.
  std::signal(SIGPIPE, SIG_IGN);
  Office o;
  ASSERT_EQ(o.start(), -1);
  std::string big;
  // The lines come to 228890 bytes in all, so the writer has to go on while the reader empties the
  // pipe.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";  // more than a pipe holds

  ASSERT_TRUE(print_run(*o.app, big));
  std::string captured = read_file(o.app->printer.last_capture);
  EXPECT_EQ(captured, big + "tail|7\r\n");
  // The capture folder has the name the FIFO needs, and mkfifo fails on a name that exists.
  std::filesystem::remove_all(o.file("LPT1"));

  ASSERT_EQ(::mkfifo(o.file("LPT1").c_str(), 0600), 0);
  FifoReader reader(o.file("LPT1"));
  // EXPECT and not ASSERT, because leaving the test here would skip finish() with the reader's
  // thread still running.
  EXPECT_TRUE(print_run(*o.app, big));
  EXPECT_EQ(reader.finish(), captured);
  EXPECT_EQ(o.app->printer.last_capture, "");
  std::filesystem::remove(o.file("LPT1"));

  write_file(o.file("LPT1"), "#!/bin/sh\ncat > '" + o.file("piped.out") + "'\n");
  ::chmod(o.file("LPT1").c_str(), 0755);
  EXPECT_TRUE(print_run(*o.app, big));
  // The output is read right after the run has ended, so end() must have waited for the script to
  // finish, not just for the last byte to be handed over.
  EXPECT_EQ(read_file(o.file("piped.out")), captured);
}

TEST(PrinterPorts, APortThatCannotBeWrittenIsToldByName) {
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* what;
    std::function<void(Office&)> make_port;
    bool opens;
  } cases[] = {
      {"a FIFO nobody reads", [](Office& o) { ::mkfifo(o.file("LPT2").c_str(), 0600); }, false},
      {"a script that fails",
       [](Office& o) {
         write_file(o.file("LPT2"), "#!/bin/sh\ncat >/dev/null\nexit 3\n");
         ::chmod(o.file("LPT2").c_str(), 0755);
       },
       true},
      {"a script that stops reading",
       [](Office& o) {
         write_file(o.file("LPT2"), "#!/bin/sh\nexit 0\n");
         ::chmod(o.file("LPT2").c_str(), 0755);
       },
       true},
      {"a plain file", [](Office& o) { write_file(o.file("LPT2"), "not a printer"); }, false},
  };
  // One mebibyte, more than a pipe takes by default, so the script that exits without reading
  // cannot have it all swallowed by the pipe.
  std::string big(1 << 20, 'x');
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    o.app->config.active_printer_port = "LPT2";
    c.make_port(o);
    o.terminal.keep_snapshots = true;
    // The single key answers the notice; none left over at the end shows that the failure was told
    // and waited for.
    o.terminal.key('x');
    billing::PrintRun run(*o.app);
    bool opened = run.opened();
    EXPECT_EQ(opened, c.opens) << c.what;
    run.write(big);
    // A port that did not open must count as failed already. A script may still look well here,
    // since exit code 3 is known only once it has ended, so for the scripts the verdict is left to
    // end().
    EXPECT_TRUE(run.failed() || c.opens) << c.what;
    EXPECT_FALSE(run.end()) << c.what;
    EXPECT_TRUE(bill_tests::was_said(o.terminal, c.opens ? "The printer LPT2 could not be written."
                                                         : "The printer LPT2 could not be reached. Nothing was printed."))
        << c.what;
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.what;
    EXPECT_FALSE(o.app->printer.run_open) << c.what;
    // A failing LPT2 must not send its output to LPT1 instead.
    EXPECT_FALSE(file_exists(o.file("LPT1"))) << c.what;
  }
}

// A FIFO whose reading end is open and never read: the port opens and
// takes what the FIFO holds, then nothing more.
class StuckFifo {
 public:
  // Having the read end open is what lets a writer open the FIFO at all. Nothing ever reads from
  // it, so writes succeed until it is full and then stall.
  explicit StuckFifo(const std::string& path) {
    ::mkfifo(path.c_str(), 0600);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~StuckFifo() { ::close(fd_); }

 private:
  int fd_ = -1;
};

void make_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// A port that takes nothing fails once its time is up, or at once on Esc,
// whether it stops in a write or a script does not end after reading all:
// the run ends, says why, and gives the terminal back its screen.
TEST(PrinterPorts, APortThatTakesNothingFailsAfterItsTimeOrOnEsc) {
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* what;
    const char* script;  // null: a FIFO nobody reads
    bool esc;
    const char* told;
  } cases[] = {
      {"a FIFO nobody reads", nullptr, false, "The printer LPT2 took nothing for 1 second."},
      {"a FIFO nobody reads, Esc", nullptr, true, "Printing to LPT2 was stopped with Esc."},
      {"a script that sleeps before it reads", "sleep 60\ncat >/dev/null\n", false,
       "The printer LPT2 took nothing for 1 second."},
      {"a script that reads all, then sleeps", "cat >/dev/null\nsleep 60\n", false,
       "The printer LPT2 took nothing for 1 second."},
      {"a script that reads all, then sleeps, Esc", "cat >/dev/null\nsleep 60\n", true,
       "Printing to LPT2 was stopped with Esc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Office o;
    ASSERT_EQ(o.start(), -1);
    o.app->config.active_printer_port = "LPT2";
    // Declared ahead of the run so that it is destroyed after it: the read end stays open for as
    // long as the run may write.
    std::unique_ptr<StuckFifo> fifo;
    if (c.script)
      make_script(o.file("LPT2"), c.script);
    else
      fifo = std::make_unique<StuckFifo>(o.file("LPT2"));
    // An Esc case keeps the port's usual time, so that the key and not the clock stops it. The
    // others wait 600 milliseconds, which the notice gives as 1 second.
    if (c.esc)
      o.terminal.key_while_busy(screen::kEsc);
    else
      o.app->printer.port_timeout = std::chrono::milliseconds(600);
    o.terminal.keep_snapshots = true;
    o.terminal.key('x');  // the notice
    // A FIFO fills up; a script that reads takes this much whole.
    const bool fills = !c.script || std::string(c.script).rfind("sleep", 0) == 0;
    // The size decides where the run gets stuck. 1048576 bytes overfill the pipe of a port that
    // does not read, so the write stalls; 1000 bytes are taken whole, and the wait comes only in
    // end(), for a script that is still sleeping.
    std::string bytes(fills ? 1 << 20 : 1000, 'x');
    const screen::Cells before = o.kit.screen().cells();
    billing::PrintRun run(*o.app);
    ASSERT_TRUE(run.opened());
    run.write(bytes);
    // Where the port fills up the failure is known after the write; where the script read
    // everything, nothing is wrong until end().
    EXPECT_EQ(run.failed(), fills);
    EXPECT_FALSE(run.end());
    EXPECT_TRUE(bill_tests::was_said(o.terminal, c.told));
    EXPECT_TRUE(bill_tests::was_said(o.terminal, "What was printed may be incomplete."));
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    EXPECT_FALSE(o.app->printer.run_open);
    EXPECT_TRUE(o.kit.screen().cells() == before);
  }
}

TEST(PrinterPorts, ARunThatWaitsSaysSoAndGivesTheScreenBack) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  StuckFifo fifo(o.file("LPT1"));
  o.app->printer.port_timeout = std::chrono::milliseconds(800);
  o.terminal.keep_snapshots = true;
  // For the notice about the failure, which would otherwise find no key.
  o.terminal.key('x');
  const screen::Cells before = o.kit.screen().cells();
  billing::PrintRun run(*o.app);
  run.write(std::string(1 << 20, 'x'));
  run.failed();
  EXPECT_TRUE(bill_tests::was_said(o.terminal, "Waiting for the printer LPT1. Press Esc to stop printing."));
  // Given up, the window has gone and the screen is as it was.
  EXPECT_TRUE(o.kit.screen().cells() == before);
  run.end();
}

struct HeadingCase {
  const char* street2;
  const char* country_on_invoice;
  const char* country;
  // Six without the optional lines; a second street line and a country line add one each, so both
  // together give 6 + 1 + 1 = 8.
  int count;
};

TEST(PrintHeading, PrintsTheBusinessLinesAndCountsThem) {
  HeadingCase cases[] = {
      {"", "N", "USA", 6},
      {"Suite 4", "N", "USA", 7},
      {"", "Y", "USA", 7},
      {"", "y", "", 7},
      {"Suite 4", "Y", "USA", 8},
  };
  for (const HeadingCase& c : cases) {
    // The record is changed before the Office is made from it, so that the office starts with
    // these values.
    billing::ConfigRecord r = sample_config();
    dos::set_slot(r.business_street2, c.street2);
    dos::set_slot(r.country_on_invoice, c.country_on_invoice);
    dos::set_slot(r.business_country, c.country);
    Office o(r);
    ASSERT_EQ(o.start(), -1);
    billing::PrintRun run(*o.app);
    billing::print_heading(*o.app, run);
    run.end();
    // Lines are centred on column 40 by half their length, rounded down: the name has 18
    // characters and gets 40 - 9 = 31 blanks, the street has 13 and gets 40 - 6 = 34.
    std::string name = std::string(40 - 9, ' ') + "Greenway Lawn Care";
    std::string expected = "\n\r\n\n\r" + name + "\r\n" + std::string(40 - 6, ' ') + "12 Elm Street\r\n";
    if (*c.street2) expected += std::string(40 - 3, ' ') + "Suite 4\r\n";
    expected += std::string(40 - 12, ' ') + "Springfield, Ohio  45501\r\n";
    // A lower-case y counts as yes. An empty country still prints its line, as 40 blanks, and is
    // counted, which is why that case expects 7.
    if (c.country_on_invoice[0] != 'N')
      expected += *c.country ? std::string(40 - 1, ' ') + "USA\r\n" : std::string(40, ' ') + "\r\n";
    expected += std::string(40 - 7, ' ') + "(937) 555-0142\r\n";
    EXPECT_EQ(read_file(o.app->printer.last_capture), expected) << c.street2 << c.country_on_invoice;
    EXPECT_EQ(run.print_line_count, c.count) << c.street2 << c.country_on_invoice;
  }
}

TEST(PrnPrintf, LinesOfAnyLengthPrintWholeAndInOrder) {
  // Lines of 510 to 513 bytes stand around the size a line is formatted in
  // at once; the longest goes past a whole block.
  Office o;
  ASSERT_EQ(o.start(), -1);
  billing::PrintRun run(*o.app);
  std::string expected;
  // The bar, the number and the line end add six bytes to a three-digit length, so 504 to 507 give
  // the lines of 510 to 513 bytes. The short line after the one of 70000 shows that the order
  // holds after a long one.
  for (std::size_t length : {0u, 1u, 504u, 505u, 506u, 507u, 4000u, 70000u, 3u}) {
    // The fill letter changes with the length, 504 giving k and 505 giving l, so swapped or mixed
    // lines would not compare equal.
    std::string text(length, static_cast<char>('a' + length % 26));
    run.print("%s|%d\r\n", text.c_str(), static_cast<int>(length));
    expected += text + "|" + std::to_string(length) + "\r\n";
  }
  run.print("%s", "");
  ASSERT_TRUE(run.end());
  EXPECT_EQ(read_file(o.app->printer.last_capture), expected);
}

// The layouts' text is printf's, byte for byte: the conversions they use
// and any other (which printf itself then makes).
std::string c_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text must stay below 256 bytes: vsnprintf returns the full length even when it cuts, and the
// string is built from that length. Building it by length also keeps a NUL printed with %c, where
// a C string would end.
std::string c_printf(const char* format, ...) {
  char b[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(b, sizeof b, format, args);
  va_end(args);
  return std::string(b, static_cast<std::size_t>(n));
}

TEST(PrnPrintf, FormatsAsPrintfDoes) {
// The arguments are expanded twice, once for each formatter, so they must have no side effects.
// The text of the call is printed when the two differ.
#define AS_PRINTF(...) EXPECT_EQ(billing::text_printf(__VA_ARGS__), c_printf(__VA_ARGS__)) << #__VA_ARGS__
  AS_PRINTF("%s", "");
  AS_PRINTF("plain text, no conversion\r\n");
  AS_PRINTF("%-9s%-35s%12s%12s%12s\r\n", "06/02/95", "Payment - thank you", "", "25.00", "12.50 CR");
  // A width only pads: abcdef stays whole in two places, and an empty text fills its eight with
  // blanks.
  AS_PRINTF("%2s|%-2s|%8s|%-8s|", "abcdef", "abcdef", "", "");
  AS_PRINTF("CUSTOMER NUMBER: %4ld INVOICE: %6ld", 7L, 123456789L);
  AS_PRINTF("%4ld|%-6ld|%ld|%ld", -7L, -42L, LONG_MIN, LONG_MAX);
  AS_PRINTF("PAGE NO: %d|%d|%d|%i", 0, -1, INT_MIN, INT_MAX);
  AS_PRINTF("%c%c|%-3c|%3c", 'x', '\0', 'y', 'z');
  // Not among the layouts' conversions: printf's own.
  AS_PRINTF("%05d|%.3s|%+d|%x|%lu|%5.1f|100%% done", 42, "abcdef", 5, 255, 7ul, 2.25);
#undef AS_PRINTF
}

}  // namespace
