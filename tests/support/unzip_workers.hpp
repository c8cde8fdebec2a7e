// The worker count that extraction tests use when they leave it unset. ctest runs the extraction
// suites once as they are (the program's own default, one worker per processor) and once more per
// count it sets in BROSK_TEST_UNZIP_WORKERS: a number, or "inline" (no worker thread, every entry on
// the calling thread). Tests that set their own counts keep them.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "actions/extract_archive.hpp"
#include "unzip_pool/extract_zip.hpp"

namespace brosk::test {

// The count the run asks for; nothing when it asks for none (or for something unreadable, which is
// reported once on stderr and ignored).
std::optional<unsigned> default_unzip_workers();

// options, with that count when they leave the workers unset.
UnzipOptions with_default_workers(UnzipOptions options);

// The tuning of a job-level extraction that leaves everything at its default but that count.
ExtractTuning default_tuning();

}  // namespace brosk::test

// First in a test that sets the worker count of every extraction it runs: a run for another count
// would only repeat it, so it is skipped there.
#define BROSK_SETS_OWN_WORKERS()                                                                   \
  do {                                                                                             \
    if (::brosk::test::default_unzip_workers()) GTEST_SKIP() << "the test sets its own worker counts"; \
  } while (0)
