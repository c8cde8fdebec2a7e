#include "integration/sparse_package.hpp"

#include <gtest/gtest.h>

#include "integration/fake_package_manager.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/test_certificates.hpp"
#include "locales/preferences.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;
using test::FakePackages;
using test::IntegrationTest;

class SparsePackage : public IntegrationTest {
 protected:
  void set_build(const std::optional<RegValue>& value) {
    set_registry_elevated(true);
    auto key = RegKey::create(RegHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    ASSERT_TRUE(key);
    if (value)
      ASSERT_TRUE(key->set_value("CurrentBuildNumber", *value));
    else
      (void)key->delete_value("CurrentBuildNumber");
    set_registry_elevated(std::nullopt);
  }
  static FoundPackage package(const std::string& name, const std::string& full_name) {
    return PackageIdentity{name, full_name};
  }
};

TEST_F(SparsePackage, Windows11IsABuildNumberOf22000OrMore) {
  struct Case {
    std::optional<RegValue> value;
    bool windows11;
  };
  const Case cases[] = {
      {RegValue::string("22000"), true},
      {RegValue::string("21999"), false},
      {RegValue::string("+22000"), true},
      {RegValue::string("++22000"), false},
      {RegValue::string("-22000"), false},
      {RegValue::string(" 22000"), false},
      {RegValue::string("22000 "), false},
      {RegValue::string("22000.1"), false},
      {RegValue::string("4294967295"), true},
      {RegValue::string("4294967296"), false},
      {RegValue::string("0000022631"), true},
      {RegValue::string(""), false},
      {RegValue::string("+"), false},
      {RegValue::string("22631\0\0"s), true},
      {RegValue::expand_string("22631"), true},
      {RegValue::multi_string({"22631"}), true},
      {RegValue::multi_string({"22631", "1"}), false},
      {RegValue::dword(22631), false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value->text + "/" + std::to_string(c.value->number) : "missing");
    set_build(c.value);
    EXPECT_EQ(is_windows11(), c.windows11);
  }
}

TEST_F(SparsePackage, ThePackageFileMustBeAFileTheCertificateIsNotLookedAt) {
  set_own_program_path_for_testing(app_dir_ / "brosk");
  EXPECT_EQ(find_sparse_package_files(), std::nullopt);
  std::filesystem::create_directory(app_dir_ / "BROSK.msix");
  EXPECT_EQ(find_sparse_package_files(), std::nullopt) << "a folder of that name";
  std::filesystem::remove(app_dir_ / "BROSK.msix");
  test::write_file(root_ / "elsewhere.msix", "x");
  std::filesystem::create_symlink(root_ / "elsewhere.msix", app_dir_ / "BROSK.msix");
  const auto files = find_sparse_package_files();
  ASSERT_TRUE(files) << "links are followed";
  EXPECT_EQ(files->package, app_dir_ / "BROSK.msix");
  EXPECT_EQ(files->certificate, app_dir_ / "brosk-signing.cer");
  EXPECT_EQ(files->folder, app_dir_);
  EXPECT_FALSE(std::filesystem::exists(files->certificate));
}

TEST_F(SparsePackage, OnlyTheExactIdentityNameCounts) {
  auto fake = test::install_fake_package_manager();
  fake->packages = {package("tarvel.brosk", "a"), package("Tarvel.BROSKX", "b"), package("Tarvel.BROS", "c")};
  EXPECT_FALSE(query_sparse_package());
  ASSERT_TRUE(unregister_sparse_package());
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"find", "find"})) << "nothing to remove";

  fake->packages.push_back(package("Tarvel.BROSK", "Tarvel.BROSK_1_x64__p"));
  fake->packages.push_back(package("Tarvel.BROSK", "Tarvel.BROSK_1_arm64__p"));
  EXPECT_TRUE(query_sparse_package());
  fake->calls.clear();
  ASSERT_TRUE(unregister_sparse_package());
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"find", "remove Tarvel.BROSK_1_x64__p", "remove Tarvel.BROSK_1_arm64__p"}));
  EXPECT_EQ(fake->packages.size(), 3u);
  EXPECT_FALSE(query_sparse_package());
}

TEST_F(SparsePackage, EveryCallRunsOnAThreadOfItsOwn) {
  auto fake = test::install_fake_package_manager();
  test::write_file(app_dir_ / "BROSK.msix", "x");
  (void)query_sparse_package();
  (void)register_sparse_package(app_dir_ / "BROSK.msix", app_dir_);
  (void)unregister_sparse_package();
  ASSERT_EQ(fake->threads.size(), 4u);
  for (const auto& id : fake->threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(SparsePackage, AFailedQueryIsFalseAndNeverReported) {
  const PackageCallError broken{0x80070005, ""};
  struct Case {
    const char* what;
    std::function<void(FakePackages&)> arrange;
  };
  const Case cases[] = {
      {"no package manager", [&](FakePackages& f) { f.activation_failure = broken; }},
      {"the search fails", [&](FakePackages& f) { f.find_failure = broken; }},
      {"a package cannot be read", [&](FakePackages& f) { f.packages.insert(f.packages.begin(), std::unexpected(broken)); }},
      {"the package thread faults", [&](FakePackages& f) { f.throw_on_call = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = test::install_fake_package_manager();
    fake->packages = {package("Tarvel.BROSK", "Tarvel.BROSK_1_x64__p")};
    c.arrange(*fake);
    EXPECT_FALSE(query_sparse_package());
  }
}

TEST_F(SparsePackage, RegistrationHandsThePackageAndTheProgramsFolderOver) {
  auto fake = test::install_fake_package_manager();
  EXPECT_EQ(register_sparse_package(app_dir_ / "BROSK.msix", app_dir_),
            std::unexpected(PackageError::file_not_found(app_dir_ / "BROSK.msix")));
  std::filesystem::create_directory(app_dir_ / "BROSK.msix");
  EXPECT_EQ(register_sparse_package(app_dir_ / "BROSK.msix", app_dir_),
            std::unexpected(PackageError::file_not_found(app_dir_ / "BROSK.msix")));
  EXPECT_TRUE(fake->calls.empty()) << "no thread, no call";
  std::filesystem::remove(app_dir_ / "BROSK.msix");

  test::write_file(app_dir_ / "BROSK.msix", "x");
  ASSERT_TRUE(register_sparse_package(app_dir_ / "BROSK.msix", app_dir_));
  EXPECT_EQ(fake->calls, std::vector<std::string>{"add " + (app_dir_ / "BROSK.msix").string() + " | " + app_dir_.string() +
                                                   " | force defer"});
}

TEST_F(SparsePackage, RegistrationAndRemovalReportTheFirstFailure) {
  test::write_file(app_dir_ / "BROSK.msix", "x");
  const auto msix = app_dir_ / "BROSK.msix";
  struct Case {
    const char* what;
    std::function<void(FakePackages&)> arrange;
    PackageError expected;
  };
  const Case cases[] = {
      {"refused for the certificate",
       [](FakePackages& f) { f.add_answers.push_back(DeploymentResult{static_cast<std::int32_t>(0x800B0109), "x"}); },
       PackageError::certificate_not_trusted()},
      {"a deployment failure",
       [](FakePackages& f) { f.add_answers.push_back(DeploymentResult{static_cast<std::int32_t>(0x80073CF3), "Conflict.\r\nMore"}); },
       PackageError::message("Conflict. (0x80073CF3)")},
      {"the call fails",
       [](FakePackages& f) { f.add_answers.push_back(std::unexpected(PackageCallError{0x80070005, ""})); },
       PackageError::message("Access is denied. (0x80070005)")},
      {"the user cancels", [](FakePackages& f) { f.add_answers.push_back(std::unexpected(PackageCallError{0x800704C7, ""})); },
       PackageError::user_cancelled()},
      {"no package manager", [](FakePackages& f) { f.activation_failure = PackageCallError{0x80040154, "Class not registered"}; },
       PackageError::message("Class not registered (0x80040154)")},
      {"the thread faults", [](FakePackages& f) { f.throw_on_call = true; }, PackageError::message("внутрішня помилка")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = test::install_fake_package_manager();
    c.arrange(*fake);
    EXPECT_EQ(register_sparse_package(msix, app_dir_), std::unexpected(c.expected));
  }

  auto fake = test::install_fake_package_manager();
  fake->packages = {package("Tarvel.BROSK", "first"), package("Tarvel.BROSK", "second"), package("Tarvel.BROSK", "third")};
  fake->remove_answers["second"] = DeploymentResult{static_cast<std::int32_t>(0x80073CFA), "Removal failed.\nDetails"};
  EXPECT_EQ(unregister_sparse_package(), std::unexpected(PackageError::message("Removal failed. (0x80073CFA)")));
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"find", "remove first", "remove second"}));
  fake->find_failure = PackageCallError{0x80070005, ""};
  EXPECT_EQ(unregister_sparse_package(), std::unexpected(PackageError::message("Access is denied. (0x80070005)")));
  fake->find_failure.reset();
  fake->packages.insert(fake->packages.begin(), std::unexpected(PackageCallError{0x8000000E, "Bad identity"}));
  EXPECT_EQ(unregister_sparse_package(), std::unexpected(PackageError::message("Bad identity (0x8000000E)")));
}

TEST_F(SparsePackage, TheMenuIsOffOnlyForTheNumberZero) {
  struct Case {
    const char* what;
    std::optional<RegValue> value;
    bool disabled;
  };
  const Case cases[] = {
      {"0", RegValue::dword(0), true},
      {"1", RegValue::dword(1), false},
      {"big-endian 0", RegValue::dword_big_endian(0), true},
      {"big-endian 1", RegValue::dword_big_endian(1), false},
      {"text 0", RegValue::string("0"), false},
      {"eight zero bytes (a 64-bit number)", RegValue::binary(std::vector<std::uint8_t>(8, 0)), false},
      {"four zero bytes of binary", RegValue::binary(std::vector<std::uint8_t>(4, 0)), false},
      {"missing", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto key = RegKey::create(RegHive::CurrentUser, preferences_key);
    ASSERT_TRUE(key);
    if (c.value)
      ASSERT_TRUE(key->set_value("Windows11Menu", *c.value));
    else
      (void)key->delete_value("Windows11Menu");
    EXPECT_EQ(is_windows11_menu_disabled(), c.disabled);
  }
}

TEST_F(SparsePackage, TheChoiceIsStoredAsZeroOrNothing) {
  set_windows11_menu_disabled(false);
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(preferences_key)), "") << "nothing stored, nothing made";
  set_windows11_menu_disabled(true);
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(preferences_key)),
            "Software\\BROSK\\Preferences\n  Windows11Menu = dword 0\n");
  EXPECT_TRUE(is_windows11_menu_disabled());
  set_windows11_menu_disabled(false);
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(preferences_key)), "Software\\BROSK\\Preferences\n");
  EXPECT_FALSE(is_windows11_menu_disabled());
}

TEST_F(SparsePackage, TheEmulatedStoreNeedsATrustedSigner) {
  const auto signer = test::make_test_certificate("BROSK signing");
  const auto msix = app_dir_ / "BROSK.msix";
  test::write_file(msix, "Name=Tarvel.BROSK\nVersion=1.9.0.0\nArchitecture=x64\nPublisherId=test\nSignerThumbprint=" +
                             signer.thumbprint + "\n");
  EXPECT_EQ(register_sparse_package(msix, app_dir_), std::unexpected(PackageError::certificate_not_trusted()));
  EXPECT_FALSE(query_sparse_package());

  set_registry_elevated(true);
  ASSERT_TRUE(RegKey::create(RegHive::LocalMachine,
                             "SOFTWARE\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\" + signer.thumbprint));
  set_registry_elevated(std::nullopt);
  ASSERT_TRUE(register_sparse_package(msix, app_dir_));
  ASSERT_TRUE(register_sparse_package(msix, app_dir_)) << "registering again updates it";
  EXPECT_TRUE(query_sparse_package());
  ASSERT_TRUE(unregister_sparse_package());
  EXPECT_FALSE(query_sparse_package());
  EXPECT_TRUE(unregister_sparse_package());

  test::write_file(msix, "not a package\n");
  EXPECT_EQ(register_sparse_package(msix, app_dir_),
            std::unexpected(PackageError::message("The package could not be opened. (0x80073CF0)")));
}

}  // namespace
}  // namespace brosk
