#include "core/threads/OZThread.h"

#include <windows.h>

OZThread::OZThread(uint32_t arg_bSuspended, IOnThread* arg_pListener, uint64_t arg_nUserValue)
    : _pListener(arg_pListener), _nUserValue(arg_nUserValue), _bStarted(arg_bSuspended ? 0 : 1)
{
    // The thread's own reference, taken before the thread can run and drop it.
    AddRef();
    _hThread = CreateThread(nullptr, 0, &OZThread::_ThreadProc, this, _bStarted ? 0 : CREATE_SUSPENDED, nullptr);
    if (!_hThread)
    {
        // No body will ever release it: give the thread's reference back (the creator's remains).
        _bStarted = 0;
        Release();
    }
}

OZThread::~OZThread()
{
    if (_hThread)
        CloseHandle(_hThread);
}

void OZThread::Resume()
{
    if (!_hThread)
        return;
    _bStarted = 1;
    ResumeThread(_hThread);
}

void OZThread::Wait()
{
    if (_hThread && _bStarted)
        WaitForSingleObject(_hThread, INFINITE);
}

unsigned long __stdcall OZThread::_ThreadProc(void* arg_pThis)
{
    OZThread* pThis = static_cast<OZThread*>(arg_pThis);
    pThis->_OnThread(pThis->_nUserValue);
    if (pThis->_pListener)
        pThis->_pListener->OnThread(pThis->_nUserValue);
    pThis->Release();   // may destroy the object here, on the worker
    return 0;
}
