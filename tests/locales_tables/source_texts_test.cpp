// Every English text that the sources hand to localized() must be a key of the translation tables, or
// the table languages silently show it in English.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "locales/translation_tables.hpp"
#include "support/test_support.hpp"
#include "text_scanner.hpp"

namespace brosk::test {
namespace {

// The parts of a scan result that the cases compare; the file name is left out, as scan() gives
// the same one to every sample.
struct Found {
  int line;
  std::string text;
  // False when the English argument is not a string literal; text then describes what was found,
  // such as "an expression with string literals".
  bool plain;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it a mismatch would be shown as raw bytes.
void PrintTo(const Found& found, std::ostream* out) {
  *out << "{line " << found.line << ", \"" << found.text << "\"" << (found.plain ? "" : ", not plain") << "}";
}

// Runs the scanner on source held in memory, so the cases need no files on disk.
std::vector<Found> scan(std::string_view source) {
  std::vector<Found> result;
  for (const EnglishText& text : scan_english_texts("sample.cpp", source))
    result.push_back({text.line, text.text, text.plain});
  return result;
}

// The source is a fragment of C++ that is scanned as text and not compiled; an empty expected list
// means that nothing may be reported.
struct ScanCase {
  const char* name;
  const char* source;
  std::vector<Found> expected;
};

const ScanCase scan_cases[] = {
    {"plain call", R"(auto t = localized("Закрити", "Close");)", {{1, "Close", true}}},
    {"call over two lines with escaped quotes",
     "int a;\nauto t = localized(\"а\",\n                   \"say \\\"hi\\\" \\\\ now\");",
     {{3, "say \"hi\" \\ now", true}}},
    {"adjacent literals are one text", R"(localized("а", "one " "two"))", {{1, "one two", true}}},
    {"escapes are decoded", R"(localized("а", "x\ny\u00e9\x41\101"))", {{1, "x\nyéAA", true}}},
    {"comments are not code",
     "// localized(\"а\", \"Nope\")\n/* localized(\"а\", \"Nope\")\n */ localized(\"а\", \"Yes\");",
     {{3, "Yes", true}}},
    {"quote in a character literal",
     R"(char q = '"'; char e = '\''; localized("а", "Yes");)",
     {{1, "Yes", true}}},
    {"digit separators", "int n = 1'048'576; localized(\"а\", \"After\");", {{1, "After", true}}},
    {"raw strings",
     "auto r = R\"x(localized(\"а\", \"Raw\"))x\";\nlocalized(\"а\", R\"(a\"b)\");",
     {{2, "a\"b", true}}},
    {"nested in another call",
     R"(fill_placeholders(localized("а {0}", "Archive {0} of {1}"), 2, 5))",
     {{1, "Archive {0} of {1}", true}}},
    {"not a plain literal",
     R"(localized("а", wide ? "Wide" : "Narrow"))",
     {{1, "an expression with string literals", false}}},
    {"variables and declarations are left alone",
     "const char* localized(const char* uk, const char* en);\n"
     "inline const char* localized(TextPair text) { return localized(text.uk, text.en); }\n"
     "struct TextPair { const char* uk; const char* en; };",
     {}},
    {"text pairs",
     "constexpr TextPair label{\"а\", \"Label\"};\nauto p = localized(TextPair{\"б\", \"Inline\"});",
     {{1, "Label", true}, {2, "Inline", true}}},
    {"array of text pairs",
     "constexpr TextPair names[] = {\n  {\"а\", \"One\"},\n  {\"б\", \"Two\"},\n};",
     {{2, "One", true}, {3, "Two", true}}},
    {"brace pair given to localized", R"(localized({"а", "Braced"}))", {{1, "Braced", true}}},
    {"count forms",
     "format_count(n, {\"файл\", \"файли\", \"файлів\"},\n             {\"file\", \"files\"});",
     {{2, "file|files", true}}},
    {"named count forms",
     R"(constexpr EnForms volumes{"volume", "volumes"};)",
     {{1, "volume|volumes", true}}},
    {"user-defined literal suffix", R"(localized("а", "Suffixed"sv))", {{1, "Suffixed", true}}},
};

TEST(SourceTextScanner, FindsTheEnglishTexts) {
  for (const ScanCase& c : scan_cases) EXPECT_EQ(scan(c.source), c.expected) << c.name;
}

// Texts raised as a Ukrainian/English pair whose English has no row in the tables: the table languages
// show them in English.
struct EnglishOnly {
  // Must match the scanned text exactly, after escapes are decoded and adjacent literals joined.
  std::string_view text;
  // For the reader of this list; the test compares text alone.
  std::string_view reason;
};
// Exceptions to the rule that a localized English text is a key. An entry may stay just as long as
// the tables lack it: the test fails once it becomes a key.
const EnglishOnly english_only[] = {
    {"damaged archive entry", "size or CRC mismatch of a ZIP entry; no table row"},
    {"extraction thread failed", "fault of a ZIP extraction worker; no table row"},
    {"decryption thread failed", "fault of the .klna decryption thread; no table row"},
    {"damaged archive: unexpected ZIP structure", "streaming ZIP reader; no table row"},
    {"an archive entry is encrypted or uses an unsupported compression method",
     "streaming ZIP reader; no table row"},
    {"a ZIP entry name is longer than 65535 bytes", "ZIP writer refusing a name its header cannot hold; no table row"},
};

TEST(SourceTexts, EveryLocalizedEnglishTextIsATableKey) {
  // The views borrow the table's own strings, so the set copies no text.
  std::set<std::string_view> keys;
  // The German keys stand for all five tables, since tables_test.cpp requires the same keys in
  // each of them.
  for (const TranslationRow& row : translation_table(UiLanguage::De)) keys.insert(row.english);
  for (const EnglishOnly& entry : english_only)
    EXPECT_FALSE(keys.count(entry.text))
        << "\"" << entry.text << "\" is a key now; drop it from english_only";

  auto root = source_dir();
  auto texts = scan_english_texts_under({root / "src", root / "shell"});
  // Findings are collected and reported together at the end, so one run lists every text that
  // needs work.
  std::ostringstream problems;
  std::size_t checked = 0;
  // Guards against a scan that finds nothing, say because of a wrong source directory, and would
  // pass with no problems.
  bool saw_known_text = false;
  for (const EnglishText& text : texts) {
    auto where =
        std::filesystem::relative(text.file, root).generic_string() + ":" + std::to_string(text.line);
    // Here text.text is a description and not the English wording, so it goes into the message and
    // must not be looked up as a key.
    if (!text.plain) {
      problems
          << where << ": the English text is " << text.text
          << ", not a string literal; write it as one literal so that it can be checked against the tables\n";
      continue;
    }
    ++checked;
    if (text.text == "cancelled by the user") saw_known_text = true;
    // A linear search is enough for this short list; the result matters just for texts that are
    // not keys.
    bool allowed = std::any_of(std::begin(english_only), std::end(english_only),
                               [&](const EnglishOnly& entry) { return entry.text == text.text; });
    if (!keys.count(text.text) && !allowed)
      problems << where << ": \"" << text.text
               << "\" is not a key of the translation tables; use the exact wording of a key, or add the row "
                  "to all "
                  "five tables\n";
  }
  // The number of checked texts helps to tell an empty scan from one that merely missed this file.
  EXPECT_TRUE(saw_known_text) << "the scan missed src/core/progress/cancelled.cpp (" << checked
                              << " texts checked)";
  EXPECT_TRUE(problems.str().empty()) << problems.str();
}

}  // namespace
}  // namespace brosk::test
