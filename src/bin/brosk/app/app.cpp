/*
 * Tears down the App: channel ends first, thread join last.
 */
#include "bin/brosk/app/app.hpp"

namespace brosk {

App::~App() {
  answers.reset();
  messages.reset();
  if (job_thread.joinable()) progress->request_cancel();
  job_thread.join();
}

}  // namespace brosk
