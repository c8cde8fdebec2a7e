/*
 * Chooses the window's title and inner size from the alternative held by the launch mode, and for
 * jobs also from the request inside.
 */
#include "bin/brosk/app/window_settings.hpp"

#include "locales/localized.hpp"

namespace brosk {

WindowSettings window_settings(const LaunchMode& mode) {
  if (const auto* job = std::get_if<JobLaunch>(&mode)) {
    const char* title = nullptr;
    if (const auto* unpack = std::get_if<UnpackRequest>(&job->request)) {
      (void)unpack;
      title = localized("BROSK — Розпакування", "BROSK — Extracting");
    } else {
      // Past the unpack branch the request is either a PackRequest or a FormPackRequest; both
      // carry the encrypt flag that picks the title.
      const bool encrypt = std::holds_alternative<PackRequest>(job->request)
                               ? std::get<PackRequest>(job->request).encrypt
                               : std::get<FormPackRequest>(job->request).encrypt;
      title = encrypt ? localized("BROSK — Шифрування", "BROSK — Encrypting")
                      : localized("BROSK — Архівування", "BROSK — Archiving");
    }
    return {title, 520, 440};
  }
  if (std::holds_alternative<AddLaunch>(mode)) return {localized("BROSK — Додати в архів", "BROSK — Add to archive"), 520, 600};
  return {"BROSK", 520, 570};
}

}  // namespace brosk
