#pragma once
// The program's worker thread: runs its own _OnThread and then its listener's OnThread on a new
// system thread. The thread holds a reference on the object while its body runs, so a creator may
// release early; the object then dies on the worker after the body. It holds one on the module that
// holds this code too, and lets it go as its very last step: inside a host, a thread that outlives
// its owner's wait keeps the module's code mapped until it has left it.
#include "core/objects/OZInterface.h"

#include <cstdint>

class OZThread : public virtual OZInterface
{
public:
    class IOnThread : public virtual OZInterface
    {
    public:
        virtual void OnThread(uint64_t arg_nUserValue) = 0;
    };

    // arg_bSuspended 0: the body starts at once; otherwise it waits for Resume. Classes deriving
    // from OZThread (and owners embedding one) create it suspended and resume it when they are
    // fully built. The listener is not counted: it must outlive the run.
    OZThread(uint32_t arg_bSuspended, IOnThread* arg_pListener, uint64_t arg_nUserValue);
    // Closes the handle; neither waits for nor ends the thread (owners call Wait first).
    ~OZThread() override;
    OZThread(const OZThread&) = delete;
    OZThread& operator=(const OZThread&) = delete;

    // Starts a suspended thread; nothing when creation failed.
    void Resume();
    // Waits without limit for a started thread to end; returns at once when the thread was never
    // started or never created.
    void Wait();

    // The system thread handle, null when creation failed.
    void* GetHandle() const { return _hThread; }

protected:
    virtual void _OnThread(uint64_t /*arg_nUserValue*/) {}

private:
    static unsigned long __stdcall _ThreadProc(void* arg_pThis);

    IOnThread* _pListener;
    void* _hThread = nullptr;
    void* _hModule = nullptr;   // the thread's reference on the module, let go as it ends
    uint64_t _nUserValue;
    uint32_t _bStarted;
};
