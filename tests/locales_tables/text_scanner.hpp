// Finds the English texts that C++ sources hand to the localisation layer, so that a test can hold them
// against the translation tables.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brosk::test {

// One English text as written in a source file. When `plain` is false the text is not one string
// literal (or a run of adjacent ones) and `text` describes what was found instead.
struct EnglishText {
  std::filesystem::path file;
  int line = 0;
  std::string text;
  bool plain = true;
};

// The English texts of one file's contents:
// - the second argument of localized(uk, en), and the second member of TextPair{uk, en} (also
//   TextPair name{…}, TextPair name = {…}, localized({…}) and arrays of such pairs);
// - the English forms of a count phrase, EnForms{"file", "files"} or a brace pair as the last argument
//   of format_count, joined as "file|files".
// Comments, character literals and raw strings are skipped as such; escapes are decoded.
std::vector<EnglishText> scan_english_texts(const std::filesystem::path& file, std::string_view contents);

// The same for every C++ source and header below the given folders (missing folders are skipped), in a
// stable order.
std::vector<EnglishText> scan_english_texts_under(const std::vector<std::filesystem::path>& folders);

}  // namespace brosk::test
