/*
 * Passes files through a locked queue to at most one worker at a time. CloseLater sets bRunning
 * under the lock when it has to start a worker, and the worker clears it under the same lock that
 * showed it an empty queue, so no file can slip in between and be left behind. Wait watches
 * bRunning, not the queue, since the last file has left the queue while it is still being closed.
 */
#include "core/files/OZFileCloser.h"

#include "core/files/OZFile.h"
#include "core/log/OZLog.h"
#include "core/threads/OZThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace OZFileCloser {

namespace {

struct QUEUE
{
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<OZFile> files;
    bool bRunning = false;
};

// Never destroyed: the process's end may come while the worker still holds the lock.
QUEUE& Queue()
{
    static QUEUE* s_pQueue = new QUEUE;
    return *s_pQueue;
}

class CLOSER : public OZThread::IOnThread
{
public:
    void OnThread(uint64_t /*arg_nUserValue*/) override
    {
        QUEUE& rQueue = Queue();
        for (;;)
        {
            OZFile file;
            {
                std::lock_guard<std::mutex> lock(rQueue.mutex);
                if (rQueue.files.empty())
                {
                    rQueue.bRunning = false;
                    rQueue.idle.notify_all();
                    return;
                }
                file = std::move(rQueue.files.front());
                rQueue.files.pop_front();
            }
            // Outside the lock, so that a slow close does not hold up CloseLater.
            file.Close();
        }
    }
};

CLOSER g_closer;

}   // namespace

void CloseLater(OZFile& arg_rFile)
{
    if (!arg_rFile.IsOpen())
        return;
    QUEUE& rQueue = Queue();
    {
        std::lock_guard<std::mutex> lock(rQueue.mutex);
        rQueue.files.push_back(std::move(arg_rFile));
        if (rQueue.bRunning)
            return;
        rQueue.bRunning = true;
    }
    // One thread for a burst of closes: it ends when the queue is empty, and holds this module
    // until it has left it.
    OZThread* pThread = new OZThread(0, &g_closer, 0);
    const bool bStarted = pThread->GetHandle() != nullptr;
    pThread->Release();
    // With no worker, this thread empties the queue itself, which also clears bRunning and wakes
    // the waiters.
    if (!bStarted)
        g_closer.OnThread(0);
}

bool Wait(uint32_t arg_nMilliseconds)
{
    QUEUE& rQueue = Queue();
    std::unique_lock<std::mutex> lock(rQueue.mutex);
    if (rQueue.idle.wait_for(lock, std::chrono::milliseconds(arg_nMilliseconds), [&] { return !rQueue.bRunning; }))
        return true;
    // Leaves out the file being closed: with three handed over and the first stuck, this is 2.
    const size_t nLeft = rQueue.files.size();
    // Released before logging, so that the worker and CloseLater need not wait for the log.
    lock.unlock();
    OZLog::Write(0,
                 L"Files still being closed after " + std::to_wstring(arg_nMilliseconds) + L" ms: " +
                     std::to_wstring(nLeft) + L" waiting",
                 L"OZFileCloser::Wait", __LINE__, OZLog::kWarning);
    return false;
}

}   // namespace OZFileCloser
