// The in-memory tree of one registry hive and its file format; used only by the registry layer.
//
// The file is text, one record per line, every name and string quoted with escapes (\\, \", \xHH for
// control bytes), so any byte survives:
//   BROSK-REGISTRY 1
//   K ""                              the root key, always first
//   V "Name" sz "text"                values of the key above: sz, expand_sz, multi_sz "text",
//                                     dword <decimal>, dword_be <decimal>, binary "<hex>"
//   K "Software\\BROSK"               further keys by full path, each after its parent
//   END <16 hex digits>               FNV-1a 64 of every byte before this line
// Anything else, a missing END line or a checksum that does not match makes the file damaged.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/case_fold.hpp"
#include "platform/registry.hpp"

namespace brosk::registry_detail {

inline constexpr std::size_t max_depth = 512;

struct RegNode {
  std::string name;                     // as created
  std::vector<RegNamedValue> values;    // in the order first set
  std::map<std::string, std::unique_ptr<RegNode>> subkeys;  // by folded name

  RegNode* subkey(std::string_view name) const;
  RegNamedValue* find_value(std::string_view name);
};

// The form under which names compare: upper case, as the system's registry compares names.
inline std::string fold_name(std::string_view name) { return unicode_upper(name); }

// Splits a key path at backslashes; InvalidInput for an empty name or too many levels. "" gives no names.
IoResult<std::vector<std::string_view>> split_key_path(std::string_view path);

// Reads a hive file: InvalidData when damaged, Unsupported for a newer format version.
IoResult<RegNode> parse_hive(std::string_view file);
// The file text of a hive.
std::string serialize_hive(const RegNode& root);

}  // namespace brosk::registry_detail
