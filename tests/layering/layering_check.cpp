/*
 * Reads the subsystem list and the source tree into plain data and compares the two.
 * parse_subsystems keeps the calls in order, and that order is the layering: a folder's index is
 * its height. layering_problems finds the owner of each file and of each include, checks height
 * and DEPS, and notes which subsystems were used, so that its last pass can name the DEPS entries
 * nobody includes. It reads no files itself, so it can be run on invented ones; read_sources
 * supplies the real ones.
 */
#include "layering_check.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

std::string without_comments(std::string_view cmake) {
  std::string out;
  bool comment = false;
  for (char c : cmake) {
    if (c == '#') comment = true;
    // Cleared before the append below, so the newline stays and words of neighbouring lines do not
    // run together.
    if (c == '\n') comment = false;
    if (!comment) out += c;
  }
  return out;
}

// Only files directly in the folder count: formats/tar/tar.cpp does not make formats a subsystem
// with sources.
bool has_own_sources(const std::string& folder, const std::vector<SourceFile>& files) {
  return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) {
    const fs::path p(f.path);
    const std::string ext = p.extension().string();
    return p.parent_path().generic_string() == folder && (ext == ".cpp" || ext == ".c");
  });
}

}  // namespace

std::vector<Subsystem> parse_subsystems(std::string_view cmake) {
  const std::string text = without_comments(cmake);
  std::vector<Subsystem> out;
  // The class matches newlines too, so a call may span lines; it ends at the first closing
  // bracket.
  const std::regex call(R"(brosk_subsystem\(([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    Subsystem s;
    words >> s.folder;
    if (s.folder == "folder") continue;  // the function's own definition
    std::string word, section;
    while (words >> word) {
      if (word == "DEPS" || word == "LIBS") {
        section = word;
      } else if (section == "DEPS") {
        s.deps.push_back(word);
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> layering_problems(const std::vector<Subsystem>& subsystems,
                                           const std::vector<SourceFile>& files,
                                           const std::vector<std::string>& tops) {
  std::map<std::string, std::size_t> position;
  // emplace keeps the first index should a folder be listed twice.
  for (std::size_t i = 0; i < subsystems.size(); ++i) position.emplace(subsystems[i].folder, i);
  // The subsystem a path belongs to: the longest folder that holds it.
  auto owner = [&](const std::string& path) -> const Subsystem* {
    const Subsystem* best = nullptr;
    // The added "/" keeps "core" from claiming "corelib/a.hpp". Of formats and formats/tar, the
    // longer one owns formats/tar/tar.cpp.
    for (const Subsystem& s : subsystems)
      if (path.starts_with(s.folder + "/") && (!best || s.folder.size() > best->folder.size())) best = &s;
    return best;
  };
  std::vector<std::string> problems;
  std::map<std::string, std::set<std::string>> used;
  for (const SourceFile& file : files) {
    const Subsystem* me = owner(file.path);
    if (!me) {
      const std::string folder = fs::path(file.path).parent_path().generic_string();
      if (std::find(tops.begin(), tops.end(), folder) == tops.end())
        problems.push_back(file.path + ": no subsystem owns this file");
      continue;
    }
    for (const std::string& include : file.includes) {
      const Subsystem* other = owner(include);
      if (!other) {
        problems.push_back(file.path + ": includes " + include + ", which no subsystem owns");
        continue;
      }
      // owner returns pointers into `subsystems`, so equal addresses mean the same subsystem.
      if (other == me) continue;
      // Noted even when the include breaks a rule, so its DEPS entry is not reported as unused as
      // well.
      used[me->folder].insert(other->folder);
      // A climb is reported once, without a second line about DEPS.
      if (position[other->folder] > position[me->folder])
        problems.push_back(file.path + ": includes " + include + " of " + other->folder + ", a layer above " +
                           me->folder);
      else if (std::find(me->deps.begin(), me->deps.end(), other->folder) == me->deps.end())
        problems.push_back(file.path + ": includes " + include + ", but " + other->folder + " is not in the DEPS of " +
                           me->folder);
    }
  }
  for (const Subsystem& s : subsystems) {
    if (!has_own_sources(s.folder, files)) continue;
    for (const std::string& dep : s.deps)
      if (!used[s.folder].count(dep)) problems.push_back(s.folder + ": DEPS names " + dep + ", which it never includes");
  }
  return problems;
}

std::vector<SourceFile> read_sources(const fs::path& src_root) {
  std::vector<SourceFile> out;
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const auto& item : fs::recursive_directory_iterator(src_root)) {
    const std::string ext = item.path().extension().string();
    if (!item.is_regular_file() || (ext != ".cpp" && ext != ".c" && ext != ".hpp" && ext != ".h")) continue;
    SourceFile file;
    file.path = fs::relative(item.path(), src_root).generic_string();
    std::ifstream in(item.path());
    std::string line;
    std::smatch m;
    // Names are looked up from src_root alone, so library headers drop out here.
    while (std::getline(in, line))
      if (std::regex_search(line, m, include) && fs::is_regular_file(src_root / m[1].str()))
        file.includes.push_back(m[1].str());
    out.push_back(std::move(file));
  }
  // Makes the order of the problems independent of the file system.
  std::sort(out.begin(), out.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return out;
}

}  // namespace brosk::test
