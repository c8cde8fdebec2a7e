// The program's entry point: the command line decides what the process does.
#include <string>
#include <vector>

#include "bin/brosk/app/program_services.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  auto services = brosk::make_program_services();
  return brosk::run_command_line(args, *services);
}
