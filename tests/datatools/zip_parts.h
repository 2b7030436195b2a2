// Zip packages made in memory part by part with libarchive, for the tests
// of the workbook reader (sound workbooks and every kind of hostile one)
// and the fuzzer's seeds; and a part read out of a package.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace datatools_testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

// The parts in the order given (a name may come twice), deflated or, for
// the fuzzer's seeds, stored as they are.
inline std::string zip_of(const Parts& parts, bool deflated = true) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (!deflated) archive_write_set_format_option(a, "zip", "compression", "store");
  archive_write_set_bytes_in_last_block(a, 1);  // no padding after the package
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* into, const void* buffer, std::size_t n) -> la_ssize_t {
        static_cast<std::string*>(into)->append(static_cast<const char*>(buffer), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [name, bytes] : parts) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

const char* const kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

inline std::string workbook_xml(const std::string& sheets) {
  return "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
         sheets + "</sheets></workbook>";
}

inline std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                                const std::string& more = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"" + more + "/>";
}

inline std::string rels_xml(const std::string& relationships) {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         relationships + "</Relationships>";
}

inline std::string sheet_xml(const std::string& rows) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

inline std::string strings_xml(const std::string& items) {
  return "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items +
         "</sst>";
}

// A workbook of one sheet and its shared strings, as spreadsheets lay it out.
inline Parts workbook_parts(const std::string& sheet, const std::string& strings) {
  return {{"[Content_Types].xml", "<Types/>"},
          {"_rels/.rels", kRootRels},
          {"xl/workbook.xml", workbook_xml("<sheet name=\"Customers\" sheetId=\"1\" r:id=\"rId1\"/>")},
          {"xl/_rels/workbook.xml.rels", rels_xml(relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                                  relationship("rId2", "sharedStrings", "sharedStrings.xml"))},
          {"xl/worksheets/sheet1.xml", sheet},
          {"xl/sharedStrings.xml", strings}};
}

// The bytes of the part `name` of a package; "" when it has none.
inline std::string part_of(const std::string& zip, const std::string& name) {
  std::string bytes;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_memory(a, zip.data(), zip.size()) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      if (name != archive_entry_pathname(e)) continue;
      char block[4096];
      for (la_ssize_t n; (n = archive_read_data(a, block, sizeof block)) > 0;)
        bytes.append(block, static_cast<std::size_t>(n));
      break;
    }
  }
  archive_read_free(a);
  return bytes;
}

}  // namespace datatools_testing
