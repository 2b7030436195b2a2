// The workbook reader: cells as a spreadsheet shows them, the sheet found
// as the package names it, and every hostile workbook refused at its limit.
#include <gtest/gtest.h>

#include <functional>

#include "datatools/xlsx_reader.h"
#include "support/fixture.h"
#include "support/temp_folder.h"
#include "zip_parts.h"

namespace datatools {
namespace {

using datatools_testing::Parts;
using datatools_testing::relationship;
using datatools_testing::rels_xml;
using datatools_testing::sheet_xml;
using datatools_testing::strings_xml;
using datatools_testing::workbook_parts;
using datatools_testing::workbook_xml;
using datatools_testing::zip_of;

// What the tests look at, copied out of the reader, since the reader, its file and the folder are
// gone when read_workbook returns.
struct Read {
  std::vector<CsvRow> rows;
  std::string error;
  // 0 when the fault is not laid to a row.
  int error_line = 0;
  std::size_t strings_held = 0;
};

Read read_workbook(const std::string& bytes, const XlsxLimits& limits = {}) {
  testing_support::TempFolder t;
  testing_support::write_file(t / "book.xlsx", bytes);
  testing_support::TestPlatform p;
  auto file = p.open(t / "book.xlsx", dos::kRead).value();
  // The reader is given the file itself and not a copy, so the file is declared before it and
  // outlives it.
  XlsxReader reader(*file, limits);
  Read r;
  // next gives false both at the end of the sheet and at a fault, so only error() afterwards tells
  // the two apart. Rows read before a fault are kept.
  for (CsvRow row; reader.next(row);) r.rows.push_back(row);
  r.error = reader.error();
  r.error_line = reader.error_line();
  r.strings_held = reader.strings_held();
  return r;
}

// An empty type leaves the t attribute out, which makes it a number cell. The inner text goes in
// as it is, so a caller has to escape it as XML first.
std::string cell(const std::string& ref, const std::string& type, const std::string& inner) {
  return "<c r=\"" + ref + "\"" + (type.empty() ? "" : " t=\"" + type + "\"") + ">" + inner + "</c>";
}

TEST(XlsxReader, ReadsTheCellsAsASpreadsheetShowsThem) {
  // Cells of type s name these by their place, counted from 0. In the second one the escaped
  // carriage return and the line feed after it come out as a single line end.
  const std::string strings = strings_xml(
      "<si><t>Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m</t></si>"
      // Rich text's runs joined; a phonetic run is no part of the text.
      "<si><r><rPr><b/></rPr><t>12 Elm</t></r><r><t xml:space=\"preserve\"> Street_x000D_\nApt 4</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si>"
      "<si><t>02134</t></si>");
  // Each kind of cell once. The formula cell shows its stored value, 42.5x, and is not worked out;
  // the zip kept as a string holds its leading zero, while the number 2134 beside it has none to
  // show.
  const std::string rows =
      "<row r=\"1\">" + cell("A1", "s", "<v>0</v>") + cell("C1", "s", "<v>1</v>") + "</row>"
      "<row r=\"2\"/>"  // no cell: passed over
      "<row r=\"4\">" + cell("A4", "", "<v>42.5</v>") + cell("B4", "", "<v>0.30000000000000004</v>") +
      cell("C4", "", "<v>2134</v>") + cell("D4", "s", "<v>2</v>") + cell("E4", "b", "<v>1</v>") +
      cell("F4", "str", "<f>A4&amp;\"x\"</f><v>42.5x</v>") + cell("G4", "inlineStr", "<is><t>inline &amp; more</t></is>") +
      cell("H4", "e", "<v>#N/A</v>") + cell("I4", "", "<v>1.5E-3</v>") + "</row>"
      // Cells without a reference follow the one before.
      "<row>" + "<c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>b</t></is></c>" + "</row>";
  Read r = read_workbook(zip_of(workbook_parts(sheet_xml(rows), strings)));
  ASSERT_EQ(r.error, "");
  // Four row elements but three rows, as the one without cells is left out.
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0].line, 1);
  // B1 is not in the sheet at all; an empty field fills its place so that C1 stays the third.
  EXPECT_EQ(r.rows[0].fields,
            (std::vector<std::string>{"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "", "12 Elm Street\nApt 4"}));
  // The sheet's own row number and not a count: the second row given is row 4.
  EXPECT_EQ(r.rows[1].line, 4);
  // Numbers are rounded as they are shown: 0.30000000000000004 becomes 0.3, and 1.5E-3 is written
  // out as 0.0015.
  EXPECT_EQ(r.rows[1].fields, (std::vector<std::string>{"42.5", "0.3", "2134", "02134", "TRUE", "42.5x",
                                                         "inline & more", "#N/A", "0.0015"}));
  // This row has no number of its own, so it comes after row 4 as row 5.
  EXPECT_EQ(r.rows[2].line, 5);
  EXPECT_EQ(r.rows[2].fields, (std::vector<std::string>{"a", "b"}));
}

// None of the usual part names are there to guess at, so the reader has to go from the root's
// relationships to the workbook and from its relationships to the sheet.
TEST(XlsxReader, TakesTheFirstVisibleWorksheetAsThePackageNamesIt) {
  // The parts in another order and other places, named from the root; a
  // hidden sheet and a chart sheet come first.
  Parts parts = {
      {"xl/sheets/second.xml", sheet_xml("<row r=\"1\">" + cell("A1", "inlineStr", "<is><t>shown</t></is>") + "</row>")},
      {"xl/sheets/first.xml", sheet_xml("<row r=\"1\">" + cell("A1", "inlineStr", "<is><t>hidden</t></is>") + "</row>")},
      {"xl/_rels/book.xml.rels",
       rels_xml(relationship("r1", "worksheet", "/xl/sheets/first.xml") + relationship("r2", "chartsheet", "c.xml") +
                relationship("r3", "worksheet", "./sheets/../sheets/second.xml"))},
      {"xl/book.xml", workbook_xml("<sheet name=\"Old\" sheetId=\"1\" state=\"hidden\" r:id=\"r1\"/>"
                                   "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"r2\"/>"
                                   "<sheet name=\"New\" sheetId=\"3\" r:id=\"r3\"/>")},
      {"_rels/.rels", rels_xml(relationship("rId1", "officeDocument", "/xl/book.xml"))},
  };
  // The last target is taken from the workbook's folder: xl/ and ./sheets/../sheets/second.xml
  // make xl/sheets/second.xml. The chart sheet's c.xml is not in the package, so it must be passed
  // over without being opened.
  Read r = read_workbook(zip_of(parts));
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].fields, std::vector<std::string>{"shown"});
}

// Each case is one package and the words its refusal must hold. The limits are made small so that
// a few megabytes are enough to pass them.
TEST(XlsxReader, RefusesAHostileWorkbookAtItsLimit) {
  const std::string good_sheet = sheet_xml("<row r=\"1\">" + cell("A1", "s", "<v>0</v>") + "</row>");
  const std::string good_strings = strings_xml("<si><t>name</t></si>");
  // A sound workbook with one part replaced, so that the fault under test is the only one. A name
  // that is not among the parts changes nothing, and the case then fails for want of its message.
  auto with = [&](const std::string& part, const std::string& bytes) {
    Parts parts = workbook_parts(good_sheet, good_strings);
    for (auto& p : parts)
      if (p.first == part) p.second = bytes;
    return zip_of(parts);
  };
  // Ten letters in a, 100 in b, 1000 in c and 10,000 in d make 100,000 from ten of &d; in the
  // text. The refusal is to come at the declaration, before any of it is unfolded.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<sst><si><t>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</t></si></sst>";
  std::string deep;
  // A hundred elements opened and none closed: the depth must be refused at 32, before the missing
  // ends are noticed.
  for (int i = 0; i < 100; ++i) deep += "<x>";
  std::string many_strings;
  // The text comes to 1,028,890 bytes, a little under the budget of 1,048,576, so the case expects
  // more than the text to be counted. With its tags the part is about 1.67 MB, below the 2 MB for
  // a part, so that limit does not answer first.
  for (int i = 0; i < 40000; ++i) many_strings += "<si><t>customer name number " + std::to_string(i) + "</t></si>";

  XlsxLimits small;
  // Larger than the 3 MB tag and the 2 MB cell in the cases below, so those two meet their own
  // limits and not the sheet's.
  small.most_sheet = 4 << 20;
  small.most_strings_held = 1 << 20;
  small.most_strings_part = 2 << 20;
  small.most_token = 1 << 20;
  small.most_entries = 20;
  Parts many_parts = workbook_parts(good_sheet, good_strings);
  // With the six parts of the workbook that makes 36, against a limit of 20.
  for (int i = 0; i < 30; ++i) many_parts.push_back({"docProps/p" + std::to_string(i) + ".xml", "<p/>"});
  Parts twice = workbook_parts(good_sheet, good_strings);
  // The second copy has the same bytes, so it is the name given twice that is refused and not a
  // difference between the two.
  twice.push_back({"xl/worksheets/sheet1.xml", good_sheet});

  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
    // The row that the error must name; it stays 0 in the cases where no single row is named.
    int row = 0;
  } cases[] = {
      // 64 MB of blanks in a sheet that packs into a few hundred kilobytes.
      {"zip bomb", with("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + std::string(64 << 20, ' ')),
       "its part xl/worksheets/sheet1.xml unpacks to more than 4 MB"},
      {"strings past the budget", with("xl/sharedStrings.xml", strings_xml(many_strings)),
       "shared strings hold more than 1 MB"},
      {"a strings part of blanks", with("xl/sharedStrings.xml", "<sst>" + std::string(8 << 20, ' ') + "</sst>"),
       "its part xl/sharedStrings.xml unpacks to more than 2 MB"},
      {"entity expansion", with("xl/sharedStrings.xml", laughs), "document type declaration"},
      {"an outside entity",
       with("xl/worksheets/sheet1.xml", "<!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><w>&e;</w>"),
       "document type declaration"},
      {"deep elements", with("xl/worksheets/sheet1.xml", "<worksheet>" + deep), "nested more than 32 deep"},
      {"a tag past the token limit",
       with("xl/worksheets/sheet1.xml", "<worksheet a=\"" + std::string(3 << 20, 'a') + "\"/>"),
       "a tag or other piece longer than 1 MB"},
      {"a row past the row limit",
       with("xl/worksheets/sheet1.xml",
            sheet_xml("<row r=\"3\">" + cell("A3", "inlineStr", "<is><t>" + std::string(2 << 20, 'x') + "</t></is>") + "</row>")),
       "row 3 is longer than 1 MB", 3},
      {"a sheet outside the package",
       with("xl/_rels/workbook.xml.rels", rels_xml(relationship("rId1", "worksheet", "../../../etc/passwd"))),
       "names a sheet outside the package"},
      {"an external sheet",
       with("xl/_rels/workbook.xml.rels",
            rels_xml(relationship("rId1", "worksheet", "file:///etc/passwd", " TargetMode=\"External\""))),
       "names a sheet outside the package"},
      {"shared strings outside",
       with("xl/_rels/workbook.xml.rels", rels_xml(relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                                   relationship("rId2", "sharedStrings", "../../s.xml"))),
       "names shared strings outside the package"},
      {"a part that climbs", zip_of({{"_rels/.rels", "x"}, {"../../evil.xml", "x"}}), "a part named \"../../evil.xml\""},
      {"a part from the root", zip_of({{"/etc/x", "x"}}), "a part named \"/etc/x\""},
      {"a part named twice", zip_of(twice), "the part xl/worksheets/sheet1.xml twice"},
      {"too many parts", zip_of(many_parts), "more than 20 parts"},
      {"a string that is not there", with("xl/worksheets/sheet1.xml", sheet_xml("<row r=\"2\">" + cell("B2", "s", "<v>7</v>") + "</row>")),
       "names shared string \"7\", and there are 1", 2},
      {"rows out of order",
       with("xl/worksheets/sheet1.xml", sheet_xml("<row r=\"5\"><c t=\"inlineStr\"><is><t>a</t></is></c></row><row r=\"2\"/>")),
       "not numbered one after the other"},
      {"broken XML", with("xl/workbook.xml", "<workbook><sheets>"), "its part xl/workbook.xml cannot be read: it is not sound XML"},
      {"no zip at all", "PK\x03\x04 this is not a zip file", "not a sound zip package"},
      {"a zip cut short", zip_of(workbook_parts(good_sheet, good_strings)).substr(0, 300), "not a sound zip package"},
      {"an OpenDocument spreadsheet", zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}),
       "OpenDocument spreadsheet"},
      {"no workbook", zip_of({{"_rels/.rels", rels_xml("")}}), "leads to no workbook"},
  };
  for (const Case& c : cases) {
    Read r = read_workbook(c.bytes, small);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(r.error_line, c.row) << c.what;
    // The budget holds in a refused workbook too, whatever the refusal was for.
    EXPECT_LE(r.strings_held, small.most_strings_held) << c.what;
  }
}

}  // namespace
}  // namespace datatools
