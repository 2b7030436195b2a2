/*
 * Turns help pages into man(7) source and builds the bash completion script from the command
 * table. A page goes line by line through a writer that remembers the section, the open block and
 * a blank line not yet written, so lines must come in page order and the end must close what is
 * open. For the completion, each command's options are sorted by the kind of value they take and
 * set, with the words of its synopsis, into a fixed script. Both results are returned as text, and
 * storing them is left to the caller.
 */
#include "tools/manuals.h"

#include <set>
#include <sstream>

#include "tools/command.h"

namespace tools {

namespace {

// The sections whose lines stand as they are laid out: a synopsis, a
// table of statuses, commands to type.
const std::set<std::string> kLaidOut = {"SYNOPSIS", "COMMANDS", "EXIT STATUS", "EXAMPLES", "FILES", "ENVIRONMENT"};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Text as roff takes it: a backslash escaped, every hyphen a plain one (so
// that an option copied from the page works), a line that would read as a
// request kept as text.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // Done after the loop, so that the backslash put in front is not itself escaped: ".ini -x"
  // becomes "\&.ini \-x".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// A line of nothing but spaces counts in full, so cutting off its indent leaves an empty text.
std::size_t indent_of(const std::string& line) {
  std::size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? line.size() : n;
}

// Each line is written with what the lines before it left behind: the section decides the layout,
// block_ says which requests still need closing, and blank_ holds a blank line back until the next
// line shows what it should become.
class RoffWriter {
 public:
  explicit RoffWriter(std::string name) : name_(std::move(name)) {}

  // Text at the left margin starts a section whatever came before. For the rest the section
  // decides, and prose is what remains for every heading not named here.
  void line(const std::string& l) {
    if (l.empty()) {
      blank_ = true;
      return;
    }
    const std::size_t indent = indent_of(l);
    const std::string text = l.substr(indent);
    if (indent == 0) return title(text);
    if (section_ == "NAME") return name_line(text);
    // At most four spaces are cut, so a continuation line set in deeper keeps its extra indent and
    // stays under the line it belongs to.
    if (kLaidOut.count(section_)) return laid_out(l.substr(std::min<std::size_t>(indent, 4)));
    if (section_ == "OPTIONS") return option_line(indent, text);
    prose(indent, l);
  }
  // To be called once, after the last line: a page that ends in a laid-out section would otherwise
  // lack its closing request.
  std::string finish() {
    end_block();
    return out_.str();
  }

 private:
  // The block is closed first so that the new section does not inherit unfilled text or an indent,
  // and a blank line before the heading is dropped.
  void title(const std::string& t) {
    end_block();
    section_ = t;
    blank_ = false;
    out_ << ".SH " << escaped(t) << "\n";
  }
  // "tallowby export - what it does": the page's name, as whatis reads it.
  void name_line(const std::string& text) {
    std::size_t dash = text.find(" - ");
    // The name comes from the constructor, since the page writes "tallowby export" and the manual
    // page is called tallowby-export. Without " - " the whole line serves as the description.
    out_ << escaped(name_) << " \\- " << escaped(dash == std::string::npos ? text : text.substr(dash + 3)) << "\n";
  }
  void laid_out(const std::string& l) {
    if (block_ != Block::kLaidOut) {
      end_block();
      out_ << ".nf\n";
      block_ = Block::kLaidOut;
    } else if (blank_) {
      // Several blank lines come out as one, and those right after the heading as none.
      out_ << "\n";
    }
    blank_ = false;
    out_ << escaped(l) << "\n";
  }
  // An option four spaces in, what it does further in.
  void option_line(std::size_t indent, const std::string& text) {
    blank_ = false;
    // .TP takes the next line as the tag and what follows as its text, so the option's line must
    // come directly after it.
    if (indent <= 4) out_ << ".TP\n.B " << escaped(text) << "\n";
    else out_ << escaped(text) << "\n";
  }
  // Running text four spaces in is filled; lines further in (a table in
  // the text) stand as laid out, indented.
  void prose(std::size_t indent, const std::string& l) {
    if (indent > 4) {
      if (block_ != Block::kIndented) {
        end_block();
        if (blank_) out_ << ".PP\n";
        out_ << ".RS 2\n.nf\n";
        block_ = Block::kIndented;
      }
      blank_ = false;
      // Six spaces are the base of an indented block: a line eight in keeps two, and one five in
      // loses just its five.
      out_ << escaped(l.substr(6 <= indent ? 6 : indent)) << "\n";
      return;
    }
    // A new paragraph starts after a blank line or after an indented block; any other line simply
    // runs on from the one before.
    if (block_ != Block::kNone || blank_) {
      end_block();
      out_ << ".PP\n";
    }
    blank_ = false;
    out_ << escaped(l.substr(indent)) << "\n";
  }
  // The requests close in the reverse order of their opening. With no block open it writes
  // nothing, so it may be called at any time.
  void end_block() {
    if (block_ == Block::kLaidOut) out_ << ".fi\n";
    if (block_ == Block::kIndented) out_ << ".fi\n.RE\n";
    block_ = Block::kNone;
  }

  enum class Block { kNone, kLaidOut, kIndented };
  std::string name_;
  std::ostringstream out_;
  std::string section_;
  Block block_ = Block::kNone;
  bool blank_ = false;
};

// An option as it is typed: " --name -x", " -C" for a letter alone.
std::string typed_forms(const Option& o) {
  const bool letter_only = o.letter && o.name[0] == o.letter && o.name[1] == '\0';
  // Each form begins with a space, so that the forms of many options can be strung together;
  // bash_completion cuts the first space off.
  std::string forms = letter_only ? "" : std::string(" --") + o.name;
  if (o.letter) forms += std::string(" -") + o.letter;
  return forms;
}

// What an option's value is, as completion offers it: folders, files or nothing.
std::string value_kind(const Option& o) {
  // The option must have a value, since a string cannot be made from null. "folder" is looked for
  // first, so a value described as a folder name counts as a folder.
  std::string what = o.value;
  if (what.find("folder") != std::string::npos) return "folder";
  if (what.find("name") != std::string::npos) return "file";
  return "none";
}

// The literal words a synopsis puts right after the command's name
// (import customers): in lower case, no option, no placeholder.
std::string synopsis_words(const Command& c) {
  std::string page = c.page;
  std::size_t at = page.find("\nSYNOPSIS\n");
  std::set<std::string> words;
  if (at != std::string::npos) {
    // Ten is the length of the heading with the line ends on both sides of it. Reading stops at
    // the first blank line, where the synopsis ends.
    std::istringstream lines(page.substr(at + 10));
    std::string l;
    const std::string lead = std::string("tallowby ") + c.name + " ";
    while (std::getline(lines, l) && !l.empty()) {
      std::size_t from = l.find(lead);
      if (from == std::string::npos) continue;
      std::istringstream rest(l.substr(from + lead.size()));
      std::string w;
      // A bracket, a hyphen or a capital rules the word out, so "bills" is taken and "[CAPTURE]"
      // or "FOLDER" is not. The set drops repeats and puts the words in alphabetical order.
      if (rest >> w && w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) words.insert(w);
    }
  }
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

std::string page_name(const std::string& command) { return command.empty() ? "tallowby" : "tallowby-" + command; }

std::string roff_page(const std::string& page, const std::string& name, int section, const std::string& version,
                      const std::vector<std::string>& see_also) {
  std::ostringstream head;
  head << ".\\\" Made from the text of tallowby --help at build time: edit that text, not this.\n"
       << ".TH " << escaped(upper(name)) << " " << section << " \"\" \"Tallowby billing " << version
       << "\" \"Tallowby billing\"\n"
       // No hyphenation and no spreading of lines: names and options stay whole.
       << ".nh\n.ad l\n";
  RoffWriter w(name);
  std::istringstream lines(page);
  std::string l;
  while (std::getline(lines, l)) w.line(l);
  if (!see_also.empty()) {
    // These lines go through the same writer, laid out like the page itself, so the last section
    // is closed properly.
    w.line("SEE ALSO");
    std::string refs;
    for (const std::string& s : see_also) refs += (refs.empty() ? "    " : ", ") + s;
    w.line(refs);
  }
  return head.str() + w.finish();
}

std::string bash_completion() {
  std::string names, cases;
  for (const Command& c : commands()) {
    names += std::string(names.empty() ? "" : " ") + c.name;
    std::string all, valued, folders, files;
    for (const Option& o : options_of(c)) {
      const std::string forms = typed_forms(o);
      all += forms;
      // Must come before value_kind, which cannot take an option without a value.
      if (!o.value) continue;
      valued += forms;
      if (value_kind(o) == "folder") folders += forms;
      if (value_kind(o) == "file") files += forms;
    }
    // The full list is cut without the test for empty that the others have, because substr(1)
    // throws on an empty text: every command needs at least one option.
    cases += "    " + std::string(c.name) + ")\n      options=\"" + all.substr(1) + "\"\n      valued=\"" +
             (valued.empty() ? "" : valued.substr(1)) + "\"\n      folders=\"" +
             (folders.empty() ? "" : folders.substr(1)) + "\"\n      files=\"" + (files.empty() ? "" : files.substr(1)) +
             "\"\n      words=\"" + synopsis_words(c) + "\"\n      ;;\n";
  }
  // The script finds the command first, skipping -C and its folder, and then lets the word before
  // the cursor decide. The spaces put around both sides of the comparison make whole words match,
  // so --to is not found inside --to-print.
  return "# bash completion for tallowby, made from its command table at build time.\n"
         "_tallowby() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  local i command='' at=0\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      -C) ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]} at=$i; break ;;\n"
         "    esac\n"
         "  done\n"
         "  COMPREPLY=()\n"
         "  if [[ $prev == -C ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  if [[ -z $command ]]; then\n"
         "    if [[ $cur == -* ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -W '-C --help --version' -- \"$cur\")\n"
         "    else\n"
         "      mapfile -t COMPREPLY < <(compgen -W 'help " +
         names +
         "' -- \"$cur\")\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  local options valued folders files words\n"
         "  case $command in\n"
         "    help)\n"
         "      [[ $COMP_CWORD -eq $((at + 1)) ]] && mapfile -t COMPREPLY < <(compgen -W '" +
         names +
         "' -- \"$cur\")\n"
         "      return\n"
         "      ;;\n" +
         cases +
         "    *) return ;;\n"
         "  esac\n"
         "  if [[ \" $valued \" == *\" $prev \"* ]]; then\n"
         "    if [[ \" $folders \" == *\" $prev \"* ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "    elif [[ \" $files \" == *\" $prev \"* ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
         "  elif [[ -n $words && $COMP_CWORD -eq $((at + 1)) ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
         "  else\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _tallowby tallowby\n";
}

}  // namespace tools
