/*
 * Finds a bill run by its capture and list, cuts the capture into bills by the offsets in the
 * list, and makes PDF files or outgoing messages of them. find_bill_run fills a BillRunFiles,
 * which must outlive the BillReader or BillSource built on it. split_bills reads bills on the
 * calling thread, renders them on worker threads and writes the files on the calling thread again.
 * BillSource takes the same run one bill at a time and joins it with the customer file. The codes
 * for the shared font come from codes_of_run, a separate pass over the capture.
 */
#include "delivery/bill_pdfs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dos/cp437.h"
#include "dos/drives.h"
#include "dos/ordered_work.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "pdf/pdf_writer.h"

namespace delivery {

std::vector<std::string> capture_folders(dos::Platform& p, const std::string& program_folder) {
  std::vector<std::string> out;
  dos::Result<std::vector<dos::DirEntry>> names = p.list_names(program_folder);
  // A program folder that cannot be listed counts as one without capture folders; find_bill_run
  // then reports that no run was found.
  if (!names.ok()) return out;
  for (const dos::DirEntry& e : *names) {
    const std::string upper = dos::to_upper(e.name);
    const std::string path = program_folder + "/" + e.name;
    if ((upper == "LPT1" || upper == "LPT2" || upper == "LPT3") && p.is_directory(path)) out.push_back(path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Takes off the 6 characters of ".bills", so "X.bills" gives "X.PRN". The name must end that way,
// which is_bill_index has checked for the caller.
std::string capture_of(const std::string& list) { return list.substr(0, list.size() - 6) + ".PRN"; }

}  // namespace

dos::Status find_bill_run(dos::Platform& p, const std::string& program_folder, const std::string& capture,
                          BillRunFiles& out) {
  out = BillRunFiles{};
  if (!capture.empty()) {
    if (!p.exists(capture)) return dos::Status::not_found(capture, "there is no " + capture);
    out.capture = capture;
    out.list = billing::bill_index_for(capture);
    if (!p.exists(out.list))
      return dos::Status::not_found(out.list, "no bill run printed " + dos::name_of(capture) +
                                                  ": there is no " + dos::name_of(out.list) + " beside it");
  } else {
    // Capture names are the run's date and time, so the greatest is the newest.
    std::string newest_name;
    // Names are compared without their folder, so the newest run wins across all capture folders;
    // of two equal names the one in the first folder stays.
    for (const std::string& folder : capture_folders(p, program_folder)) {
      dos::Result<std::vector<dos::DirEntry>> names = p.list_names(folder);
      if (!names.ok()) return std::move(names).status();
      for (const dos::DirEntry& e : *names) {
        if (!billing::is_bill_index(e.name) || e.name <= newest_name) continue;
        const std::string list = folder + "/" + e.name;
        // A list without its capture is passed over before newest_name changes, so it cannot hide
        // an older run that has both files.
        if (!p.exists(capture_of(list))) continue;
        newest_name = e.name;
        out.list = list;
      }
    }
    if (out.list.empty())
      return dos::Status::not_found(program_folder, "no bill run has been printed into a capture folder (LPT1) yet");
    out.capture = capture_of(out.list);
  }
  return billing::read_bill_index(p, out.list, out.bills);
}

std::string safe_name_part(const std::string& cp437_text) {
  std::string out;
  // The test is made on the code page 437 byte, before it becomes UTF-8. "-SMITH, J " becomes
  // "-SMITH,_J_", and the trimming below leaves "SMITH,_J".
  for (unsigned char c : cp437_text) {
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ' ' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      out += '_';
    else
      dos::append_utf8(out, dos::cp437_to_unicode(c));
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  std::size_t lead = 0;
  while (lead < out.size() && (out[lead] == '-' || out[lead] == '.' || out[lead] == '_')) ++lead;
  // The result can be empty, as for a text of blanks and dashes, so callers must allow for that.
  return out.substr(lead);
}

// Invoice 10023 of customer 12 with the sort name "SMITH J" gives "10023-12-SMITH_J.pdf", and with
// no usable sort name "10023-12.pdf".
std::string bill_file_name(const billing::BillListing& bill) {
  std::string name = std::to_string(bill.invoice) + "-" + std::to_string(bill.customer);
  std::string sort = safe_name_part(bill.sort_name);
  if (!sort.empty()) name += "-" + sort;
  return name + ".pdf";
}

std::string utf8_of(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) dos::append_utf8(out, dos::cp437_to_unicode(c));
  return out;
}

std::string bill_title(const std::string& business, const billing::BillListing& bill) {
  std::string what = "bill " + std::to_string(bill.invoice) + " for customer " + std::to_string(bill.customer);
  return business.empty() ? what : business + ": " + what;
}

dos::Status render_pdf_of(const std::string& printed, const std::string& title, std::string& out,
                          pdf::DocumentSet* set, const pdf::Paper* paper) {
  // Cleared before printed is read, so the two must be different strings.
  out.clear();
  pdf::PdfOptions options;
  options.paper = paper ? *paper : pdf::system_paper();
  options.title = title;
  options.set = set;
  std::size_t at = 0;
  auto read = [&](char* buffer, std::size_t size) -> long {
    // At the end of the bytes n is 0, which tells the renderer that the input is over.
    std::size_t n = std::min(size, printed.size() - at);
    std::memcpy(buffer, printed.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  auto write = [&](const unsigned char* data, std::size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
  int pages = 0;
  std::string error;
  if (!pdf::render_pdf(read, write, options, pages, error)) return dos::Status::failed(dos::Status::Op::kNone, "", error);
  return {};
}

dos::Status BillReader::read(std::size_t i, std::string& bytes) {
  const billing::BillListing& b = run_.bills.bills.at(i);
  // The capture is opened at the first read and stays open for later bills. at_ follows the file's
  // position from here on.
  if (!file_) {
    dos::Result<std::unique_ptr<dos::File>> f = platform_.open(run_.capture, dos::kRead);
    if (!f.ok()) return std::move(f).status();
    file_ = std::move(f).value();
    at_ = 0;
  }
  // Bills that lie one behind the other need no seek; a gap or a step back does.
  if (at_ != b.from) {
    if (dos::Status s = file_->seek(b.from); !s.ok()) return s;
    at_ = b.from;
  }
  // b.to is the offset just past the bill: from 1000 to 1800 makes 800 bytes.
  bytes.resize(static_cast<std::size_t>(b.to - b.from));
  std::size_t got = 0;
  // A read may return less than was asked for, so it is repeated until the bill is full or the
  // file ends.
  while (got < bytes.size()) {
    dos::Result<std::size_t> n = file_->read(bytes.data() + got, bytes.size() - got);
    if (!n.ok()) return std::move(n).status();
    if (*n == 0) break;
    got += *n;
  }
  at_ += static_cast<std::int64_t>(got);
  if (got != bytes.size())
    return dos::Status::corruption(run_.capture, "it ends before bill " + std::to_string(b.invoice) +
                                                     " does in " + dos::name_of(run_.list));
  return {};
}

dos::Status codes_of_run(dos::Platform& p, const BillRunFiles& run, pdf::CodeSet& codes) {
  BillReader reader(p, run);
  std::string bytes;
  for (std::size_t i = 0; i < run.bills.bills.size(); ++i) {
    if (dos::Status s = reader.read(i, bytes); !s.ok()) return s;
    pdf::add_codes_of(bytes.data(), bytes.size(), codes);
  }
  return {};
}

namespace {

// Bills as the threads get them, a few at a time (one bill alone is
// little more work than handing it over): their printer bytes, given back
// as their PDFs.
struct Rendered {
  // The index in the run's list of the bill in pdfs[0]; pdfs[k] belongs to bill first + k.
  std::size_t first = 0;
  std::vector<std::string> pdfs;
  // The job's first failure; the bills after it in the job are not rendered.
  dos::Status status;
};

// The threads that render the bills; jobs rendered ahead of the writing:
// enough for the threads, few enough that memory stays that of a few dozen
// bills.
constexpr unsigned kThreads = 4;
constexpr std::size_t kBillsPerJob = 8;
// 12 jobs of 8 bills, so up to 96 bills can be between reading and writing.
constexpr std::size_t kJobsAhead = 3 * kThreads;

dos::Status write_file(dos::Platform& p, const std::string& path, const std::string& bytes) {
  const std::string beside = path + ".new";
  dos::Result<std::unique_ptr<dos::File>> f = p.open(beside, dos::kWrite | dos::kFresh);
  if (!f.ok()) return std::move(f).status();
  dos::Status s = (*f)->write(bytes.data(), bytes.size());
  // The file is closed even after a failed write, and the status of closing counts too, as a write
  // error may show only then. The rename waits for both, so path never gets a partly written file
  // from here.
  dos::Status closed = (*f)->close();
  if (s.ok()) s = std::move(closed);
  if (s.ok()) s = p.rename_file(beside, path);
  // The result of the removal is dropped so that the first error is the one reported.
  if (!s.ok()) static_cast<void>(p.remove_file(beside));
  return s;
}

}  // namespace

dos::Status split_bills(dos::Platform& p, const BillRunFiles& run, const std::string& folder,
                        const std::string& business, const std::function<void(std::size_t)>& done,
                        SplitResult& result) {
  result = SplitResult{};
  if (!p.is_directory(folder))
    if (dos::Status s = p.make_directory(folder); !s.ok()) return s;
  const auto& bills = run.bills.bills;
  pdf::CodeSet codes;
  // The document set is built from the codes of the whole run, so this pass must be complete
  // before the first bill is rendered.
  if (dos::Status s = codes_of_run(p, run, codes); !s.ok()) return s;
  pdf::DocumentSet documents(codes);
  const pdf::Paper paper = pdf::system_paper();
  // Runs on the worker threads, which share bills, documents, paper and business. Those are
  // declared before work and so are destroyed after it.
  dos::OrderedWork<Rendered, Rendered> work(dos::spare_threads(kThreads), [&](Rendered& r) {
    std::string printed;
    for (std::size_t k = 0; k < r.pdfs.size() && r.status.ok(); ++k) {
      // Moves the printer bytes out of the slot without a copy, so that the PDF can be written
      // into the same slot.
      printed.swap(r.pdfs[k]);
      r.status = render_pdf_of(printed, bill_title(business, bills[r.first + k]), r.pdfs[k], &documents, &paper);
    }
    return std::move(r);
  });
  BillReader reader(p, run);
  // given counts bills read, taken counts bills written, and jobs counts batches handed over and
  // not yet taken back.
  std::size_t given = 0, taken = 0, jobs = 0;
  while (taken < bills.size()) {
    while (given < bills.size() && jobs < kJobsAhead) {
      Rendered r;
      r.first = given;
      // The last job takes what is left: 20 bills make jobs of 8, 8 and 4.
      r.pdfs.resize(std::min(kBillsPerJob, bills.size() - given));
      for (std::string& bytes : r.pdfs)
        if (dos::Status s = reader.read(given++, bytes); !s.ok()) return s;
      work.give(std::move(r));
      ++jobs;
    }
    Rendered r = work.take();
    --jobs;
    // An error here or below ends the run, but files written before it stay in the folder and in
    // result.
    if (!r.status.ok()) return r.status;
    for (std::size_t k = 0; k < r.pdfs.size(); ++k) {
      const std::string path = folder + "/" + bill_file_name(bills[r.first + k]);
      if (dos::Status s = write_file(p, path, r.pdfs[k]); !s.ok()) return s;
      result.files.push_back(dos::name_of(path));
      result.bytes += static_cast<std::int64_t>(r.pdfs[k].size());
      ++taken;
      if (done) done(taken);
    }
  }
  return p.sync_file_system(folder);
}

}  // namespace delivery

#include "stores/customer_email.h"

namespace delivery {

BillSource::BillSource(dos::Platform& p, const BillRunFiles& run, const std::string& customer_file,
                       std::string business)
    : platform_(p), run_(run), reader_(p, run), customers_(p, customer_file), business_(std::move(business)) {}

dos::Status BillSource::expected_codes(pdf::CodeSet& codes) { return codes_of_run(platform_, run_, codes); }

// At the end of the run done becomes true and out is left untouched.
dos::Status BillSource::next(Outgoing& out, bool& done) {
  done = next_ >= run_.bills.bills.size();
  if (done) return {};
  if (!opened_) {
    if (dos::Status s = customers_.open_for_reading(); !s.ok()) return s;
    opened_ = true;
  }
  const billing::BillListing& b = run_.bills.bills[next_];
  out = Outgoing{};
  billing::CustomerRecord r{};
  if (dos::Status s = customers_.read(b.customer, r); !s.ok()) return s;
  if (dos::Status s = reader_.read(next_, out.printed); !s.ok()) return s;
  // Moves on only after both reads have succeeded, so a call after an error tries the same bill
  // again.
  ++next_;
  out.key = {"bill", b.customer, std::to_string(b.invoice)};
  // The customer file holds code page 437 text; the message's fields below use this UTF-8 form.
  out.name = utf8_of(dos::slot_text(r.name));
  out.email = billing::email_of(r);
  out.pdf_name = bill_file_name(b);
  out.what = "invoice " + std::to_string(b.invoice);
  out.fields = {{"name", out.name},
                {"invoice", std::to_string(b.invoice)},
                {"amount_due", amount_due_text(b.amount_due)},
                {"due_date", run_.bills.due_date},
                {"period", ""},
                {"business", business_}};
  return {};
}

}  // namespace delivery
