#include "platform/registry_hive.hpp"

#include <charconv>
#include <cstdio>

namespace brosk::registry_detail {

RegNode* RegNode::subkey(std::string_view name) const {
  const auto it = subkeys.find(fold_name(name));
  return it == subkeys.end() ? nullptr : it->second.get();
}

RegNamedValue* RegNode::find_value(std::string_view name) {
  const std::string folded = fold_name(name);
  for (RegNamedValue& value : values)
    if (fold_name(value.name) == folded) return &value;
  return nullptr;
}

IoResult<std::vector<std::string_view>> split_key_path(std::string_view path) {
  std::vector<std::string_view> names;
  if (path.empty()) return names;
  while (true) {
    const std::size_t cut = path.find('\\');
    const std::string_view name = path.substr(0, cut);
    if (name.empty()) return io_fail(IoErrorKind::InvalidInput, "registry key path has an empty name");
    names.push_back(name);
    if (names.size() > max_depth) return io_fail(IoErrorKind::InvalidInput, "registry key path is too deep");
    if (cut == std::string_view::npos) return names;
    path.remove_prefix(cut + 1);
  }
}

// ---- writing ----

static constexpr std::string_view magic = "BROSK-REGISTRY";
static constexpr unsigned format_version = 1;

static std::uint64_t fnv1a(std::string_view data) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : data) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

static const char hex_digits[] = "0123456789abcdef";

static void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += hex_digits[b >> 4];
      out += hex_digits[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

static std::string_view type_word(RegType type) {
  switch (type) {
    case RegType::String: return "sz";
    case RegType::ExpandString: return "expand_sz";
    case RegType::Dword: return "dword";
    case RegType::Binary: return "binary";
    case RegType::MultiString: return "multi_sz";
    case RegType::DwordBigEndian: return "dword_be";
  }
  return "sz";
}

static void append_value(std::string& out, const RegNamedValue& value) {
  out += "V ";
  append_quoted(out, value.name);
  out += ' ';
  out += type_word(value.value.type);
  out += ' ';
  switch (value.value.type) {
    case RegType::String:
    case RegType::ExpandString:
    case RegType::MultiString: append_quoted(out, value.value.text); break;
    case RegType::Dword:
    case RegType::DwordBigEndian: out += std::to_string(value.value.number); break;
    case RegType::Binary:
      out += '"';
      for (const std::uint8_t b : value.value.bytes) {
        out += hex_digits[b >> 4];
        out += hex_digits[b & 15];
      }
      out += '"';
      break;
  }
  out += '\n';
}

static void append_key(std::string& out, const RegNode& node, const std::string& path) {
  out += "K ";
  append_quoted(out, path);
  out += '\n';
  for (const RegNamedValue& value : node.values) append_value(out, value);
  for (const auto& [folded, child] : node.subkeys)
    append_key(out, *child, path.empty() ? child->name : path + '\\' + child->name);
}

std::string serialize_hive(const RegNode& root) {
  std::string out(magic);
  out += ' ';
  out += std::to_string(format_version);
  out += '\n';
  append_key(out, root, "");
  char end[32];
  std::snprintf(end, sizeof end, "END %016llx\n", static_cast<unsigned long long>(fnv1a(out)));
  out += end;
  return out;
}

// ---- reading ----

namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool at_end() const { return text_.empty(); }
  bool take(std::string_view literal) {
    if (!text_.starts_with(literal)) return false;
    text_.remove_prefix(literal.size());
    return true;
  }
  // A word of lower-case letters, digits and underscores.
  std::string_view word() {
    std::size_t n = 0;
    while (n < text_.size() && ((text_[n] >= 'a' && text_[n] <= 'z') || (text_[n] >= '0' && text_[n] <= '9') ||
                                text_[n] == '_'))
      ++n;
    const std::string_view result = text_.substr(0, n);
    text_.remove_prefix(n);
    return result;
  }
  bool quoted(std::string& out) {
    out.clear();
    if (!take("\"")) return false;
    while (!text_.empty()) {
      const char c = text_.front();
      const unsigned char b = static_cast<unsigned char>(c);
      text_.remove_prefix(1);
      if (c == '"') return true;
      if (b < 0x20 || b == 0x7F) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (text_.empty()) return false;
      const char escaped = text_.front();
      text_.remove_prefix(1);
      if (escaped == '\\' || escaped == '"') {
        out += escaped;
      } else if (escaped == 'x') {
        const int hi = text_.size() >= 2 ? hex_value(text_[0]) : -1;
        const int lo = text_.size() >= 2 ? hex_value(text_[1]) : -1;
        if (hi < 0 || lo < 0) return false;
        const unsigned byte = static_cast<unsigned>(hi * 16 + lo);
        // Only bytes that must be escaped are; any other form would mean the file was not written by us.
        if (byte >= 0x20 && byte != 0x7F) return false;
        out += static_cast<char>(byte);
        text_.remove_prefix(2);
      } else {
        return false;
      }
    }
    return false;
  }
  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

 private:
  std::string_view text_;
};

std::unexpected<IoError> damaged(std::string_view detail) {
  return io_fail(IoErrorKind::InvalidData, "the registry hive file is damaged: " + std::string(detail));
}

}  // namespace

static bool parse_decimal_u32(std::string_view digits, std::uint32_t& out) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return ec == std::errc() && end == digits.data() + digits.size();
}

static IoResult<RegValue> parse_payload(Cursor& cursor, std::string_view type) {
  std::string text;
  if (type == "sz" || type == "expand_sz" || type == "multi_sz") {
    if (!cursor.quoted(text)) return damaged("bad string value");
    if (type == "sz") return RegValue::string(text);
    if (type == "expand_sz") return RegValue::expand_string(text);
    return RegValue{RegType::MultiString, std::move(text), 0, {}};
  }
  if (type == "dword" || type == "dword_be") {
    std::uint32_t number = 0;
    if (!parse_decimal_u32(cursor.word(), number)) return damaged("bad number value");
    return type == "dword" ? RegValue::dword(number) : RegValue::dword_big_endian(number);
  }
  if (type == "binary") {
    if (!cursor.quoted(text) || text.size() % 2 != 0) return damaged("bad binary value");
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const int hi = Cursor::hex_value(text[2 * i]);
      const int lo = Cursor::hex_value(text[2 * i + 1]);
      if (hi < 0 || lo < 0) return damaged("bad binary value");
      bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return RegValue::binary(std::move(bytes));
  }
  return damaged("unknown value type");
}

// Adds the key of a K record to the tree; its parent must be there already.
static IoResult<RegNode*> add_key(RegNode& root, std::string_view path) {
  auto names = split_key_path(path);
  if (!names || names->empty()) return damaged("bad key path");
  RegNode* parent = &root;
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    parent = parent->subkey((*names)[i]);
    if (parent == nullptr) return damaged("a key comes before its parent");
  }
  auto node = std::make_unique<RegNode>();
  node->name = std::string(names->back());
  RegNode* added = node.get();
  if (!parent->subkeys.emplace(fold_name(node->name), std::move(node)).second) return damaged("a key appears twice");
  return added;
}

static IoResult<void> parse_records(std::string_view body, RegNode& root) {
  Cursor cursor(body);
  RegNode* current = nullptr;
  std::string text;
  while (!cursor.at_end()) {
    if (cursor.take("K ")) {
      if (!cursor.quoted(text)) return damaged("bad key record");
      if (current == nullptr) {
        if (!text.empty()) return damaged("the root key is missing");
        current = &root;
      } else {
        auto added = add_key(root, text);
        if (!added) return std::unexpected(std::move(added).error());
        current = *added;
      }
    } else if (cursor.take("V ")) {
      if (current == nullptr) return damaged("a value comes before its key");
      RegNamedValue value;
      if (!cursor.quoted(value.name) || !cursor.take(" ")) return damaged("bad value record");
      const std::string_view type = cursor.word();
      if (!cursor.take(" ")) return damaged("bad value record");
      auto data = parse_payload(cursor, type);
      if (!data) return std::unexpected(std::move(data).error());
      value.value = std::move(*data);
      if (current->find_value(value.name) != nullptr) return damaged("a value appears twice");
      current->values.push_back(std::move(value));
    } else {
      return damaged("unknown record");
    }
    if (!cursor.take("\n")) return damaged("a record does not end where it should");
  }
  if (current == nullptr) return damaged("the root key is missing");
  return {};
}

IoResult<RegNode> parse_hive(std::string_view file) {
  // The header first, so that a file of a newer format is told apart from a damaged one.
  const std::size_t header_end = file.find('\n');
  std::string_view header = file.substr(0, header_end);
  if (header_end == std::string_view::npos || !header.starts_with(magic) || header.size() <= magic.size() ||
      header[magic.size()] != ' ')
    return damaged("not a registry hive file");
  std::uint32_t version = 0;
  if (!parse_decimal_u32(header.substr(magic.size() + 1), version) || version == 0)
    return damaged("bad format version");
  if (version != format_version)
    return io_fail(IoErrorKind::Unsupported, "the registry hive file has format version " + std::to_string(version) +
                                                 ", newer than this program");

  // The END line: "END " and 16 hex digits and a line break, and nothing after it.
  constexpr std::size_t end_length = 4 + 16 + 1;
  if (file.size() < header_end + 1 + end_length || file.back() != '\n') return damaged("the file is cut short");
  const std::string_view covered = file.substr(0, file.size() - end_length);
  const std::string_view end = file.substr(covered.size());
  if (covered.back() != '\n' || !end.starts_with("END ")) return damaged("the file is cut short");
  std::uint64_t stored = 0;
  for (const char c : end.substr(4, 16)) {
    const int v = Cursor::hex_value(c);
    if (v < 0) return damaged("bad checksum line");
    stored = stored * 16 + static_cast<unsigned>(v);
  }
  if (stored != fnv1a(covered)) return damaged("checksum mismatch");

  RegNode root;
  BROSK_TRY(parse_records(covered.substr(header_end + 1), root));
  return root;
}

}  // namespace brosk::registry_detail
