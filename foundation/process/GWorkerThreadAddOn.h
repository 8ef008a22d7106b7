#pragma once
// Gives a class worker threads that run its Callback. StartThread returns once the new thread
// runs. The owner (T, the class that derives from this) must call StopAndJoinThreads first
// thing in its own destructor: a worker that ran on into the base's destructor would call a
// Callback whose members are already gone. Every build checks that the owner did, and ends
// the process with the reason in the log and on stderr when it did not: nothing done later
// could make good a worker writing into freed memory.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Logs the broken rule, writes it to stderr and aborts.
[[noreturn]] void WorkerJoinRuleBroken(const char* p_pszRule);

template <typename T> class GWorkerThreadAddOn {
public:
    GWorkerThreadAddOn() = default;
    GWorkerThreadAddOn(const GWorkerThreadAddOn&) = delete;
    GWorkerThreadAddOn& operator=(const GWorkerThreadAddOn&) = delete;

    virtual ~GWorkerThreadAddOn() {
        if (!NoWorkerLeft())
            WorkerJoinRuleBroken("the owner's destructor must call StopAndJoinThreads");
    }

    // Starts a thread on Callback and waits until it has entered its procedure (not until it
    // ends). A thread started once the owner is being destroyed skips its Callback.
    void StartThread() {
        std::lock_guard<std::mutex> l_startLock(m_startMutex); // one handshake at a time
        std::unique_lock<std::mutex> l_lock(m_mutex);
        JoinEndedLocked(l_lock);
        auto l_pEnded = std::make_shared<std::atomic<bool>>(false);
        m_bStarted = false;
        m_workers.push_back(
            {std::thread(&GWorkerThreadAddOn::ThreadProc, this, l_pEnded), l_pEnded});
        m_cvStarted.wait(l_lock, [this] { return m_bStarted; });
        m_bStarted = false;
    }

    // Whether a worker is inside its thread procedure.
    bool IsThreadRunning() const { return m_nRunning.load() > 0; }

protected:
    // The work of each started thread. Exceptions are swallowed: a worker never takes the
    // process down.
    virtual void Callback() = 0;

    // Tells workers that have not yet reached their Callback to skip it, and waits until every
    // worker has ended. Every owner calls it in its destructor, before its members go. Never
    // call it from a worker of the same object.
    void StopAndJoinThreads() {
        m_bDestroying = true;
        JoinThreads();
    }

    // Waits until every worker started so far has ended.
    void JoinThreads() {
        std::vector<Worker> l_workers;
        {
            std::lock_guard<std::mutex> l_lock(m_mutex);
            l_workers.swap(m_workers);
        }
        for (auto& l_worker : l_workers) {
            // A worker cannot wait for itself, and would run on in an owner that is going.
            if (l_worker.thread.get_id() == std::this_thread::get_id())
                WorkerJoinRuleBroken("a worker must not join the workers of its own owner");
            l_worker.thread.join();
        }
    }

    bool IsDestroying() const { return m_bDestroying.load(); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> pEnded;
    };

    void ThreadProc(std::shared_ptr<std::atomic<bool>> p_pEnded) {
        {
            std::lock_guard<std::mutex> l_lock(m_mutex);
            ++m_nRunning;
            m_bStarted = true;
        }
        m_cvStarted.notify_all();
        if (!m_bDestroying) {
            try {
                Callback();
            } catch (...) {
            }
        }
        --m_nRunning;
        *p_pEnded = true;
    }

    // Joins workers that have ended, so that an owner that starts many does not pile them up.
    void JoinEndedLocked(std::unique_lock<std::mutex>&) {
        for (auto l_it = m_workers.begin(); l_it != m_workers.end();) {
            if (*l_it->pEnded) {
                l_it->thread.join();
                l_it = m_workers.erase(l_it);
            } else {
                ++l_it;
            }
        }
    }

    bool NoWorkerLeft() {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        return m_workers.empty();
    }

    std::mutex m_startMutex;
    std::mutex m_mutex; // guards m_workers and m_bStarted
    std::condition_variable m_cvStarted;
    bool m_bStarted = false;
    std::vector<Worker> m_workers;
    std::atomic<int> m_nRunning{0};
    std::atomic<bool> m_bDestroying{false};
};
