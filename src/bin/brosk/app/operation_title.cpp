#include "bin/brosk/app/operation_title.hpp"

#include "actions/kind_detection.hpp"
#include "bin/brosk/look/palette.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

constexpr const char* padlock = "\uE72E";
constexpr const char* open_padlock = "\uE785";
constexpr const char* plus = "\uE710";
constexpr const char* zipped_folder = "\uF012";
constexpr const char* open_folder = "\uE838";

bool any_klna(const std::vector<std::filesystem::path>& archives) {
  for (const auto& archive : archives)
    if (kind_of_path(archive).archive == ArchiveKind::Klna) return true;
  return false;
}

}  // namespace

OperationTitle operation_title(const JobRequest& request) {
  using namespace palette;
  if (const auto* pack = std::get_if<PackRequest>(&request)) {
    if (pack->encrypt)
      return {localized("Шифрування архіву", "Encrypting archive"), padlock, accent_red.get(), accent_amber.get()};
    return {localized("Архівування", "Archiving"), zipped_folder, accent_blue.get(), accent_amber.get()};
  }
  if (const auto* form = std::get_if<FormPackRequest>(&request)) {
    const bool kalyna = form->encrypt && form->options.method == EncryptionMethod::Kalyna;
    return {localized("Додати в архів", "Add to archive"), form->encrypt ? padlock : plus,
            kalyna ? accent_red.get() : accent_blue.get(), accent_amber.get()};
  }
  if (any_klna(std::get<UnpackRequest>(request).archives))
    return {localized("Розшифрування архіву", "Decrypting archive"), open_padlock, accent_red.get(),
            accent_blue.get()};
  return {localized("Розархівування", "Extracting"), open_folder, accent_blue.get(), accent_green.get()};
}

OperationTitle home_title() {
  return {"BROSK", zipped_folder, palette::accent_blue.get(), palette::accent_amber.get()};
}

OperationTitle add_form_title() {
  return {localized("Додати в архів", "Add to archive"), plus, palette::accent_blue.get(),
          palette::accent_amber.get()};
}

}  // namespace brosk
