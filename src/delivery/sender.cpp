/*
 * Takes messages one by one from a source, has worker threads render and compose them, and sends
 * them in the source's order on the calling thread. The send log, read once at the start, decides
 * which were sent before and which have an unknown outcome. Around each real sending the log gets
 * one entry before the outcome is known and, unless that stays unknown, another after it.
 * Customers without an email address have their pages gathered into one PDF to print. A dry run
 * takes the same path but writes nothing to the log.
 */
#include "delivery/sender.h"

#include <map>
#include <memory>
#include <optional>

#include "delivery/bill_pdfs.h"
#include "dos/cp437.h"
#include "dos/ordered_work.h"
#include "pdf/pdf_file.h"
#include "stores/printed.h"

namespace delivery {

// An amount below zero is marked as credit with CR behind it; an empty text stands for nothing
// owed and returns before that mark.
std::string amount_due_text(std::int64_t cents) {
  std::string t = billing::amount_text(cents);
  if (t.empty()) return "$0.00";
  return cents < 0 ? t + " CR" : t;
}

namespace {

// A message as the threads get it and give it back: rendered and composed
// there (no platform call: the date is the giver's), sent in order here.
struct Work {
  Outgoing out;
  MessageParts parts;
  std::string message;  // composed
  dos::Status rendered;
  // When false the thread passes the work through untouched, so that skipped and printed customers
  // still keep their place in the order.
  bool render = false;
};

// Bounds how many messages, with their pages and PDFs, are held in memory at once.
constexpr std::size_t kAhead = 16;

std::string listed(const Outgoing& o) {
  return "customer " + std::to_string(o.key.customer) + " " + o.name + (o.what.empty() ? "" : ", " + o.what);
}

}  // namespace

dos::Status send_all(dos::Platform& p, Source& source, Transport& transport, billing::SendLog& log, bool dry_run,
                     const SendOptions& options, const std::function<void(std::int64_t)>& progress,
                     SendSummary& summary) {
  summary = SendSummary{};
  std::map<billing::SendKey, billing::SendEntry> logged;
  if (dos::Status s = log.read(logged); !s.ok()) return s;
  if (!dry_run)
    if (dos::Status s = log.open(); !s.ok()) return s;

  const bool crlf = transport.crlf();
  // The codes, the document set and the paper are shared by all the threads by reference, so they
  // are declared before work and thereby outlive it.
  pdf::CodeSet codes;
  if (dos::Status s = source.expected_codes(codes); !s.ok()) return s;
  pdf::DocumentSet documents(codes);
  const pdf::Paper paper = pdf::system_paper();
  dos::OrderedWork<Work, Work> work(dos::spare_threads(4), [&options, crlf, &documents, &paper](Work& w) {
    if (w.render) {
      w.rendered = render_pdf_of(w.out.printed, w.out.pdf_name, w.parts.attachment, &documents, &paper);
      w.out.printed.clear();
      if (w.rendered.ok()) {
        const MailTemplate filled = fill_template(options.text, w.out.fields);
        MessageParts& m = w.parts;
        m.from = options.from;
        m.reply_to = options.reply_to;
        m.to = {w.out.name, w.out.email};
        m.subject = filled.subject;
        m.body = filled.body;
        m.attachment_name = w.out.pdf_name;
        // An id is already there when a message of unknown outcome is sent again; only a new
        // message draws one.
        if (m.message_id.empty()) m.message_id = new_message_id(w.out.key.kind, w.out.key.customer, m.from.address);
        w.message = compose_message(m, crlf);
        // The composed message holds the PDF in base64 by now, so the raw copy is let go while the
        // work waits its turn.
        m.attachment.clear();
      }
    }
    return std::move(w);
  });
  std::unique_ptr<pdf::StreamedPdfFile> to_print;
  bool source_done = false;
  std::int64_t looked_at = 0;
  std::size_t in_flight = 0;
  dos::Status failure;

  // Only marks the summary; the loop ends when it next tests stopped. When the transport asks for
  // the stop, failure stays ok and the reason is told by the summary alone.
  auto stop = [&](const std::string& why) {
    summary.stopped = true;
    summary.stop_reason = why;
  };

  while (!summary.stopped) {
    // Keep the renderers a few messages ahead.
    while (!source_done && in_flight < kAhead) {
      Work w;
      if (dos::Status s = source.next(w.out, source_done); !s.ok()) {
        // A source that fails ends the filling, not the run: messages already given to the threads
        // are still sent, and the failure is returned at the end.
        failure = s;
        source_done = true;
        break;
      }
      if (source_done) break;
      auto it = logged.find(w.out.key);
      const bool sent = it != logged.end() && it->second.state == billing::SendState::kSent;
      const bool unknown = it != logged.end() && it->second.state == billing::SendState::kSending;
      // A message logged as sent is not rendered, nor is one left at kSending unless
      // resend_unknown asks for it. Refused and not-sent entries do not hold it back, so those are
      // tried again.
      w.render = !w.out.email.empty() && !sent && !(unknown && !options.resend_unknown);
      // Pages of a skipped message are of no more use, but those of a customer without an address
      // are kept for the PDF to print.
      if (!w.render && !w.out.email.empty()) w.out.printed.clear();
      if (w.render) {
        w.parts.date = static_cast<long long>(p.now());
        // Sent again: the same Message-ID as the first time, without the log's brackets.
        if (unknown) {
          std::string id = it->second.message_id;
          if (id.size() > 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
          w.parts.message_id = id;
        }
      }
      work.give(std::move(w));
      ++in_flight;
    }
    // Nothing in flight after the filling means the source is done, so this is the normal end.
    if (in_flight == 0) break;
    Work w = work.take();
    --in_flight;
    ++looked_at;
    if (progress) progress(looked_at);
    Outgoing& o = w.out;
    if (o.email.empty()) {
      // Those without an address: their pages into the PDF to print, as they come.
      if (!to_print) {
        pdf::PdfOptions po;
        po.paper = pdf::system_paper();
        po.title = options.pdf_title;
        to_print = std::make_unique<pdf::StreamedPdfFile>(p, options.to_print_pdf, po);
      }
      to_print->feed(o.printed.data(), o.printed.size());
      ++summary.to_print;
      summary.to_print_lines.push_back(listed(o));
      continue;
    }
    // These tests must agree with the choice of w.render above: a message that got past them
    // without being rendered would be sent empty.
    auto it = logged.find(o.key);
    if (it != logged.end() && it->second.state == billing::SendState::kSent) {
      ++summary.already_sent;
      continue;
    }
    const bool unknown = it != logged.end() && it->second.state == billing::SendState::kSending;
    if (unknown && !options.resend_unknown) {
      ++summary.unknown;
      summary.unknown_lines.push_back(listed(o) + " <" + o.email + ">, " + it->second.when);
      continue;
    }
    // One PDF that cannot be made stops the whole run, not just this customer's message.
    if (!w.rendered.ok()) {
      failure = w.rendered;
      stop("the PDF for " + listed(o) + " could not be made: " + w.rendered.to_string());
      break;
    }

    const MessageParts& m = w.parts;
    const std::string& bytes = w.message;

    billing::SendEntry entry;
    entry.key = o.key;
    entry.message_id = "<" + m.message_id + ">";
    bool committed = false;
    dos::Status log_failure;
    // Handed to the transport to call during send; false says the entry could not be written.
    // Should the program die after it, the next run finds kSending and counts the message as
    // unknown rather than sending it a second time unasked.
    auto commit = [&]() {
      if (dry_run) return true;
      entry.when = billing::send_log_time(p.local_time(p.now()));
      entry.state = billing::SendState::kSending;
      entry.answer.clear();
      log_failure = log.append(entry, true);
      committed = log_failure.ok();
      return committed;
    };
    // The name drops the PDF's extension: kind bill and 12.pdf give bill-12.eml.
    Envelope e{options.from.address, o.email, o.key.kind + "-" + o.pdf_name.substr(0, o.pdf_name.rfind('.')) + ".eml"};
    Answer a = transport.send(e, bytes, commit);

    // An unknown outcome is not logged, so the kSending entry stays the last word on it. A refusal
    // is logged even when it came before commit; a message not sent and never committed leaves no
    // trace.
    if (!dry_run && (committed || a.kind == Answer::Kind::kRefused) && a.kind != Answer::Kind::kUnknown) {
      entry.when = billing::send_log_time(p.local_time(p.now()));
      entry.state = a.kind == Answer::Kind::kSent      ? billing::SendState::kSent
                    : a.kind == Answer::Kind::kRefused ? billing::SendState::kRefused
                                                       : billing::SendState::kNotSent;
      entry.answer = a.text;
      if (dos::Status s = log.append(entry, false); !s.ok()) {
        failure = s;
        stop("the send log " + log.path() + " could not be written (" + s.to_string() + ")");
      }
    }
    switch (a.kind) {
      case Answer::Kind::kSent: ++summary.sent; break;
      case Answer::Kind::kRefused:
        ++summary.refused;
        summary.refused_lines.push_back(listed(o) + " <" + o.email + ">: " + a.text);
        break;
      case Answer::Kind::kUnknown:
        ++summary.unknown;
        summary.unknown_lines.push_back(listed(o) + " <" + o.email + ">: " + a.text);
        break;
      case Answer::Kind::kNotSent:
        // Without a stop this message alone failed and is counted with the refused; with one, the
        // reason goes to stop_reason below and no count changes.
        if (!a.stop) {
          summary.refused_lines.push_back(listed(o) + " <" + o.email + ">, not sent for now: " + a.text);
          ++summary.refused;
        }
        break;
    }
    // A log that failed comes before the transport's own reason, since the transport's answer may
    // only follow from commit returning false.
    if (!log_failure.ok()) {
      failure = log_failure;
      stop("the send log " + log.path() + " could not be written (" + log_failure.to_string() +
           "); nothing more was sent");
    } else if (a.stop && !summary.stopped) {
      stop(a.text);
    }
  }
  // Reached after a stop as well, so that what was appended is synced before the log closes. An
  // earlier failure is kept over a later one.
  if (!dry_run) {
    dos::Status synced = log.sync();
    log.close();
    if (failure.ok() && !synced.ok()) failure = synced;
  }
  // Finished even when the run stopped, so the pages fed so far still make a PDF; with no customer
  // to print for, there is none to finish.
  if (to_print) {
    dos::Status s = to_print->finish();
    summary.to_print_written = s.ok();
    if (failure.ok() && !s.ok()) failure = s;
  }
  return failure;
}

}  // namespace delivery
