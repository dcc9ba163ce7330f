/*
 * Runs posted tasks on a fixed set of threads that share one queue under one mutex. Each thread
 * sleeps until there is a task or a stop, and leaves only once the queue is empty, so accepted
 * tasks still run after stop() while new ones are refused.
 */
#include "WorkPool.h"

WorkPool::WorkPool(int threads, std::size_t max_queued) : max_queued_(max_queued)
{
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] {
            std::unique_lock lock(mutex_);
            while (true) {
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                std::function<void()> task = std::move(queue_.front());
                queue_.pop_front();
                // Released so that other threads can post and take tasks meanwhile. A task must
                // not throw: an exception leaving a thread ends the process.
                lock.unlock();
                task();
                lock.lock();
            }
        });
    }
}

WorkPool::~WorkPool() { stop(); }

bool WorkPool::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= max_queued_)
            return false;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkPool::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}
