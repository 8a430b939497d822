// One host a process, used from its own thread.
#include "embed/HostRules.h"

namespace embed {

namespace detail {
std::atomic<std::thread::id> HostThread{};
}  // namespace detail

WrongThread::WrongThread()
    : tessel::Error("the host belongs to another thread: a host and its controls are used only from the thread "
                    "that made the host") {}

void RefuseThread() { throw WrongThread(); }

HostClaim::HostClaim() {
    std::thread::id none{};
    // The exchange succeeds only from the empty id, so a second host is refused even on the first
    // one's own thread. The throw leaves the stored id as it was.
    if (!detail::HostThread.compare_exchange_strong(none, std::this_thread::get_id()))
        throw tessel::Error("a host is already open in this process (one host lives at a time)");
    Held = true;
}

HostClaim::~HostClaim() { Release(); }

void HostClaim::Release() {
    // Held keeps the destructor, after an early Release, from clearing the claim of a host made
    // since.
    if (Held) detail::HostThread.store(std::thread::id());
    Held = false;
}

}  // namespace embed
