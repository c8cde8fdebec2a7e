// The decryption stream end to end: containers built independently, decrypted through the pool and sent
// over a bounded channel to a consumer thread; sizes at the frame edges, every kind of damage, a wrong
// password, cancellation and a consumer that goes away.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "argon2id/argon2id.hpp"
#include "container_builder.hpp"
#include "klna_test_util.hpp"
#include "locales/language.hpp"
#include "platform/file.hpp"
#include "platform/system_info.hpp"
#include "progress/cancelled.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

using namespace std::chrono_literals;

// Feeds containers built in memory through run_stream and compares the result, the chunks that
// reached the consumer and the reported phase with what the container should give. Damaged inputs
// start from a valid container that is cut, flipped or extended, or from frames sealed one at a
// time with a chosen index and flag. The damage tests lean on one distinction: a tag failure on
// frame 0 is AuthFailed, while on a later frame it is Damaged, because frame 0 has already proved
// the key. Whole frames before the fault must still arrive. The last test drives
// decrypt_klna_stream directly on a file and measures frame slots and heap.
constexpr std::size_t MiB = 1048576;
// Stays Ukrainian although the fixture selects English: the tests expect this one text in every
// interface language.
const std::string truncated = "файл обрізано";
// Text of a Damaged error, not of an AuthFailed one; damaged_text returns it only when the kind
// matches as well.
const std::string later_frame_auth = "authentication failed: wrong password or damaged file";

// Language and processor count are settings shared by the process. Setting English before each
// test keeps the Ukrainian test from affecting its neighbours, and the teardown drops a processor
// override even when an ASSERT has left the test early.
class KlnaDecrypt : public ::testing::Test {
 protected:
  void SetUp() override { set_current_language(UiLanguage::En); }
  void TearDown() override { set_processor_count_override(0); }
};

// Gives one string for each outcome, so a single EXPECT_EQ checks both the kind and the text, and
// a mismatch prints what came instead. Success must be tested first, because a result that holds a
// value has no error to ask for.
std::string damaged_text(const StreamRun& run) {
  if (run.result) return "<ok>";
  if (run.result.error().kind() != KlnaError::Kind::Damaged) return "<not damaged: " + display_klna_error(run.result.error()) + ">";
  return run.result.error().text();
}

// The first `n` bytes of the content equal what the consumer got, in chunks of exactly 1 MiB.
void expect_prefix(const StreamRun& run, const std::vector<std::uint8_t>& content, std::size_t frames) {
  // An ASSERT here leaves only this helper; the calling test is marked failed but goes on. With
  // frames at 0 it demands that the consumer received nothing.
  ASSERT_EQ(run.chunks.size(), frames);
  for (const auto& chunk : run.chunks) ASSERT_EQ(chunk.size(), MiB);
  const auto got = run.joined();
  // The three-iterator form takes its length from got, so content must hold at least frames * MiB
  // bytes. The two checks above make sure got is exactly that long.
  ASSERT_TRUE(std::equal(got.begin(), got.end(), content.begin()));
}

TEST_F(KlnaDecrypt, ContentAtTheFrameEdgesComesBackWhole) {
  // Sizes on both sides of each edge: 31 bytes pad to 32, but 32 bytes pad to 64; MiB - 1 pads to
  // exactly 1 MiB, while MiB gives a last frame of MiB + 32. The sizes around 3 MiB repeat this
  // after full frames.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32}, MiB - 1, MiB, MiB + 1,
                           3 * MiB - 1, 3 * MiB, 3 * MiB + 1}) {
    const auto content = random_bytes(size, size);
    const auto container = build_container(content);
    auto run = run_stream(container);
    ASSERT_TRUE(run.result.has_value()) << size << ": " << display_klna_error(run.result.error());
    EXPECT_EQ(run.joined(), content) << size;
    // Rounds up: 0 bytes give no chunk, MiB gives 1 and MiB + 1 gives 2. Empty content therefore
    // sends nothing, not an empty chunk.
    EXPECT_EQ(run.chunks.size(), (size + MiB - 1) / MiB) << size;
    // Written as i + 1 < size() because size() - 1 would wrap round for the empty run. The final
    // chunk is left out since it may be short.
    for (std::size_t i = 0; i + 1 < run.chunks.size(); ++i) EXPECT_EQ(run.chunks[i].size(), MiB);
    // With empty content there is nothing to hand over, and the phase is expected to stay at
    // Preparing even though the run succeeds.
    EXPECT_EQ(run.phase, static_cast<std::uint8_t>(size == 0 ? Phase::Preparing : Phase::Decrypting)) << size;
  }
}

// Content of exactly 1 MiB stays in one last frame, where the padding adds 32 bytes; it does not
// become a full frame followed by an empty last one. Each sum is header 38, flag and length 5,
// ciphertext, tag 32. Empty content gives 38 + 5 + 32 + 32 = 107.
TEST_F(KlnaDecrypt, ExactlyOneMebibyteIsOneLastFrame) {
  // The layout these sizes must have on disk, which the reader then accepts.
  EXPECT_EQ(build_container(std::vector<std::uint8_t>(MiB, 7)).size(), 38 + 5 + MiB + 32 + 32);
  EXPECT_EQ(build_container(std::vector<std::uint8_t>(MiB + 1, 7)).size(), 38 + frame_on_disk + 5 + 32 + 32);
  EXPECT_EQ(build_container({}).size(), 107u);
}

TEST_F(KlnaDecrypt, SameResultWithOneTwoAndSixteenWorkers) {
  // Makes ten frames. With at most two slots per worker, that is more than one or two workers can
  // hold at once (2 and 4) but fewer than sixteen can (32), so both a full window and one that
  // never fills are run.
  const auto content = random_bytes(9 * MiB + 7, 99);
  const auto container = build_container(content);
  for (unsigned processors : {1u, 2u, 16u}) {
    set_processor_count_override(processors);
    auto run = run_stream(container);
    ASSERT_TRUE(run.result.has_value()) << processors;
    EXPECT_EQ(run.joined(), content) << processors;
  }
}

TEST_F(KlnaDecrypt, HeaderWithTheLongestNameDecrypts) {
  // The longest associated data a valid header can give must still pass the frame jobs' length bounds.
  ContainerLayout layout;
  layout.content_type = 0;
  // The associated data is the header plus ten bytes, rounded up to 32: 38 + 1024 + 10 = 1072,
  // which becomes 1088.
  layout.name = std::string(klna_max_name_bytes, 'n');
  const auto content = random_bytes(2 * MiB + 3, 8);
  for (unsigned processors : {1u, 4u}) {
    set_processor_count_override(processors);
    StreamOptions options;
    options.password = layout.password;
    auto run = run_stream(build_container(content, layout), options);
    ASSERT_TRUE(run.result.has_value()) << processors << ": " << display_klna_error(run.result.error());
    EXPECT_EQ(run.joined(), content) << processors;
  }
}

TEST_F(KlnaDecrypt, ExtraBytesAfterTheLastFrame) {
  auto small = build_container(random_bytes(10));
  // Even a zero byte counts as extra data; it is not taken for more padding.
  small.push_back(0);
  auto run = run_stream(small);
  EXPECT_EQ(damaged_text(run), "extra data at the end of the file");
  EXPECT_TRUE(run.chunks.empty());  // the short final content never reaches the consumer

  const auto content = random_bytes(2 * MiB + 5);
  auto large = build_container(content);
  large.push_back(0xFF);
  run = run_stream(large);
  EXPECT_EQ(damaged_text(run), "extra data at the end of the file");
  // The two full frames were authentic and had gone out before the end of the file was checked.
  // The five bytes of the last frame are held back, as in the small case.
  expect_prefix(run, content, 2);
}

TEST_F(KlnaDecrypt, TruncatedContainers) {
  // Five full frames and a last one whose 100 bytes are padded to 128.
  const auto content = random_bytes(5 * MiB + 100);
  const auto container = build_container(content);
  struct Cut {
    const char* what;
    std::size_t size;
    std::string message;
    std::size_t frames_delivered;
  };
  // The message depends on where the cut falls. At a frame boundary the reader finds no byte at
  // all and reports the last frame as missing; one byte further in, it is plain truncation. The
  // final case removes the 32-byte tag and one ciphertext byte.
  const Cut cuts[] = {
      {"inside the fixed header", 20, truncated, 0},
      {"inside the name length", 37, truncated, 0},
      {"where frame 0 is due", 38, truncated + ": the last frame is missing", 0},
      {"inside frame 3", frame_offset(38, 3) + 1000, truncated, 3},
      {"inside frame 3's length", frame_offset(38, 3) + 2, truncated, 3},
      {"inside frame 3's tag", frame_offset(38, 4) - 1, truncated, 3},
      {"at the boundary after frame 2", frame_offset(38, 3), truncated + ": the last frame is missing", 3},
      {"inside the last frame", container.size() - 33, truncated, 5},
  };
  for (const Cut& cut : cuts) {
    auto run = run_stream(std::vector<std::uint8_t>(container.begin(), container.begin() + cut.size));
    EXPECT_EQ(damaged_text(run), cut.message) << cut.what;
    expect_prefix(run, content, cut.frames_delivered);
  }
}

TEST_F(KlnaDecrypt, WrongPasswordFailsOnTheFirstFrame) {
  const auto container = build_container(random_bytes(3 * MiB));
  StreamOptions options;
  // Frame 0 is the first thing that can show a wrong key, so the error has to come from there,
  // before a chunk is sent.
  options.password = "not the password";
  auto run = run_stream(container, options);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().kind(), KlnaError::Kind::AuthFailed);
  EXPECT_TRUE(run.chunks.empty());
}

TEST_F(KlnaDecrypt, FlippedBitInAnyFrame) {
  const auto content = random_bytes(4 * MiB + 100);
  const auto container = build_container(content);
  const std::size_t frames = 5;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const std::size_t start = frame_offset(38, frame);
    // The last frame is shorter than frame_on_disk, so its end is the end of the container and not
    // the next frame offset.
    const std::size_t end = frame + 1 == frames ? container.size() : frame_offset(38, frame + 1);
    // start + 5 skips the flag and the four length bytes. Those are left alone because a changed
    // length could be refused as an invalid frame before the tag is checked.
    for (std::size_t at : {start + 5, end - 40, end - 1}) {  // first ciphertext byte, last, tag
      auto damaged = container;
      damaged[at] ^= 0x10;
      auto run = run_stream(damaged);
      ASSERT_FALSE(run.result.has_value());
      if (frame == 0) {
        EXPECT_EQ(run.result.error().kind(), KlnaError::Kind::AuthFailed) << at;
      } else {
        // The key already opened frame 0, so this is damage, not a wrong password.
        EXPECT_EQ(damaged_text(run), later_frame_auth) << "frame " << frame << " byte " << at;
      }
      // Frames are decrypted in parallel, yet the consumer must get exactly those before the
      // damaged one: damage in frame 3 gives three chunks, even if frame 4 was opened earlier.
      expect_prefix(run, content, frame);
    }
  }
}

TEST_F(KlnaDecrypt, HeaderBytesAreAuthenticated) {
  const auto container = build_container(random_bytes(1000));
  // None of these bytes is refused by the header checks, so the change first shows at the tag of
  // frame 0. Byte 17 alters only the associated data; 20 and 35, the first and last salt bytes,
  // alter the derived key as well.
  for (std::size_t at : {17, 20, 35}) {  // a reserved byte, the salt
    auto damaged = container;
    damaged[at] ^= 1;
    auto run = run_stream(damaged);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error().kind(), KlnaError::Kind::AuthFailed) << at;
  }
}

TEST_F(KlnaDecrypt, LaterFrameAuthFailureIsLocalisedDamage) {
  set_current_language(UiLanguage::Uk);
  auto container = build_container(random_bytes(2 * MiB + 1));
  // Offset 100 is past the five bytes of flag and length, so the flip lands in the ciphertext of
  // frame 1.
  container[frame_offset(38, 1) + 100] ^= 1;
  auto run = run_stream(container);
  EXPECT_EQ(damaged_text(run), "помилка аутентифікації: неправильний пароль або пошкоджений файл");
}

TEST_F(KlnaDecrypt, DamagedPaddingAndBadFrames) {
  ContainerLayout layout;
  const auto header = container_header(layout);
  auto key = container_key(layout);
  const auto full = random_bytes(MiB, 5);
  const auto frame0 = sealed_frame(*key, header, 0, 0, full);
  // Puts a given second frame behind the same valid frame 0. As frame 0 always opens, what goes
  // wrong next is put down to damage and not to the password.
  auto assemble = [&](std::vector<std::uint8_t> last) {
    std::vector<std::uint8_t> c = header;
    c.insert(c.end(), frame0.begin(), frame0.end());
    c.insert(c.end(), last.begin(), last.end());
    return c;
  };
  std::vector<std::uint8_t> marker_too_early(64, 0);
  // The marker is followed by 32 zeros. Valid padding has at most 31, since one more would fill a
  // whole further block.
  marker_too_early[31] = 0x80;
  std::vector<std::uint8_t> no_marker(32, 0);
  no_marker[0] = 1;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> last_frame;
    std::string message;
  };
  // These frames are sealed with the right key, index and flag, so their tags are correct. The
  // padding cases thus fail only after authentication, and the other two on their length: a
  // non-last frame must hold exactly 1 MiB, and 33 is not a multiple of 32.
  const Case cases[] = {
      {"0x80 then 32 zeros", sealed_frame(*key, header, 1, 1, marker_too_early), "damaged padding"},
      {"all zeros", sealed_frame(*key, header, 1, 1, std::vector<std::uint8_t>(32, 0)), "damaged padding"},
      {"no marker", sealed_frame(*key, header, 1, 1, no_marker), "damaged padding"},
      {"non-last frame too short", sealed_frame(*key, header, 1, 0, std::vector<std::uint8_t>(MiB - 1, 0)),
       "invalid frame"},
      {"last frame of 33 bytes", sealed_frame(*key, header, 1, 1, std::vector<std::uint8_t>(33, 0x80)),
       "invalid frame"},
  };
  for (const Case& c : cases) {
    auto run = run_stream(assemble(c.last_frame));
    EXPECT_EQ(damaged_text(run), c.message) << c.what;
    expect_prefix(run, full, 1);
  }
  // A full frame whose flag is turned to "last" has a valid length for a last frame, but the flag is
  // authenticated: the tag fails.
  auto relabelled = assemble(sealed_frame(*key, header, 1, 1, padded(random_bytes(100))));
  // With an empty name the header takes 38 bytes, so this is the flag of frame 0. A failure there
  // is reported as AuthFailed, not as damage.
  relabelled[38] = 1;
  auto run = run_stream(relabelled);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().kind(), KlnaError::Kind::AuthFailed);
}

TEST_F(KlnaDecrypt, FramesOutOfPlaceFailAuthentication) {
  ContainerLayout layout;
  const auto header = container_header(layout);
  auto key = container_key(layout);
  std::vector<std::uint8_t> c = header;
  for (std::uint64_t i : {0, 2, 1}) {  // frames 1 and 2 swapped
    // The frame stored second is sealed as index 2 with the last flag, while the reader counts it
    // as 1. Bytes still follow that supposed last frame, but the failed tag is what must be
    // reported, not the extra data.
    auto f = sealed_frame(*key, header, i, i == 2 ? 1 : 0, i == 2 ? padded(random_bytes(10)) : random_bytes(MiB, i));
    c.insert(c.end(), f.begin(), f.end());
  }
  // Frame 2 in frame 1's place: its index is authenticated, and frame 0 already proved the key.
  EXPECT_EQ(damaged_text(run_stream(c)), later_frame_auth);
}

TEST_F(KlnaDecrypt, KeyDerivationErrorIsKdf) {
  ContainerLayout layout;
  // Passes the header check, which sets a lower bound on memory, and is refused by the derivation
  // itself. Had the derivation gone ahead, the missing frames would have given a Damaged error
  // instead.
  layout.kdf.memory_kib = 0xFFFFFFFFu;
  auto container = container_header(layout);  // the derivation refuses before any frame is read
  auto run = run_stream(container);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().kind(), KlnaError::Kind::Kdf);
  EXPECT_EQ(run.result.error().text(), argon2id_error_text(Argon2idError::TooMuchMemory));
  // One pass over the limit: 65 is refused, while the cancellation test below relies on 64 being
  // accepted.
  layout.kdf = {8, 65, 1};
  run = run_stream(container_header(layout));
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().text(), argon2id_error_text(Argon2idError::TooManyPasses));
}

// A header may ask for a derivation of many seconds before anything is authenticated; cancel ends it.
TEST_F(KlnaDecrypt, CancellationDuringTheKeyDerivationEndsItAtOnce) {
  ContainerLayout layout;
  layout.kdf = {65536, 64, 1};  // 64 passes over 64 MiB: many seconds
  StreamOptions options;
  std::chrono::steady_clock::time_point asked;
  // Declared outside the callback so that the thread and the time it writes outlive prepare, which
  // returns before the derivation starts.
  std::jthread canceller;
  options.prepare = [&](TestReader&, JobProgress& progress) {
    canceller = std::jthread([&progress, &asked] {
      std::this_thread::sleep_for(300ms);
      asked = std::chrono::steady_clock::now();
      progress.request_cancel();
    });
  };
  auto run = run_stream(container_header(layout), options);
  // The join comes before asked is read: it is a plain variable written by the other thread.
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  ASSERT_FALSE(run.result.has_value());
  // The container ends after its header, so a derivation that ran to its end would lead to a
  // Damaged error. The Io kind shows that the cancel was what stopped it.
  ASSERT_EQ(run.result.error().kind(), KlnaError::Kind::Io);
  EXPECT_TRUE(is_cancelled(*run.result.error().io_error()));
}

TEST_F(KlnaDecrypt, CancellationMidStreamDeliversTheFramesBefore) {
  set_processor_count_override(4);  // 8 frames in flight
  const auto content = random_bytes(20 * MiB, 3);
  StreamOptions options;
  options.prepare = [](TestReader& reader, JobProgress& progress) {
    // Fires in the read that begins where frame 10 starts, so frames 0 to 9 have been read in
    // full. Those still being decrypted at that moment must be finished and sent, which makes ten
    // chunks.
    reader.at_position(frame_offset(38, 10), [&progress] { progress.request_cancel(); });
  };
  auto run = run_stream(build_container(content), options);
  ASSERT_FALSE(run.result.has_value());
  ASSERT_EQ(run.result.error().kind(), KlnaError::Kind::Io);
  EXPECT_TRUE(is_cancelled(*run.result.error().io_error()));
  expect_prefix(run, content, 10);
}

TEST_F(KlnaDecrypt, CancellationAfterTheLastFrameIsStillCancellation) {
  const auto container = build_container(random_bytes(100));
  StreamOptions options;
  options.prepare = [&](TestReader& reader, JobProgress& progress) {
    // The last 32 bytes are the tag of the only frame. The flag goes up while the final bytes are
    // being read, so no later read is left to notice it; the run must still end as cancelled and
    // send nothing.
    reader.at_position(container.size() - 32, [&progress] { progress.request_cancel(); });
  };
  auto run = run_stream(container, options);
  ASSERT_FALSE(run.result.has_value());
  ASSERT_EQ(run.result.error().kind(), KlnaError::Kind::Io);
  EXPECT_TRUE(is_cancelled(*run.result.error().io_error()));
  EXPECT_TRUE(run.chunks.empty());
}

TEST_F(KlnaDecrypt, ConsumerGoneEndsWithBrokenPipe) {
  const auto content = random_bytes(30 * MiB, 4);
  StreamOptions options;
  // The consumer leaves after two of thirty chunks, so many sends remain that can meet the closed
  // channel.
  options.stop_after_chunks = 2;
  auto run = run_stream(build_container(content), options);
  ASSERT_FALSE(run.result.has_value());
  ASSERT_EQ(run.result.error().kind(), KlnaError::Kind::Io);
  EXPECT_EQ(run.result.error().io_error()->kind(), IoErrorKind::BrokenPipe);
  expect_prefix(run, content, 2);
}

TEST_F(KlnaDecrypt, EverySlotIsReleased) {
  // Compared with the count at the start instead of zero, because the counter is shared by the
  // process. The damage sits in frame 4 of six, so slots must come back on the failure path too.
  const std::size_t before = klna_frame_buffers_live();
  auto container = build_container(random_bytes(6 * MiB));
  container[frame_offset(38, 4) + 9] ^= 1;
  EXPECT_FALSE(run_stream(container).result.has_value());
  EXPECT_EQ(klna_frame_buffers_live(), before);
}

// Heap in use now (small blocks and mapped ones).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks may come from the heap or from their own mapping, depending on the allocator's
  // threshold; counting one kind alone could miss the frame buffers.
  return info.uordblks + info.hblkhd;
}

TEST_F(KlnaDecrypt, LargeContainerStaysWithinTheFrameBound) {
  constexpr std::uint64_t size = 200 * MiB + 12345;
  TempDir dir;
  const auto path = dir / "big.klna";
  {
    // The inner scope ends the writing File before the container is opened for reading.
    auto out = File::create_new(path);
    ASSERT_TRUE(out.has_value());
    write_pattern_container(*out, size);
  }
  const unsigned workers = std::min(processor_count(), 16u);
  reset_klna_frame_buffers_peak();
  const std::size_t frames_before = klna_frame_buffers_live();
  const std::size_t heap_before = heap_in_use();
  // Starts at heap_before and only grows, so the subtraction below cannot wrap.
  std::atomic<std::size_t> heap_peak{heap_before};

  const ContainerLayout layout;
  auto result = within(240s, [&] {
    auto file = File::open_read(path);
    EXPECT_TRUE(file.has_value());
    auto progress = std::make_shared<JobProgress>();
    auto [sender, receiver] = make_channel<PlainChunk>(8);
    std::uint64_t received = 0;
    bool same = true;
    std::thread consumer([&, receiver = std::move(receiver)]() mutable {
      while (auto chunk = receiver.receive()) {
        std::size_t now = heap_in_use();
        std::size_t peak = heap_peak.load();
        // When the weak exchange fails it reloads peak, and the loop then tests now against the
        // fresh value.
        while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
        }
        // Samples 256 positions in a full chunk. The odd step moves each sample to another offset
        // within the 32-byte blocks, and received + i turns the position in the chunk into one in
        // the whole content.
        for (std::size_t i = 0; i < chunk->size(); i += 4099) same = same && (*chunk)[i] == pattern_byte(received + i);
        received += chunk->size();
      }
    });
    // The sender moves into the context and on into the call. The consumer's loop ends when the
    // channel closes, so a sender kept here would leave the join below waiting.
    KlnaStreamContext context{std::move(sender), progress, std::make_unique<File>(std::move(*file)),
                              bytes_of(layout.password)};
    auto r = decrypt_klna_stream(std::move(context));
    // received and same are plain variables written by the consumer; joining first makes them safe
    // to read.
    consumer.join();
    EXPECT_EQ(received, size);
    EXPECT_TRUE(same);
    EXPECT_EQ(progress->bytes_done(), std::filesystem::file_size(path));
    return r;
  });
  ASSERT_TRUE(result.has_value()) << display_klna_error(result.error());
  const std::size_t frames_peak = klna_frame_buffers_peak() - frames_before;
  EXPECT_LE(frames_peak, 2 * workers) << "frame slots alive at once";
  // Frame slots, the chunks in the channel (8), the one being filled and the one the consumer holds.
  const std::size_t bound = (2 * workers + 8 + 2) * klna_frame_buffer_bytes + 4 * MiB;
  // With 16 workers the bound is 32 + 8 + 2 = 42 buffers plus 4 MiB of slack, far below the 200
  // MiB of content, so holding the container whole would exceed it.
  EXPECT_LE(heap_peak.load() - heap_before, bound);
  std::printf("decrypting %llu MiB with %u workers: at most %zu frame slots, heap growth at most %.1f MiB\n",
              static_cast<unsigned long long>(size / MiB), workers, frames_peak,
              double(heap_peak.load() - heap_before) / MiB);
}

}  // namespace
}  // namespace brosk::test
