#include "bin/brosk/worker/run_actions.hpp"

namespace brosk {

bool run_unpack_job(JobContext& context, const std::vector<std::filesystem::path>& archives) {
  (void)context;
  (void)archives;
  return false;
}

}  // namespace brosk
