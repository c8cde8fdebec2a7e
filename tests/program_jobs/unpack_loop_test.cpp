// The extraction job's loop over archives, with a scripted attempt in place of the extraction itself.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "bin/brosk/worker/extract_job.hpp"
#include "job_runner.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Each archive opens with its password (none: without one) or fails with a message; every attempt is
// recorded as "name" or "name:password".
class ScriptedAttempts {
 public:
  // The script for one archive. With no field set it opens at once; the helpers below each set at
  // most one.
  struct Archive {
    std::optional<std::string> password;
    std::optional<std::string> failure;
    bool cancelled = false;
  };
  static Archive plain() { return Archive{std::nullopt, std::nullopt, false}; }
  static Archive needs(std::string password) { return Archive{std::move(password), std::nullopt, false}; }
  static Archive fails(std::string message) { return Archive{std::nullopt, std::move(message), false}; }
  static Archive cancels() { return Archive{std::nullopt, std::nullopt, true}; }
  // Keyed by file name without the folder. The lookup uses at(), which throws for an unknown name,
  // so each archive that will be attempted needs an entry before the job runs.
  std::map<std::string, Archive> archives;

  // The callable holds a pointer to this object, which must therefore outlive the job that uses
  // it.
  ExtractAttempt attempt() {
    return [this](const fs::path& path, std::optional<std::span<const std::uint8_t>> password,
                  JobProgress&) -> std::expected<ExtractedOutput, ActionError> {
      const std::string name = path.filename().string();
      // No password and an empty password stay distinct: the first is recorded as "z.zip", the
      // second as "z.zip:".
      const std::optional<std::string> given =
          password ? std::optional<std::string>(std::string(password->begin(), password->end())) : std::nullopt;
      {
        // The lock covers only the list of calls. The map is read without it, so a test must not
        // change the script while a job is running.
        std::lock_guard lock(mutex_);
        calls_.push_back(given ? name + ":" + *given : name);
      }
      const Archive& a = archives.at(name);
      // A cancel wins over a failure, and a failure over any password. The call is already
      // recorded by now, so refused attempts are listed too.
      if (a.cancelled) return std::unexpected(ActionError::cancelled());
      if (a.failure) return std::unexpected(ActionError::message(*a.failure));
      // The two errors lead to different questions: a missing password to a plain one, a mismatch
      // to one marked "wrong".
      if (a.password && !given) return std::unexpected(ActionError::password_required());
      if (a.password && given != a.password) return std::unexpected(ActionError::wrong_password());
      // stem() drops only the last extension, so z.zip becomes z-out, but set.zip.003 becomes
      // set.zip-out.
      return ExtractedOutput{path.parent_path() / (path.stem().string() + "-out"), 7};
    };
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class UnpackLoop : public ::testing::Test {
 protected:
  // A file whose first bytes make it what its name says (.klna containers are told by their magic).
  fs::path archive(const std::string& name) {
    const fs::path path = dir_ / name;
    // Both kinds are 64 bytes long, four of magic and sixty zeros. They are not valid archives,
    // which does no harm because the scripted attempt looks only at the name.
    test::write_file(path, name.ends_with(".klna") ? std::string("KLNA") + std::string(60, '\0')
                                                   : std::string("PK\x03\x04", 4) + std::string(60, '\0'));
    return path;
  }
  // Answers are used up in order, one for each question. The recorded calls are not cleared
  // between runs, so a test that runs twice would see both runs in calls().
  test::JobRecord run(std::vector<fs::path> archives, std::vector<std::optional<std::string>> answers = {},
                      bool cancel_at_start = false) {
    test::JobScript script;
    script.answers = std::move(answers);
    script.cancel_at_start = cancel_at_start;
    script.settings.attempt = attempts_.attempt();
    return test::run_job(UnpackRequest{std::move(archives)}, script);
  }
  test::TempDir dir_;
  ScriptedAttempts attempts_;
};

TEST_F(UnpackLoop, AnEmptyRequestOnlyFinishes) {
  EXPECT_EQ(test::words(run({})), (Words{"finished"}));
}

TEST_F(UnpackLoop, ZipIsTriedFirstWithoutAPasswordThenAskedAsOftenAsAnswered) {
  attempts_.archives["z.zip"] = ScriptedAttempts::needs("right");
  // The first attempt has no password and brings up the plain question. "wrong" fails and brings
  // up the marked one, then "right" opens the archive: three attempts for two questions.
  const auto record = run({archive("z.zip")}, {std::string("wrong"), std::string("right")});
  EXPECT_EQ(test::words(record), (Words{"progress 0/1", "question open z.zip", "question open z.zip wrong",
                                        "extracted z.zip -> z-out", "finished"}));
  EXPECT_EQ(attempts_.calls(), (std::vector<std::string>{"z.zip", "z.zip:wrong", "z.zip:right"}));
}

TEST_F(UnpackLoop, NoAnswerSkipsTheArchiveAndTheJobGoesOn) {
  attempts_.archives["a.zip"] = ScriptedAttempts::needs("pw");
  attempts_.archives["b.zip"] = ScriptedAttempts::plain();
  // Refusing a password here costs only this archive, whereas refusing a new password when packing
  // cancels the whole job. The skipped archive still counts as done, so progress moves on to 1/2.
  const auto record = run({archive("a.zip"), archive("b.zip")}, {std::nullopt});
  EXPECT_EQ(test::words(record), (Words{"progress 0/2", "question open a.zip", "skipped a.zip", "progress 1/2",
                                        "extracted b.zip -> b-out", "finished"}));
}

TEST_F(UnpackLoop, KlnaAsksFirstAndTheLastWorkingPasswordIsOfferedToTheNextContainers) {
  attempts_.archives["a.klna"] = ScriptedAttempts::needs("one");
  attempts_.archives["b.klna"] = ScriptedAttempts::needs("one");
  attempts_.archives["c.klna"] = ScriptedAttempts::needs("two");
  // Two answers serve three containers. a.klna is asked about before any attempt, b.klna opens
  // with the remembered "one" and no question, and c.klna is tried with "one" first. That fails,
  // so its very first question is already marked "wrong".
  const auto record = run({archive("a.klna"), archive("b.klna"), archive("c.klna")}, {std::string("one"), std::string("two")});
  EXPECT_EQ(test::words(record),
            (Words{"progress 0/3", "question open a.klna", "extracted a.klna -> a-out", "progress 1/3",
                   "extracted b.klna -> b-out", "progress 2/3", "question open c.klna wrong", "extracted c.klna -> c-out",
                   "finished"}));
  EXPECT_EQ(attempts_.calls(), (std::vector<std::string>{"a.klna:one", "b.klna:one", "c.klna:one", "c.klna:two"}));
}

TEST_F(UnpackLoop, AZipPasswordIsTriedOnALaterContainerButNeverOnAnotherZip) {
  attempts_.archives["a.zip"] = ScriptedAttempts::needs("same");
  attempts_.archives["b.zip"] = ScriptedAttempts::needs("same");
  attempts_.archives["c.klna"] = ScriptedAttempts::needs("same");
  // Both answers are spent on the two ZIPs, so a question about c.klna would find none left. b.zip
  // is tried bare and then asked about, although the remembered password would have opened it.
  const auto record = run({archive("a.zip"), archive("b.zip"), archive("c.klna")}, {std::string("same"), std::string("same")});
  EXPECT_EQ(test::words(record),
            (Words{"progress 0/3", "question open a.zip", "extracted a.zip -> a-out", "progress 1/3",
                   "question open b.zip", "extracted b.zip -> b-out", "progress 2/3", "extracted c.klna -> c-out",
                   "finished"}));
  EXPECT_EQ(attempts_.calls(),
            (std::vector<std::string>{"a.zip", "a.zip:same", "b.zip", "b.zip:same", "c.klna:same"}));
  EXPECT_EQ(record.unanswered, 0u);
}

TEST_F(UnpackLoop, AFailedArchiveIsItsRowAndTheOthersGoOn) {
  attempts_.archives["a.zip"] = ScriptedAttempts::plain();
  attempts_.archives["b.zip"] = ScriptedAttempts::fails("the archive is empty");
  attempts_.archives["c.zip"] = ScriptedAttempts::plain();
  // The failure takes the place of the "extracted" row and the count still advances, so c.zip
  // starts at 2/3. The job ends as plainly finished.
  const auto record = run({archive("a.zip"), archive("b.zip"), archive("c.zip")});
  EXPECT_EQ(test::words(record),
            (Words{"progress 0/3", "extracted a.zip -> a-out", "progress 1/3", "failed b.zip: the archive is empty",
                   "progress 2/3", "extracted c.zip -> c-out", "finished"}));
}

TEST_F(UnpackLoop, ACancelledArchiveGetsNoRowAndStopsTheJob) {
  attempts_.archives["a.zip"] = ScriptedAttempts::plain();
  attempts_.archives["b.zip"] = ScriptedAttempts::cancels();
  attempts_.archives["c.zip"] = ScriptedAttempts::plain();
  const auto record = run({archive("a.zip"), archive("b.zip"), archive("c.zip")});
  // The row of a.zip, extracted before the cancel, is kept. There is no "progress 2/3", because
  // c.zip is never begun.
  EXPECT_EQ(test::words(record), (Words{"progress 0/3", "extracted a.zip -> a-out", "progress 1/3", "finished cancelled"}));
  // a.zip is still scripted to open, so only the cancel at the start can stop this run. It comes
  // before even the first progress event.
  EXPECT_EQ(test::words(run({archive("a.zip")}, {}, true)), (Words{"finished cancelled"}));
}

TEST_F(UnpackLoop, AVolumeSetCountsOnceWhicheverVolumesWereSelected) {
  // Each volume gets an entry, so the attempt would succeed from whichever path the job kept. The
  // row then shows which one that was.
  for (const char* name : {"set.zip.001", "set.zip.002", "set.zip.003"}) attempts_.archives[name] = ScriptedAttempts::plain();
  const auto record = run({archive("set.zip.003"), archive("set.zip.001"), archive("set.zip.002")});
  // The path kept is the one given first; the attempt opens the whole set from it.
  EXPECT_EQ(test::words(record), (Words{"progress 0/1", "extracted set.zip.003 -> set.zip-out", "finished"}));
}

TEST(UniqueArchives, OnePathPerArchive) {
  struct Case {
    std::vector<fs::path> given, kept;
  };
  // The first path given for an archive is kept as it was written, and later paths to the same
  // archive are dropped. Volumes match by folder and by name without the number, so x.7z.002 and
  // x.7z.0003 in one folder are a single set, while the same name under /e is another. The byte
  // 0xFF never occurs in UTF-8, so the names holding it are not taken for volumes and both stay.
  const Case cases[] = {
      {{"/d/a.zip", "/d/./a.zip", "/d//a.zip"}, {"/d/a.zip"}},
      {{"/d/A.zip", "/d/a.zip"}, {"/d/A.zip", "/d/a.zip"}},  // letter case counts
      {{"/d/x.7z.002", "/d/x.7z.001", "/d/x.7z.0003", "/e/x.7z.001"}, {"/d/x.7z.002", "/e/x.7z.001"}},
      {{"x.zip.001", "./x.zip.002"}, {"x.zip.001"}},  // no folder is the current folder
      {{"/d/photo.2024", "/d/photo.001"}, {"/d/photo.2024"}},
      {{"/d/a.zip.000", "/d/a.zip.001"}, {"/d/a.zip.000", "/d/a.zip.001"}},  // 000 is no volume number
      {{"/d/bad\xFF.001", "/d/bad\xFF.002"}, {"/d/bad\xFF.001", "/d/bad\xFF.002"}},  // a name that is not text
  };
  // The vectors are compared element by element, so the order of the kept paths is checked as
  // well.
  for (const Case& c : cases) EXPECT_EQ(unique_archives(c.given), c.kept) << ::testing::PrintToString(c.given);
}

}  // namespace
}  // namespace brosk
