/*
 * Stands in for the system's package manager. The factory installed here builds managers that
 * share one FakePackages, which the test also holds, so a test can script answers and read the
 * recorded calls at any time. Each operation first passes through enter, which logs it, and then
 * works on the state under the mutex.
 */
#include "integration/fake_package_manager.hpp"

#include <algorithm>
#include <stdexcept>

namespace brosk::test {
namespace {

class FakeManager final : public PackageManager {
 public:
  explicit FakeManager(std::shared_ptr<FakePackages> state) : state_(std::move(state)) {}

  PackageCallResult<std::vector<FoundPackage>> find_packages_for_current_user() override {
    const std::lock_guard lock(enter("find"));
    if (state_->find_failure) return std::unexpected(*state_->find_failure);
    return state_->packages;
  }

  PackageCallResult<DeploymentResult> add_package(std::string_view uri, const AddPackageOptions& options) override {
    // The options become words, so a test can compare a whole call: URI u, location l, forced and
    // not deferred gives "add u | l | force no-defer".
    const std::lock_guard lock(enter("add " + std::string(uri) + " | " + options.external_location_uri + " | " +
                                     (options.force_update_from_any_version ? "force" : "no-force") + " " +
                                     (options.defer_registration_when_packages_are_in_use ? "defer" : "no-defer")));
    // A scripted answer is used up by one call and leaves the package list as it is, even when it
    // reports success.
    if (!state_->add_answers.empty()) {
      auto answer = state_->add_answers.front();
      state_->add_answers.pop_front();
      return answer;
    }
    // The list may hold entries without a package, so p is tested before its name is read. An
    // already listed name is not added twice.
    const bool present = std::ranges::any_of(state_->packages, [&](const FoundPackage& p) {
      return p && p->full_name == state_->added.full_name;
    });
    if (!present) state_->packages.emplace_back(state_->added);
    return DeploymentResult{};
  }

  PackageCallResult<DeploymentResult> remove_package(std::string_view full_name) override {
    const std::lock_guard lock(enter("remove " + std::string(full_name)));
    // Unlike the queue for adding, this answer stays in the map and is given again for the same
    // name. The package stays listed.
    if (auto it = state_->remove_answers.find(std::string(full_name)); it != state_->remove_answers.end()) return it->second;
    std::erase_if(state_->packages, [&](const FoundPackage& p) { return p && p->full_name == full_name; });
    return DeploymentResult{};
  }

 private:
  // Logs the call and its thread, then returns the mutex for the caller to lock. The inner block
  // must end first, because std::mutex is not recursive and the caller's lock_guard would
  // otherwise deadlock.
  std::mutex& enter(std::string call) {
    {
      const std::lock_guard lock(state_->mutex);
      state_->calls.push_back(std::move(call));
      state_->threads.push_back(std::this_thread::get_id());
      // Thrown after the call is logged, so a test still sees the call that broke.
      if (state_->throw_on_call) throw std::runtime_error("the package manager broke");
    }
    return state_->mutex;
  }
  std::shared_ptr<FakePackages> state_;
};

}  // namespace

std::shared_ptr<FakePackages> install_fake_package_manager() {
  auto state = std::make_shared<FakePackages>();
  // The lambda holds a shared_ptr, so the state outlives the test's own pointer for as long as the
  // factory is installed. The activation failure is read at each creation and can be set later.
  set_package_manager_factory_for_testing([state]() -> PackageCallResult<std::unique_ptr<PackageManager>> {
    {
      const std::lock_guard lock(state->mutex);
      if (state->activation_failure) return std::unexpected(*state->activation_failure);
    }
    return std::make_unique<FakeManager>(state);
  });
  return state;
}

}  // namespace brosk::test
