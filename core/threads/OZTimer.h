#pragma once
// A periodic or one-shot millisecond timer of the UI thread: its listeners run from the thread's
// message loop. Start, stop and destroy it on the thread that runs it.
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"

#include <windows.h>

#include <cstdint>

class OZTimer
{
public:
    class IOnTimer : public virtual OZInterface
    {
    public:
        virtual void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) = 0;
    };

    // A stopped timer; the listener, when given, is added with the user value.
    OZTimer(uint32_t arg_nInterval, const OZAutoInterface<IOnTimer>& arg_piListener, uint64_t arg_nUserValue);
    ~OZTimer();
    OZTimer(const OZTimer&) = delete;
    OZTimer& operator=(const OZTimer&) = delete;

    // Starts the timer unless it runs already (the one-shot flag is then left as it was). An
    // interval of 0 only stops it. A one-shot timer stops itself before its listeners run, so a
    // listener may start it again.
    void Start(uint32_t arg_bOneShot);
    void Stop();
    // A different interval is stored; a running timer restarts with it, counting from now.
    void SetInterval(uint32_t arg_nInterval);
    // Adds the listener unless the same object is listed already (its user value is then kept). The
    // list holds the smart pointer as given: an owning one keeps the listener alive.
    void AddListener(const OZAutoInterface<IOnTimer>& arg_piListener, uint64_t arg_nUserValue);

    bool IsRunning() const { return _bRunning != 0; }
    bool IsOneShot() const { return _bOneShot != 0; }
    uint32_t GetInterval() const { return _nInterval; }

private:
    static void CALLBACK _TimerProc(HWND arg_hwnd, UINT arg_nMessage, UINT_PTR arg_nId, DWORD arg_nTime);
    void _Fire();

    uint32_t _bRunning = 0;
    uint32_t _nInterval;
    uint32_t _bOneShot = 0;
    OZEventList _evListeners;       // each entry holds one listener (see OZTimer.cpp)
    HWND _hwndSink = nullptr;       // the sink window the timer is set on
    bool* _pbDestroyed = nullptr;   // while firing: the flag a listener's destruction of the timer sets
};
