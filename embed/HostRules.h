// The two rules every entry point of the embedding API keeps: one host lives
// in a process at a time, and a host and its controls are used only from the
// thread that made the host. The check is one relaxed atomic load and a
// compare, so every call may make it first:
//
//     void Host::Move(int x, int y) {
//         embed::CheckThread();
//         ...
//
// A call from another thread throws WrongThread (a tessel::Error) before it
// touches anything; the C interface turns it into TESSEL_MISUSE.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "tessel/tessel.hpp"

namespace embed {

// A call made on a thread other than the live host's.
struct WrongThread : tessel::Error {
    WrongThread();
};

namespace detail {
// The thread of the host that lives now; no thread while none does.
extern std::atomic<std::thread::id> HostThread;
}  // namespace detail

[[noreturn]] void RefuseThread();

// Throws WrongThread unless no host lives or the caller is on its thread.
inline void CheckThread() {
    const std::thread::id owner = detail::HostThread.load(std::memory_order_relaxed);
    if (owner != std::thread::id() && owner != std::this_thread::get_id()) [[unlikely]]
        RefuseThread();
}

// Whether a call from this thread may go on (CheckThread without the throw).
inline bool OnHostThread() {
    const std::thread::id owner = detail::HostThread.load(std::memory_order_relaxed);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

// The claim of a host on the process: made first when a host is made (Error,
// and nothing changed, while another host lives), given up when it ends.
class HostClaim {
public:
    HostClaim();
    ~HostClaim();
    HostClaim(const HostClaim&) = delete;
    HostClaim& operator=(const HostClaim&) = delete;
    // Gives the claim up early (a host shut down before its object goes).
    void Release();

private:
    bool Held = false;
};

// How many hosts have ended after being deleted inside their own code (the
// end waits until the outermost call into the host returns). A call that
// runs control code and then uses its host again compares it before and
// after: a change means the host is gone.
std::uint64_t DeferredHostEnds();

}  // namespace embed
