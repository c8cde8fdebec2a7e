// Fixtures of the streaming ZIP tests: archives built the way streaming writers lay them out (data
// descriptors with or without signatures, ZIP64 records), a producer thread that feeds them in chunks of
// chosen sizes, and trees read back for comparison.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"
#include "unzip_stream/stream_unzip.hpp"

namespace brosk::test {

enum class Descriptor { None, Signed, Unsigned };
enum class Zip64 {
  None,
  Marked,      // sizes 0xFFFFFFFF in the header, both 64-bit sizes in the record (zeros with a descriptor)
  RecordOnly,  // a record, but the real 32-bit sizes in the header
};

struct StreamEntry {
  std::string name{};
  std::vector<std::uint8_t> content{};  // what the entry decodes to
  std::uint16_t method = 8;           // 0 stored, 8 DEFLATE (others are written as stored bytes)
  Descriptor descriptor = Descriptor::None;
  Zip64 zip64 = Zip64::None;
  std::uint16_t extra_flags = 0;
  std::uint16_t dos_time = 0x6000;  // 12:00:00
  std::uint16_t dos_date = 0x5a21;  // 2025-01-01
  std::optional<std::vector<std::uint8_t>> data{};  // the bytes after the header, instead of the encoded content
  std::optional<std::uint32_t> crc{};              // the recorded CRC-32, instead of the content's
  std::optional<std::uint64_t> size{};             // the recorded uncompressed size, instead of the content's
  std::optional<std::uint64_t> compressed{};       // the recorded compressed size, instead of the data's
};

std::uint32_t crc_of(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> data, int level = 6);
// Local headers, data and descriptors in order; then, unless told otherwise, a central directory and the
// end record.
std::vector<std::uint8_t> build_stream_zip(const std::vector<StreamEntry>& entries, bool central_directory = true);

// How the producer cuts the archive: the sizes in turn, the last one repeated; or random sizes from 1 to
// random_max when a seed is given.
struct ChunkPlan {
  std::vector<std::size_t> sizes{65536};
  std::optional<std::uint64_t> seed{};
  std::size_t random_max = 300000;
  // Asked before each send with the count of chunks sent so far; false ends the producer there, as a
  // producer that stops on an error of its own.
  std::function<bool(std::size_t sent)> keep_going{};
};

struct StreamRun {
  std::expected<std::uint64_t, ArchiveError> result;
  IoResult<void> producer;  // the first failed send, or success when every chunk went
  std::size_t chunks_sent = 0;
};

// Runs stream_unzip on the calling thread while a producer thread sends the archive over a channel that
// holds `bound` chunks; joins the producer. packed size: the archive's length unless given.
StreamRun run_stream(std::span<const std::uint8_t> archive, const ChunkPlan& plan, const ExtractRequest& request,
                     JobProgress& progress, const UnzipOptions& options = {},
                     std::optional<std::uint64_t> packed_size = {}, std::size_t bound = 8);
// The same with a fresh progress and the default plan.
StreamRun run_stream(std::span<const std::uint8_t> archive, const ExtractRequest& request);

ExtractRequest to_folder(const std::filesystem::path& destination);
ExtractRequest test_run();

// A raw DEFLATE stream of `mib` MiB of zeros, made from one compressed MiB repeated.
std::vector<std::uint8_t> deflated_zeros(std::size_t mib);

// Everything under root by relative path with "/" between components: files with their content,
// folders as "name/" with no content.
std::map<std::string, std::vector<std::uint8_t>> read_tree(const std::filesystem::path& root);

// The error's text as the user would see it, or "success" for a result that is none.
std::string describe(const std::expected<std::uint64_t, ArchiveError>& result);

}  // namespace brosk::test
