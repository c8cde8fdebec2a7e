/*
 * Turns the results of a job into the words, icons and colours of its summary, without drawing
 * anything. The heading is chosen from the number of failures and from whether output_paths finds
 * any product, while summary_row maps each result to one row by the alternative it holds. Texts
 * are picked in the interface language at the time of the call.
 */
#include "bin/brosk/app/summary_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "actions/kind_detection.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/text_formats.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {
namespace {

constexpr const char* check_mark = "\uE73E";
constexpr const char* warning_sign = "\uE7BA";
constexpr const char* cross = "\uE711";
constexpr const char* information = "\uE946";

}  // namespace

std::vector<std::filesystem::path> output_paths(const std::vector<ItemResult>& results) {
  std::vector<std::filesystem::path> paths;
  for (const ItemResult& result : results) {
    if (const auto* created = std::get_if<CreatedResult>(&result)) paths.push_back(created->archive);
    if (const auto* extracted = std::get_if<ExtractedResult>(&result)) paths.push_back(extracted->destination);
  }
  return paths;
}

// Without failures the answer is "Done" even for an empty list or one with skipped items only. One
// failed and one skipped item give "Failed", because output_paths is then empty.
SummaryHeading summary_heading(const std::vector<ItemResult>& results) {
  const auto failures = std::count_if(results.begin(), results.end(),
                                      [](const ItemResult& r) { return std::holds_alternative<FailedResult>(r); });
  if (failures == 0) return {localized("Готово", "Done"), check_mark, palette::accent_green};
  if (!output_paths(results).empty())
    return {localized("Виконано частково", "Partially done"), warning_sign, palette::accent_amber};
  return {localized("Не вдалося", "Failed"), cross, palette::accent_red};
}

// A path ending in a separator, such as "docs/", has an empty filename and is shown whole.
std::string display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return display_text(name.empty() ? path : name);
}

std::string created_detail(const CreatedResult& created) {
  const std::string count = format_count(created.files, {"файл", "файли", "файлів"}, {"file", "files"});
  std::string ratio;
  // An input of 0 bytes gets no ratio, which avoids a division by zero. 2000 bytes packed into 500
  // give " (25%)", and output larger than its input shows more than 100%.
  if (created.input_bytes > 0)
    ratio = fmt::format(" ({:.0f}%)", static_cast<double>(created.output_bytes) * 100.0 /
                                          static_cast<double>(created.input_bytes));
  std::string detail =
      fmt::format("{} · {} → {}{}", count, format_size(created.input_bytes), format_size(created.output_bytes), ratio);
  if (created.volumes >= 2)
    detail += fmt::format(" · {}", format_count(created.volumes, {"том", "томи", "томів"}, {"volume", "volumes"}));
  // The file's own signature is tested first, so it wins over the zip_aes flag and at most one
  // encryption note is added.
  if (is_klna_file(created.archive))
    detail += localized(" · зашифровано «Калиною»", " · encrypted with Kalyna");
  else if (created.zip_aes)
    detail += localized(" · ZIP із паролем (AES-256)", " · ZIP with password (AES-256)");
  return detail;
}

// The order of the tests does not matter, since a variant holds one alternative at a time. The
// last return takes what is left to be SkippedResult; std::get would throw std::bad_variant_access
// for an alternative added later without a branch here.
SummaryRow summary_row(const ItemResult& result) {
  if (const auto* created = std::get_if<CreatedResult>(&result))
    return {check_mark, palette::accent_green, display_name(created->archive), created_detail(*created)};
  if (const auto* extracted = std::get_if<ExtractedResult>(&result))
    return {check_mark, palette::accent_green, display_name(extracted->destination),
            fmt::format("{} · {}",
                        fill_placeholders(localized("з «{0}»", "from “{0}”"), display_name(extracted->archive)),
                        format_size(extracted->size))};
  if (const auto* failed = std::get_if<FailedResult>(&result))
    return {cross, palette::accent_red, display_name(failed->name), failed->message};
  return {information, palette::dim, display_name(std::get<SkippedResult>(result).name),
          localized("пропущено", "skipped")};
}

}  // namespace brosk
