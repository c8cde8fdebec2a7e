#include "platform/threads.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brosk {

static thread_local std::string recorded_name;

static constexpr std::size_t kernel_name_limit = 15;

static std::string_view cut_name(std::string_view name) {
  if (name.size() <= kernel_name_limit) return name;
  std::size_t cut = kernel_name_limit;
  // Step back over UTF-8 continuation bytes so the cut name stays valid text.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool set_current_thread_name(std::string_view name) {
  recorded_name.assign(name);
  const std::string kernel_name(cut_name(name));
  return pthread_setname_np(pthread_self(), kernel_name.c_str()) == 0;
}

std::string current_thread_name() { return recorded_name; }

std::string kernel_thread_name() {
  char buf[32] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
  return buf;
}

void lower_current_thread_priority() {
  // On Linux a nice value set for a thread id applies to that thread alone. Below normal is relative to
  // the process (its first thread): an absolute value would lift the thread of a process started with a
  // higher nice value, where the process may raise priorities. A thread already that low is left alone.
  constexpr int step = 5;
  constexpr int lowest = 19;
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int process_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (process_nice == -1 && errno != 0) return;
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (current == -1 && errno != 0) return;
  const int target = std::min(process_nice + step, lowest);
  if (current < target) (void)setpriority(PRIO_PROCESS, self, target);
}

}  // namespace brosk
