// The result summary's content, apart from drawing: its heading and one row per result.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bin/brosk/look/color.hpp"
#include "bin/brosk/worker/job_messages.hpp"

namespace brosk {

// The paths a job produced, in result order: the archive of each Created result and the destination of
// each Extracted one.
std::vector<std::filesystem::path> output_paths(const std::vector<ItemResult>& results);

struct SummaryHeading {
  const char* text;   // in the interface language
  const char* glyph;  // icons family
  ColorPair color;
};
// "Done" without failures, "Partially done" with failures and something produced, "Failed" otherwise;
// skipped results count as neither.
SummaryHeading summary_heading(const std::vector<ItemResult>& results);

struct SummaryRow {
  const char* glyph;
  ColorPair color;
  std::string title;
  std::string detail;
};
SummaryRow summary_row(const ItemResult& result);

// "12 files · 3.4 MB → 1.2 MB (35%)", then the volume count from 2 volumes on, then the encryption: Kalyna
// when the archive file begins with "KLNA" (read now), else AES-256 when the result says so.
std::string created_detail(const CreatedResult& created);

// The path's last component as text (U+FFFD for what is not UTF-8); a path without one, such as "/", gives
// the whole path.
std::string display_name(const std::filesystem::path& path);

}  // namespace brosk
