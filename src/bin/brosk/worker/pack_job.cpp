/*
 * Packs the inputs into one new archive: it settles the password, fills in the request, runs
 * pack_archive on the calling thread and turns the outcome into one result row. The return value
 * tells of cancellation alone, so a failed pack returns false.
 */
#include "archive/pack_archive.hpp"
#include "bin/brosk/worker/run_actions.hpp"

namespace brosk {

bool run_pack_job(JobContext& context, const std::vector<std::filesystem::path>& inputs, bool encrypt,
                  const PackOptions& options, std::optional<SecretText> preset_password) {
  std::optional<SecretText> password;
  if (encrypt) {
    password = preset_password ? std::move(preset_password) : ask_ui_and_wait(context, false, std::nullopt, false);
    if (!password) return true;
  }
  // With encryption off a given password would still be held here, so it is dropped before the
  // long work.
  preset_password.reset();
  send_worker_message(context, ProgressMessage{0, 1});

  PackArchiveRequest request;
  request.inputs = inputs;
  request.archive_name = options.archive_name;
  request.volume_size = options.volume_size;
  // The request holds a view into password's buffer, so password must stay alive and unchanged
  // until pack_archive has returned.
  if (password)
    request.password = std::span(reinterpret_cast<const std::uint8_t*>(password->view().data()), password->size());
  request.encryption = options.method == EncryptionMethod::ZipAes ? PackEncryption::ZipAes : PackEncryption::Kalyna;
  request.klna_cost = context.settings.klna_cost;
  auto packed = pack_archive(request, *context.progress);
  password.reset();
  if (!packed) {
    if (packed.error().kind() == ActionError::Kind::Cancelled) return true;
    send_worker_message(context, ItemMessage{FailedResult{inputs.empty() ? std::filesystem::path() : inputs.front(),
                                                          display_action_error(packed.error())}});
    return false;
  }
  send_worker_message(context, ItemMessage{CreatedResult{packed->archive, packed->files, packed->input_bytes,
                                                         packed->output_bytes, packed->volumes, packed->zip_aes}});
  return false;
}

}  // namespace brosk
