/*
 * Turns one worksheet of an xlsx workbook into rows of text fields, handed out one at a time. A
 * zip layer unpacks a single part at once, an expat wrapper parses those bytes as they come, and
 * small handlers collect relationships, sheet names, shared strings or cells. The first request
 * for a row checks the part names, follows the relationships to the workbook and its sheet, loads
 * the shared strings, and leaves the sheet open. Later requests resume the paused parser until
 * another row ends. Limits on parts, nesting, strings and row length are tested while the data
 * streams, and the first error found is the one kept.
 */
#include "datatools/xlsx_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "dos/cp437.h"

namespace datatools {

namespace {

// What libarchive is handed from the file, and what is unpacked, at a time.
constexpr std::size_t kBlock = 64 * 1024;

// Rounds down to whole megabytes: 1,572,864 bytes read "1 MB".
std::string megabytes(std::int64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// An element's or attribute's name without its namespace prefix ("x:row").
std::string_view local(const char* name) {
  // Prefixes are dropped without looking up their namespaces, so "r:id" and "id" compare equal,
  // and a workbook that prefixes its elements reads like one that doesn't.
  std::string_view n(name);
  std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Expat passes attributes as name, value, name, value and a final null, hence the step of two. The
// pointer returned belongs to the parser and holds just for the handler call, so callers copy what
// they keep.
const char* attribute(const char** attrs, std::string_view name) {
  for (int i = 0; attrs[i]; i += 2)
    if (local(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

// The last segment of a relationship's type: "worksheet", "sharedStrings".
std::string_view type_name(std::string_view type) {
  std::size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// A part's name as the package spells it, from a relationship's target:
// from the package's root when it begins with "/", else from the folder of
// the part whose relationship it is. Empty when it climbs out of the package.
std::string resolve(const std::string& base_folder, const std::string& target) {
  // With base "xl/", the target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
  // "../docs/a.xml" becomes "docs/a.xml", and "/xl/a.xml" becomes "xl/a.xml".
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : base_folder + target;
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t slash = path.find('/', from);
    std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part == "..") {
      // A ".." with no folder left to drop would leave the package. The empty result is what
      // callers test for.
      if (parts.empty()) return "";
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Keeps the trailing slash so that a relative target can be appended directly: "xl/workbook.xml"
// gives "xl/", and a part at the root gives an empty string.
std::string folder_of(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A name the package may hold: no climbing, no root, no back slashes, no
// empty or "." segments, which could make two names one part.
bool plain_name(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  std::size_t from = 0;
  for (;;) {
    std::size_t slash = name.find('/', from);
    std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    // An empty segment is refused before a slash ("xl//a.xml") but allowed at the end, so a folder
    // entry such as "xl/" passes.
    if (part == "." || part == ".." || (part.empty() && slash != std::string::npos)) return false;
    if (slash == std::string::npos) return true;
    from = slash + 1;
  }
}

// A cell's text as written: "_xHHHH_" (a character XML cannot hold) undone,
// CR LF and CR as "\n".
std::string unescaped(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Seven characters must be there, from one underscore to the other. What fails the pattern or
    // the hex test is copied as it stands, and the scan goes on at the next character.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      char32_t u = 0;
      bool hex = true;
      for (std::size_t k = i + 2; k < i + 6 && hex; ++k) {
        char c = s[k];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        hex = d >= 0;
        u = u * 16 + static_cast<char32_t>(d);
      }
      if (hex) {
        dos::append_utf8(out, u);
        // With the loop's own step this passes the seven characters, so the closing underscore
        // cannot also open another escape.
        i += 6;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  // Line ends are made uniform after the escapes are undone, so that an escaped CR counts too:
  // "a_x000D__x000A_b" first becomes a, CR, LF, b and then a, "\n", b.
  std::string lines;
  lines.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') {
      lines.push_back('\n');
      if (i + 1 < out.size() && out[i + 1] == '\n') ++i;
    } else {
      lines.push_back(out[i]);
    }
  }
  return lines;
}

// A number cell as a spreadsheet shows it unformatted: 15 digits at most,
// so that 0.1 + 0.2 is 0.3 and a ZIP typed as a number is its digits.
std::string number_text(const std::string& v) {
  const char* begin = v.c_str();
  char* end = nullptr;
  double d = std::strtod(begin, &end);
  // Text that is not wholly one finite number is returned unchanged, empty text included. The
  // caller then drops an empty cell.
  if (end == begin || *end != '\0' || !std::isfinite(d)) return v;
  char b[64];
  // A stored 0.30000000000000004 comes out as "0.3". Sign, 15 digits, point and exponent fit well
  // within the buffer.
  std::snprintf(b, sizeof b, "%.15g", d);
  return b;
}

// The column of a cell reference ("C7" is 2); -1 when it has none.
long column_of(const char* ref) {
  long c = 0;
  int letters = 0;
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref, ++letters) {
    // A fourth letter gives -1, which also keeps the sum small. Letters count from 1 in base 26,
    // so "AA1" is 1 * 26 + 1 = 27, less one: column 26.
    if (letters == 3) return -1;
    c = c * 26 + (*ref - 'A' + 1);
  }
  return letters == 0 ? -1 : c - 1;
}

// The zip package, read through the file; a part at a time.
class Package {
 public:
  // Keeps references to the file and the limits, so both must outlive the package.
  Package(dos::File& file, const XlsxLimits& limits) : file_(file), limits_(limits) {}
  ~Package() { close(); }

  // Opens the package and moves to the part; false with `error` set.
  // Not found is no error: `found` says.
  bool open_part(const std::string& name, bool& found) {
    found = false;
    // Stopping at the header leaves the archive at the start of that part's data, which read()
    // then unpacks. Opening another part loses that place.
    return walk([&](const std::string& n) { return n == name ? (found = true, kHere) : kOn; });
  }

  // The next unpacked bytes of the part open: how many, 0 at its end, -1
  // on a fault (error set); `most` bytes of it in all.
  long read(char* buffer, std::size_t size, std::int64_t most, const std::string& name) {
    la_ssize_t n = archive_read_data(a_, buffer, size);
    if (n < 0) return broken(), -1;
    // Counts what has come out of the part since it was opened, so the limit holds for unpacked
    // size, however small the part is in the zip. The test follows each block, so at most one
    // buffer is unpacked beyond it.
    read_ += n;
    if (read_ > most) {
      error = "its part " + name + " unpacks to more than " + megabytes(most) + ", far more than a list of customers";
      return -1;
    }
    return static_cast<long>(n);
  }

  // Every name once, each one plain, not too many.
  bool check_names(std::set<std::string>& names) {
    // The caller's set is filled along the way and later answers whether a part exists. Inserting
    // comes before counting, so exactly most_entries names are accepted.
    return walk([&](const std::string& name) {
      if (!plain_name(name)) error = "it holds a part named \"" + name + "\", which no workbook has";
      else if (!names.insert(name).second) error = "it holds the part " + name + " twice";
      else if (names.size() > limits_.most_entries)
        error = "it holds more than " + std::to_string(limits_.most_entries) + " parts";
      else return kOn;
      return kRefused;
    });
  }

  std::string error;

 private:
  enum Step { kOn, kHere, kRefused };
  // Opens the package and hands each part's name to `at` until it says
  // here (true) or refuses (false, error set), or the parts end (true).
  bool walk(const std::function<Step(const std::string&)>& at) {
    // The archive is walked forward, so each search opens it afresh from the first entry.
    if (!open()) return false;
    archive_entry* e = nullptr;
    for (;;) {
      int r = archive_read_next_header(a_, &e);
      if (r == ARCHIVE_EOF) return true;
      // A warning still leaves a usable entry, so the walk goes on; other results end it.
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return broken();
      const char* n = archive_entry_pathname(e);
      // An entry whose name cannot be had is passed on as an empty name, which plain_name refuses.
      Step step = at(n ? n : "");
      if (step != kOn) return step == kHere;
    }
  }

  bool open() {
    close();
    // The count belongs to one opened part. Without this reset, the bytes of earlier parts would
    // count against the next one's limit.
    read_ = 0;
    a_ = archive_read_new();
    // Just the seekable zip reader is enabled, with no outer compression, so libarchive won't
    // accept other archive formats. That reader finds the entries through the directory at the end
    // of the zip, which is why a seek callback is given.
    if (!a_ || archive_read_support_format_zip_seekable(a_) != ARCHIVE_OK ||
        archive_read_support_filter_none(a_) != ARCHIVE_OK) {
      error = "it could not be read (no memory)";
      return false;
    }
    archive_read_set_callback_data(a_, this);
    archive_read_set_read_callback(a_, &Package::read_callback);
    archive_read_set_seek_callback(a_, &Package::seek_callback);
    archive_read_set_skip_callback(a_, &Package::skip_callback);
    // The callbacks must be in place before the archive is opened, since opening already reads
    // through them. The file may have been left anywhere by an earlier use, hence the seek to its
    // start.
    if (file_.seek(0).ok() && archive_read_open1(a_) == ARCHIVE_OK) return true;
    return broken();
  }

  void close() {
    if (a_) archive_read_free(a_);
    // Cleared so that a second close, from open() or the destructor, does not free the archive
    // twice.
    a_ = nullptr;
  }

  // Returns false so that callers can report and return in one statement. A failed read of the
  // file itself goes first, because libarchive would otherwise describe it as a fault of the zip.
  bool broken() {
    if (!unread_.empty()) error = "it could not be read: " + unread_;
    else {
      const char* why = a_ ? archive_error_string(a_) : nullptr;
      error = std::string("it is not a sound zip package") + (why ? " (" + std::string(why) + ")" : "");
    }
    return false;
  }

  // Gives libarchive a pointer to the package's own block, which stays valid until the next call.
  // Zero bytes mean the end of the file; a failure's text is kept in unread_ for broken().
  static la_ssize_t read_callback(archive*, void* self, const void** buffer) {
    auto* p = static_cast<Package*>(self);
    *buffer = p->block_;
    dos::Result<std::size_t> n = p->file_.read(p->block_, sizeof p->block_);
    if (!n.ok()) {
      p->unread_ = n.status().to_string();
      return -1;
    }
    return static_cast<la_ssize_t>(*n);
  }

  // SEEK_SET falls through with base 0. With a file of 1000 bytes, SEEK_END and an offset of -100
  // lead to 900, and that new position is the return value.
  static la_int64_t seek_callback(archive*, void* self, la_int64_t offset, int whence) {
    auto* p = static_cast<Package*>(self);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
      dos::Result<std::int64_t> at = p->file_.tell();
      if (!at.ok()) return ARCHIVE_FATAL;
      base = *at;
    } else if (whence == SEEK_END) {
      dos::Result<std::int64_t> size = p->file_.size();
      if (!size.ok()) return ARCHIVE_FATAL;
      base = *size;
    }
    if (base + offset < 0 || !p->file_.seek(base + offset).ok()) return ARCHIVE_FATAL;
    return base + offset;
  }

  // Skips no further than the file's end: at 900 of 1000 bytes, a request for 300 skips 100. A
  // return of 0 means nothing was skipped, and libarchive reads through the bytes instead.
  static la_int64_t skip_callback(archive* a, void* self, la_int64_t request) {
    auto* p = static_cast<Package*>(self);
    dos::Result<std::int64_t> at = p->file_.tell();
    dos::Result<std::int64_t> size = p->file_.size();
    if (!at.ok() || !size.ok()) return 0;
    la_int64_t n = std::min<la_int64_t>(request, *size - *at);
    if (n <= 0 || seek_callback(a, self, n, SEEK_CUR) < 0) return 0;
    return n;
  }

  dos::File& file_;
  const XlsxLimits& limits_;
  archive* a_ = nullptr;
  std::int64_t read_ = 0;
  std::string unread_;
  char block_[kBlock];
};

// One part's XML, parsed as it is unpacked, its events handed to a handler.
class Xml {
 public:
  // Receives one part's events with prefixes removed from element names. Names, attributes and
  // text last just for the call, and text between two tags may arrive in several pieces.
  struct Handler {
    virtual ~Handler() = default;
    virtual void start(std::string_view name, const char** attrs) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(const char* s, int n) = 0;
    Xml* xml = nullptr;  // the parser that calls it, for pause() and refuse()
  };

  // The handler is given its way back to this parser here, so it must outlive the parser. A parser
  // that could not be made stays null, and the first feed() reports it.
  Xml(Handler& h, const XlsxLimits& limits) : h_(h), limits_(limits) {
    h_.xml = this;
    p_ = XML_ParserCreate("UTF-8");
    if (!p_) return;
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, &Xml::on_start, &Xml::on_end);
    XML_SetCharacterDataHandler(p_, &Xml::on_text);
    // A document type declaration is refused as soon as it starts, before entities declared in it
    // could be expanded.
    XML_SetStartDoctypeDeclHandler(p_, &Xml::on_doctype);
    XML_SetCommentHandler(p_, &Xml::on_other);
    XML_SetProcessingInstructionHandler(p_, &Xml::on_pi);
    XML_SetParamEntityParsing(p_, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~Xml() {
    if (p_) XML_ParserFree(p_);
  }

  enum class Fed { kOn, kPaused, kFailed };

  // Bytes of the part (`last`: the end of it).
  Fed feed(const char* data, std::size_t n, bool last) {
    if (!p_) return fail("there was no memory to read it");
    // The closing call brings no bytes. It tells expat that the document is over, which is how a
    // part cut off in the middle is noticed.
    if (n == 0) return after(XML_Parse(p_, nullptr, 0, last));
    // Into the parser's own buffer, which holds what a pause leaves.
    void* into = XML_GetBuffer(p_, static_cast<int>(n));
    if (!into) return fail("there was no memory to read it");
    std::memcpy(into, data, n);
    fed_ += static_cast<std::int64_t>(n);
    return after(XML_ParseBuffer(p_, static_cast<int>(n), last));
  }
  // After a pause: what is left of the bytes fed; kOn when there was none.
  Fed resume_if_paused() {
    if (!paused_) return Fed::kOn;
    return after(XML_ResumeParser(p_));
  }

  // From a handler: stop after this event; feed() or resume() says kPaused.
  void pause() { XML_StopParser(p_, XML_TRUE); }
  // From a handler: the part is refused.
  void refuse(const std::string& why) {
    if (error_.empty()) error_ = why;
    XML_StopParser(p_, XML_FALSE);
  }

  const std::string& error() const { return error_; }

 private:
  Fed fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return Fed::kFailed;
  }
  Fed after(XML_Status s) {
    paused_ = s == XML_STATUS_SUSPENDED;
    // Tested before the status: a refusal makes expat report an aborted parse, and that general
    // message would hide the handler's reason.
    if (!error_.empty()) return Fed::kFailed;
    if (s == XML_STATUS_ERROR)
      return fail("it is not sound XML (" + std::string(XML_ErrorString(XML_GetErrorCode(p_))) + ", line " +
                  std::to_string(XML_GetCurrentLineNumber(p_)) + ")");
    if (s == XML_STATUS_SUSPENDED) return Fed::kPaused;
    // What expat holds of a token not yet ended is what was fed past the last event.
    if (fed_ - seen_ > static_cast<std::int64_t>(limits_.most_token))
      return fail("it holds a tag or other piece longer than " + megabytes(static_cast<std::int64_t>(limits_.most_token)));
    return Fed::kOn;
  }
  // Records where the current event starts. Comments and processing instructions have handlers for
  // this alone: without them, a long run of them would look like one unfinished piece.
  void seen() { seen_ = XML_GetCurrentByteIndex(p_); }

  static void on_start(void* self, const char* name, const char** attrs) {
    auto* x = static_cast<Xml*>(self);
    x->seen();
    // Counted before the comparison, so a depth equal to the limit passes and the next level is
    // refused.
    if (++x->depth_ > x->limits_.most_depth)
      return x->refuse("its elements are nested more than " + std::to_string(x->limits_.most_depth) + " deep");
    x->h_.start(local(name), attrs);
  }
  static void on_end(void* self, const char* name) {
    auto* x = static_cast<Xml*>(self);
    x->seen();
    --x->depth_;
    x->h_.end(local(name));
  }
  static void on_text(void* self, const char* s, int n) {
    auto* x = static_cast<Xml*>(self);
    x->seen();
    x->h_.text(s, n);
  }
  static void on_doctype(void* self, const char*, const char*, const char*, int) {
    static_cast<Xml*>(self)->refuse("it holds a document type declaration, which no workbook has");
  }
  static void on_other(void* self, const char*) { static_cast<Xml*>(self)->seen(); }
  static void on_pi(void* self, const char*, const char*) { static_cast<Xml*>(self)->seen(); }

  Handler& h_;
  const XlsxLimits& limits_;
  XML_Parser p_ = nullptr;
  int depth_ = 0;
  bool paused_ = false;
  std::int64_t fed_ = 0, seen_ = 0;
  std::string error_;
};

// A whole part parsed at once; false with `error` set ("its part NAME ...").
bool parse_part(Package& package, const std::string& name, std::int64_t most, Xml::Handler& h,
                const XlsxLimits& limits, bool& found, std::string& error) {
  // A part that is absent is no failure here: the handler simply stays empty, and the caller
  // decides what that means.
  if (!package.open_part(name, found)) return error = package.error, false;
  if (!found) return true;
  Xml xml(h, limits);
  char buffer[kBlock];
  for (;;) {
    long n = package.read(buffer, sizeof buffer, most, name);
    if (n < 0) return error = package.error, false;
    // The handlers given to this function do not pause, so failure is the one result to act on.
    // The empty read at the part's end is fed as well, so that expat checks the document is
    // complete.
    if (xml.feed(buffer, static_cast<std::size_t>(n), n == 0) == Xml::Fed::kFailed) {
      error = "its part " + name + " cannot be read: " + xml.error();
      return false;
    }
    if (n == 0) return true;
  }
}

// One link from a part to another. The target is kept as written and still has to go through
// resolve(); an external one points outside the package.
struct Relationship {
  std::string id, type, target;
  bool external = false;
};

// Collects the links in file order. Lookups return the first match, or null, as a pointer into the
// list, so it holds until the list changes or goes away.
struct Relationships : Xml::Handler {
  std::vector<Relationship> list;
  void start(std::string_view name, const char** attrs) override {
    if (name != "Relationship") return;
    Relationship r;
    const char* id = attribute(attrs, "Id");
    const char* type = attribute(attrs, "Type");
    const char* target = attribute(attrs, "Target");
    const char* mode = attribute(attrs, "TargetMode");
    r.id = id ? id : "";
    r.type = type ? type : "";
    r.target = target ? target : "";
    r.external = mode && std::string_view(mode) == "External";
    list.push_back(std::move(r));
  }
  void end(std::string_view) override {}
  void text(const char*, int) override {}
  // Compares the last segment of the type alone, since different editions of the format put
  // different addresses before the same word.
  const Relationship* of_type(std::string_view type) const {
    for (const Relationship& r : list)
      if (type_name(r.type) == type) return &r;
    return nullptr;
  }
  const Relationship* with_id(const std::string& id) const {
    for (const Relationship& r : list)
      if (r.id == id) return &r;
    return nullptr;
  }
};

// The workbook's sheets in their listed order, each with the relationship id that leads to its
// part.
struct Workbook : Xml::Handler {
  struct Sheet {
    std::string id;
    bool hidden = false;
  };
  std::vector<Sheet> sheets;
  void start(std::string_view name, const char** attrs) override {
    // Up to 1001 sheets are kept; later ones are passed over without an error.
    if (name != "sheet" || sheets.size() > 1000) return;
    // The sheet's "r:id" matches here through its local name, while "sheetId" is a different word
    // and does not.
    const char* id = attribute(attrs, "id");
    const char* state = attribute(attrs, "state");
    // A sheet without a state is visible; "hidden" and "veryHidden" both count as hidden.
    sheets.push_back({id ? id : "", state && std::string_view(state) != "visible"});
  }
  void end(std::string_view) override {}
  void text(const char*, int) override {}
};

// The text of <t> elements, outside phonetic runs (<rPh>), as a string or
// inline string gathers it.
struct TextGatherer {
  // Set while inside a <t> whose text counts. Rich text has several runs, and because the text is
  // appended across them, runs "Jo" and "hn" give "John".
  bool in_t = false;
  int phonetic = 0;
  std::string text;
  void start(std::string_view name) {
    if (name == "t" && phonetic == 0) in_t = true;
    if (name == "rPh") ++phonetic;
  }
  void end(std::string_view name) {
    if (name == "t") in_t = false;
    if (name == "rPh") --phonetic;
  }
};

// Builds the table that cells refer to by position. The amount held counts the text plus the size
// of a string object for each entry, so a great many empty strings also reach the limit.
struct SharedStrings : Xml::Handler {
  explicit SharedStrings(std::size_t most) : most_(most) {}
  std::vector<std::string> strings;
  std::size_t held = 0;

  void start(std::string_view name, const char**) override {
    if (name == "si") {
      in_si_ = true;
      t_ = {};
    } else if (in_si_) {
      t_.start(name);
    }
  }
  void end(std::string_view name) override {
    if (name == "si" && in_si_) {
      in_si_ = false;
      // Measured on the text before its escapes are undone.
      if (held + t_.text.size() + sizeof(std::string) > most_) return too_many();
      held += t_.text.size() + sizeof(std::string);
      // An entry without text is stored too. Leaving it out would shift the index of those that
      // follow.
      strings.push_back(unescaped(t_.text));
      t_ = {};
    } else if (in_si_) {
      t_.end(name);
    }
  }
  void text(const char* s, int n) override {
    if (!in_si_ || !t_.in_t) return;
    // Tested before appending, so a single very long string is stopped while it arrives rather
    // than at its end.
    if (held + t_.text.size() + static_cast<std::size_t>(n) > most_) return too_many();
    t_.text.append(s, static_cast<std::size_t>(n));
  }

 private:
  void too_many() { xml->refuse("its shared strings hold more than " + megabytes(static_cast<std::int64_t>(most_))); }

  std::size_t most_;
  bool in_si_ = false;
  TextGatherer t_;
};

}  // namespace

// Matches the signature of a zip's first entry, or of the end record that begins an empty zip.
// Fewer than four bytes are no match.
bool looks_like_zip(const std::string& first) {
  return first.size() >= 4 && first.compare(0, 2, "PK") == 0 &&
         ((first[2] == 3 && first[3] == 4) || (first[2] == 5 && first[3] == 6));
}

// The worksheet, streamed: a row's cells gathered, then the parser paused
// so that one row at a time is held.
struct XlsxReader::State : Xml::Handler {
  // The limits are declared first because the package keeps a reference to this copy and the
  // string table takes its size from it.
  State(dos::File& f, XlsxLimits l) : limits(l), package(f, limits), strings(limits.most_strings_held) {}

  XlsxLimits limits;
  Package package;
  SharedStrings strings;
  std::string sheet;  // the worksheet's part
  std::unique_ptr<Xml> parser;
  bool opened = false, ended = false;
  std::string error;
  int error_row = 0;
  char block[kBlock];

  // The row being read.
  bool in_row = false, have_row = false;
  // last_row is the last row finished, 0 before the first, so a first row without a number becomes
  // row 1.
  long row_number = 0, last_row = 0;
  std::vector<std::pair<long, std::string>> cells;
  std::size_t row_bytes = 0;
  // The cell being read.
  bool in_cell = false, in_v = false, in_is = false;
  long column = -1, next_column = 0;
  std::string type, v;
  TextGatherer inline_text;

  bool open();
  bool next_row();

  // Keeps the message and its row for the caller, then stops the parser. A refusal outside a row,
  // such as a bad row number, is reported with row 0.
  void refuse(const std::string& why) {
    if (error.empty()) error = why, error_row = in_row ? static_cast<int>(row_number) : 0;
    xml->refuse(why);
  }

  void start(std::string_view name, const char** attrs) override {
    if (name == "row") {
      const char* r = attribute(attrs, "r");
      long n = last_row + 1;
      if (r) {
        char* end = nullptr;
        n = std::strtol(r, &end, 10);
        // Gaps are fine, so row 5 may follow row 2, but a repeated or smaller number is refused.
        // The upper bound also lets the number fit the int it is later cast to.
        if (end == r || *end != '\0' || n <= last_row || n > 1048576)
          return refuse("its rows are not numbered one after the other (row \"" + std::string(r) + "\" after " +
                        std::to_string(last_row) + ")");
      }
      in_row = true;
      row_number = n;
      cells.clear();
      row_bytes = 0;
      next_column = 0;
    } else if (name == "c" && in_row) {
      in_cell = true;
      const char* r = attribute(attrs, "r");
      // A cell without a reference stands right after the one before it. Once "C7" has set
      // next_column to 3, such a cell takes column 3, and "B7" is refused because 1 is less than
      // 3.
      column = r ? column_of(r) : next_column;
      if (column < 0 || static_cast<std::size_t>(column) >= limits.most_columns || column < next_column)
        return refuse("a cell of row " + std::to_string(row_number) + " has no place after the one before it (\"" +
                      (r ? r : "") + "\")");
      next_column = column + 1;
      const char* t = attribute(attrs, "t");
      // A cell that names no type holds a number, as the format defines.
      type = t ? t : "n";
      // Cleared so that a cell with no value does not take over the previous one's.
      v.clear();
      inline_text = {};
    } else if (in_cell && name == "v") {
      in_v = true;
    } else if (in_cell && name == "is") {
      in_is = true;
    } else if (in_is) {
      inline_text.start(name);
    }
  }

  void end(std::string_view name) override {
    if (name == "row" && in_row) {
      in_row = false;
      last_row = row_number;
      // A row without a non-empty cell causes no pause, so parsing runs on to the next row and the
      // empty one is not reported.
      if (!cells.empty()) {
        have_row = true;
        // Stopping at the row's end keeps its cells until they are fetched; the start of the next
        // row would clear them.
        xml->pause();
      }
    } else if (name == "c" && in_cell) {
      in_cell = false;
      std::string value = cell_value();
      // The error is tested too, because cell_value may just have refused, or this may be the end
      // of an empty cell already refused at its start.
      if (!error.empty() || value.empty()) return;
      // Every column up to this one costs a string, as a CSV row's fields do.
      row_bytes += value.size() + sizeof(std::string) * static_cast<std::size_t>(column + 1 - (cells.empty() ? 0 : cells.back().first + 1));
      // Cells in columns 0 and 3 are charged 1 and 3 strings, four in total, which is the width
      // the finished row will have. A lone cell far to the right thus pays for the empty fields
      // before it.
      if (row_bytes > kMostRowBytes) return too_long();
      cells.emplace_back(column, std::move(value));
    } else if (name == "v") {
      in_v = false;
    } else if (name == "is") {
      in_is = false;
    } else if (in_is) {
      inline_text.end(name);
    }
  }

  void text(const char* s, int n) override {
    // Text elsewhere, such as a formula in <f>, is dropped, so a formula cell yields its stored
    // result.
    std::string* into = in_v ? &v : in_is && inline_text.in_t ? &inline_text.text : nullptr;
    if (!into) return;
    // Counts the cell in progress along with the finished ones, before appending, so one endless
    // cell is stopped as well.
    if (row_bytes + into->size() + static_cast<std::size_t>(n) > kMostRowBytes) return too_long();
    into->append(s, static_cast<std::size_t>(n));
  }

  void too_long() {
    refuse("row " + std::to_string(row_number) + " is longer than " + megabytes(static_cast<std::int64_t>(kMostRowBytes)));
  }

  // Turns the gathered text into the field's value according to the cell's type. An empty result
  // means no value, or a refusal that has set the error.
  std::string cell_value() {
    if (type == "s") {
      char* end = nullptr;
      unsigned long long i = std::strtoull(v.c_str(), &end, 10);
      // strtoull would accept a minus sign and wrap the number round, hence the separate test. A
      // number too large comes back as the maximum and fails the comparison with the table's size.
      if (v.empty() || *end != '\0' || v[0] == '-' || i >= strings.strings.size()) {
        refuse("a cell of row " + std::to_string(row_number) + " names shared string \"" + v.substr(0, 20) +
               "\", and there are " + std::to_string(strings.strings.size()));
        return "";
      }
      return strings.strings[i];
    }
    if (type == "inlineStr") return unescaped(inline_text.text);
    if (type == "b") return v == "1" ? "TRUE" : v == "0" ? "FALSE" : v;
    if (type == "n") return number_text(v);
    return unescaped(v);  // str (a formula's text), e (an error), d (an ISO date)
  }
};

// Finds the sheet by following links rather than assuming part names. The order matters: names are
// checked first, each relationship part leads to the next step, and the sheet is opened last.
bool XlsxReader::State::open() {
  std::set<std::string> names;
  if (!package.check_names(names)) return error = package.error, false;
  if (!names.count("_rels/.rels")) {
    error = names.count("mimetype") ? "it is an OpenDocument spreadsheet (.ods), not an xlsx workbook: save it as "
                                      "xlsx or CSV"
                                    : "it is a zip file but no xlsx workbook (it lacks _rels/.rels)";
    return false;
  }
  bool found = false;
  Relationships root;
  if (!parse_part(package, "_rels/.rels", limits.most_small_part, root, limits, found, error)) return false;
  const Relationship* office = root.of_type("officeDocument");
  // An external target is treated like a missing one, giving an empty name that the next test
  // refuses.
  const std::string workbook_part = office && !office->external ? resolve("", office->target) : "";
  if (workbook_part.empty() || !names.count(workbook_part)) {
    error = "it is a zip file but no xlsx workbook (_rels/.rels leads to no workbook in it)";
    return false;
  }
  Workbook workbook;
  if (!parse_part(package, workbook_part, limits.most_small_part, workbook, limits, found, error)) return false;
  const std::string folder = folder_of(workbook_part);
  // A part's relationships lie in a "_rels" folder beside it: for "xl/workbook.xml" this gives
  // "xl/_rels/workbook.xml.rels".
  const std::string rels_part = folder + "_rels/" + workbook_part.substr(folder.size()) + ".rels";
  Relationships rels;
  if (!parse_part(package, rels_part, limits.most_small_part, rels, limits, found, error)) return false;

  // The first worksheet not hidden, else the first worksheet.
  for (int pass = 0; pass < 2 && sheet.empty(); ++pass)
    for (const Workbook::Sheet& s : workbook.sheets) {
      const Relationship* r = rels.with_id(s.id);
      // The type test passes over entries that are not worksheets, such as chart sheets. Hidden
      // worksheets are skipped in the first pass and considered in the second, which runs if the
      // first chose nothing.
      if (!r || type_name(r->type) != "worksheet" || (pass == 0 && s.hidden)) continue;
      sheet = r->external ? "" : resolve(folder, r->target);
      if (sheet.empty()) {
        error = "its workbook names a sheet outside the package (\"" + r->target + "\")";
        return false;
      }
      break;
    }
  if (sheet.empty() || !names.count(sheet)) {
    error = "its workbook has no worksheet";
    return false;
  }
  // A workbook without this relationship is accepted, and the table stays empty. A cell that then
  // refers to a shared string is refused in cell_value.
  if (const Relationship* r = rels.of_type("sharedStrings")) {
    const std::string part = r->external ? "" : resolve(folder, r->target);
    if (part.empty()) {
      error = "its workbook names shared strings outside the package (\"" + r->target + "\")";
      return false;
    }
    if (!parse_part(package, part, limits.most_strings_part, strings, limits, found, error)) return false;
  }
  // Comes after the other parts are read, since the package has one part open at a time and
  // next_row goes on reading from this one.
  if (!package.open_part(sheet, found)) return error = package.error, false;
  parser = std::make_unique<Xml>(*this, limits);
  return true;
}

// Feeds the sheet until a row is whole or the sheet ends.
bool XlsxReader::State::next_row() {
  have_row = false;
  // The last block may hold further rows, so the parser is resumed before more is read. Feeding it
  // while it is still paused would fail.
  Xml::Fed fed = parser->resume_if_paused();
  for (;;) {
    if (fed == Xml::Fed::kFailed) {
      // A refusal by the sheet's own handler has already set the error, with its row. What remains
      // is expat's or the wrapper's, which needs the part's name in front.
      if (error.empty()) error = "its part " + sheet + " cannot be read: " + parser->error();
      return false;
    }
    // The handler pauses just at the end of a row with cells, so a pause means one is ready.
    if (fed == Xml::Fed::kPaused) return true;
    // Tested after the resume, so rows left in the parser when the input ended are still handed
    // out. Further calls after the end return false again.
    if (ended) return false;
    long n = package.read(block, sizeof block, limits.most_sheet, sheet);
    if (n < 0) {
      error = package.error;
      return false;
    }
    // An empty read marks the end, and it is still fed so that the parser can close the document.
    ended = n == 0;
    fed = parser->feed(block, static_cast<std::size_t>(n), ended);
  }
}

// The limits are copied, but the file is used by reference and must outlive the reader.
XlsxReader::XlsxReader(dos::File& file, XlsxLimits limits) : s_(std::make_unique<State>(file, limits)) {}
// Defined here, where State is a complete type, because destroying the pointer to it requires
// that.
XlsxReader::~XlsxReader() = default;

std::size_t XlsxReader::strings_held() const { return s_->strings.held; }

// Gives the next row that has a non-empty cell. False means the sheet has ended or reading failed,
// and failed() tells which.
bool XlsxReader::next(CsvRow& row) {
  row.fields.clear();
  if (failed()) return false;
  if (!s_->opened) {
    // Set before the attempt, so a failed opening is not tried again.
    s_->opened = true;
    if (!s_->open()) return fail(0, s_->error);
  }
  if (!s_->next_row()) {
    if (!s_->error.empty()) return fail(s_->error_row, s_->error);
    return false;
  }
  // This is the sheet's own row number, so skipped empty rows show as gaps.
  row.line = static_cast<int>(s_->row_number);
  for (auto& [column, text] : s_->cells) {
    // Pads the empty columns before the cell. Cells in columns 0 and 3 give four fields, the
    // middle two empty. Columns strictly rise within a row, so the resize does not cut off a field
    // already placed. Rows end at their last non-empty cell and can differ in length.
    row.fields.resize(static_cast<std::size_t>(column));
    row.fields.push_back(std::move(text));
  }
  s_->cells.clear();
  return true;
}

}  // namespace datatools
