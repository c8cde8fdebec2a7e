/*
 * Finds a job's paths by testing the variant's alternatives in turn; the returned reference points
 * into the request itself.
 */
#include "bin/brosk/startup/job_request.hpp"

namespace brosk {

const std::vector<std::filesystem::path>& request_items(const JobRequest& request) {
  if (const auto* pack = std::get_if<PackRequest>(&request)) return pack->inputs;
  if (const auto* form = std::get_if<FormPackRequest>(&request)) return form->inputs;
  return std::get<UnpackRequest>(request).archives;
}

}  // namespace brosk
