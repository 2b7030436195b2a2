#include "tools/options.h"

#include <getopt.h>

#include <cstring>

namespace tools {

namespace {

// getopt_long's code for an option without a letter: past every character.
constexpr int kNoLetter = 256;

int code_of(const std::vector<Option>& options, std::size_t i) {
  return options[i].letter ? static_cast<unsigned char>(options[i].letter) : kNoLetter + static_cast<int>(i);
}

bool letter_only(const Option& o) { return o.letter && o.name[0] == o.letter && o.name[1] == '\0'; }

const Option* by_code(const std::vector<Option>& options, int code) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (code_of(options, i) == code) return &options[i];
  return nullptr;
}

// The option as the user wrote it: its long name when they wrote a long
// one (a beginning of it spelled out whole), else its letter.
std::string as_written(const Option& o, const char* element) {
  if (std::strncmp(element, "--", 2) == 0 || !o.letter) return std::string("--") + o.name;
  return std::string("-") + o.letter;
}

// An unknown long option, or the beginning of more than one.
std::string unknown_long(const std::vector<Option>& options, const char* element) {
  std::string typed = element;
  typed = typed.substr(0, typed.find('='));
  std::string matches;
  int count = 0;
  for (const Option& o : options)
    if (!letter_only(o) && std::string("--") + o.name != typed && std::strncmp(o.name, typed.c_str() + 2, typed.size() - 2) == 0) {
      matches += std::string(count++ ? ", --" : "--") + o.name;
    }
  if (count > 1) return typed + " could be any of " + matches + "; write more of it";
  return "unknown option " + typed;
}

}  // namespace

bool parse_options(const std::vector<Option>& options, const std::vector<std::string>& args, bool stop_at_word,
                   datatools::Arguments& out, std::string& error) {
  // '+' stops at the first word; '-' hands every word back in order, so
  // that options may follow them. ':' tells a missing value from an
  // unknown option.
  std::string letters = stop_at_word ? "+:" : "-:";
  std::vector<option> longs;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const Option& o = options[i];
    if (!letter_only(o))
      longs.push_back({o.name, o.value ? required_argument : no_argument, nullptr, code_of(options, i)});
    if (o.letter) {
      letters += o.letter;
      if (o.value) letters += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // getopt_long may reorder what it is given: copies, with a name in front.
  std::vector<std::string> words = args;
  words.insert(words.begin(), "tallowby");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // 0 starts getopt afresh (it keeps its place in globals); its own
  // messages are ours to write.
  optind = 0;
  opterr = 0;
  for (;;) {
    int code = getopt_long(argc, argv.data(), letters.c_str(), longs.data(), nullptr);
    if (code == -1) break;
    const char* element = argv[optind - 1];
    if (code == 1) {
      out.words.push_back(optarg);
      continue;
    }
    if (code == ':') {
      const Option* o = by_code(options, optopt);
      error = as_written(*o, element) + " needs " + o->value;
      return false;
    }
    if (code == '?') {
      const Option* o = optopt ? by_code(options, optopt) : nullptr;
      if (o) error = std::string("--") + o->name + " takes no value";
      else if (optopt) error = std::string("unknown option -") + static_cast<char>(optopt);
      else error = unknown_long(options, element);
      return false;
    }
    const Option* o = by_code(options, code);
    if (!o->value) {
      out.flags.insert(o->name);
      if (o->ends) return true;
      continue;
    }
    // A value in an element of its own: the option is the one before it.
    if (optarg == argv[optind - 1] && optind >= 2) element = argv[optind - 2];
    const std::string written = as_written(*o, element);
    if (*optarg == '\0') {
      error = written + " needs " + o->value;
      return false;
    }
    if (out.values.count(o->name)) {
      error = "give " + written + " once";
      return false;
    }
    out.values[o->name] = optarg;
  }
  for (int i = optind; i < argc; ++i) out.words.push_back(argv[i]);
  return true;
}

}  // namespace tools
