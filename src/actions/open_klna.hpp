// Opening a .klna container, from its file or numbered volume set to the finished result beside it: a
// single encrypted file restored under its stored name, or the ZIP stream inside extracted while it is
// decrypted, then moved next to the container under a free name.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "actions/action_error.hpp"
#include "actions/extract_archive.hpp"
#include "klna/klna_error.hpp"
#include "progress/job_progress.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk {

// Reads the header for its content type, then either decrypts the one file into a temporary file beside
// the container and moves it to a free name made from its stored name, or runs the decryption on a thread
// "brosk-decrypt" feeding stream_unzip through a channel of 8 chunks into a temporary folder beside the
// container, whose only item, or the folder itself named after the container, is then moved to a free
// name; the size reported is the restored file's, or the bytes the extraction wrote. The password is only
// read. Progress: DerivingKey, then Decrypting with the first plaintext; bytes
// done of the container's total size; the cancel flag is tested before every read and every entry.
//
// Errors: WrongPassword (the first frame fails its tag), Cancelled, Klna (header, key derivation, damaged
// frames, padding, truncation, trailing bytes, a failed decryption thread), Archive (the ZIP inside:
// damage, an encrypted entry, a guard stop), Io, or the Message "the archive is empty". Nothing of the
// attempt stays behind on failure; the container is never changed. Every thread has ended on return.
std::expected<ExtractedOutput, ActionError> open_klna(const ArchiveSource& source,
                                                      std::span<const std::uint8_t> password, JobProgress& progress,
                                                      const UnzipOptions& options = {});

// The name a single restored file gets: the last component of the stored name's safe form, or, for an
// empty stored name, the container's file name less its last extension ("x.pdf.klna" gives "x.pdf"; a
// name whose only dot leads stays whole); "file" when neither gives a name.
std::string klna_output_name(std::string_view stored_name, const std::filesystem::path& archive_path);

// The error a .klna step ended with, as the job reports it: AuthFailed as WrongPassword, an Io carrying
// the cancellation as Cancelled, another Io as Io, anything else as Klna.
ActionError action_error_from_klna(KlnaError error);

}  // namespace brosk
