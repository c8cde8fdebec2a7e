#include "locales/preferences.hpp"

#include <algorithm>

#include "platform/registry.hpp"
#include "platform/utf16.hpp"

namespace brosk {

// The value is read as the system's wide-string call would read it into a fixed buffer of this size.
static constexpr std::size_t buffer_bytes = 128;

std::optional<std::string> read_pref_string(std::string_view name) {
  auto key = RegKey::open(RegHive::CurrentUser, preferences_key);
  if (!key) return std::nullopt;
  auto value = key->value(name);
  if (!value || value->type != RegType::String) return std::nullopt;

  // The stored data: the text in UTF-16 and its terminator.
  std::u16string data = utf8_to_utf16(value->text);
  data.push_back(u'\0');
  const std::size_t returned_bytes = data.size() * 2;
  if (returned_bytes > buffer_bytes) return std::nullopt;

  data.resize(std::min(returned_bytes / 2, buffer_bytes / 2));
  while (!data.empty() && data.back() == u'\0') data.pop_back();
  return utf16_to_utf8(data);
}

}  // namespace brosk
