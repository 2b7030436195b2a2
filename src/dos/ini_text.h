// The text of a small settings file in the INI manner, as the owner edits
// it (tallowby.ini in the program folder): [section] lines, key = value
// lines under them, blank lines, comments beginning with # or ;. Section
// names and keys are taken in any case; values are trimmed of blanks.
// Each setting keeps its line, so that a reader can name it in a message.
// One reader for every section any command reads ([mail], [late fees]).
#pragma once

#include <string>
#include <vector>

namespace dos {

struct IniSetting {
  std::string key;  // lower case
  std::string value;
  int line = 0;
};

struct IniSection {
  std::string name;  // lower case, without the brackets
  int line = 0;
  std::vector<IniSetting> settings;
};

struct IniText {
  std::vector<IniSection> sections;
  // The first section of that name (any case); nullptr when there is none.
  const IniSection* section(const std::string& name) const;
};

// False, with `problem` naming the line, for a line that is neither a
// section, a setting, a comment nor blank, or a setting before any section.
bool parse_ini(const std::string& text, IniText& out, std::string& problem);

// A text without the blanks and tabs around it; in lower case (ASCII).
std::string ini_trim(const std::string& s);
std::string ini_lower(std::string s);

// The setting of that key in the section; nullptr when it is not there.
const IniSetting* setting(const IniSection& section, const std::string& key);

}  // namespace dos
