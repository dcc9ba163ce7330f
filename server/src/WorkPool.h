#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads for slow work that must not hold up the network threads (password hashing).
// The queue is bounded: past `max_queued` waiting tasks, post() refuses.
class WorkPool {
public:
    WorkPool(int threads, std::size_t max_queued);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    bool post(std::function<void()> task);
    // Finishes the queued tasks, then ends the threads.
    void stop();

private:
    std::size_t max_queued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
