// Starting the window's one job: its thread, the wait for its first message, and the Add form's Create.
#pragma once

#include <optional>

#include "bin/brosk/app/app.hpp"

namespace brosk {

// Starts the job on its thread with a copy of the request, waits at most 150 ms for its first message and
// applies it before the App holds the channels (so that a job that asks at once opens on the password
// screen), then restarts the elapsed time and keeps the request. A thread that cannot be started is an
// internal fault that ends the program. Window thread only.
// The job runs the App's job_body (run_actions unless a test put another there).
void start_job(App& app, WindowControl& window, JobRequest request, std::optional<SecretText> preset_password);

// The form's Create: nothing unless the screen is the form and its name and volume size are valid; else
// the form's password (when encryption is on) moves into the job, the title becomes the operation's, the
// progress screen shows, and the job starts.
void start_form_job(App& app, WindowControl& window);

}  // namespace brosk
