#include "integration/registry_ops.hpp"

#include <algorithm>

#include "core/utf8.hpp"
#include "locales/preferences.hpp"

namespace brosk {

IoResult<RegKey> open_reg_key(RegRoot root, std::string_view path) {
  switch (root) {
    case RegRoot::CurrentUser: return RegKey::open(RegHive::CurrentUser, path);
    case RegRoot::LocalMachine: return RegKey::open(RegHive::LocalMachine, path);
    case RegRoot::ClassesRoot: break;
  }
  return open_classes_root_key(path);
}

IoResult<void> set_reg_string(const RegKey& key, std::string_view name, std::string_view text) {
  return key.set_value(name, RegValue::string(text));
}

IoResult<void> set_reg_dword(const RegKey& key, std::string_view name, std::uint32_t number) {
  return key.set_value(name, RegValue::dword(number));
}

std::optional<std::string> read_reg_string(RegRoot root, std::string_view path, std::string_view name) {
  auto key = open_reg_key(root, path);
  if (!key) return std::nullopt;
  auto value = key->value(name);
  if (!value) return std::nullopt;
  if (value->type != RegType::String && value->type != RegType::ExpandString &&
      value->type != RegType::MultiString)
    return std::nullopt;
  std::string text = utf8_lossy(value->text);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (value->type == RegType::MultiString) std::ranges::replace(text, '\0', '\n');
  return text;
}

IoResult<void> delete_reg_tree(RegHive root, std::string_view path) {
  auto deleted = RegKey::delete_tree(root, path);
  if (!deleted && deleted.error().kind() == IoErrorKind::NotFound) return {};
  return deleted;
}

IoResult<void> write_pref_string(std::string_view name, std::string_view text) {
  auto key = RegKey::create(RegHive::CurrentUser, preferences_key);
  if (!key) return std::unexpected(std::move(key).error());
  return set_reg_string(*key, name, text);
}

}  // namespace brosk
