// tallowby mail bills|statements|reminders: the PDFs to the customers'
// inboxes, each message once (delivery/sender.h).
#include <string>

#include "datatools/output.h"
#include "datatools/progress.h"
#include "delivery/bill_pdfs.h"
#include "delivery/mail_settings.h"
#include "delivery/sender.h"
#include "delivery/transport.h"
#include "dos/path_names.h"
#include "receivables/dates.h"
#include "receivables/statements.h"
#include "stores/customer_email.h"
#include "stores/customer_store.h"
#include "stores/office.h"
#include "stores/send_log.h"
#include "tools/command.h"
#include "tools/receivables_support.h"

namespace tools {

// The layout of this text matters as well as its words. roff_page in manuals.cpp tells headings
// from text by the indent, and synopsis_words takes the lower-case word after "tallowby mail " on
// each synopsis line, here bills, statements and reminders, as what completion offers. A new form
// of the command belongs on a synopsis line of its own, with no blank line before it.
const char* const kMailPage =
    "NAME\n"
    "    tallowby mail - bills, statements and reminders to the customers by e-mail\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby mail bills [CAPTURE] [--dry-run FOLDER] [--resend-unknown] [--to-print FILE]\n"
    "    tallowby mail statements [--from MM/DD/YY] [--to MM/DD/YY]\n"
    "                             [--customer N [N...] | --owing | --all] [OPTIONS]\n"
    "    tallowby mail reminders [--over DAYS] [--from MM/DD/YY] [--to MM/DD/YY] [OPTIONS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Sends each customer who has an e-mail address (tallowby customer N\n"
    "    --email ADDRESS) one message with its PDF attached: the bill of the\n"
    "    last bill run (or of the capture file CAPTURE), the statement of\n"
    "    account of the period (the options of tallowby statements), or the\n"
    "    reminder of a customer owing more than DAYS (30) past due. The\n"
    "    customers without an address are listed at the end \"to print\", and\n"
    "    their pages are put in one PDF: beside the bill run's capture as\n"
    "    NAME-to-print.pdf, or statements-to-print.pdf and\n"
    "    reminders-to-print.pdf in the program folder (--to-print FILE to\n"
    "    name it).\n"
    "\n"
    "    The subject and the text come from mail/bill.txt, mail/statement.txt\n"
    "    and mail/reminder.txt in the program folder, written with a default\n"
    "    text the first time: the first line is \"Subject: ...\", then a blank\n"
    "    line and the text. These fields are filled in: {name}, {invoice},\n"
    "    {amount_due}, {due_date}, {period}, {business}.\n"
    "\n"
    "    How to send, and from whom, is the [mail] section of tallowby.ini in\n"
    "    the program folder:\n"
    "\n"
    "    [mail]\n"
    "    smtp = smtps://mail.example.com:465\n"
    "    user = billing@example.com\n"
    "    password_file = mail-password\n"
    "    from = Greenway Lawn Care <billing@example.com>\n"
    "    reply_to = ann@example.com\n"
    "\n"
    "    smtps:// is TLS from the start (port 465); smtp://HOST:587 sends\n"
    "    after STARTTLS and refuses a server that does not offer it; plain\n"
    "    smtp:// goes only to a server on this machine (localhost). ca_file =\n"
    "    FILE names a certificate authority of one's own. The password stands\n"
    "    alone on the first line of its file, which only its owner may read\n"
    "    (chmod 600 mail-password); it is never shown or written anywhere. In\n"
    "    place of smtp, sendmail = /usr/sbin/sendmail hands each message to\n"
    "    the system's mailer (sendmail -t -oi: msmtp, Postfix, Exim).\n"
    "\n"
    "    Every message is written in the send log, SENDLOG.TXT in the data\n"
    "    folder: date and time, kind, customer, invoice or period, the\n"
    "    Message-ID and the server's answer. A run stopped anywhere (the\n"
    "    network gone, the computer off) and run again sends only what was\n"
    "    not sent. A message whose answer never came is listed as unknown:\n"
    "    it may have gone; --resend-unknown sends it again. A recipient the\n"
    "    server refuses is named with the server's words and the run goes on;\n"
    "    a server that cannot be reached stops the run at once.\n"
    "\n"
    "    --dry-run FOLDER writes each message as an .eml file into FOLDER and\n"
    "    sends nothing (a mail program opens them); it needs no [mail] but\n"
    "    from.\n"
    "\n"
    "OPTIONS\n"
    "    --dry-run FOLDER\n"
    "           write the messages into FOLDER (never the data folder nor\n"
    "           one inside it), send nothing\n"
    "    --resend-unknown\n"
    "           send again the messages whose answer never came\n"
    "    --to-print FILE\n"
    "           the PDF of the pages of those without an address; never one\n"
    "           of the office's own files, nor - (standard output tells\n"
    "           what was sent)\n"
    "    --from MM/DD/YY\n"
    "           statements: the first day of the period (the first of last month)\n"
    "    --to MM/DD/YY\n"
    "           statements: the last day of the period (today)\n"
    "    -c N, --customer N\n"
    "           statements: only these customers (more numbers may follow)\n"
    "    --owing\n"
    "           statements: only the customers owing anything\n"
    "    --all\n"
    "           statements: every customer, active or not\n"
    "    --over DAYS\n"
    "           reminders: owing more than DAYS past due (30)\n"
    "\n"
    "EXIT STATUS\n"
    "    0  every message sent (or written), none refused\n"
    "    1  a message refused or unknown, or the run stopped (the message\n"
    "       says why and what was sent)\n"
    "    2  the command line was wrong\n";

namespace {

using datatools::Arguments;
using datatools::ToolContext;

constexpr const char* kName = "mail";

// Digits alone count, so a sign, a space or an empty text is refused. Nine digits at most keep the
// value, 999999999 at the highest, inside 32 bits, and keep stol from throwing. Zero and leading
// zeros pass: "007" gives 7. When the answer is false, out is left as it was.
bool read_number(const std::string& text, std::int32_t& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = static_cast<std::int32_t>(std::stol(text));
  return true;
}

// An absolute path and an empty one come back unchanged; "out" typed in /home/ann becomes
// /home/ann/out. The empty case keeps "no name given" from turning into the current folder.
std::string from_current(ToolContext& c, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : c.platform.current_folder() + "/" + path;
}

// Statements or reminders as messages, a customer at a time from the walk.
class StatementSource : public delivery::Source {
 public:
  // The office is kept by reference, so the books must stay alive for as long as next() is called.
  // The request has to be complete before this runs, because the walk and both forms of the period
  // are made from it here.
  StatementSource(const OfficeBooks& office, const receivables::StatementRequest& q, const std::string& kind,
                  dos::Platform& p, const std::string& customer_file, std::string business)
      : office_(office), kind_(kind), walk_(office.books, q, office.due_day), customers_(p, customer_file),
        business_(std::move(business)) {
    // The period is held in two forms: the one with a hyphen goes into the message's key, the one
    // with "to" into what people read. As the period is part of the key, the same customer with
    // another period is another message.
    period_ = receivables::ledger_date(q.from) + "-" + receivables::ledger_date(q.to);
    shown_period_ = receivables::ledger_date(q.from) + " to " + receivables::ledger_date(q.to);
  }
  // Gives one message for each statement the walk yields. An error and the end of the walk both
  // leave at once, before out is touched, so the caller must look at the status and at done before
  // using out.
  dos::Status next(delivery::Outgoing& out, bool& done) override {
    receivables::Statement s;
    if (dos::Status r = walk_.next(s, done); !r.ok() || done) return r;
    // The customer file is opened at the first statement, not in the constructor, which has no
    // status to return. A walk that yields nothing therefore never opens it.
    if (!opened_) {
      if (dos::Status o = customers_.open_for_reading(); !o.ok()) return o;
      opened_ = true;
    }
    billing::CustomerRecord r{};
    if (dos::Status rd = customers_.read(s.customer, r); !rd.ok()) return rd;
    // The caller may hand in the same object again and again; emptying it first keeps anything of
    // the previous customer out of this message.
    out = delivery::Outgoing{};
    out.key = {kind_, s.customer, period_};
    out.name = delivery::utf8_of(s.name);
    // The address comes from the customer record just read, not from the statement, which is why
    // each customer costs a read of the file.
    out.email = billing::email_of(r);
    out.printed = s.pages(office_.heading);
    out.pdf_name = receivables::statement_file_name(s.customer, s.sort_name);
    out.what = kind_ + " " + shown_period_;
    // A statement covers a period and not a single bill, so invoice and due_date are given as
    // empty text. The names are those a template writes in braces.
    out.fields = {{"name", out.name},
                  {"invoice", ""},
                  {"amount_due", delivery::amount_due_text(s.closing)},
                  {"due_date", ""},
                  {"period", shown_period_},
                  {"business", business_}};
    return {};
  }
  // These belong to the walk and are complete only when it has ended; mail_command reads them
  // after send_all. The reference is good only while this source lives.
  const std::vector<std::string>& notes() const { return walk_.notes(); }

 private:
  const OfficeBooks& office_;
  std::string kind_;
  receivables::StatementWalk walk_;
  billing::CustomerFile customers_;
  std::string business_, period_, shown_period_;
  bool opened_ = false;
};

// With no lines the title is left out too, so callers need not test for an empty list first.
void list(std::ostream& out, const std::string& title, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out << title << "\n";
  for (const std::string& l : lines) out << "  " << l << "\n";
}

}  // namespace

// Gives the first fault found, or an empty text when the command line will do. mail_command leans
// on these checks: it takes words[0] and turns numbers and dates into values without testing them
// again.
std::string mail_usage_fault(const Arguments& a) {
  if (a.words.empty()) return "say what to send: bills, statements or reminders";
  const std::string& what = a.words[0];
  if (what != "bills" && what != "statements" && what != "reminders")
    return "there is no mail " + what + ": send bills, statements or reminders";
  if (a.has("dry-run") && a.value("dry-run").empty()) return "--dry-run takes a folder for the messages";
  // Standard output carries what was sent and what is left to print.
  if (a.has("to-print") && a.value("to-print") == "-")
    return "--to-print takes a file: standard output tells what was sent";
  const bool statements = what != "bills";
  // An option that has no meaning for bills is refused, not passed over in silence, so that nobody
  // believes a period or a choice of customers was applied. Everything below this block concerns
  // statements and reminders alone.
  if (!statements) {
    for (const char* o : {"from", "to", "customer", "owing", "all", "over"})
      if (a.has(o)) return std::string("--") + o + " goes with mail statements or reminders";
    if (a.words.size() > 2) return "name one capture file at most";
    return "";
  }
  if (a.has("over") && what != "reminders") return "--over goes with mail reminders";
  std::int32_t n;
  // The three answers add up as numbers: --owing with --all makes 2 and is refused, one alone
  // makes 1, and none makes 0, which leaves the request's own default choice.
  if (a.has("customer") + a.has("owing") + a.has("all") > 1) return "give one of --customer, --owing and --all";
  if (a.has("customer") && !read_number(a.value("customer"), n))
    return "--customer takes a customer number: not " + a.value("customer");
  // The words after the first are further customer numbers: with --customer 12 followed by 15 and
  // 20, 12 is the option's value and 15 and 20 stand here. Without --customer such a word has no
  // meaning and is named in the message.
  for (std::size_t i = 1; i < a.words.size(); ++i)
    if (!a.has("customer") || !read_number(a.words[i], n)) return "there is nothing to name here: " + a.words[i];
  // Zero to 9999 is accepted. The limit also means that the stoi in mail_command cannot fail.
  if (a.has("over") && (!read_number(a.value("over"), n) || n > 9999))
    return "--over takes a number of days: not " + a.value("over");
  // Each date is looked at by itself. Whether the first comes after the last can be told only in
  // mail_command, where a date left out gets its default.
  for (const char* o : {"from", "to"})
    if (std::string f = date_fault(a, o); !f.empty()) return f;
  return "";
}

// Expects arguments that mail_usage_fault found no fault in. The settings, the text, the source of
// messages and the PDF's name are all settled before the first message goes, so a fault in any of
// them ends the command with nothing sent.
int mail_command(const Arguments& a, ToolContext& c) {
  const billing::Office& office = *c.office;
  const std::string what = a.words[0];
  const std::string kind = what == "bills" ? "bill" : what == "statements" ? "statement" : "reminder";
  const bool dry_run = a.has("dry-run");
  // The folder is judged before anything else because load_template, further down, may already
  // write a file.
  if (dry_run)
    if (std::string refusal = datatools::folder_refusal(c.platform, office.data_folder(), from_current(c, a.value("dry-run")));
        !refusal.empty())
      return failed(c, kName, refusal);

  delivery::MailSettings settings;
  std::string problem;
  if (!delivery::load_mail_settings(c.platform, office.program_folder(), !dry_run, settings, problem)) {
    // A dry run sends nothing: it needs no more than the sender's address.
    if (!dry_run) return failed(c, kName, problem);
    settings.from = {business_of(office), ""};
  }
  // Serves both the dry run whose settings failed to load and the one whose settings name no
  // sender. A real run never gets this address.
  if (dry_run && settings.from.address.empty()) settings.from.address = "billing@invalid.example";
  delivery::MailTemplate text;
  bool written = false;
  if (!delivery::load_template(c.platform, office.program_folder(), kind, text, written, problem))
    return failed(c, kName, problem);
  // Goes to the error stream, as the notes and progress do, so that standard output holds the
  // report alone.
  if (written)
    c.err << "tallowby mail: wrote the message text into mail/" << kind
          << ".txt in the program folder; change it there.\n";

  delivery::SendOptions options;
  options.text = text;
  options.from = settings.from;
  options.reply_to = settings.reply_to;
  options.resend_unknown = a.has("resend-unknown");

  std::unique_ptr<delivery::Source> source;
  delivery::BillRunFiles run;
  // Stays null for bills. StatementSource keeps a reference to these books, so they are held here
  // and not inside the branch that makes them, and last until send_all is through.
  std::unique_ptr<OfficeBooks> books;
  receivables::StatementRequest q;
  // Declared at this level because q keeps its address; inside the branch it would be gone before
  // the customers are walked.
  receivables::Reminders reminders;
  // Borrowed from source, which owns the object, and null for bills. It is kept because notes() is
  // reached through StatementSource.
  StatementSource* statements = nullptr;
  if (kind == "bill") {
    const std::string capture = a.words.size() > 1 ? from_current(c, a.words[1]) : "";
    if (dos::Status s = delivery::find_bill_run(c.platform, office.program_folder(), capture, run); !s.ok())
      return failed(c, kName, s.is_not_found() && s.operation() == dos::Status::Op::kNone ? s.to_string() : s.message());
    source = std::make_unique<delivery::BillSource>(c.platform, run, office.paths().customer_file(),
                                                    business_of(office));
    // The ending after the last dot is replaced: RUN12.CAP gives RUN12-to-print.pdf, in the same
    // folder. When there is no dot, rfind gives npos and the whole name is kept.
    options.to_print_pdf = run.capture.substr(0, run.capture.rfind('.')) + "-to-print.pdf";
    options.pdf_title = "Bills to print";
  } else {
    books = std::make_unique<OfficeBooks>(c);
    q.to = books->books.today;
    // The first of last month, in two steps: with today 03/14, month_start gives 03/01, the day
    // before lies in February, and month_start of that is 02/01. January leads to December of the
    // year before in the same way.
    q.from = receivables::month_start(receivables::month_start(q.to) - 1);
    // The default first day follows today and not --to: on 03/14, --to 01/31 alone leaves 02/01 as
    // the first day and is refused below.
    if (a.has("from")) typed_date(c, a.value("from"), q.from);
    if (a.has("to")) typed_date(c, a.value("to"), q.to);
    if (q.from > q.to) return datatools::usage_error(c, kName, "--from comes after --to.");
    if (a.has("customer")) {
      q.who = receivables::StatementRequest::Who::kChosen;
      std::int32_t n;
      read_number(a.value("customer"), n);
      q.customers.push_back(n);
      // The comma makes both calls the body of the loop. The numbers were checked beforehand, so
      // the answer of read_number is not looked at; a number typed twice is put in twice.
      for (std::size_t i = 1; i < a.words.size(); ++i) read_number(a.words[i], n), q.customers.push_back(n);
    } else if (a.has("owing")) {
      q.who = receivables::StatementRequest::Who::kOwing;
    } else if (a.has("all")) {
      q.who = receivables::StatementRequest::Who::kAll;
    }
    // A reminder is a statement request with the reminder texts and the days past due added, so
    // both kinds go through the same source. Without --over the request keeps its own number of
    // days.
    if (kind == "reminder") {
      bool texts_written = false;
      if (!receivables::load_reminders(c.platform, office.program_folder(), reminders, texts_written, problem))
        return failed(c, kName, problem);
      q.reminders = &reminders;
      if (a.has("over")) q.over_days = std::stoi(a.value("over"));
    }
    auto s = std::make_unique<StatementSource>(*books, q, kind, c.platform, office.paths().customer_file(),
                                               business_of(office));
    // The plain pointer has to be taken before the move, which leaves s null.
    statements = s.get();
    source = std::move(s);
    options.to_print_pdf = office.program_folder() + "/" + what + "-to-print.pdf";
    options.pdf_title = kind == "reminder" ? "Reminders to print" : "Statements to print";
  }
  // Set after both branches have given their default, so that the check below judges the name that
  // will really be used, typed or not.
  if (a.has("to-print")) options.to_print_pdf = from_current(c, a.value("to-print"));
  // The pages to print never go over the office's own files, nor through a link.
  if (std::string refusal = output_refusal(c, options.to_print_pdf); !refusal.empty()) return failed(c, kName, refusal);

  std::unique_ptr<delivery::Transport> transport;
  // The dry run is asked first, so a complete [mail] section cannot make it send. Of the other
  // two, sendmail goes ahead of smtp when it is set.
  if (dry_run) transport = delivery::eml_transport(c.platform, from_current(c, a.value("dry-run")));
  else if (!settings.sendmail.empty())
    transport = delivery::sendmail_transport(c.platform, settings.sendmail, office.outbox_file());
  else transport = delivery::smtp_transport(settings);

  billing::SendLog log = office.send_log();
  datatools::Progress progress(c.err, c.progress);
  progress.start(dry_run ? "Writing the messages" : "Sending", source->total());
  delivery::SendSummary sum;
  // The outcome comes back in two parts: the status, and the summary of what was done up to then.
  // The report below is printed even after a failure, because messages may have gone before it.
  dos::Status s = delivery::send_all(c.platform, *source, *transport, log, dry_run, options,
                                     [&](std::int64_t n) { progress.update(n); }, sum);
  progress.finish();
  if (statements) tell_notes(c, kName, statements->notes());

  const std::string verb = dry_run ? "written to " + a.value("dry-run") : "sent through " + transport->name();
  c.out << sum.sent << (sum.sent == 1 ? " message " : " messages ") << verb << "; " << sum.refused << " refused, "
        << sum.to_print << " to print";
  // The counts of refused and to print always appear, these two only when not zero. One sent, none
  // refused, two to print and five from earlier runs read "1 message sent through ...; 0 refused,
  // 2 to print, 5 sent before."
  if (sum.already_sent) c.out << ", " << sum.already_sent << " sent before";
  if (sum.unknown) c.out << ", " << sum.unknown << " unknown";
  c.out << ".\n";
  list(c.out, "Refused:", sum.refused_lines);
  list(c.out, "Unknown: the answer never came, so they may have gone (--resend-unknown sends them again):",
       sum.unknown_lines);
  // The PDF is named only when it was written; otherwise the customers are listed without it.
  if (sum.to_print)
    list(c.out,
         "To print (no e-mail address)" +
             (sum.to_print_written ? ", their pages in " + office.shown(options.to_print_pdf) : std::string()) + ":",
         sum.to_print_lines);
  // A stopped run is explained by its stop reason, any other failure by the status, so one failure
  // never gives two messages.
  if (sum.stopped) c.err << "tallowby mail: stopped: " << sum.stop_reason << ". Run it again to send the rest.\n";
  if (!s.ok() && !sum.stopped) c.err << "tallowby mail: " << s.message() << "\n";
  // Messages sent before and pages left to print are ordinary results and do not make the run
  // fail; a refused or unknown message does, even when all the others went.
  if (!s.ok() || sum.stopped || sum.refused || sum.unknown) return datatools::kExitFailed;
  return datatools::kExitDone;
}

}  // namespace tools
