/*
 * Shared ground for the commands: the wording of refusals, the keeping of streamed input in a work
 * file, and the opening of an office. Input that can be read only once goes through spool_input or
 * spool_file, which differ only in the reader they hand to one copying loop; the caller gets back
 * a file at its start that it can read and rewind at will. open_office settles an interrupted
 * restore before it reads billing.ini. Failures come back as nullptr or false with a full sentence
 * in `problem`, which the caller prints.
 */
#include "datatools/tool.h"

#include <algorithm>
#include <vector>

#include "datatools/date_order.h"

namespace datatools {

// The advice follows the holder: a command ends by itself, so the user is told to let it finish,
// while a billing program or an unknown holder has to be left. `can_wait` adds the --wait hint, so
// pass true only from a command that takes that option.
std::string data_folder_in_use(billing::Office::Holder holder, const std::string& data_folder, bool can_wait) {
  const bool command = holder == billing::Office::Holder::kCommand;
  const std::string who = command                                            ? "Another tallowby command"
                          : holder == billing::Office::Holder::kBillingProgram ? "A billing program"
                                                                               : "Another program";
  return who + " is at work on the data folder " + data_folder + (command ? ". Let it finish" : ". Leave it") +
         " first, then try again" + (can_wait ? " (or give --wait SECONDS to wait for it)." : ".");
}

std::string data_folder_in_use(const billing::Office& office, bool can_wait) {
  return data_folder_in_use(office.holder(), office.data_folder(), can_wait);
}

// An empty `name` means the fault lies with tallowby itself, so the hint then points to the
// general help and not to a command's page.
int usage_error(ToolContext& c, const std::string& name, const std::string& why) {
  std::string who = name.empty() ? "tallowby" : "tallowby " + name;
  c.err << who << ": " << why << "\nTry '" << who << " --help' for how to use it.\n";
  return kExitUsage;
}

namespace {

// What `read` gives (`what` names it in a problem), kept as spool_input says.
std::unique_ptr<dos::File> spool(ToolContext& c, const std::string& what,
                                 const std::function<long(char*, std::size_t)>& read, std::int64_t most,
                                 std::string& problem, const Leading* leading) {
  const std::string folder = temporary_folder(c.platform);
  auto made = c.platform.open(folder, dos::kRead | dos::kWrite | dos::kTemporary);
  if (!made.ok()) {
    problem = "no work file for " + what + " could be made in " + folder + ": " + made.status().to_string() + ".";
    return nullptr;
  }
  std::unique_ptr<dos::File> spool = std::move(made).value();
  std::vector<char> block(64 * 1024);
  std::string head;  // the first bytes, until there are enough to compare
  for (std::int64_t taken = 0;;) {
    // The reader's contract: a negative count is a failure, 0 is the end, and anything else is the
    // number of bytes now in `block`.
    const long n = read(block.data(), block.size());
    if (n < 0) {
      problem = what + " could not be read.";
      return nullptr;
    }
    if (n == 0) break;
    // A read may give fewer bytes than `leading` has, so only what has arrived is compared. With
    // two bytes to match and a first read of one, that one is checked now and the second on the
    // next pass; a mismatch stops the copy before this block is written.
    if (leading && head.size() < leading->bytes.size()) {
      head.append(block.data(), std::min(static_cast<std::size_t>(n), leading->bytes.size() - head.size()));
      if (head != leading->bytes.substr(0, head.size())) {
        problem = what + " " + leading->otherwise + ".";
        return nullptr;
      }
    }
    taken += n;
    // Counted before the write, so the work file never grows past `most`; input of exactly `most`
    // bytes is still accepted.
    if (taken > most) {
      // The shifts round down: a limit of 16 << 30 reads "16 GB", and one of 1.5 GB would read "1
      // GB".
      const std::string limit = most >= (std::int64_t{1} << 30) ? std::to_string(most >> 30) + " GB"
                                : most >= (1 << 20)                 ? std::to_string(most >> 20) + " MB"
                                                                    : std::to_string(most) + " bytes";
      problem = what + " holds more than " + limit + "; name a file instead.";
      return nullptr;
    }
    if (dos::Status s = spool->write(block.data(), static_cast<std::size_t>(n)); !s.ok()) {
      problem = what + " could not be kept in " + folder + ": " + s.to_string() + ".";
      return nullptr;
    }
  }
  // The writes left the position at the end, and the caller reads from the start.
  if (dos::Status s = spool->seek(0); !s.ok()) {
    problem = what + " could not be read back from " + folder + ": " + s.to_string() + ".";
    return nullptr;
  }
  return spool;
}

}  // namespace

std::unique_ptr<dos::File> spool_input(ToolContext& c, std::int64_t most, std::string& problem,
                                       const Leading* leading) {
  if (!c.read_input) {
    problem = "there is no standard input to read.";
    return nullptr;
  }
  return spool(c, "standard input", c.read_input, most, problem, leading);
}

std::unique_ptr<dos::File> spool_file(ToolContext& c, const std::string& path, std::int64_t most, std::string& problem,
                                      const Leading* leading) {
  auto opened = c.platform.open(path, dos::kRead);
  if (!opened.ok()) {
    problem = path + " cannot be read: " + opened.status().to_string() + ".";
    return nullptr;
  }
  std::unique_ptr<dos::File> in = std::move(opened).value();
  // A failed read becomes -1, which the loop tells apart from the 0 of the end. Capturing `in` by
  // reference holds because spool calls the reader only before it returns.
  return spool(c, path, [&in](char* buffer, std::size_t size) -> long {
    dos::Result<std::size_t> n = in->read(buffer, size);
    return n.ok() ? static_cast<long>(*n) : -1;
  }, most, problem, leading);
}

bool open_office(const ToolContext& c, billing::Office& office, std::string& problem) {
  // A restore cut off in the office is finished before billing.ini is read.
  bool restored = false;
  // This must come before office.open(), since finishing a restore can replace the billing.ini
  // that open reads.
  dos::Status settled = office.settle_restore(&restored, c.wait_seconds);
  if (settled.is_busy()) {
    problem = "A restore is at work on the office in " + c.program_folder + ". Let it finish first, then try again" +
              " (or give --wait SECONDS to wait for it).";
    return false;
  }
  if (!settled.ok()) {
    problem = dos::with_message("A restore of the office in " + c.program_folder +
                                    " was cut off, and could not be finished. Nothing was done.",
                                settled);
    return false;
  }
  if (restored)
    c.err << "Note: a restore of the office in " << c.program_folder << " had been cut off; it is now finished.\n";
  dos::Status s = office.open();
  if (s.ok()) return true;
  if (s.is_not_found())
    problem = "There is no billing.ini in " + c.program_folder +
              ": run the tool in the program folder, or name it with -C FOLDER.";
  else
    problem = "billing.ini in " + c.program_folder + " cannot be read: " + s.to_string() + ".";
  return false;
}

}  // namespace datatools
