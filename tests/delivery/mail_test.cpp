/*
 * Runs the tool's mail command from start to end: bills are printed, messages go to a real local
 * SMTP server or a sendmail program, and what arrived is parsed and compared with the bills. The
 * send log in the data folder carries what one run did to the next, and many tests run the command
 * twice to see that nobody is sent a message again unasked. Others cover refusals by the server, a
 * lost connection, bad settings and templates, and output aimed at the office's own files. In each
 * office addresses are set and bills printed before any mail is sent.
 */
#include <gtest/gtest.h>

#include "mail_support.h"
#include "support/ledger_entry.h"

#include <map>

using namespace delivery_testing;
using bill_tests::who;

namespace {

// Three bills: José with an address, Ann without, Bob with one.
struct ThreeBills : MailOffice {
  std::string capture;
  // \x82 and \xA4 are é and ñ in the DOS code page 437. The literal is split before the "a"
  // because a hex escape would take it as one more digit. Amounts are in cents, so 2500 is $25.00.
  ThreeBills() : MailOffice({who("Jos\x82 Pe\xA4" "a", "Y", 2500), who("Ann Lee", "Y", 3000), who("Bob Cole", "Y", 1250)}) {
    set_emails({"jose@example.com", "", "bob@example.com"});
    capture = print_bills();
  }
  // The text of one customer's bill as the tool's own split writes it, the yardstick for
  // attachments. The first call runs the tool to make the split, which replaces office.out and
  // office.err, so check those beforehand.
  std::string bill_text(const std::string& file) {
    const std::string folder = o.folder / "split";
    if (!fs::exists(folder)) {
      EXPECT_EQ(tool({"bills", "--split", folder}), 0) << err.str();
    }
    return pdf_text(folder + "/" + file);
  }
};

TEST(MailBills, OneMessagePerCustomerWithAnAddressThroughStartTlsAndALogin) {
  ThreeBills office;
  SmtpServer server(office.o.folder / "server");
  // A server that failed to start has port -1; stopping here gives a clearer failure than a mail
  // run against it.
  ASSERT_GT(server.port(), 0);
  office.smtp_settings(server.port());
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str() << office.out.str();
  EXPECT_NE(office.out.str().find("2 messages sent through smtp://127.0.0.1"), std::string::npos) << office.out.str();
  EXPECT_NE(office.out.str().find("1 to print"), std::string::npos) << office.out.str();
  EXPECT_NE(office.out.str().find("customer 1 Ann Lee, invoice 10002"), std::string::npos) << office.out.str();

  auto messages = server.messages();
  ASSERT_EQ(messages.size(), 2u);
  // Invoice number, customer number and name. Customer 1 has no address, so 10002 is missing
  // between them.
  const char* files[] = {"10001-0-José_Peña.pdf", "10003-2-Bob_Cole.pdf"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto& m = messages[i];
    EXPECT_EQ(m["from"], "Greenway Lawn Care <billing@greenway.example>");
    EXPECT_EQ(m["reply-to"], "ann@greenway.example");
    EXPECT_EQ(m["attachment-type"], "application/pdf");
    EXPECT_EQ(m["attachment-name"], files[i]);
    EXPECT_EQ(m["attachment-encoding"], "base64");
    EXPECT_EQ(m["date-parsed"], "True");
    EXPECT_NE(m["message-id"].find("@greenway.example>"), std::string::npos) << m["message-id"];
    // The attachment entry is the path of a PDF file, which pdf_text can read like any other.
    EXPECT_EQ(pdf_text(m["attachment"]), office.bill_text(files[i])) << "the attachment is the customer's bill";
  }
  EXPECT_EQ(messages[0]["to-name"], "José Peña");
  EXPECT_EQ(messages[0]["to-address"], "jose@example.com");
  EXPECT_NE(messages[0]["raw-to"].find("=?"), std::string::npos) << "the name RFC 2047-encoded: " << messages[0]["raw-to"];
  EXPECT_EQ(messages[1]["to"], "Bob Cole <bob@example.com>");
  EXPECT_EQ(messages[0]["subject"], "Your bill 10001 from Greenway Lawn Care");
  EXPECT_NE(messages[0]["body"].find("Dear José Peña,"), std::string::npos) << messages[0]["body"];
  EXPECT_NE(messages[0]["body"].find("$25.00, due on March 15, 1995"), std::string::npos) << messages[0]["body"];

  // Ann's bill, to print: the pages of just her bill.
  const std::string to_print = office.capture.substr(0, office.capture.size() - 4) + "-to-print.pdf";
  EXPECT_EQ(pdf_text(to_print), office.bill_text("10002-1-Ann_Lee.pdf"));
  // The log: each message before it went and once answered; the default text written.
  EXPECT_EQ(count_of(office.log(), "\tsending\t"), 2u) << office.log();
  EXPECT_EQ(count_of(office.log(), "\tsent\t250 2.0.0 Ok: queued as"), 2u) << office.log();
  EXPECT_TRUE(fs::exists(office.o.folder / "mail/bill.txt"));
  // The password must not get into the log.
  EXPECT_EQ(office.log().find("s3cret"), std::string::npos);

  // Again: nothing more goes.
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str();
  EXPECT_NE(office.out.str().find("0 messages sent"), std::string::npos) << office.out.str();
  EXPECT_NE(office.out.str().find("2 sent before"), std::string::npos) << office.out.str();
  // The server's folder still holds the first run's messages, so the count stays at 2 and does not
  // drop to 0.
  EXPECT_EQ(server.messages().size(), 2u);
}

// The entries' bytes in memory, one after another, are what a ledger file holds, so no header or
// separator is added.
std::string bill_tests_entries(const std::vector<billing::LedgerEntry>& entries) {
  return std::string(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(billing::LedgerEntry));
}

// Every message a folder of server folders took, by recipient.
std::map<std::string, int> received(const std::vector<std::string>& folders) {
  std::map<std::string, int> got;
  for (const std::string& f : folders)
    for (auto& m : SmtpServer::read_messages(f)) ++got[m["to-address"]];
  return got;
}

// Four customers with addresses: the fault tests' office.
struct FourMessages : MailOffice {
  FourMessages()
      : MailOffice({who("Ann Able", "Y", 1000), who("Ben Best", "Y", 2000), who("Cy Cole", "Y", 3000),
                    who("Di Dunn", "Y", 4000)}) {
    set_emails({"ann@example.com", "ben@example.com", "cy@example.com", "di@example.com"});
    print_bills();
  }
  // The count expected when everyone got one message. Tests compare the whole map, so a missing,
  // doubled or unexpected recipient each makes them fail.
  const std::map<std::string, int> once = {
      {"ann@example.com", 1}, {"ben@example.com", 1}, {"cy@example.com", 1}, {"di@example.com", 1}};
};

TEST(MailBills, ARefusedRecipientIsToldWithTheServersWordsAndTheRunGoesOn) {
  FourMessages office;
  SmtpServer server(office.o.folder / "server", {"--refuse", "ann@example.com"});
  office.smtp_settings(server.port());
  // One refusal makes the status 1 even though the other three messages went out.
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  EXPECT_NE(office.out.str().find("3 messages sent"), std::string::npos) << office.out.str();
  EXPECT_NE(office.out.str().find("customer 0 Ann Able, invoice 10001 <ann@example.com>: 550 5.1.1 "
                                  "<ann@example.com>: Recipient address rejected: no such user here"),
            std::string::npos)
      << office.out.str();
  // Uses count and not [], which would add the recipient to the map.
  EXPECT_EQ(received({office.o.folder / "server"}).count("ann@example.com"), 0u);
  EXPECT_EQ(count_of(office.log(), "\trefused\t550 5.1.1"), 1u) << office.log();
}

// The server gone after its k-th message, for every k: the run stops at
// once, and a run against the server back again sends each message that
// had not gone, once.
TEST(MailBills, TheServerGoneAfterAnyMessageAndARerunSendsTheRestOnce) {
  // With k = 2 the first server takes Ann's and Ben's messages and drops the connection, and the
  // rerun owes only Cy's and Di's.
  for (int k = 0; k <= 3; ++k) {
    FourMessages office;
    const std::string first = office.o.folder / "first", second = office.o.folder / "second";
    // Kept outside the block, because the second server must listen on the same port: tallowby.ini
    // is not written again, and a rerun goes to the same address.
    int port;
    {
      SmtpServer server(first, {"--drop-after", std::to_string(k)});
      port = server.port();
      office.smtp_settings(port);
      // The settings already name the port, which stop() leaves without a listener, so the
      // connection itself is refused.
      if (k == 0) server.stop();  // nothing listens: unreachable from the start
      else EXPECT_EQ(office.tool({"mail", "bills"}), 1) << k;
      if (k == 0) {
        EXPECT_EQ(office.tool({"mail", "bills"}), 1);
        EXPECT_NE(office.err.str().find("stopped: the server smtp://127.0.0.1:" + std::to_string(port) +
                                        " could not be reached: Couldn't connect to server"),
                  std::string::npos)
            << office.err.str();
        // "sending" is logged only for a message about to go, so a failed connection must leave no
        // trace that could make a message unknown.
        EXPECT_EQ(office.log(), "") << "nothing was sent, nothing is logged";
      } else {
        EXPECT_NE(office.err.str().find("stopped:"), std::string::npos) << k << office.err.str();
        // One message is counted in the singular: "1 message sent", but "2 messages sent".
        EXPECT_NE(office.out.str().find(std::to_string(k) + (k == 1 ? " message sent" : " messages sent")),
                  std::string::npos)
            << k << office.out.str();
      }
    }
    // The first server has ended with its block, which frees the port for this one.
    SmtpServer again(second, {}, port);
    ASSERT_EQ(office.tool({"mail", "bills"}), 0) << k << office.err.str() << office.out.str();
    EXPECT_EQ(received({first, second}), office.once) << "k = " << k;
  }
}

// The answer to the k-th message never came: it is unknown, and sent again
// only when asked, under the same Message-ID.
TEST(MailBills, AMessageWhoseAnswerNeverCameIsUnknownAndSentAgainOnlyWhenAsked) {
  FourMessages office;
  const std::string first = office.o.folder / "first", second = office.o.folder / "second";
  int port;
  {
    // Ann's message is answered. Ben's is taken too, but the answer is held back, so the sender
    // cannot tell whether it arrived.
    SmtpServer server(first, {"--hang-after", "1"});
    port = server.port();
    office.smtp_settings(port);
    EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  }
  SmtpServer again(second, {}, port);
  // The rerun sends Cy's and Di's messages, but still gives status 1 because Ben's stays open.
  EXPECT_EQ(office.tool({"mail", "bills"}), 1) << office.err.str();
  EXPECT_NE(office.out.str().find("1 unknown"), std::string::npos) << office.out.str();
  EXPECT_NE(office.out.str().find("customer 1 Ben Best, invoice 10002 <ben@example.com>"), std::string::npos)
      << office.out.str();
  // Ann and Ben are in the first folder, Cy and Di in the second. Sending Ben's again by default
  // would have made it two.
  EXPECT_EQ(received({first, second}), office.once) << "the unknown one had gone: not again";

  ASSERT_EQ(office.tool({"mail", "bills", "--resend-unknown"}), 0) << office.err.str() << office.out.str();
  auto got = received({first, second});
  // The resend is a real second copy: one in each folder.
  EXPECT_EQ(got["ben@example.com"], 2);
  std::vector<std::string> ids;
  for (const std::string& f : {first, second})
    for (auto& m : SmtpServer::read_messages(f))
      if (m["to-address"] == "ben@example.com") ids.push_back(m["message-id"]);
  ASSERT_EQ(ids.size(), 2u);
  // The shared Message-ID marks the two copies as one and the same message for the mail programs
  // that receive them.
  EXPECT_EQ(ids[0], ids[1]);
}

// A login the server refuses stops the run at once, told with the
// server's address, the user and the server's words, never the password;
// nothing was sent, so nothing is logged as sent.
TEST(MailBills, ALoginRefusedStopsTheRunAndSaysSo) {
  ThreeBills office;
  SmtpServer server(office.o.folder / "server");
  ASSERT_GT(server.port(), 0);
  office.smtp_settings(server.port());
  // Must come after smtp_settings, which writes the right password to the same file.
  testing_support::write_file(office.password_file(), "not the password\n");
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  // Both streams are joined, because the password must show up in neither.
  const std::string said = office.err.str() + office.out.str();
  EXPECT_NE(said.find("stopped: the server smtp://127.0.0.1:" + std::to_string(server.port()) +
                      " refused the login (user billing): Login denied (the server said: 535 "),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("not the password"), std::string::npos) << said;
  EXPECT_TRUE(server.messages().empty());
  // "sending" does not contain "sent", so this search rules out only a message logged as gone.
  EXPECT_EQ(office.log().find("sent"), std::string::npos) << office.log();
}

TEST(MailSettings, APasswordOthersMayReadIsRefusedAndNoPasswordIsEverShown) {
  ThreeBills office;
  SmtpServer server(office.o.folder / "server");
  office.smtp_settings(server.port());
  ::chmod(office.password_file().c_str(), 0644);
  // Mode 0644 lets group and others read the file. The run has to stop on that before it sends
  // anything, with the command that puts it right.
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  EXPECT_NE(office.err.str().find("may be read by others (mode 0644); make it yours alone with:  chmod 600 " +
                                  office.password_file()),
            std::string::npos)
      << office.err.str();
  EXPECT_EQ(server.messages().size(), 0u);

  // Each text is wrong in one way, and `says` is the part of the error that tells which. A setting
  // with an unknown name, such as from_name, is an error and not passed over.
  struct Case {
    std::string settings;
    const char* says;
  } cases[] = {
      {"[mail]\nsmtp = smtp://mail.example.com:25\nfrom = a@example.com\n", "needs user and password_file"},
      {"[mail]\nsmtp = http://mail.example.com\nfrom = a@example.com\n", "smtp takes smtps://"},
      {"[mail]\nsmtp = smtps://mail.example.com\nuser = u\npassword = s3cret pass\nfrom = a@example.com\n",
       "the password does not stand in tallowby.ini"},
      {"[mail]\nsendmail = /usr/sbin/sendmail\n", "needs from ="},
      {"[mail]\nsendmail = sendmail\nfrom = a@example.com\n", "full path"},
      {"[mail]\nsendmail = /usr/sbin/sendmail\nfrom = Eve <eve@example.com>\nfrom_name = x\n", "no setting from_name"},
      {"[mail]\nsendmail = /usr/sbin/sendmail\nfrom = Eve <eve@example.com\n", "takes an address"},
      {"[late fees]\nfixed = 5.00\n", "no [mail] section"},
  };
  for (const Case& c : cases) {
    testing_support::write_file(office.o.folder / "tallowby.ini", c.settings);
    EXPECT_EQ(office.tool({"mail", "bills"}), 1) << c.settings;
    EXPECT_NE(office.err.str().find(c.says), std::string::npos) << c.settings << office.err.str();
    // Matters most for the case with the password in tallowby.ini: the error must name the mistake
    // without quoting the value.
    EXPECT_EQ(office.err.str().find("s3cret"), std::string::npos);
  }
  ::chmod(office.password_file().c_str(), 0600);
  // With the good settings and mode 0600 back, the same office can send, so the refusals above
  // came from the settings alone.
  office.smtp_settings(server.port());
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str();
  for (const std::string& text : {office.out.str(), office.err.str(), office.log()})
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
}

// A name, a template field or a setting with line breaks or control
// bytes in it never makes a header line of its own.
TEST(MailBills, NoNameOrFieldMakesAHeaderLine) {
  // The name carries a line break followed by what would be a Bcc header, and a control byte at
  // its end.
  MailOffice office({who("Eve\r\nBcc: all@example.com\x01", "Y", 1000)});
  office.set_emails({"eve@example.com"});
  billing::ConfigRecord config{};
  {
    std::string ini = testing_support::read_file(office.o.folder / "billing.ini");
    // billing.ini is handled as the raw bytes of a ConfigRecord, not as lines of text. Only the
    // business name is changed; the rest is written back as it was.
    std::memcpy(&config, ini.data(), sizeof config);
    dos::set_slot(config.business_name, "Greenway\nBcc: boss@example.com");
    testing_support::write_file(office.o.folder / "billing.ini", testing_support::config_bytes(config));
  }
  office.print_bills();
  SmtpServer server(office.o.folder / "server");
  office.smtp_settings(server.port());
  fs::create_directories(office.o.folder / "mail");
  // The template puts both prepared names into the subject, the header where a line break would do
  // the harm.
  testing_support::write_file(office.o.folder / "mail/bill.txt",
                              "Subject: Bill {invoice} for {name} from {business}\n\nHello {name}.\n");
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str();
  auto messages = server.messages();
  ASSERT_EQ(messages.size(), 1u);
  auto& m = messages[0];
  // The full list of header names in order, so any extra header fails the test, not just a Bcc.
  EXPECT_EQ(m["headers"], "date,from,reply-to,subject,to,message-id,mime-version,content-type") << "no Bcc";
  EXPECT_EQ(m["to-address"], "eve@example.com");
  EXPECT_EQ(m["to-name"].find('\n'), std::string::npos) << m["to-name"];
  EXPECT_EQ(m["subject"].find('\n'), std::string::npos) << m["subject"];
  // The break is taken out but the words are kept, so the text is still there as a harmless part
  // of the subject.
  EXPECT_NE(m["subject"].find("Bcc: all@example.com"), std::string::npos) << "the text stays, on its line";
  EXPECT_EQ(m["body"].find("\nBcc"), std::string::npos) << m["body"];
}

TEST(MailBills, TheTextIsTheOwnersTemplate) {
  ThreeBills office;
  SmtpServer server(office.o.folder / "server");
  office.smtp_settings(server.port());
  fs::create_directories(office.o.folder / "mail");
  // A line starting with # before the subject is a note. The misspelt field must stop the run, or
  // customers would be sent the braces as they stand.
  testing_support::write_file(office.o.folder / "mail/bill.txt", "# notes\nSubject: {invoice}\n\n{nmae}\n");
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  EXPECT_NE(office.err.str().find("{nmae} is no field"), std::string::npos) << office.err.str();
  // The blank line is what divides subject and body, so a text without it is refused.
  testing_support::write_file(office.o.folder / "mail/bill.txt", "Subject: {invoice}\nno blank line\n");
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  EXPECT_NE(office.err.str().find("line 2 is to be blank"), std::string::npos) << office.err.str();
  // The same layout with CRLF line ends, as a DOS or Windows editor saves it; the body below is
  // expected with plain line breaks.
  testing_support::write_file(office.o.folder / "mail/bill.txt",
                              "# notes\r\nSubject: Invoice {invoice}: {amount_due}\r\n\r\nPay by {due_date}, {name}.\r\n");
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str();
  auto messages = server.messages();
  ASSERT_EQ(messages.size(), 2u);
  // Bob's bill: 1250 cents on invoice 10003.
  EXPECT_EQ(messages[1]["subject"], "Invoice 10003: $12.50");
  EXPECT_EQ(messages[1]["body"], "Pay by March 15, 1995, Bob Cole.\n");
  EXPECT_EQ(server.messages().size(), 2u) << "the refused texts sent nothing";
}

TEST(MailBills, ADryRunWritesTheMessagesAndSendsNothing) {
  ThreeBills office;
  office.smtp_settings(1);  // nothing listens there: nothing may try
  ASSERT_EQ(office.tool({"mail", "bills", "--dry-run", office.o.folder / "out"}), 0) << office.err.str();
  // The folder of a dry run is read just as a server's folder is, so both can be checked by the
  // same fields.
  auto messages = SmtpServer::read_messages(office.o.folder / "out");
  ASSERT_EQ(messages.size(), 2u);
  // The kind of message, then the attachment's name with .eml for .pdf.
  EXPECT_EQ(messages[0]["file"], "bill-10001-0-José_Peña.eml");
  EXPECT_EQ(messages[0]["to-name"], "José Peña");
  EXPECT_EQ(office.log(), "") << "a dry run logs nothing";
  // Had the first dry run marked the messages as sent, this one would write none.
  ASSERT_EQ(office.tool({"mail", "bills", "--dry-run", office.o.folder / "again"}), 0) << office.err.str();
  EXPECT_EQ(SmtpServer::read_messages(office.o.folder / "again").size(), 2u) << "nothing was sent, so all again";
}

// The messages of a dry run never go into the data folder, nor the pages
// to print over one of the office's own files.
TEST(MailBills, NothingIntoTheDataFolderNorOverTheOfficesFiles) {
  ThreeBills office;
  office.smtp_settings(1);
  // Kept to show that the refused --to-print did not touch the file.
  const std::string ini = office.o.file("billing.ini"), ini_bytes = testing_support::read_file(ini);
  // The first two aim the messages at the data folder itself and at a folder inside it. The last
  // two have a good folder for the messages but a forbidden file for the pages to print.
  const struct {
    std::vector<std::string> line;
    std::string says;
  } refused[] = {
      {{"--dry-run", office.o.data("")}, office.o.data("") + " is the office's data folder"},
      {{"--dry-run", office.o.data("mail")}, office.o.data("mail") + " is inside the office's data folder"},
      {{"--dry-run", office.o.folder / "out", "--to-print", ini}, ini + " is the office's billing.ini"},
      {{"--dry-run", office.o.folder / "out", "--to-print", office.o.data("p.pdf")},
       office.o.data("p.pdf") + " is in the office's data folder"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> line = {"mail", "bills"};
    line.insert(line.end(), c.line.begin(), c.line.end());
    EXPECT_EQ(office.tool(line), 1) << c.says;
    EXPECT_NE(office.err.str().find(c.says), std::string::npos) << office.err.str();
    // The folder "out" must be missing as well: in the last two cases it was allowed, so its
    // absence shows that all targets are checked before anything is written.
    EXPECT_FALSE(fs::exists(office.o.data("mail")) || fs::exists(office.o.data("p.pdf")) ||
                 fs::exists(office.o.folder / "out"));
    EXPECT_EQ(testing_support::read_file(ini), ini_bytes);
  }
}

// sendmail -t -oi: a stand-in records what it is given; then msmtp, a real
// one, against the test server.
TEST(MailBills, ThroughTheSystemsSendmail) {
  ThreeBills office;
  const std::string record = office.o.folder / "recorded";
  fs::create_directories(record);
  const std::string stand_in = office.o.folder / "sendmail";
  // The script counts the files in the folder before it writes its own, so names never clash: the
  // first call finds none and writes args and 0.eml, the second finds those two and writes 2.eml.
  testing_support::write_file(stand_in, "#!/bin/sh\nn=$(ls '" + record + "' | wc -l)\necho \"$@\" > '" + record +
                                            "/args'\ncat > '" + record + "/'$n.eml\nexit 0\n");
  ::chmod(stand_in.c_str(), 0755);
  testing_support::write_file(office.o.folder / "tallowby.ini",
                              "[mail]\nsendmail = " + stand_in + "\nfrom = Greenway <billing@greenway.example>\n");
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str() << office.out.str();
  // The script overwrites args on each call, so this is the last call's command line.
  EXPECT_EQ(testing_support::read_file(record + "/args"), "-t -oi\n");
  auto messages = SmtpServer::read_messages(record);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["to-name"], "José Peña");
  // A sendmail program gives no server answer, so the log records its path and exit status
  // instead.
  EXPECT_EQ(count_of(office.log(), "\tsent\t" + stand_in + " ended with status 0"), 2u) << office.log();
  EXPECT_FALSE(fs::exists(office.o.data("MAILOUT.EML")));

  // A stand-in that says no such user: refused, and the run goes on.
  testing_support::write_file(stand_in, "#!/bin/sh\ncat > /dev/null\nexit 67\n");
  // Without the log the tool no longer knows that both messages went, so it tries them again. The
  // script now ends with 67, which sysexits.h calls EX_NOUSER, after reading its input to the end.
  fs::remove(office.o.data("SENDLOG.TXT"));
  EXPECT_EQ(office.tool({"mail", "bills"}), 1);
  EXPECT_NE(office.out.str().find("0 messages sent through " + stand_in + "; 2 refused"), std::string::npos)
      << office.out.str();

  // msmtp, as an office would set it up, against the server.
  SmtpServer server(office.o.folder / "server");
  // The same port, login and certificate as the tool's own SMTP settings, this time in msmtp's
  // format.
  const std::string conf = office.o.folder / "msmtprc";
  testing_support::write_file(conf, "account default\nhost 127.0.0.1\nport " + std::to_string(server.port()) +
                                        "\ntls on\ntls_starttls on\ntls_trust_file " + Certificate::get().cert +
                                        "\nauth on\nuser billing\npassword s3cret pass\nfrom billing@greenway.example\n");
  ::chmod(conf.c_str(), 0600);
  // The wrapper keeps the path that tallowby.ini names and passes the tool's arguments on, adding
  // only the configuration file.
  testing_support::write_file(stand_in, "#!/bin/sh\nexec msmtp --file='" + conf + "' \"$@\"\n");
  // The refused messages are in the log by now; removing it starts the run afresh.
  fs::remove(office.o.data("SENDLOG.TXT"));
  ASSERT_EQ(office.tool({"mail", "bills"}), 0) << office.err.str() << office.out.str();
  messages = server.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["to"], "Bob Cole <bob@example.com>");
  // The PDF must come through a real mail program unchanged in its text.
  EXPECT_EQ(pdf_text(messages[1]["attachment"]), office.bill_text("10003-2-Bob_Cole.pdf"));
}

// Statements and reminders are one more kind of the same sender.
TEST(MailStatements, StatementsAndRemindersGoTheSameWay) {
  ThreeBills office;
  // Bob has owed $40.00 since November.
  testing_support::write_file(office.o.data("94000002.HIS"),
                              bill_tests_entries({testing_support::entry("11/02/94", "Lawn Care for November", 4000, 0, 4000)}));
  // The ledger files are named by year and customer: 94000002 is customer 2 in 1994. The new year
  // opens with the 4000 cents carried over, so the debt keeps standing in 1995.
  testing_support::write_file(office.o.data("95000002.HIS"),
                              bill_tests_entries({testing_support::entry("01/01/95", "Balance carried forward from 94", 0, 0, 4000)}));
  SmtpServer server(office.o.folder / "server");
  office.smtp_settings(server.port());
  ASSERT_EQ(office.tool({"mail", "statements", "--all"}), 0) << office.err.str() << office.out.str();
  auto messages = server.messages();
  // José and Bob. Ann has no address, so her statement goes into the file of pages to print.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["subject"], "Your statement of account from Greenway Lawn Care");
  // The period runs from the start of the year to the office's date, February 14, 1995.
  EXPECT_NE(messages[0]["body"].find("01/01/95 to 02/14/95"), std::string::npos) << messages[0]["body"];
  const std::string text = pdf_text(messages[1]["attachment"]);
  EXPECT_NE(text.find("Opening balance"), std::string::npos) << text;
  EXPECT_NE(text.find("Bob Cole"), std::string::npos) << text;
  EXPECT_NE(office.out.str().find("customer 1 Ann Lee, statement 01/01/95 to 02/14/95"), std::string::npos)
      << office.out.str();
  EXPECT_TRUE(fs::exists(office.o.folder / "statements-to-print.pdf"));
  ASSERT_EQ(office.tool({"mail", "statements", "--all"}), 0);
  // Statements are remembered by period, so the same command on the same date sends nothing more.
  EXPECT_EQ(server.messages().size(), 2u) << "a period's statement goes once";

  ASSERT_EQ(office.tool({"mail", "reminders"}), 0) << office.err.str() << office.out.str();
  messages = server.messages();
  // The folder adds up over all runs: two statements and now one reminder, which is therefore at
  // index 2. Having been sent a statement does not keep Bob from getting the reminder.
  ASSERT_EQ(messages.size(), 3u) << "only Bob is over 30 days";
  EXPECT_EQ(messages[2]["to-address"], "bob@example.com");
  EXPECT_NE(messages[2]["subject"].find("is past due"), std::string::npos) << messages[2]["subject"];
  // --over goes with reminders only. With bills or statements, as with an unknown kind such as
  // "letters", it is a usage error with status 2.
  EXPECT_EQ(office.tool({"mail", "bills", "--over", "30"}), 2);
  EXPECT_EQ(office.tool({"mail", "statements", "--over", "30"}), 2);
  EXPECT_EQ(office.tool({"mail", "letters"}), 2);
  // Standard output tells what was sent: the pages to print go to a file.
  EXPECT_EQ(office.tool({"mail", "reminders", "--to-print", "-"}), 2);
  // None of the refused command lines may have sent anything, so the count is still the two
  // statements and one reminder.
  EXPECT_EQ(server.messages().size(), 3u);
  EXPECT_FALSE(fs::exists(office.o.folder / "-"));
}

}  // namespace
