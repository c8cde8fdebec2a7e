/*
 * Turns C++ source text into tokens and searches them for the calls and initialisers that carry
 * English texts. Lexer walks the text once and drops comments and whitespace, so a bracket or
 * quote inside a comment or literal cannot mislead the search. Finder then matches patterns by
 * token index and collects its hits in token order. Types and scopes are not parsed: a name such
 * as localized is recognised by its spelling and the brackets after it. The folder scan sorts the
 * paths and joins the results file by file.
 */
#include "text_scanner.hpp"

#include "core/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

namespace brosk::test {
namespace {

struct Token {
  enum class Kind { Identifier, String, Number, Character, Punctuation };
  Kind kind;
  std::string text;  // the identifier, the punctuation character, or a string's decoded value
  // Counted from 1 and taken where the token starts, so a raw string spanning several lines is
  // reported at its opening line.
  int line;
};

bool identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifier_char(char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The value 0 to 15, or -1 for any other character. The escape loops use the negative result as
// their stop condition, also at the end of the source, where at() gives '\0'.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds only a view of the source, which must outlive the lexer. The tokens own their text and do
// not depend on it. run() moves them out, so one lexer serves one run.
class Lexer {
 public:
  explicit Lexer(std::string_view source) : src_(source) {}

  std::vector<Token> run() {
    while (pos_ < src_.size()) step();
    return std::move(tokens_);
  }

 private:
  // Past the end this gives '\0', so look-ahead needs no bounds check. Loops that wait for a
  // certain character must still test pos_, because '\0' would never end them; loops over
  // identifier characters stop on it by themselves.
  char at(std::size_t offset = 0) const { return pos_ + offset < src_.size() ? src_[pos_ + offset] : '\0'; }

  // The one place that counts lines, so text that may hold a newline has to be passed through here
  // and not by adding to pos_. Requires pos_ to be inside the source.
  void advance() {
    if (src_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void step() {
    char c = at();
    if (c == '/' && at(1) == '/') {
      while (pos_ < src_.size() && at() != '\n') advance();
    } else if (c == '/' && at(1) == '*') {
      pos_ += 2;
      while (pos_ < src_.size() && !(at() == '*' && at(1) == '/')) advance();
      // An unterminated comment leaves pos_ at the end already; the limit keeps it from going
      // beyond.
      pos_ = std::min(pos_ + 2, src_.size());
    } else if (c == '"') {
      string_literal(line_);
    } else if (c == '\'') {
      character_literal();
    } else if (identifier_start(c)) {
      identifier();
    } else if (digit(c) || (c == '.' && digit(at(1)))) {
      number();
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\\') {
      // A backslash outside a literal counts as whitespace, so a macro continued over several
      // lines gives the same tokens as one written on a single line.
      advance();
    } else {
      // Operators are split into single characters, :: into two tokens for instance. Finder::punct
      // compares against one character and relies on this.
      tokens_.push_back({Token::Kind::Punctuation, std::string(1, c), line_});
      advance();
    }
  }

  void identifier() {
    int line = line_;
    std::size_t start = pos_;
    while (identifier_char(at())) advance();
    std::string name(src_.substr(start, pos_ - start));
    static const std::set<std::string> string_prefixes = {"u8", "u", "U", "L"};
    static const std::set<std::string> raw_prefixes = {"R", "u8R", "uR", "UR", "LR"};
    // A prefix counts only when the quote follows it directly. A variable named L or R stays an
    // ordinary identifier.
    if (at() == '"' && string_prefixes.count(name)) return string_literal(line);
    if (at() == '"' && raw_prefixes.count(name)) return raw_string_literal(line);
    if (at() == '\'' && string_prefixes.count(name)) return character_literal();
    tokens_.push_back({Token::Kind::Identifier, std::move(name), line});
  }

  void number() {
    int line = line_;
    while (pos_ < src_.size()) {
      char c = at();
      // A sign belongs to the number only right after an exponent letter: 1e+5 is one token, while
      // 1+5 is three.
      if ((c == '+' || c == '-') && pos_ > 0 &&
          std::string_view("eEpP").find(src_[pos_ - 1]) != std::string_view::npos)
        advance();
      else if (identifier_char(c) || c == '.' || (c == '\'' && identifier_char(at(1))))
        advance();  // digit separators as in 1'048'576 are part of the number
      else
        break;
    }
    tokens_.push_back({Token::Kind::Number, {}, line});
  }

  void character_literal() {
    int line = line_;
    advance();
    while (pos_ < src_.size() && at() != '\'' && at() != '\n') {
      // The backslash and the character after it are passed together, so the quote in '\'' does
      // not end the literal early.
      if (at() == '\\') advance();
      if (pos_ < src_.size()) advance();
    }
    if (pos_ < src_.size() && at() == '\'') advance();
    tokens_.push_back({Token::Kind::Character, {}, line});
  }

  // Expects pos_ at the opening quote; the line comes from the caller, which may have read a
  // prefix first. An unterminated literal ends at the newline, so one stray quote cannot swallow
  // the rest of the file.
  void string_literal(int line) {
    advance();  // opening quote
    std::string value;
    while (pos_ < src_.size() && at() != '"' && at() != '\n') {
      if (at() != '\\') {
        value += at();
        advance();
        continue;
      }
      advance();
      escape(value);
    }
    if (pos_ < src_.size() && at() == '"') advance();
    skip_suffix();
    tokens_.push_back({Token::Kind::String, std::move(value), line});
  }

  // Called with pos_ just after the backslash. Appends the decoded bytes and leaves pos_ after the
  // escape; a backslash that ends the source adds nothing.
  void escape(std::string& value) {
    char c = at();
    if (pos_ >= src_.size()) return;
    advance();
    switch (c) {
      case 'n': value += '\n'; return;
      case 't': value += '\t'; return;
      case 'r': value += '\r'; return;
      case 'a': value += '\a'; return;
      case 'b': value += '\b'; return;
      case 'f': value += '\f'; return;
      case 'v': value += '\v'; return;
      case 'x': {
        unsigned byte = 0;
        // Takes as many hex digits as follow and keeps the low eight bits: \x141 reaches 321 and
        // gives 0x41, the letter A.
        while (hex_value(at()) >= 0) {
          byte = byte * 16 + static_cast<unsigned>(hex_value(at()));
          advance();
        }
        value += static_cast<char>(byte & 0xFF);
        return;
      }
      case 'u':
      case 'U': {
        std::uint32_t cp = 0;
        for (int k = 0; k < (c == 'u' ? 4 : 8) && hex_value(at()) >= 0; ++k) {
          cp = cp * 16 + static_cast<std::uint32_t>(hex_value(at()));
          advance();
        }
        append_utf8(value, static_cast<char32_t>(cp));
        return;
      }
      default:
        if (c >= '0' && c <= '7') {
          unsigned byte = static_cast<unsigned>(c - '0');
          // Two more digits at most after the first: \101 goes 1, 8, 65 and gives A, and in \1012
          // the 2 is ordinary text.
          for (int k = 0; k < 2 && at() >= '0' && at() <= '7'; ++k) {
            byte = byte * 8 + static_cast<unsigned>(at() - '0');
            advance();
          }
          value += static_cast<char>(byte & 0xFF);
        } else {
          value += c;  // \\ \" \' \? and anything unknown
        }
    }
  }

  void raw_string_literal(int line) {
    advance();  // opening quote
    std::size_t paren = src_.find('(', pos_);
    if (paren == std::string_view::npos) {
      pos_ = src_.size();
      return;
    }
    // The delimiter before the parenthesis is part of the end mark. For R"x(a)"b)x" the mark is
    // )x" and the value is a)"b, with nothing decoded.
    std::string closing = ")" + std::string(src_.substr(pos_, paren - pos_)) + "\"";
    while (pos_ <= paren) advance();
    std::size_t end = src_.find(closing, pos_);
    // Without an end mark the value runs to the end of the source, and the limit in the loop below
    // keeps pos_ inside it.
    if (end == std::string_view::npos) end = src_.size();
    std::string value(src_.substr(pos_, end - pos_));
    while (pos_ < std::min(end + closing.size(), src_.size())) advance();
    skip_suffix();
    tokens_.push_back({Token::Kind::String, std::move(value), line});
  }

  void skip_suffix() {
    while (identifier_char(at())) advance();  // user-defined literal suffix such as "…"sv
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<Token> tokens_;
};

using Range = std::pair<std::size_t, std::size_t>;  // [first, last) token indices

// Matches patterns over the token list by index. The helpers that test a token accept an index
// past the end and answer false, so callers can look ahead freely.
class Finder {
 public:
  Finder(const std::filesystem::path& file, std::vector<Token> tokens)
      : file_(file), tokens_(std::move(tokens)) {}

  std::vector<EnglishText> run() {
    // Visits every token, including those inside a call already matched. That is how a TextPair
    // nested in the arguments of another call is found under its own name.
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Token& token = tokens_[i];
      if (token.kind != Token::Kind::Identifier) continue;
      if (token.text == "localized" && punct(i + 1, "(")) localized_call(i + 1);
      if (token.text == "format_count" || token.text == "format_count_in") {
        if (punct(i + 1, "(")) count_call(i + 1);
      }
      if ((token.text == "TextPair" || token.text == "EnForms") && !after_type_keyword(i)) declaration(i);
    }
    return std::move(found_);
  }

 private:
  bool punct(std::size_t i, std::string_view text) const {
    return i < tokens_.size() && tokens_[i].kind == Token::Kind::Punctuation && tokens_[i].text == text;
  }
  bool identifier(std::size_t i, std::string_view text) const {
    return i < tokens_.size() && tokens_[i].kind == Token::Kind::Identifier && tokens_[i].text == text;
  }
  // Keeps the definition of the type itself, as in struct TextPair {…}, from being read as a pair
  // of texts.
  bool after_type_keyword(std::size_t i) const {
    return i > 0 && (identifier(i - 1, "struct") || identifier(i - 1, "class") || identifier(i - 1, "using"));
  }

  // The index of the bracket that closes the one at `open`, or the end of the tokens.
  std::size_t closing(std::size_t open) const {
    // One depth serves all three bracket kinds. The bracket at open raises it to 1, and the token
    // that brings it back to 0 is the match.
    int depth = 0;
    for (std::size_t i = open; i < tokens_.size(); ++i) {
      if (punct(i, "(") || punct(i, "[") || punct(i, "{")) ++depth;
      if (punct(i, ")") || punct(i, "]") || punct(i, "}")) {
        if (--depth == 0) return i;
      }
    }
    return tokens_.size();
  }

  // The comma-separated parts inside the bracket at `open`; an empty bracket has no parts.
  std::vector<Range> parts(std::size_t open) const {
    std::size_t close = closing(open);
    std::vector<Range> result;
    std::size_t start = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (punct(i, "(") || punct(i, "[") || punct(i, "{")) ++depth;
      if (punct(i, ")") || punct(i, "]") || punct(i, "}")) --depth;
      // Only commas at depth 0 separate: (n, f(a, b), {c, d}) has three parts, not five.
      if (depth == 0 && punct(i, ",")) {
        result.emplace_back(start, i);
        start = i + 1;
      }
    }
    if (start < close || !result.empty()) result.emplace_back(start, close);
    return result;
  }

  // The whole part must be one bracket pair. A part like TextPair{…} starts with a name and does
  // not qualify; declaration() picks it up instead.
  bool is_brace_group(Range part) const {
    return part.first < part.second && punct(part.first, "{") && closing(part.first) + 1 == part.second;
  }
  bool has_string(Range part) const {
    for (std::size_t i = part.first; i < part.second; ++i)
      if (tokens_[i].kind == Token::Kind::String) return true;
    return false;
  }
  // The value of a part made only of adjacent string literals.
  std::optional<std::string> literal(Range part) const {
    if (part.first >= part.second) return std::nullopt;
    std::string value;
    for (std::size_t i = part.first; i < part.second; ++i) {
      // Any other token makes the part an expression, so "a" "b" yields ab while "a" + x yields
      // nothing.
      if (tokens_[i].kind != Token::Kind::String) return std::nullopt;
      value += tokens_[i].text;
    }
    return value;
  }

  void report(int line, std::string text, bool plain) {
    found_.push_back({file_, line, std::move(text), plain});
  }

  // Three outcomes: plain literals are reported with their value, an expression containing a
  // literal is reported as not plain, and a part without any string, such as a variable, is passed
  // over. The last two checks are false for an empty part, so tokens_[part.first] is read only
  // when it exists.
  void english(Range part) {
    if (auto value = literal(part)) return report(tokens_[part.first].line, *value, true);
    if (has_string(part)) report(tokens_[part.first].line, "an expression with string literals", false);
  }

  // {uk, en}, or a brace list of such pairs.
  void pair_group(std::size_t open) {
    auto members = parts(open);
    // Two members alone do not make a pair, as an array of two pairs also has two. In {{a, b}, {c,
    // d}} both members are brace groups, so each is entered and b and d are reported.
    if (members.size() == 2 && !is_brace_group(members[0]) && !is_brace_group(members[1]))
      return english(members[1]);
    for (Range member : members)
      if (is_brace_group(member)) pair_group(member.first);
  }

  // {"file", "files"}, joined into the count phrase's key "file|files".
  void forms_group(std::size_t open) {
    auto members = parts(open);
    if (members.size() != 2) return;
    auto singular = literal(members[0]), plural = literal(members[1]);
    int line = tokens_[open].line;
    if (singular && plural) return report(line, *singular + "|" + *plural, true);
    if (has_string(members[0]) || has_string(members[1]))
      report(line, "count forms that are not plain literals", false);
  }

  void localized_call(std::size_t open) {
    auto arguments = parts(open);
    if (arguments.size() == 2) return english(arguments[1]);
    // localized({uk, en}); localized(TextPair{…}) is found as a TextPair.
    if (arguments.size() == 1 && is_brace_group(arguments[0])) pair_group(arguments[0].first);
  }

  void count_call(std::size_t open) {
    auto arguments = parts(open);
    // EnForms{…} as the last argument is not a brace group and is left to declaration(), so it is
    // reported once.
    if (arguments.size() >= 3 && is_brace_group(arguments.back())) forms_group(arguments.back().first);
  }

  // TextPair{…}, TextPair name{…}, TextPair name = {…}, TextPair names[] = {{…}, …}; EnForms likewise.
  void declaration(std::size_t type) {
    bool forms = tokens_[type].text == "EnForms";
    std::size_t i = type + 1;
    if (i < tokens_.size() && tokens_[i].kind == Token::Kind::Identifier) ++i;
    if (punct(i, "[")) i = closing(i) + 1;
    if (punct(i, "=")) ++i;
    if (!punct(i, "{")) return;
    if (forms) {
      auto members = parts(i);
      // A list is read entry by entry only if all members are brace groups; otherwise the braces
      // are taken as one singular and plural pair. The emptiness check is needed because all_of is
      // true for no members.
      bool list = !members.empty() &&
                  std::all_of(members.begin(), members.end(), [&](Range m) { return is_brace_group(m); });
      if (!list) return forms_group(i);
      for (Range member : members) forms_group(member.first);
    } else {
      pair_group(i);
    }
  }

  std::filesystem::path file_;
  std::vector<Token> tokens_;
  std::vector<EnglishText> found_;
};

}  // namespace

std::vector<EnglishText> scan_english_texts(const std::filesystem::path& file, std::string_view contents) {
  return Finder(file, Lexer(contents).run()).run();
}

std::vector<EnglishText> scan_english_texts_under(const std::vector<std::filesystem::path>& folders) {
  static const std::set<std::string> extensions = {".cpp", ".cc", ".cxx", ".hpp",
                                                   ".h",   ".hh", ".inl", ".ipp"};
  std::vector<std::filesystem::path> files;
  for (const auto& folder : folders) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
        files.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting is what makes the result the same from
  // run to run.
  std::sort(files.begin(), files.end());
  std::vector<EnglishText> all;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texts = scan_english_texts(file, contents);
    all.insert(all.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
  }
  return all;
}

}  // namespace brosk::test
