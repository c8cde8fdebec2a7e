#include "locales/placeholders.hpp"

#include <vector>

namespace brosk {

std::string fill_placeholders(std::string_view text, std::span<const std::string> args) {
  std::string result(text);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string key = "{" + std::to_string(i) + "}";
    if (result.find(key) == std::string::npos) continue;
    std::string next;
    next.reserve(result.size());
    std::size_t from = 0;
    for (std::size_t at; (at = result.find(key, from)) != std::string::npos; from = at + key.size()) {
      next.append(result, from, at - from);
      next += args[i];
    }
    next.append(result, from);
    result = std::move(next);
  }
  return result;
}

// "Few" as Ukrainian and Polish count it: 2-4, 22-24, …, but not 12-14.
static bool is_few(std::uint64_t n) {
  const std::uint64_t tens = n % 100;
  const std::uint64_t units = n % 10;
  return units >= 2 && units <= 4 && !(tens >= 12 && tens <= 14);
}

static std::vector<std::string_view> split_forms(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t cut = text.find('|');
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

static std::string_view table_form(UiLanguage language, const TranslationMaps& maps, std::uint64_t n,
                                   EnForms en, std::string& key) {
  key.assign(en.singular);
  key += '|';
  key += en.plural;
  const auto translation = maps.find(language, key);
  const std::vector<std::string_view> parts = split_forms(translation ? std::string_view(*translation) : key);
  std::size_t index;
  switch (language) {
    case UiLanguage::Fr: index = n > 1 ? 1 : 0; break;
    case UiLanguage::Pl: index = n == 1 ? 0 : is_few(n) ? 1 : 2; break;
    default: index = n == 1 ? 0 : 1; break;
  }
  return parts[std::min(index, parts.size() - 1)];
}

std::string format_count_in(UiLanguage language, const TranslationMaps& maps, std::uint64_t n, UkForms uk,
                            EnForms en) {
  std::string key;
  std::string_view form;
  switch (language) {
    case UiLanguage::Uk: form = n % 10 == 1 && n % 100 != 11 ? uk.one : is_few(n) ? uk.few : uk.many; break;
    case UiLanguage::En: form = n == 1 ? en.singular : en.plural; break;
    default: form = table_form(language, maps, n, en, key); break;
  }
  std::string result = std::to_string(n);
  result += ' ';
  result += form;
  return result;
}

std::string format_count(std::uint64_t n, UkForms uk, EnForms en) {
  return format_count_in(interface_language(), translation_maps(), n, uk, en);
}

}  // namespace brosk
