/*
 * Passes each caught signal to the handlers registered in a fixed table of slots. Scopes fill and
 * clear slots under g_mutex, while on_signal takes no lock and relies on atomics. The first live
 * scope installs on_signal, and the last one to go restores the saved actions.
 */
#include "platform/termination_signals.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace brosk {
namespace {

constexpr std::array<int, 3> signals = {SIGINT, SIGTERM, SIGHUP};
constexpr int slots = 16;

struct Slot {
  TerminationHandler handler = nullptr;  // written before context is published, read after
  std::atomic<void*> context{nullptr};
  bool taken = false;  // under g_mutex
};

std::array<Slot, slots> g_slots;
std::atomic<int> g_in_handler{0};
std::atomic<bool> g_received{false};
std::mutex g_mutex;
int g_active = 0;  // scopes alive, under g_mutex
std::array<struct sigaction, signals.size()> g_previous{};
std::array<bool, signals.size()> g_installed{};

// An atomic built on a lock could deadlock when a signal interrupts the lock's holder.
static_assert(std::atomic<void*>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void on_signal(int) {
  g_in_handler.fetch_add(1, std::memory_order_acq_rel);
  g_received.store(true, std::memory_order_relaxed);
  for (Slot& slot : g_slots) {
    // Null marks an empty slot, so a scope needs a non-null context for its handler to run.
    if (void* context = slot.context.load(std::memory_order_acquire)) slot.handler(context);
  }
  g_in_handler.fetch_sub(1, std::memory_order_acq_rel);
}

void install() {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    g_installed[i] = false;
    if (::sigaction(signals[i], nullptr, &g_previous[i]) != 0) continue;
    // The flag is tested first because sa_handler is meaningful only without SA_SIGINFO.
    if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the work goes on until it sees the request
    g_installed[i] = ::sigaction(signals[i], &action, nullptr) == 0;
  }
}

void restore() {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (g_installed[i]) ::sigaction(signals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

TerminationSignalScope::TerminationSignalScope(TerminationHandler handler, void* context) : slot_(-1) {
  std::lock_guard lock(g_mutex);
  for (int i = 0; i < slots; ++i) {
    if (g_slots[i].taken) continue;
    g_slots[i].taken = true;
    g_slots[i].handler = handler;
    // The release store comes after handler is written, so an on_signal that loads this context
    // also sees the matching handler.
    g_slots[i].context.store(context, std::memory_order_release);
    slot_ = i;
    break;
  }
  if (slot_ >= 0 && g_active++ == 0) install();
}

TerminationSignalScope::~TerminationSignalScope() {
  if (slot_ < 0) return;
  std::lock_guard lock(g_mutex);
  g_slots[slot_].context.store(nullptr, std::memory_order_seq_cst);
  // A handler that already read the context may still be calling it.
  while (g_in_handler.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  // The slot becomes free only after the wait; a new scope could otherwise replace handler while
  // an old call was still reading it.
  g_slots[slot_].taken = false;
  if (--g_active == 0) restore();
}

bool termination_signal_received() { return g_received.load(std::memory_order_relaxed); }

}  // namespace brosk
