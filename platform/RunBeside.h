// Work started on a thread of its own while the caller goes on: on a share a
// question or an open waits out round trips that the caller need not wait
// for. When no thread can be had, the work runs when its result is asked for.
#pragma once

#include <future>
#include <system_error>
#include <utility>

namespace platform {

template <class Work>
auto RunBeside(Work work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace platform
