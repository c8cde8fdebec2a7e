/*
 * Runs the compression pipeline over temporary files and hand-made jobs and checks what reaches
 * the side that would write the archive. Most file tests go through run_pipeline, where one reader
 * thread submits chunk jobs, workers compress them, and the calling thread takes the results in
 * submission order. join then glues one input's chunks back together, so that the bytes, CRC and
 * length can be compared with the source data. Tests about batching, the in-flight bound, the
 * error slot and abort drive the pipeline directly, since they must control when jobs are
 * submitted and taken. Where threads are running, abort comes before the joins, because a reader
 * waiting for room would otherwise never return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <variant>

#include "deflate/compress_pipeline.hpp"
#include "inflate_helper.hpp"
#include "progress/cancelled.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

constexpr std::size_t MiB = 1 << 20;

// What one run delivered. An error does not empty chunks: those taken before it stay, so a test
// has to look at error to know whether the stream reached its regular end.
struct Taken {
  std::vector<ChunkResult> chunks;
  std::optional<ArchiveError> error;
};

// Runs the reader and `workers` compression threads over `inputs` and takes every chunk in order, as
// the driver does; joins every thread before returning.
Taken run_pipeline(const std::vector<InputEntry>& inputs, unsigned workers, JobProgress& progress,
                   FileTaskMaker tasks = {}) {
  CompressPipeline pipeline(workers, deflate_chunk_level, std::move(tasks));
  std::vector<std::thread> threads;
  threads.emplace_back([&] { reader_thread(pipeline, inputs, progress); });
  // The worker number is captured by value because i changes and goes out of scope while the
  // threads still run; everything else outlives them and is captured by reference.
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back([&, i] { compression_worker(pipeline, i); });
  Taken taken;
  for (;;) {
    NextChunk next = take_next_chunk_in_order(pipeline);
    if (std::holds_alternative<PipelineEnd>(next)) break;
    if (auto* error = std::get_if<ArchiveError>(&next)) {
      taken.error = *error;
      break;
    }
    taken.chunks.push_back(std::move(std::get<ChunkResult>(next)));
  }
  // After an error the reader may still be waiting for room and the workers for jobs, with nobody
  // left to take chunks. Aborting wakes them; without it the joins below could hang. After a
  // regular end it changes nothing in the result.
  pipeline.abort();
  for (auto& t : threads) t.join();
  return taken;
}

// Records the size at the time of the call, so the file must already be written:
// std::filesystem::file_size throws for a missing path. Tests that need a wrong size or a missing
// file build the InputEntry by hand.
InputEntry file_input(const std::filesystem::path& path, const std::string& name) {
  return InputEntry{path, name, std::filesystem::file_size(path), std::nullopt, false};
}

// The chunks of input `index` joined: the whole DEFLATE stream (or stored bytes) and the combined CRC.
struct Joined {
  std::vector<std::uint8_t> data;
  CrcState crc;
  std::uint64_t uncompressed = 0;
  std::size_t chunks = 0;
  bool deflate = false;
};
// Relies on taken.chunks being in stream order, since both the bytes and the CRC are appended as
// they come. The deflate flag is that of the input's last chunk. An index with no chunks gives an
// empty result with a count of 0.
Joined join(const Taken& taken, std::uint64_t index) {
  Joined j;
  for (const ChunkResult& c : taken.chunks) {
    if (c.input_index != index) continue;
    j.data.insert(j.data.end(), c.data.bytes().begin(), c.data.bytes().end());
    j.crc.append(c.crc);
    j.uncompressed += c.uncompressed_length;
    j.deflate = c.deflate;
    ++j.chunks;
  }
  return j;
}

TEST(CompressPipeline, FilesBecomeOrderedChunksThatJoinIntoTheirData) {
  test::TempDir dir;
  struct File {
    const char* name;
    std::vector<std::uint8_t> data;
    std::size_t chunks;
    bool deflate;
  };
  // 2.5 MiB of compressible bytes followed by 1 MiB of random ones make 3.5 MiB, hence four
  // chunks, the last one half full. The compressible part is enough for the whole file to be
  // deflated.
  auto mixed = test::compressible_bytes(2 * MiB + MiB / 2, 2);
  auto noise = test::random_bytes(MiB, 3);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  // The chunk counts follow from 1 MiB chunks and a last chunk that is always short or empty: 2
  // MiB + 3 bytes give 1 MiB, 1 MiB and 3 bytes, while exactly 3 MiB give three full chunks and an
  // empty fourth.
  const File files[] = {
      {"empty.txt", {}, 1, false},                                    // one empty last chunk, stored
      {"exact.txt", test::compressible_bytes(MiB, 4), 2, true},       // a full chunk and an empty last one
      {"short.bin", test::random_bytes(MiB - 1, 5), 1, true},         // below 1 MiB: deflated untested
      {"photo.JPG", test::random_bytes(2 * MiB + 3, 6), 3, false},    // stored by its extension
      {"mixed.dat", mixed, 4, true},
      {"noise.dat", test::random_bytes(3 * MiB, 7), 4, false},        // stored after sampling
  };
  std::vector<InputEntry> inputs;
  // The folder takes input index 0 and yields no chunk, which is why files[k] is looked up as
  // input k + 1 below.
  inputs.push_back(InputEntry{dir.path(), "top", 0, std::nullopt, true});
  for (const File& f : files) {
    test::write_file(dir / f.name, f.data);
    inputs.push_back(file_input(dir / f.name, std::string("top/") + f.name));
  }
  // The six files give 15 chunks in all, so 16 workers are more than there are chunks, and a
  // single worker has to do everything alone.
  for (unsigned workers : {1u, 3u, 16u}) {
    JobProgress progress;
    const Taken taken = run_pipeline(inputs, workers, progress);
    ASSERT_FALSE(taken.error) << display_archive_error(*taken.error);
    // Strict order: inputs ascending, each file's chunks consecutive, only the last chunk marked last.
    for (std::size_t i = 0; i < taken.chunks.size(); ++i) {
      const ChunkResult& c = taken.chunks[i];
      if (i > 0) {
        EXPECT_GE(c.input_index, taken.chunks[i - 1].input_index);
      }
      // A chunk has to be marked last exactly when the stream ends after it or the next chunk
      // belongs to another input. This catches a missing mark as well as one set too early.
      const bool next_is_other = i + 1 == taken.chunks.size() || taken.chunks[i + 1].input_index != c.input_index;
      EXPECT_EQ(c.last, next_is_other) << "chunk " << i;
    }
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < std::size(files); ++k) {
      const File& f = files[k];
      const Joined j = join(taken, k + 1);
      EXPECT_EQ(j.chunks, f.chunks) << f.name;
      EXPECT_EQ(j.deflate, f.deflate) << f.name;
      EXPECT_EQ(j.uncompressed, f.data.size()) << f.name;
      EXPECT_EQ(j.crc, CrcState::of(f.data)) << f.name;
      if (f.deflate) {
        EXPECT_EQ(test::inflate_raw(j.data), f.data) << f.name;
      } else {
        EXPECT_EQ(j.data, f.data) << f.name;
      }
      total += f.data.size();
    }
    // Files that are sampled have parts of them read twice, once for the decision and once for the
    // data. Progress must count just the second read, or it would run past the total.
    EXPECT_EQ(progress.bytes_done(), total) << "sample reads are not counted";
  }
}

TEST(CompressPipeline, AFileThatGrewOrShrankSinceTheListingIsReadAsItIsNow) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::size_t actual;
    std::uint64_t recorded;
    std::size_t chunks;
  };
  // The recorded size is deliberately wrong in each case; the expected chunk count follows from
  // the actual one. For example, grew.txt is listed with 10 bytes but holds 2 MiB + 7, so it
  // arrives as 1 MiB, 1 MiB and 7 bytes.
  const Case cases[] = {
      {"grew.txt", 2 * MiB + 7, 10, 3},            // the small first buffer widens to whole chunks
      {"grew-exact.txt", MiB, MiB - 1, 2},         // a full chunk, then the empty last one
      {"shrank.txt", 10, 900 * 1024, 1},
      {"shrank-big.txt", MiB + 3, 3 * MiB, 2},
  };
  std::vector<InputEntry> inputs;
  std::vector<std::vector<std::uint8_t>> data;
  for (const Case& c : cases) {
    data.push_back(test::compressible_bytes(c.actual, c.actual));
    test::write_file(dir / c.name, data.back());
    inputs.push_back(InputEntry{dir / c.name, c.name, c.recorded, std::nullopt, false});
  }
  JobProgress progress;
  const Taken taken = run_pipeline(inputs, 3, progress);
  ASSERT_FALSE(taken.error) << display_archive_error(*taken.error);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Joined j = join(taken, k);
    EXPECT_EQ(j.chunks, cases[k].chunks) << cases[k].name;
    EXPECT_EQ(j.uncompressed, data[k].size()) << cases[k].name;
    // Inflating without looking at the flag also demands that all four files were deflated,
    // whatever size was recorded for them.
    EXPECT_EQ(test::inflate_raw(j.data), data[k]) << cases[k].name;
  }
}

TEST(CompressPipeline, ManySmallFilesKeepTheirOrderThroughSharedWorkers) {
  test::TempDir dir;
  std::vector<InputEntry> inputs;
  std::vector<std::vector<std::uint8_t>> data;
  for (int i = 0; i < 300; ++i) {
    // Mostly small files, a few larger ones that end a batch.
    const std::size_t size = i % 50 == 25 ? 300 * 1024 : static_cast<std::size_t>(i * 37 % 3000);
    data.push_back(test::compressible_bytes(size, i + 1));
    const std::string name = "f" + std::to_string(i) + ".txt";
    test::write_file(dir / name, data.back());
    inputs.push_back(file_input(dir / name, name));
  }
  for (unsigned workers : {1u, 4u}) {
    JobProgress progress;
    const Taken taken = run_pipeline(inputs, workers, progress);
    ASSERT_FALSE(taken.error) << display_archive_error(*taken.error);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      const Joined j = join(taken, k);
      EXPECT_EQ(j.crc, CrcState::of(data[k])) << k;
      // Both branches are needed: f0.txt has 0 * 37 % 3000 = 0 bytes, and an empty file is stored,
      // while the compressible files after it can be deflated.
      if (j.deflate) {
        EXPECT_EQ(test::inflate_raw(j.data), data[k]) << k;
      } else {
        EXPECT_EQ(j.data, data[k]) << k;
      }
    }
  }
}

TEST(CompressPipeline, AWorkerTakesTheSmallJobsQueuedBehindItsFirst) {
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> batches;
    std::vector<std::size_t> with_task = {};  // positions of the jobs that carry a task
    unsigned threads = 8;
  };
  const std::size_t k = 1024;
  // Each list in batches holds the sizes of successive next_jobs results. In the last case jobs 1
  // and 2 carry tasks: job 0 goes alone because a task job does not join a batch behind it, jobs 1
  // and 2 go alone because nothing joins them, and jobs 3 and 4 share the final batch, giving 1,
  // 1, 1, 2.
  const Case cases[] = {
      // Eight threads share a bound of 32: four jobs each, so that every one can have work.
      {"up to the thread's share", std::vector<std::size_t>(20, k), {4, 4, 4, 4, 4}},
      {"one thread takes its whole bound", std::vector<std::size_t>(8, k), {8}, {}, 1},
      {"two threads halve the bound", std::vector<std::size_t>(8, k), {4, 4}, {}, 2},
      {"up to the bytes", {100 * k, 100 * k, 100 * k}, {2, 1}},
      {"a whole chunk alone", {MiB, k, k}, {1, 2}},
      {"a whole chunk ends the batch", {k, MiB, k}, {1, 1, 1}},
      {"a job with a task alone", {k, k, k, k, k}, {1, 1, 1, 2}, {1, 2}},
  };
  // Only the presence of a task matters for batching. No worker runs in this test, so run is never
  // called.
  struct NoWork final : FileTask {
    IoResult<void> run() override { return {}; }
  };
  for (const Case& c : cases) {
    // Everything is submitted before anything is taken, on this one thread, so a case must not
    // have more jobs than the bound or submit would wait forever. The fullest one puts 8 jobs into
    // a bound of 8.
    CompressPipeline pipeline(c.threads);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const std::size_t size = c.sizes[i];
      ChunkJob job;
      job.data = ChunkBuffer(size);
      job.data.set_size(size);
      if (std::find(c.with_task.begin(), c.with_task.end(), i) != c.with_task.end()) job.task = std::make_unique<NoWork>();
      ASSERT_TRUE(pipeline.submit(std::move(job)));
    }
    // Once reading is finished and the queue is drained, next_jobs returns an empty batch, which
    // ends the loop below. Without this call the last next_jobs would wait for more jobs.
    pipeline.finish_reading();
    std::vector<std::size_t> batches;
    std::uint64_t expected_number = 0;
    for (std::vector<ChunkJob> batch; !(batch = pipeline.next_jobs()).empty();) {
      batches.push_back(batch.size());
      // The pipeline numbers jobs from 0 as they are submitted. The expected number runs on across
      // batches, so a job that is lost, repeated or moved to another batch out of order shows up
      // here.
      for (const ChunkJob& job : batch) EXPECT_EQ(job.number, expected_number++) << c.what;
    }
    EXPECT_EQ(batches, c.batches) << c.what;
  }
}

// A task that counts its runs and can be told to fail.
struct CountingTask final : FileTask {
  explicit CountingTask(bool fails) : fails(fails) {}
  IoResult<void> run() override {
    ++runs;
    if (fails) return io_fail(IoErrorKind::Other, "task failed");
    return {};
  }
  bool fails;
  // A plain int is enough: a worker increments it, and the test reads it only after run_pipeline
  // has joined the threads.
  int runs = 0;
};

TEST(CompressPipeline, EachFilesTaskIsMadeInInputOrderAndRunWithItsFirstChunk) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", test::compressible_bytes(2 * MiB + 5));
  test::write_file(dir / "b.txt", "small");
  test::write_file(dir / "c.txt", "");
  std::vector<InputEntry> inputs{file_input(dir / "a.txt", "a.txt"),
                                 {dir.path(), "folder", 0, std::nullopt, true},
                                 file_input(dir / "b.txt", "b.txt"),
                                 file_input(dir / "c.txt", "c.txt")};
  std::vector<std::uint64_t> made;
  JobProgress progress;
  const Taken taken = run_pipeline(inputs, 3, progress, [&](std::uint64_t index) -> IoResult<std::unique_ptr<FileTask>> {
    made.push_back(index);
    return std::make_unique<CountingTask>(false);
  });
  ASSERT_FALSE(taken.error);
  // Index 1 is the folder, for which no task is asked. The vector needs no lock here because it is
  // read only after the threads are joined.
  EXPECT_EQ(made, (std::vector<std::uint64_t>{0, 2, 3}));
  ASSERT_EQ(taken.chunks.size(), 5u);  // a: 3 chunks, b and c one each
  std::optional<std::uint64_t> previous;
  for (const ChunkResult& chunk : taken.chunks) {
    // An empty optional compares unequal to any index, so the very first chunk counts as the first
    // of its input too.
    const bool first = chunk.input_index != previous;
    previous = chunk.input_index;
    ASSERT_EQ(chunk.task != nullptr, first) << "chunk of input " << chunk.input_index;
    if (first) {
      EXPECT_EQ(static_cast<const CountingTask&>(*chunk.task).runs, 1);
    }
  }
}

TEST(CompressPipeline, AFileWhoseTaskFailsEndsTheStreamAfterTheChunksBeforeIt) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", test::compressible_bytes(MiB + 5));
  test::write_file(dir / "b.txt", "b");
  test::write_file(dir / "c.txt", "c");
  const std::vector<InputEntry> inputs{file_input(dir / "a.txt", "a.txt"), file_input(dir / "b.txt", "b.txt"),
                                       file_input(dir / "c.txt", "c.txt")};
  // The failure comes from two places in turn: first the maker refuses to give b.txt a task, then
  // it gives one whose run fails in a worker. Either way the error must take b.txt's place in the
  // order, after both chunks of a.txt.
  for (const bool making_fails : {true, false}) {
    JobProgress progress;
    const Taken taken = run_pipeline(inputs, 4, progress, [&](std::uint64_t index) -> IoResult<std::unique_ptr<FileTask>> {
      if (making_fails && index == 1) return io_fail(IoErrorKind::Other, "task failed");
      return std::make_unique<CountingTask>(index == 1);
    });
    ASSERT_TRUE(taken.error) << making_fails;
    EXPECT_EQ(taken.error->kind(), ArchiveError::Kind::Io);
    EXPECT_EQ(taken.error->io_error()->message(), "task failed");
    EXPECT_EQ(taken.chunks.size(), 2u) << "both chunks of a.txt, nothing of b.txt";
    // Checked only when making fails, since that stops the reader at b.txt. When the task fails in
    // a worker, the reader may already have moved on to c.txt.
    if (making_fails) {
      EXPECT_EQ(progress.current_name(), "b.txt") << "c.txt was never opened";
    }
  }
}

TEST(CompressPipeline, FoldersOnlyGiveNoChunks) {
  test::TempDir dir;
  std::vector<InputEntry> inputs{{dir.path(), "a", 0, std::nullopt, true}, {dir.path(), "a/b", 0, std::nullopt, true}};
  JobProgress progress;
  const Taken taken = run_pipeline(inputs, 2, progress);
  EXPECT_FALSE(taken.error);
  EXPECT_TRUE(taken.chunks.empty());
}

TEST(CompressPipeline, TheBoundStopsTheReaderUntilTheWriterTakes) {
  struct Case {
    unsigned workers;
    std::uint64_t bound;
  };
  // All four bounds fit four chunks per worker with a minimum of 8: two workers get 8, three get
  // 12.
  const Case cases[] = {{1, 8}, {2, 8}, {3, 12}, {5, 20}};
  test::TempDir dir;
  // 40 MiB give 41 chunks with the empty last one, well above the largest bound of 20 plus the one
  // taken, so the reader stops because of the bound and not because the file ran out.
  test::write_file(dir / "big.jpg", test::random_bytes(40 * MiB, 9));
  const std::vector<InputEntry> inputs{file_input(dir / "big.jpg", "big.jpg")};
  for (const Case& c : cases) {
    CompressPipeline pipeline(c.workers);
    EXPECT_EQ(pipeline.in_flight_bound(), c.bound);
    JobProgress progress;
    std::vector<std::thread> threads;
    threads.emplace_back([&] { reader_thread(pipeline, inputs, progress); });
    for (unsigned i = 0; i < c.workers; ++i) threads.emplace_back([&, i] { compression_worker(pipeline, i); });
    // The reader fills the pipeline up to the bound and no further.
    for (int round = 0; round < 2000 && pipeline.submitted() < c.bound; ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reaching the bound does not yet show that the reader stops there; the pause gives it time to
    // overshoot before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The checks made while threads run are EXPECT, not ASSERT: an ASSERT would return from the
    // test at once, and destroying a std::thread that was not joined terminates the process.
    EXPECT_EQ(pipeline.submitted(), c.bound) << c.workers << " workers";
    auto first = take_next_chunk_in_order(pipeline);
    EXPECT_TRUE(std::holds_alternative<ChunkResult>(first));
    for (int round = 0; round < 2000 && pipeline.submitted() == c.bound; ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Room appears when a chunk is taken, not when it is compressed: the workers had time to
    // finish chunks during the first pause, and the count still stayed at the bound.
    EXPECT_EQ(pipeline.submitted(), c.bound + 1) << "one taken, one more queued";
    pipeline.abort();
    for (auto& t : threads) t.join();
  }
}

TEST(CompressPipeline, AnUnreadableFileEndsTheStreamAfterTheChunksBeforeIt) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", test::compressible_bytes(2 * MiB + 10));
  test::write_file(dir / "c.txt", "never opened");
  // The missing file's entry is written out with an invented size of 5, as file_input would throw.
  // That size must not show up in the byte count checked at the end.
  const std::vector<InputEntry> inputs{file_input(dir / "a.txt", "a.txt"),
                                       InputEntry{dir / "missing.txt", "missing.txt", 5, std::nullopt, false},
                                       file_input(dir / "c.txt", "c.txt")};
  JobProgress progress;
  const Taken taken = run_pipeline(inputs, 4, progress);
  ASSERT_TRUE(taken.error);
  EXPECT_EQ(taken.error->kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(taken.error->io_error()->kind(), IoErrorKind::NotFound);
  ASSERT_EQ(taken.chunks.size(), 3u) << "every chunk of a.txt comes first";
  for (const auto& c : taken.chunks) EXPECT_EQ(c.input_index, 0u);
  EXPECT_EQ(progress.current_name(), "missing.txt") << "c.txt was never reached";
  EXPECT_EQ(progress.bytes_done(), 2 * MiB + 10);
}

TEST(CompressPipeline, ACancelSeenByTheReaderArrivesAsCancelled) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", test::compressible_bytes(100));
  const std::vector<InputEntry> inputs{file_input(dir / "a.txt", "a.txt")};
  JobProgress progress;
  // Requested before any thread starts, so the outcome does not depend on timing: the reader meets
  // the cancel before it has read a byte.
  progress.request_cancel();
  const Taken taken = run_pipeline(inputs, 2, progress);
  ASSERT_TRUE(taken.error);
  EXPECT_EQ(taken.error->kind(), ArchiveError::Kind::Cancelled);
  EXPECT_TRUE(taken.chunks.empty());
  EXPECT_EQ(progress.bytes_done(), 0u);
}

TEST(CompressPipeline, TheErrorSlotComesBeforeAnyChunk) {
  CompressPipeline pipeline(1);
  ChunkJob job;
  job.last = true;
  ASSERT_TRUE(pipeline.submit(std::move(job)));
  // The test plays the worker itself: the only job submitted has number 0, and its result is filed
  // under that number, ready to be taken before any error is set.
  pipeline.file_result(0, ChunkResult{});
  set_pipeline_error(pipeline, "first");
  // The first error is kept and later ones are dropped, so the text below must be that of the
  // first call.
  set_pipeline_error(pipeline, "second");
  auto next = take_next_chunk_in_order(pipeline);
  ASSERT_TRUE(std::holds_alternative<ArchiveError>(next));
  EXPECT_EQ(std::get<ArchiveError>(next).text(), "first");
  // Taking the error empties the slot, and the chunk that was ready all along comes next.
  EXPECT_TRUE(std::holds_alternative<ChunkResult>(take_next_chunk_in_order(pipeline)));
  pipeline.finish_reading();
  EXPECT_TRUE(std::holds_alternative<PipelineEnd>(take_next_chunk_in_order(pipeline)));
}

// The workers are woken only once a batch is queued: for every thread count, small jobs submitted well
// past the bound must all come through, while the reader waits at the bound again and again.
TEST(CompressPipeline, SmallJobsPastTheBoundAllComeThroughInOrder) {
  for (unsigned threads : {1u, 2u, 3u, 12u}) {
    CompressPipeline pipeline(threads);
    // Several times the bound, plus a few so that it is no multiple of it: with one thread the
    // bound is 8 and 5 * 8 + 3 = 43 jobs have to pass.
    const std::uint64_t total = 5 * pipeline.in_flight_bound() + 3;
    std::thread reader([&] {
      for (std::uint64_t i = 0; i < total; ++i) {
        ChunkJob job;
        job.data = ChunkBuffer(16);
        job.data.set_size(16);
        job.input_index = i;
        job.last = true;
        // submit returns false once the pipeline is aborted; the reader then leaves without
        // announcing a regular end.
        if (!pipeline.submit(std::move(job))) return;
      }
      pipeline.finish_reading();
    });
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) workers.emplace_back([&, w] { compression_worker(pipeline, w); });
    // A wake that never comes would stall the writer: give up after a while and let the test fail.
    std::atomic<bool> done = false;
    // Waits for up to about 10 seconds in steps of 10 milliseconds. An error set this way is
    // delivered ahead of any chunk, so it also frees a writer waiting for a chunk that never
    // arrives.
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!done) set_pipeline_error(pipeline, "no wake came");
    });
    std::uint64_t taken = 0;
    for (;;) {
      NextChunk next = take_next_chunk_in_order(pipeline);
      // Both the regular end and the watchdog's error leave the loop here; the count compared
      // after the joins tells them apart.
      if (!std::holds_alternative<ChunkResult>(next)) break;
      EXPECT_EQ(std::get<ChunkResult>(next).input_index, taken) << threads << " threads";
      ++taken;
    }
    // Set before the joins so that the watchdog leaves at its next step instead of sleeping out
    // its full time.
    done = true;
    pipeline.abort();
    reader.join();
    for (std::thread& w : workers) w.join();
    watchdog.join();
    EXPECT_EQ(taken, total) << threads << " threads";
  }
}

TEST(CompressPipeline, AbortWakesAReaderWaitingForRoomAndWorkersWaitingForJobs) {
  CompressPipeline pipeline(1);
  // Eight jobs fill the bound of a one-thread pipeline, so the ninth, submitted by the reader
  // thread, has to wait.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(pipeline.submit(ChunkJob{}));
  // Starts as true, and got below starts with one job, so the expected false and empty values can
  // only come from the calls that were woken.
  bool accepted = true;
  std::thread reader([&] { accepted = pipeline.submit(ChunkJob{}); });
  // A second, empty pipeline is needed for the waiting worker: on the first one next_jobs would
  // find queued jobs and return at once.
  CompressPipeline idle(1);
  std::vector<ChunkJob> got(1);
  std::thread worker([&] { got = idle.next_jobs(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pipeline.abort();
  idle.abort();
  reader.join();
  worker.join();
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(pipeline.aborted());
}

}  // namespace
}  // namespace brosk
