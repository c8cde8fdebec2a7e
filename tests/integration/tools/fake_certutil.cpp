// A stand-in for certutil: "-f -addstore <store> <file>" adds the file's certificate to the emulated
// machine store, "-delstore <store> <thumbprint>" deletes it. Every call is logged, one line of arguments
// joined by '|', to $BROSK_ROOT/system/certutil.log; a store named in $BROSK_ROOT/system/certutil-fails
// makes calls for it fail with exit code 3. Like the real one it needs an elevated process.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "integration/certificate_file.hpp"
#include "platform/fs.hpp"
#include "platform/registry.hpp"

namespace {

std::string registry_store(const std::string& store) { return store == "Root" ? "ROOT" : store; }

std::string key_of(const std::string& location, const std::string& store, const std::string& thumbprint) {
  return location + "\\SystemCertificates\\" + registry_store(store) + "\\Certificates\\" + thumbprint;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = std::getenv("BROSK_ROOT") ? std::getenv("BROSK_ROOT") : "";
  if (root.empty()) return 9;
  const std::vector<std::string> args(argv + 1, argv + argc);
  {
    std::ofstream log(root + "/system/certutil.log", std::ios::app);
    for (std::size_t i = 0; i < args.size(); ++i) log << (i ? "|" : "") << args[i];
    log << "\n";
  }
  std::string store;
  if (args.size() == 4 && args[0] == "-f" && args[1] == "-addstore") store = args[2];
  if (args.size() == 3 && args[0] == "-delstore") store = args[1];
  if (store.empty()) return 2;
  std::ifstream fails(root + "/system/certutil-fails");
  for (std::string line; std::getline(fails, line);)
    if (line == store) return 3;

  if (args[0] == "-f") {
    auto bytes = brosk::read_whole_file(args[3]);
    if (!bytes) return 4;
    const auto thumbprint = brosk::certificate_thumbprint(*bytes);
    if (!thumbprint) return 4;
    return brosk::RegKey::create(brosk::RegHive::LocalMachine, key_of("SOFTWARE\\Microsoft", store, *thumbprint)) ? 0 : 5;
  }
  const std::string thumbprint = brosk::thumbprint_upper(args[2]);
  bool deleted = false;
  for (const char* location : {"SOFTWARE\\Microsoft", "SOFTWARE\\Policies\\Microsoft"}) {
    auto removed = brosk::RegKey::delete_tree(brosk::RegHive::LocalMachine, key_of(location, store, thumbprint));
    if (!removed && removed.error().kind() != brosk::IoErrorKind::NotFound) return 5;
    deleted = deleted || removed.has_value();
  }
  return deleted ? 0 : 6;
}
