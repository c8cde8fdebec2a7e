// The program's entry point: the command line decides what the process does.
#include <string>
#include <vector>

#include "bin/brosk/app/program_services.hpp"
#include "platform/descriptor_limit.hpp"

int main(int argc, char** argv) {
  // Archives of many entries or volumes keep many files open; the default soft limit is far below the hard one.
  (void)brosk::raise_open_file_limit();
  const std::vector<std::string> args(argv, argv + argc);
  auto services = brosk::make_program_services();
  return brosk::run_command_line(args, *services);
}
