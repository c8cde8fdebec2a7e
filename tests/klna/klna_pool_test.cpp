// The frame pool: in-order hand-back whatever the worker count, inline work where threads do not pay,
// the start decision, job errors travelling in their frame, and a clean shutdown.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "container_builder.hpp"
#include "klna/klna_pool.hpp"
#include "klna_test_util.hpp"
#include "locales/language.hpp"
#include "platform/system_info.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

using namespace std::chrono_literals;

// Every job in these tests uses one header and one key, both derived from the same default layout.
// That is why a frame sealed by one pool can be opened by another, and why both can be compared
// with what sealed_frame builds.
class KlnaPoolTest : public ::testing::Test {
 protected:
  // Error texts are compared in English here, and the language is a setting shared by the whole
  // program, so it is set afresh for each test.
  void SetUp() override {
    set_current_language(UiLanguage::En);
    header_ = container_header(layout_);
    key_ = std::shared_ptr<const KalynaKey>(container_key(layout_).release());
  }
  // The processor count is shared by the whole program too. TearDown also runs after a failed
  // assertion, so a forced count does not leak into the next test.
  void TearDown() override { set_processor_count_override(0); }

  // The hook gets the frame being worked on, so a test picks by index which job to delay or fail.
  // It is a plain function pointer and cannot capture, which is why hooks with state keep it at
  // namespace scope.
  std::shared_ptr<const KlnaJob> job(KlnaDirection direction, void (*fault)(const KlnaFrame&) = nullptr) const {
    auto j = std::make_shared<KlnaJob>();
    j->header_bytes = header_;
    j->key = key_;
    j->direction = direction;
    j->fault_for_tests = fault;
    return j;
  }

  // Frame i of a test stream: `frames` frames of `size` bytes, the last one shorter.
  std::vector<std::uint8_t> plain_of(std::size_t i, std::size_t frames, std::size_t size) const {
    // The last frame gets about two thirds of the size, rounded down to a multiple of 32: for
    // 65536 that is 21845 * 2 = 43690, then 1365 * 32 = 43680. The seed depends on the index, so
    // swapped frames would show up as different bytes.
    return random_bytes(i + 1 == frames ? size / 3 * 2 / 32 * 32 : size, 100 + i);
  }

  // Pushes every frame through a pool the way the writer and reader do (at most limit() out), and
  // returns the frames in the order the pool handed them back.
  std::vector<KlnaFramePtr> process(KlnaPool& pool, std::vector<std::vector<std::uint8_t>> inputs,
                                    std::vector<std::array<std::uint8_t, 32>> tags = {}) {
    std::vector<KlnaFramePtr> out;
    std::size_t next = 0;
    while (out.size() < inputs.size()) {
      // Blocking is allowed only in a turn that submitted nothing. Then the pool is full or all
      // inputs are in, and since frames are still owed, at least one is in flight to wait for.
      bool wait = true;
      if (next < inputs.size() && pool.frames_in_flight() < pool.limit()) {
        KlnaFramePtr slot = take_klna_frame(pool);
        slot->data.resize(inputs[next].size());
        std::copy(inputs[next].begin(), inputs[next].end(), slot->data.data());
        // Without tags the slot keeps the tag it came with. AJobThatThrowsFailsItsFrame depends on
        // this when it decrypts made-up input and expects mismatches.
        if (!tags.empty()) slot->tag = tags[next];
        slot->index = next;
        slot->last = next + 1 == inputs.size();
        submit_klna_frame(pool, std::move(slot));
        ++next;
        wait = false;
        // Sampled right after a submit and before anything is taken back, which is when the count
        // is at its highest.
        max_in_flight_ = std::max(max_in_flight_, pool.frames_in_flight());
      }
      while (KlnaFramePtr done = next_klna_frame(pool, wait)) {
        out.push_back(std::move(done));
        // After one frame has been received the rest are taken only if ready, so the loop gets
        // back to submitting instead of draining the pool.
        wait = false;
      }
    }
    return out;
  }

  ContainerLayout layout_;
  std::vector<std::uint8_t> header_;
  std::shared_ptr<const KalynaKey> key_;
  // process() only ever raises this, so a test that runs several configurations must reset it
  // before each one.
  std::size_t max_in_flight_ = 0;
};

// Sealed frames are checked against the independent builder before a second pool opens them. A
// round trip alone would not notice a mistake made the same way in both directions.
TEST_F(KlnaPoolTest, SameFramesWithOneTwoAndSixteenWorkers) {
  constexpr std::size_t frames = 40, size = 64 * 1024;
  std::vector<std::vector<std::uint8_t>> plain;
  for (std::size_t i = 0; i < frames; ++i) plain.push_back(plain_of(i, frames, size));

  for (unsigned processors : {1u, 2u, 16u}) {
    set_processor_count_override(processors);
    max_in_flight_ = 0;
    within(120s, [&] {
      KlnaPool encrypting(job(KlnaDirection::Encrypt));
      auto sealed = process(encrypting, plain);
      // A single processor does the work inside submit; with more, 40 frames are enough to start
      // the workers.
      EXPECT_EQ(encrypting.threads_running(), processors > 1);
      std::vector<std::vector<std::uint8_t>> ciphertexts;
      std::vector<std::array<std::uint8_t, 32>> tags;
      for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(sealed[i]->index, i);
        ASSERT_FALSE(sealed[i]->result.has_value());
        // The independent builder gives the same bytes: flag, length, ciphertext, tag.
        auto expected = sealed_frame(*key_, header_, i, i + 1 == frames, plain[i]);
        // The braces matter: they make a vector holding one byte, the flag. Parentheses would take
        // the flag as a length.
        std::vector<std::uint8_t> got{sealed[i]->last};
        // The length goes in low byte first: 65536 becomes 0, 0, 1, 0.
        for (int b = 0; b < 4; ++b) got.push_back(static_cast<std::uint8_t>(sealed[i]->data.size() >> (8 * b)));
        got.insert(got.end(), sealed[i]->data.span().begin(), sealed[i]->data.span().end());
        got.insert(got.end(), sealed[i]->tag.begin(), sealed[i]->tag.end());
        ASSERT_EQ(got, expected) << "frame " << i << " with " << processors << " processors";
        ciphertexts.emplace_back(sealed[i]->data.span().begin(), sealed[i]->data.span().end());
        tags.push_back(sealed[i]->tag);
      }
      KlnaPool decrypting(job(KlnaDirection::Decrypt));
      auto opened = process(decrypting, ciphertexts, tags);
      for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(opened[i]->index, i);
        ASSERT_FALSE(opened[i]->result.has_value());
        // With both ends given for both ranges, std::equal also fails when the lengths differ.
        ASSERT_TRUE(std::equal(plain[i].begin(), plain[i].end(), opened[i]->data.data(),
                               opened[i]->data.data() + opened[i]->data.size()));
      }
    });
    // Two frames per worker, with workers capped at 16: the bound is 2, 4 and 32 for the three
    // counts.
    EXPECT_LE(max_in_flight_, 2 * std::min(processors, 16u));
  }
}

// The frame is marked last, so the pool knows at submit time that no second one follows. In
// FortyProcessorsGiveSixteenLowPriorityWorkers a single frame without that mark does start the
// threads.
TEST_F(KlnaPoolTest, OneFrameNeverStartsThreads) {
  set_processor_count_override(16);
  KlnaPool pool(job(KlnaDirection::Encrypt));
  KlnaFramePtr slot = take_klna_frame(pool);
  slot->data.resize(32);
  slot->last = 1;
  submit_klna_frame(pool, std::move(slot));
  EXPECT_FALSE(pool.threads_running());
  // A call that does not wait is enough, because the work was finished inside submit.
  KlnaFramePtr done = next_klna_frame(pool, false);
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->result.has_value());
}

TEST_F(KlnaPoolTest, OneProcessorWorksInlineAndNeverWaits) {
  set_processor_count_override(1);
  KlnaPool pool(job(KlnaDirection::Encrypt));
  EXPECT_EQ(pool.limit(), 2u);
  for (std::uint64_t i = 0; i < 5; ++i) {
    KlnaFramePtr slot = take_klna_frame(pool);
    slot->data.resize(1024);
    slot->index = i;
    slot->last = i == 4;
    submit_klna_frame(pool, std::move(slot));
    EXPECT_FALSE(pool.threads_running());
    // A finished frame still counts as in flight until next_klna_frame hands it out, so the count
    // is 1 here in each round.
    EXPECT_EQ(pool.frames_in_flight(), 1u);
    KlnaFramePtr done = next_klna_frame(pool, false);  // already done: nothing to wait for
    ASSERT_TRUE(done);
    EXPECT_EQ(done->index, i);
    recycle_klna_frame(pool, std::move(done));
  }
}

// Reads each thread of this process from /proc. Names and nice values share an index, and nice is
// appended to without being cleared, so the caller must pass an empty vector.
std::vector<std::string> thread_names_and_nice(std::vector<int>& nice) {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The thread name stands in parentheses and may itself contain spaces or brackets, so fields
    // are counted from after the last ')'. Skipping two characters lands on field 3, and the 17
    // extractions below end at field 19.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19; ++i) fields >> field;  // field 19 is the nice value
    nice.push_back(std::stoi(field));
  }
  return names;
}

TEST_F(KlnaPoolTest, FortyProcessorsGiveSixteenLowPriorityWorkers) {
  set_processor_count_override(40);
  within(30s, [&] {
    KlnaPool pool(job(KlnaDirection::Encrypt));
    EXPECT_EQ(pool.workers(), 16u);
    EXPECT_EQ(pool.limit(), 32u);
    KlnaFramePtr slot = take_klna_frame(pool);
    slot->data.resize(1024);
    // The frame is not marked last, so more may follow and the pool starts its threads for it.
    submit_klna_frame(pool, std::move(slot));
    ASSERT_TRUE(pool.threads_running());
    ASSERT_TRUE(next_klna_frame(pool, true));
    // The workers name themselves and lower their priority as they start; give them a moment.
    for (;;) {
      // Declared inside the loop because the helper appends; values left from an earlier round
      // would shift the indexes against names.
      std::vector<int> nice;
      auto names = thread_names_and_nice(nice);
      int workers = 0;
      bool all_lowered = true;
      // A higher nice value means a lower priority, so each worker must be above the value of the
      // thread running this check. The loop has no exit of its own on failure; the 30 s limit of
      // within() ends it.
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == "brosk-klna") ++workers, all_lowered = all_lowered && nice[i] > getpriority(PRIO_PROCESS, 0);
      if (workers == 16 && all_lowered) break;
      std::this_thread::sleep_for(5ms);
    }
    drop_klna_pool(pool);
    std::vector<int> nice;
    for (const auto& name : thread_names_and_nice(nice)) EXPECT_NE(name, "brosk-klna");  // all joined
  });
}

// Keeps one worker busy for 200 ms, so that the shutdown test most likely drops the pool while a
// job is still running.
void slow_first_frame(const KlnaFrame& frame) {
  if (frame.index == 0) std::this_thread::sleep_for(200ms);
}

// Frame 0's job waits until the test lets it go, which it does only after frames 1-3 have started and
// had time to finish: the order comes from the test, not from how long each side sleeps.
std::atomic<int> later_frames_started{0};
// Both atomics outlive a single test, so the test resets them before it creates the pool whose
// workers read them.
std::atomic<bool> first_frame_may_finish{false};

void first_frame_finishes_last(const KlnaFrame& frame) {
  if (frame.index != 0) {
    later_frames_started.fetch_add(1);
    later_frames_started.notify_all();
    return;
  }
  // Blocks only while the value is still false, so a release that came before this call is not
  // missed.
  first_frame_may_finish.wait(false);
}

void let_first_frame_finish() {
  // The value has to change before the notify; a waiter woken earlier would see false and go back
  // to sleep.
  first_frame_may_finish = true;
  first_frame_may_finish.notify_all();
}

TEST_F(KlnaPoolTest, FramesFinishingOutOfOrderComeBackInOrder) {
  // Several processors are essential here: with one, the hook would run inside submit and frame 0
  // would block the test itself.
  set_processor_count_override(4);
  later_frames_started = 0;
  first_frame_may_finish = false;
  within(60s, [&] {
    KlnaPool pool(job(KlnaDirection::Encrypt, first_frame_finishes_last));
    // Declared after the pool, so that a failed assertion lets frame 0 go before the pool joins it.
    struct Release {
      ~Release() { let_first_frame_finish(); }
    } release;
    for (std::uint64_t i = 0; i < 4; ++i) {
      KlnaFramePtr slot = take_klna_frame(pool);
      slot->data.resize(64);
      slot->index = i;
      slot->last = i == 3;
      submit_klna_frame(pool, std::move(slot));
    }
    // wait() returns at once if the count has moved on since the load, so an increment between the
    // two calls cannot be lost.
    for (int started = 0; (started = later_frames_started.load()) < 3;) later_frames_started.wait(started);
    // Frames 1-3 are running or done and frame 0 is held, so nothing may come back; asked for a while so
    // that the finished ones have reached the pool.
    bool early = false;
    // The pool is asked on the left of ||, so polling goes on for the full 50 ms even after a
    // frame has come back early.
    for (const auto until = std::chrono::steady_clock::now() + 50ms; std::chrono::steady_clock::now() < until;)
      early = next_klna_frame(pool, false) != nullptr || early;
    EXPECT_FALSE(early) << "a frame came back before frame 0";
    let_first_frame_finish();
    for (std::uint64_t i = 0; i < 4; ++i) {
      KlnaFramePtr done = next_klna_frame(pool, true);
      ASSERT_TRUE(done);
      EXPECT_EQ(done->index, i);
    }
    // With nothing in flight, a waiting call returns null instead of blocking for good.
    EXPECT_FALSE(next_klna_frame(pool, true));
  });
}

TEST_F(KlnaPoolTest, WrongTagFailsOnlyItsFrameAndLeavesItsData) {
  for (unsigned processors : {1u, 8u}) {
    set_processor_count_override(processors);
    std::vector<std::vector<std::uint8_t>> ct;
    std::vector<std::array<std::uint8_t, 32>> tags;
    for (std::uint64_t i = 0; i < 5; ++i) {
      auto sealed = sealed_frame(*key_, header_, i, i == 4, random_bytes(4096, i));
      // Cuts a sealed frame down to its ciphertext: 1 flag byte and 4 length bytes in front, 32
      // tag bytes behind, so 4133 bytes leave 4096.
      ct.emplace_back(sealed.begin() + 5, sealed.end() - 32);
      std::array<std::uint8_t, 32> tag;
      std::copy(sealed.end() - 32, sealed.end(), tag.begin());
      tags.push_back(tag);
    }
    // One flipped bit in the tag of the middle frame must be enough to reject it, while the frames
    // on both sides still open.
    tags[2][17] ^= 0x04;
    within(60s, [&] {
      KlnaPool pool(job(KlnaDirection::Decrypt));
      auto out = process(pool, ct, tags);
      for (std::uint64_t i = 0; i < 5; ++i) {
        if (i == 2) {
          ASSERT_TRUE(out[i]->result.has_value());
          EXPECT_EQ(out[i]->result->kind(), KlnaError::Kind::AuthFailed);
          EXPECT_TRUE(std::equal(ct[i].begin(), ct[i].end(), out[i]->data.data()));  // still ciphertext
        } else {
          EXPECT_FALSE(out[i]->result.has_value()) << i;
          EXPECT_TRUE(std::equal(out[i]->data.data(), out[i]->data.data() + 4096, random_bytes(4096, i).begin()));
        }
      }
    });
  }
}

void throw_on_frame_three(const KlnaFrame& frame) {
  if (frame.index == 3) throw std::runtime_error("job fault");
}

// The exception must end up in the result of frame 3, whether it was thrown inside submit or on a
// worker. All six frames still come back, so the reader or writer meets the error at its place in
// the order.
TEST_F(KlnaPoolTest, AJobThatThrowsFailsItsFrame) {
  for (unsigned processors : {1u, 8u}) {
    set_processor_count_override(processors);
    within(60s, [&] {
      std::vector<std::vector<std::uint8_t>> inputs(6, std::vector<std::uint8_t>(256, 1));
      for (KlnaDirection direction : {KlnaDirection::Encrypt, KlnaDirection::Decrypt}) {
        KlnaPool pool(job(direction, throw_on_frame_three));
        auto out = process(pool, inputs);
        ASSERT_EQ(out.size(), 6u);
        ASSERT_TRUE(out[3]->result.has_value()) << processors;
        // The same fault is reported by direction: decryption calls the container damaged,
        // encryption reports an I/O error.
        if (direction == KlnaDirection::Decrypt) {
          EXPECT_EQ(out[3]->result->kind(), KlnaError::Kind::Damaged);
          EXPECT_EQ(out[3]->result->text(), "decryption thread failed");
        } else {
          EXPECT_EQ(display_klna_error(*out[3]->result), "I/O error: compression thread failed");
        }
        // Its neighbours are judged on their own: a good frame, or (random input) a tag mismatch.
        if (direction == KlnaDirection::Encrypt) EXPECT_FALSE(out[2]->result.has_value());
        else EXPECT_EQ(out[2]->result->kind(), KlnaError::Kind::AuthFailed);
      }
    });
  }
}

TEST_F(KlnaPoolTest, ShutdownWithFramesInFlightJoinsAndFreesEverySlot) {
  set_processor_count_override(8);
  // The counter covers the whole program, so the checks compare with a starting value instead of
  // zero.
  const std::size_t before = klna_frame_buffers_live();
  within(60s, [&] {
    KlnaPool pool(job(KlnaDirection::Encrypt, slow_first_frame));
    // 16 frames fill the limit of 2 * 8 exactly, and none is taken back before the shutdown.
    for (std::uint64_t i = 0; i < 16; ++i) {
      KlnaFramePtr slot = take_klna_frame(pool);
      slot->data.resize(klna_frame_plain_bytes);
      slot->index = i;
      submit_klna_frame(pool, std::move(slot));
    }
    // All 16 slots are still in the pool, so this take has to create a 17th. Recycled, it lies
    // idle, which lets the test check that shutdown frees idle slots as well as busy ones.
    recycle_klna_frame(pool, take_klna_frame(pool));
    EXPECT_EQ(klna_frame_buffers_live(), before + 17);
    drop_klna_pool(pool);
    EXPECT_EQ(klna_frame_buffers_live(), before);
    EXPECT_FALSE(pool.threads_running());
  });
  EXPECT_EQ(klna_frame_buffers_live(), before);
}

TEST_F(KlnaPoolTest, ShutdownReleasesTheJobAndItsKey) {
  for (unsigned processors : {1u, 8u}) {
    set_processor_count_override(processors);
    auto shared = job(KlnaDirection::Encrypt);
    std::weak_ptr<const KlnaJob> watched = shared;
    // Moving the pointer in leaves the test with only the weak one, so whether it expires depends
    // on what the pool still holds.
    KlnaPool pool(std::move(shared));
    std::vector<std::vector<std::uint8_t>> inputs;
    for (std::size_t i = 0; i < 6; ++i) inputs.push_back(plain_of(i, 6, klna_frame_plain_bytes));
    process(pool, inputs);
    drop_klna_pool(pool);
    // The pool object still exists (a writer keeps it until it is destroyed), yet the key must go now.
    EXPECT_TRUE(watched.expired()) << processors;
  }
}

TEST_F(KlnaPoolTest, RecycledSlotComesBackEmpty) {
  set_processor_count_override(1);
  KlnaPool pool(job(KlnaDirection::Encrypt));
  KlnaFramePtr slot = take_klna_frame(pool);
  KlnaFrame* address = slot.get();
  slot->data.resize(100);
  // Kept to look at the memory after recycling. It is valid only while the buffer stays where it
  // is, which is asserted before the read.
  const std::uint8_t* bytes = slot->data.data();
  slot->data[50] = 0xEE;
  slot->tag[3] = 0x55;
  slot->result = KlnaError::auth_failed();
  slot->index = 9;
  slot->last = 1;
  recycle_klna_frame(pool, std::move(slot));
  KlnaFramePtr again = take_klna_frame(pool);
  // The checks below say something about recycling only if this is the same slot and not a new
  // one.
  ASSERT_EQ(again.get(), address);
  EXPECT_TRUE(again->data.empty());
  EXPECT_FALSE(again->result.has_value());
  EXPECT_EQ(again->tag, (std::array<std::uint8_t, klna_tag_bytes>{}));
  EXPECT_EQ(again->index, 0u);
  EXPECT_EQ(again->last, 0);
  // The buffer keeps its full capacity, so the old plaintext byte is still inside its memory unless it
  // was wiped; growing the buffer again would zero it anyway and prove nothing.
  ASSERT_EQ(again->data.data(), bytes);
  EXPECT_EQ(bytes[50], 0);  // wiped, not just forgotten
}

TEST(FrameJobError, LengthFailuresAreDamagedAndAMismatchIsAuthFailed) {
  set_current_language(UiLanguage::En);
  const KlnaError empty = frame_job_error(FrameJobFailure::EmptyInput);
  const KlnaError too_long = frame_job_error(FrameJobFailure::TooLong);
  EXPECT_EQ(empty.kind(), KlnaError::Kind::Damaged);
  EXPECT_EQ(too_long.kind(), KlnaError::Kind::Damaged);
  EXPECT_EQ(empty.text(), "invalid frame length");
  EXPECT_EQ(too_long.text(), empty.text());
  EXPECT_EQ(frame_job_error(FrameJobFailure::TagMismatch).kind(), KlnaError::Kind::AuthFailed);
  // The language stays Ukrainian after this test, so any test that compares texts must set its own
  // first, as the fixture above does.
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(frame_job_error(FrameJobFailure::TooLong).text(), "некоректна довжина кадру");
}

}  // namespace
}  // namespace brosk::test
