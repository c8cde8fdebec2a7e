// A package manager whose answers a test scripts and whose calls it sees.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/package_manager.hpp"

namespace brosk::test {

struct FakePackages {
  std::mutex mutex;
  std::optional<PackageCallError> activation_failure;
  std::optional<PackageCallError> find_failure;
  std::vector<FoundPackage> packages;
  // Answers of add_package in turn; once they run out every add succeeds and registers `added`.
  std::deque<PackageCallResult<DeploymentResult>> add_answers;
  PackageIdentity added{"Tarvel.BROSK", "Tarvel.BROSK_1.9.0.0_x64__test"};
  // Answers of remove_package by full name; others succeed and remove the package.
  std::map<std::string, PackageCallResult<DeploymentResult>> remove_answers;
  bool throw_on_call = false;

  std::vector<std::string> calls;        // "find", "add <uri> | <location> | force defer", "remove <full name>"
  std::vector<std::thread::id> threads;  // the thread of every call
};

// Makes create_package_manager give managers over the shared state (until the fixture resets it).
std::shared_ptr<FakePackages> install_fake_package_manager();

}  // namespace brosk::test
