#include "remote/OscHostLookup.h"

#include "platform/host/ModulePin.h"
#include "remote/OscNetwork.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
/** One lookup, shared between the waiting caller and its worker. */
struct Job
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    juce::StringArray addresses;
};

/** Workers that have not returned yet, their callers' given up on or not. */
std::atomic<int> runningWorkers { 0 };
} // namespace

OscHostLookup::OscHostLookup() : OscHostLookup (wek::osc::resolveIPv4, defaultDeadlineMs) {}

OscHostLookup::OscHostLookup (Resolver r, int deadline) : resolver (std::move (r)), deadlineMs (deadline) {}

int OscHostLookup::getStragglerCount() { return runningWorkers.load(); }

juce::StringArray OscHostLookup::resolve (const juce::String& host) const
{
    // A caller only returns once its own worker finished or was given up on, so every worker
    // still running is a straggler.
    if (host.isEmpty() || runningWorkers.load() >= maxStragglers)
        return {};

    auto job = std::make_shared<Job>();
    std::thread worker;
    ++runningWorkers;
    try
    {
        worker = std::thread ([job, host, lookUp = resolver]
                              {
                                  auto addresses = lookUp (host);
                                  {
                                      const std::lock_guard<std::mutex> guard (job->lock);
                                      job->addresses = std::move (addresses);
                                      job->done = true;
                                  }
                                  job->finished.notify_all();
                                  --runningWorkers;
                              });
    }
    catch (const std::system_error&)
    {
        --runningWorkers;
        return {}; // no thread to look the name up on: the host cannot be checked now
    }

    std::unique_lock<std::mutex> guard (job->lock);
    if (job->finished.wait_for (guard, std::chrono::milliseconds (deadlineMs), [&] { return job->done; }))
    {
        auto addresses = job->addresses;
        guard.unlock();
        worker.join();
        return addresses;
    }
    guard.unlock();

    // The worker runs on in this module's code until the resolver returns, which nothing can
    // shorten: the module stays loaded for it. Where it cannot be kept loaded, waiting is the only
    // safe choice left.
    if (wek::platform::pinModuleInProcess())
        worker.detach();
    else
        worker.join();
    return {};
}
