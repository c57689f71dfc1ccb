/*
 * Turns window timer messages into listener calls. Start passes the object's address as the timer
 * identifier, and the static callback casts it back to reach the listener list. The running flag
 * gates both Start and Stop, so a failed Start leaves it 0 and can simply be tried again.
 */
#include "core/threads/OZTimer.h"

#include "core/threads/OZTimerListener.h"
#include "core/threads/OZTimerSink.h"

using OZOnTimerEntry = OZTimerListener<OZTimer::IOnTimer>;

OZTimer::OZTimer(uint32_t arg_nInterval, const OZAutoInterface<IOnTimer>& arg_piListener, uint64_t arg_nUserValue)
    : _nInterval(arg_nInterval)
{
    AddListener(arg_piListener, arg_nUserValue);
}

OZTimer::~OZTimer()
{
    Stop();
    if (_pbDestroyed)
        *_pbDestroyed = true;
    // The list releases every listener.
}

void OZTimer::Start(uint32_t arg_bOneShot)
{
    if (_bRunning)
        return;
    if (_nInterval == 0)
    {
        Stop();
        return;
    }
    _bOneShot = arg_bOneShot;
    _bRunning = OZTimerSink::SetTimer(OZTimerSink::kTimer, this, _nInterval, &OZTimer::_TimerProc, &_hwndSink) ? 1 : 0;
}

void OZTimer::Stop()
{
    if (!_bRunning)
        return;
    OZTimerSink::KillTimer(_hwndSink, this);
    _bRunning = 0;
}

void OZTimer::SetInterval(uint32_t arg_nInterval)
{
    if (arg_nInterval == _nInterval)
        return;
    _nInterval = arg_nInterval;
    if (_bRunning)
    {
        // Stop must come first, since Start returns at once while the running flag is set. With a
        // new interval of 0 the timer stays stopped.
        Stop();
        Start(_bOneShot);
    }
}

void OZTimer::AddListener(const OZAutoInterface<IOnTimer>& arg_piListener, uint64_t arg_nUserValue)
{
    OZOnTimerEntry::Add(_evListeners, arg_piListener, arg_nUserValue);
}

void CALLBACK OZTimer::_TimerProc(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD)
{
    // A tick queued before its timer was killed (or its object destroyed) is dropped.
    if (!OZTimerSink::IsLive(arg_hwnd, reinterpret_cast<const void*>(arg_nId)))
        return;
    reinterpret_cast<OZTimer*>(arg_nId)->_Fire();
}

void OZTimer::_Fire()
{
    if (_bOneShot)
        Stop();
    OZOnTimerEntry::FireEach(_evListeners, _pbDestroyed, [this](IOnTimer* arg_pListener, uint64_t arg_nUserValue) {
        // The interval is read at each call: if the first listener changes 50 to 20, the second is
        // told 20.
        arg_pListener->OnTimer(_nInterval, arg_nUserValue);
    });
}
