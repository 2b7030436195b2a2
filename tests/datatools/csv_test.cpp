// Code page 437 <-> UTF-8 and the CSV writer and reader.
#include <gtest/gtest.h>

#include <cstring>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"

namespace datatools {
namespace {

// Covers 223 bytes, 0x20 to 0xFF without 0x7F. The way back can only match if no two bytes share a
// character. The loop counts in an int because an unsigned char could never pass 0xFF to end it.
TEST(Cp437Text, EveryPrintableByteComesBackFromUtf8) {
  std::string all;
  for (int b = 0x20; b <= 0xFF; ++b)
    if (b != 0x7F) all.push_back(static_cast<char>(b));
  std::string utf8 = cp437_to_utf8(all);
  Cp437Text back = utf8_to_cp437(utf8);
  ASSERT_TRUE(back.ok) << back.culprit;
  EXPECT_EQ(back.text, all);
}

TEST(Cp437Text, KnownCharacters) {
  EXPECT_EQ(cp437_to_utf8("Caf\x82 \xA4 \xC4\xB3"), "Café ñ ─│");
  Cp437Text t = utf8_to_cp437("Müller Peña");
  ASSERT_TRUE(t.ok);
  // The literal is split after \xA4 because a hex escape takes every hex digit that follows, and
  // the "a" would be read as part of it.
  EXPECT_EQ(t.text, "M\x81ller Pe\xA4" "a");
}

// The forms' rule: a letter the code page lacks is its plain letter.
TEST(Cp437Text, LettersTheCodePageLacksAreTheirPlainLetters) {
  // Á and Ł are not in code page 437 and become A and L, and the en dash becomes a hyphen; é is in
  // it and stays itself, as byte 0x82.
  Cp437Text t = utf8_to_cp437("\xC3\x81ngel \xC5\x81ukasz \xE2\x80\x93 Caf\xC3\xA9");
  ASSERT_TRUE(t.ok) << t.culprit;
  EXPECT_EQ(t.text, "Angel Lukasz - Caf\x82");
}

// Two kinds of refusal are kept apart. A well-formed character that cannot be stored is handed
// back whole as the culprit, tab and line break included; bytes that are not UTF-8 set bad_utf8
// and leave the culprit empty.
TEST(Cp437Text, RefusesWhatARecordCannotHold) {
  struct Case {
    const char* name;
    std::string utf8;
    bool bad_utf8;
    std::string culprit;
  } cases[] = {
      {"snowman", "Snow \xE2\x98\x83 man", false, "\xE2\x98\x83"},
      {"euro", "5 \xE2\x82\xAC", false, "\xE2\x82\xAC"},
      {"tab", "a\tb", false, "\t"},
      {"line break", "a\nb", false, "\n"},
      {"latin-1 byte", "Caf\xE9", true, ""},
      {"overlong slash", "\xC0\xAF", true, ""},
      {"surrogate", "\xED\xA0\x80", true, ""},
      {"cut short", "Caf\xC3", true, ""},
  };
  for (const Case& c : cases) {
    Cp437Text t = utf8_to_cp437(c.utf8);
    EXPECT_FALSE(t.ok) << c.name;
    EXPECT_EQ(t.bad_utf8, c.bad_utf8) << c.name;
    EXPECT_EQ(t.culprit, c.culprit) << c.name;
  }
}

// Blanks at either end of a field, empty fields and line breaks inside quotes must all survive the
// round trip.
TEST(Csv, RowsComeBackFieldForField) {
  std::vector<std::vector<std::string>> rows = {
      {"name", "comments", "monthly charge"},
      {"Caf\xC3\xA9 Ren\xC3\xA9", "says \"hi\", twice", "25.00"},
      {"", "line one\nline two", ""},
      {"a,b", "\"", ",,"},
      {"trailing blank ", " leading", "x"},
  };
  std::string text;
  for (const auto& r : rows) append_csv_row(text, r);
  CsvResult back = parse_csv(text);
  ASSERT_TRUE(back.ok) << back.error;
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(back.rows[i].fields, rows[i]) << "row " << i;
  // The row after a field of two lines begins two lines further on.
  EXPECT_EQ(back.rows[3].line, 5);
}

// Only a field with a comma, a quote or a line break is put in quotes, and a quote inside is
// doubled. The empty last field leaves nothing but the comma before the CR LF.
TEST(Csv, WritesRfc4180) {
  std::string text;
  append_csv_row(text, {"plain", "with, comma", "with \"quote\"", "two\nlines", ""});
  EXPECT_EQ(text, "plain,\"with, comma\",\"with \"\"quote\"\"\",\"two\nlines\",\r\n");
}

// An apostrophe is added when the first character after any leading apostrophes is =, +, -, @, a
// tab or a CR, and reading takes one off by the same test. So a typed '=1 must become ''=1, or it
// would come back as =1, while 'x is left alone both ways.
TEST(Csv, AFormulaCellIsWrittenAsTextAndReadBackAsTyped) {
  struct Case {
    std::string typed, cell;
  } cases[] = {
      {"=1+1", "'=1+1"},      {"+1", "'+1"},          {"-x", "'-x"},   {"@A1", "'@A1"},
      {"\t=1+1", "'\t=1+1"},  {"\r=1+1", "'\r=1+1"},  {"'=1", "''=1"}, {"''-1", "'''-1"},
      {"'", "'"},             {"'x", "'x"},           {"a=b", "a=b"},  {"", ""},
      {" =1", " =1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spreadsheet_text(c.typed), c.cell) << c.typed;
    EXPECT_EQ(typed_text(c.cell), c.typed) << c.cell;
  }
}

// A final line end adds no row, but an empty line between others is a row of one empty field. A CR
// LF inside quotes is read as a single line feed.
TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"CR", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
      {"no final line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"byte order mark", "\xEF\xBB\xBFname\r\n", {{"name"}}},
      {"empty last field", "a,\r\n", {{"a", ""}}},
      {"CR LF inside quotes", "\"x\r\ny\",z\r\n", {{"x\ny", "z"}}},
      {"quote inside a bare field", "5\" pipe,x\n", {{"5\" pipe", "x"}}},
      {"empty line between", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    CsvResult r = parse_csv(c.text);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    ASSERT_EQ(r.rows.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(r.rows[i].fields, c.rows[i]) << c.name;
  }
}

TEST(Csv, ReadsRowByRowFromASourceInAnyPieces) {
  const std::string text = "\xEF\xBB\xBFname,\"two\r\nlines\"\r\n\"a \"\"q\"\"\",b\rc,d\n,\r\n";
  CsvResult whole = parse_csv(text);
  ASSERT_TRUE(whole.ok) << whole.error;
  ASSERT_EQ(whole.rows.size(), 4u);
  // A byte at a time: every CR LF, quote pair and the mark split across reads.
  std::size_t at = 0;
  // The source returns the number of bytes it put in the buffer, 0 at the end and a negative
  // number on failure.
  CsvReader one([&](char* buffer, std::size_t) -> long {
    if (at == text.size()) return 0;
    buffer[0] = text[at++];
    return 1;
  });
  std::size_t n = 0;
  for (CsvRow row; one.next(row); ++n) {
    ASSERT_LT(n, whole.rows.size());
    EXPECT_EQ(row.fields, whole.rows[n].fields) << n;
    EXPECT_EQ(row.line, whole.rows[n].line) << n;
  }
  // next returns false at the end and on a fault alike, so the loop's end alone does not show that
  // all was read.
  EXPECT_FALSE(one.failed()) << one.error();
  EXPECT_EQ(n, whole.rows.size());
}

TEST(Csv, ARowPastItsLimitOrAFailedReadIsAFault) {
  std::string huge = "name\r\nAnn\r\n\"" + std::string(kMostRowBytes + 1, 'x') + "\"\r\nBob\r\n";
  CsvResult r = parse_csv(huge);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error_line, 3);
  EXPECT_EQ(r.error, "a row longer than 1 MB");
  // The text is only about a thirty-second of the limit, so it is refused only if each empty field
  // counts for more than its comma.
  EXPECT_FALSE(parse_csv("a" + std::string(kMostRowBytes / 32, ',') + "\r\n").ok) << "empty fields cost too";

  int calls = 0;
  CsvReader failing([&](char* buffer, std::size_t) -> long {
    if (calls++ > 0) return -1;
    std::memcpy(buffer, "a,b\r\nc", 6);
    return 6;
  });
  CsvRow row;
  EXPECT_TRUE(failing.next(row));
  EXPECT_FALSE(failing.next(row));
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(failing.error(), "the file could not be read");
  EXPECT_EQ(failing.error_line(), 2);
}

TEST(Csv, FaultsNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
  } cases[] = {
      {"never closed", "a\nb\n\"open,\nmore\n", 3},
      {"text after the closing quote", "a\n\"one\ntwo\"x,y\n", 3},
  };
  for (const Case& c : cases) {
    CsvResult r = parse_csv(c.text);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error_line, c.line) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace datatools
