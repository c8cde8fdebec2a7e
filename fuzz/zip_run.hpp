// One run of parallel ZIP extraction over fuzz input, shared by the extracting and the testing target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brosk::fuzz {

// Extracts `data` as a ZIP archive with two workers and the password "password": into a fresh scratch
// folder, or as a test run that writes nothing.
void run_zip(const std::uint8_t* data, std::size_t size, bool test_run);

}  // namespace brosk::fuzz
