// The layers of src/ are what cmake/subsystems.cmake says they are: a folder includes only folders
// listed before it, each named in its DEPS, and names no DEPS it does not include.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layering_check.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

// The program's own executable sits above every library.
const std::vector<std::string> tops{"bin/brosk"};

// A file that cannot be opened gives an empty text, not an error; the count checks in the tree
// test catch that.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string lines(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out;
}

TEST(Layering, TheTreeKeepsItsLayers) {
  const auto subsystems = parse_subsystems(read_text(source_dir() / "cmake" / "subsystems.cmake"));
  // With nothing parsed or read there would be no problems to report and the test would pass
  // emptily. The two lower bounds rule that out.
  ASSERT_GT(subsystems.size(), 10u);
  // The first folder has nothing below it, so any include of another subsystem from core counts as
  // a climb.
  EXPECT_EQ(subsystems.front().folder, "core");
  const auto files = read_sources(source_dir() / "src");
  ASSERT_GT(files.size(), 100u);
  const auto problems = layering_problems(subsystems, files, tops);
  EXPECT_TRUE(problems.empty()) << lines(problems);
}

TEST(Layering, ParsesTheCallsInOrderWithTheirDeps) {
  // Covers a LIBS section without DEPS, a call inside a comment, and DEPS that run on to the next
  // line and stop at LIBS. Z must not become a dependency.
  const auto parsed = parse_subsystems(
      "function(brosk_subsystem folder)\nendfunction()\n"
      "brosk_subsystem(core LIBS fmt::fmt)  # brosk_subsystem(commented DEPS core)\n"
      "brosk_subsystem(formats/tar DEPS core\n                platform LIBS Z)\n");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].folder, "core");
  EXPECT_TRUE(parsed[0].deps.empty());
  EXPECT_EQ(parsed[1].folder, "formats/tar");
  EXPECT_EQ(parsed[1].deps, (std::vector<std::string>{"core", "platform"}));
}

TEST(Layering, EachBreakOfTheRulesIsReported) {
  // Heights are 0 to 3 in this order. formats/tar stands above its parent folder, so formats may
  // not include it.
  const std::vector<Subsystem> layers{{"core", {}}, {"codecs", {"core"}}, {"formats", {"core"}},
                                      {"formats/tar", {"core", "codecs"}}};
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    std::string expected;  // the one problem, or empty
  };
  // Files are chosen so that one rule breaks at a time: codecs/x.cpp also includes core, or its
  // unused DEPS entry would add a second problem. Layers without a .cpp here are not checked for
  // unused DEPS. In the last row the file lies in one of `tops`, so its includes are not looked
  // at.
  const Case cases[] = {
      {"an include of a layer below, named in DEPS",
       {{"formats/tar/tar.cpp", {"core/bytes.hpp", "codecs/x.hpp", "formats/tar/tar.hpp"}}},
       ""},
      {"an include that climbs",
       {{"codecs/x.cpp", {"core/bytes.hpp", "formats/tar/tar.hpp"}}},
       "codecs/x.cpp: includes formats/tar/tar.hpp of formats/tar, a layer above codecs"},
      {"a subfolder is its own layer, not its parent's",
       {{"formats/f.cpp", {"core/a.hpp", "formats/tar/tar.hpp"}}},
       "formats/f.cpp: includes formats/tar/tar.hpp of formats/tar, a layer above formats"},
      {"a layer below that DEPS does not name",
       {{"formats/f.cpp", {"core/a.hpp", "codecs/x.hpp"}}},
       "formats/f.cpp: includes codecs/x.hpp, but codecs is not in the DEPS of formats"},
      {"a DEPS entry never included",
       {{"formats/tar/tar.cpp", {"core/a.hpp"}}},
       "formats/tar: DEPS names codecs, which it never includes"},
      {"a file outside every layer", {{"stray/s.cpp", {}}}, "stray/s.cpp: no subsystem owns this file"},
      {"the program's own files", {{"bin/brosk/main.cpp", {"formats/tar/tar.hpp"}}}, ""},
  };
  for (const Case& c : cases) {
    const auto problems = layering_problems(layers, c.files, tops);
    if (c.expected.empty()) {
      EXPECT_TRUE(problems.empty()) << c.what << ":\n" << lines(problems);
    } else {
      // Comparing the whole list also fails on an extra problem, not just on a wrong text.
      EXPECT_EQ(problems, std::vector<std::string>{c.expected}) << c.what;
    }
  }
}

}  // namespace
}  // namespace brosk::test
