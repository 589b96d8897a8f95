#pragma once
// Work that can wait on a drive or a network, done off the window's thread.
//
// The window's thread hands the work to one of a few long-lived worker
// threads and yields until it is done, so that the windows keep painting and
// the quit item, the close box and the quit signals act whatever a drive
// does. A worker that is still waiting when its caller gives up (the yield
// raised Abandoned) finishes on its own; another one serves the next call.
// The work must therefore own everything it touches: capture by value.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace fw::detail {

// How long a look at the file system may still take once its handler has
// been stopped, to count all the same: what it did has happened, and the
// handler goes on to its next yield, which raises again.
inline constexpr std::chrono::milliseconds kLookGrace{250};

// Runs work on a worker while this thread yields; returns once it is done.
// Raises what Yield raises, unless the work ends within the grace given,
// leaving the work to finish by itself; an exception thrown by the work
// itself is raised here. Called while an exception unwinds (clean-up after a
// stopped handler) it does not yield but waits a second at most, then raises
// Abandoned.
void OffThread(std::function<void()> work, std::chrono::milliseconds grace = kLookGrace);

// The same, for work with a result.
template <class F>
auto OffThread(F&& work, std::chrono::milliseconds grace = kLookGrace)
    -> std::enable_if_t<!std::is_void_v<std::invoke_result_t<F>>, std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto result = std::make_shared<std::optional<R>>();
  OffThread(std::function<void()>([result, work = std::forward<F>(work)]() mutable { result->emplace(work()); }),
            grace);
  return std::move(**result);
}

}  // namespace fw::detail
