// The RAR branch of the driver for other formats: runs our RAR reader over the archive stream, decides
// per entry which writer gets its bytes, and reports progress and guard stops through a watcher thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "formats/rar/rar_reader.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

using RarBranchResult = std::expected<void, ArchiveError>;

// Opens an archive for the branch; tests hand in a fake reader.
using RarOpener = std::function<rar::RarResult<std::unique_ptr<rar::RarArchive>>(
    std::shared_ptr<rar::SharedSource>, std::uint64_t, const rar::RarOptions&)>;

// Extracts every entry (or the selected ones) under request.destination, or decodes and checks them
// all in a test run. Progress runs against the sum of the unpacked sizes; the guard sees every byte the
// writers accept. Errors: PasswordRequired, WrongPassword (also a checksum mismatch while a password is
// given), Cancelled, or a Message "RAR: <the reader's text>"; the free-space pre-check's own Message.
// The watcher thread has ended before it returns. Output already written stays.
RarBranchResult extract_rar(SeekReader& archive, const ExtractRequest& request,
                            std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                            ExtractGuard& guard, const RarOpener& open = rar::open_rar);

// The error mapping of the branch: a reader's error as the ArchiveError the job sees.
ArchiveError map_rar_error(const rar::RarError& error, bool password_given);

}  // namespace brosk
