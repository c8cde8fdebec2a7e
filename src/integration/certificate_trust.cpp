#include "integration/certificate_trust.hpp"

#include <array>
#include <cerrno>

#include "core/io.hpp"
#include "integration/certificate_file.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/elevation.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/program_files.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"
#include "platform/system_programs.hpp"
#include "platform/user_temp.hpp"

namespace brosk {
namespace {

struct Store {
  std::string_view registry_name;
  std::string_view certutil_name;
};
constexpr std::array<Store, 3> stores = {{
    {"ROOT", "Root"},
    {"TrustedPublisher", "TrustedPublisher"},
    {"TrustedPeople", "TrustedPeople"},
}};

constexpr std::uint64_t max_certificate_size = 1 << 20;

// The certificate's bytes when they are the build's signer (and `expected`, when given).
PackageResult<std::vector<std::uint8_t>> read_checked_certificate(const std::filesystem::path& path,
                                                                  std::optional<std::string_view> expected) {
  if (!is_file_at(path)) return std::unexpected(PackageError::file_not_found(path));
  auto bytes = read_whole_file(path, max_certificate_size);
  if (!bytes) {
    if (bytes.error().kind() == IoErrorKind::InvalidData) return std::unexpected(PackageError::certificate_not_trusted());
    return std::unexpected(PackageError::message(bytes.error().message()));
  }
  const auto thumbprint = certificate_thumbprint(*bytes);
  const auto signer = signing_thumbprint();
  if (!thumbprint || !signer || *thumbprint != *signer) return std::unexpected(PackageError::certificate_not_trusted());
  if (expected && (!is_thumbprint(*expected) || thumbprint_upper(*expected) != *thumbprint))
    return std::unexpected(PackageError::certificate_not_trusted());
  return std::move(*bytes);
}

// A private folder of this process holding one copy of the certificate; removed with the object.
class PrivateCopy {
 public:
  static PackageResult<PrivateCopy> make(std::span<const std::uint8_t> bytes) {
    auto temp = user_temp_folder();
    if (!temp) return std::unexpected(PackageError::message(temp.error().message()));
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::uint8_t random[8];
      if (!random_bytes(random)) break;
      std::string name = "brosk-cert-";
      for (const std::uint8_t b : random) name += "0123456789abcdef"[b & 15];
      const std::filesystem::path folder = *temp / name;
      auto made = create_new_directory(folder, 0700);
      if (!made) {
        if (made.error().kind() == IoErrorKind::AlreadyExists) continue;
        return std::unexpected(PackageError::message(made.error().message()));
      }
      PrivateCopy copy(folder);
      auto file = File::create_new(copy.path(), 0600);
      if (!file) return std::unexpected(PackageError::message(file.error().message()));
      auto written = write_all(*file, bytes);
      if (written) written = file->close();
      if (!written) return std::unexpected(PackageError::message(written.error().message()));
      return copy;
    }
    return std::unexpected(PackageError::message("could not make a private folder"));
  }
  PrivateCopy(PrivateCopy&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  PrivateCopy& operator=(PrivateCopy&&) = delete;
  ~PrivateCopy() {
    if (!folder_.empty()) (void)remove_tree(folder_);
  }
  std::filesystem::path path() const { return folder_ / "certificate.cer"; }

 private:
  explicit PrivateCopy(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

PackageResult<std::filesystem::path> program_path() {
  auto program = own_program_path();
  if (!program) return std::unexpected(PackageError::message(program.error().message()));
  return std::move(*program);
}

}  // namespace

bool is_certificate_trusted(std::string_view store, std::string_view thumbprint) {
  if (!is_thumbprint(thumbprint)) return false;
  const std::string upper = thumbprint_upper(thumbprint);
  for (const char* location : {"SOFTWARE\\Microsoft", "SOFTWARE\\Policies\\Microsoft"})
    if (RegKey::open(RegHive::LocalMachine, std::string(location) + "\\SystemCertificates\\" + std::string(store) +
                                                "\\Certificates\\" + upper))
      return true;
  return false;
}

bool is_certificate_trusted_everywhere(std::string_view thumbprint) {
  for (const Store& store : stores)
    if (!is_certificate_trusted(store.registry_name, thumbprint)) return false;
  return true;
}

PackageResult<void> run_certutil(const std::vector<std::string>& arguments) {
  auto certutil = system_program("certutil");
  if (!certutil)
    return std::unexpected(PackageError::message(fill_placeholders("certutil: {0}", certutil.error().message())));
  std::vector<std::string> argv{certutil->native()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Its report goes nowhere; its errors reach whoever started the program.
  auto code = run_and_wait(argv, {.environment = {}, .standard_output = ChildOutput::Discard, .standard_error = ChildOutput::Inherit});
  if (!code) return std::unexpected(PackageError::message(fill_placeholders("certutil: {0}", code.error().message())));
  if (*code != 0)
    return std::unexpected(PackageError::message(fill_placeholders("certutil завершився з кодом {0}", static_cast<unsigned>(*code))));
  return {};
}

PackageResult<void> trust_certificate_now(const std::filesystem::path& certificate) {
  auto bytes = read_checked_certificate(certificate, std::nullopt);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto copy = PrivateCopy::make(*bytes);
  if (!copy) return std::unexpected(std::move(copy).error());
  for (const Store& store : stores)
    BROSK_TRY(run_certutil({"-f", "-addstore", std::string(store.certutil_name), copy->path().native()}));
  return {};
}

PackageResult<void> untrust_certificate_now(std::string_view thumbprint) {
  for (const Store& store : stores)
    if (is_certificate_trusted(store.registry_name, thumbprint))
      BROSK_TRY(run_certutil({"-delstore", std::string(store.certutil_name), std::string(thumbprint)}));
  return {};
}

PackageResult<void> run_elevated(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  auto code = run_elevated_and_wait(program, arguments);
  if (!code) {
    if (code.error().os_code() == ECANCELED) return std::unexpected(PackageError::user_cancelled());
    return std::unexpected(PackageError::message(code.error().message()));
  }
  if (*code != 0)
    return std::unexpected(PackageError::message(std::string(localized("довіру до сертифіката не змінено",
                                                                       "certificate trust was not changed")) +
                                                 " (" + std::to_string(static_cast<unsigned>(*code)) + ")"));
  return {};
}

PackageResult<void> request_trust_certificate(const std::filesystem::path& certificate,
                                              std::optional<std::string_view> expected) {
  BROSK_TRY(read_checked_certificate(certificate, expected));
  auto program = program_path();
  if (!program) return std::unexpected(std::move(program).error());
  return run_elevated(*program, {"--trust-cert-now", certificate.native()});
}

PackageResult<void> request_untrust_certificate(std::string_view thumbprint) {
  bool held = false;
  for (const Store& store : stores)
    if ((held = is_certificate_trusted(store.registry_name, thumbprint))) break;
  if (!held) return {};
  auto program = program_path();
  if (!program) return std::unexpected(std::move(program).error());
  return run_elevated(*program, {"--untrust-cert-now", std::string(thumbprint)});
}

}  // namespace brosk
