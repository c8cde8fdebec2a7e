// The window's side of a job: applying the job's messages to the App and answering its questions.
#pragma once

#include "bin/brosk/app/app.hpp"

namespace brosk {

// Applies one message: Progress stores the counter (and shows the progress screen unless a password
// question is open); Question opens the password screen; Item appends the result; Finished records the
// end and closes the window when there is nothing to show (no results, or only skipped ones) or a close
// was refused meanwhile, else shows the summary. Window thread only.
void apply_worker_message(App& app, WindowControl& window, WorkerMessage message);

// Sends the reply to the job (dropped when there is no job or it is gone), restarts the elapsed time and
// shows the progress screen (the password screen is left, and its texts wiped). Window thread only.
void send_answer(App& app, PasswordReply reply);

// Whether a job was started and has not reported Finished.
bool job_running(const App& app);

}  // namespace brosk
