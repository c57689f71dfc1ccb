#include "core/threads/OZThread.h"

#include "core/threads/OZThreadExit.h"

#include <windows.h>

OZThread::OZThread(uint32_t arg_bSuspended, IOnThread* arg_pListener, uint64_t arg_nUserValue)
    : _pListener(arg_pListener), _nUserValue(arg_nUserValue), _bStarted(arg_bSuspended ? 0 : 1)
{
    // The thread's own reference, taken before the thread can run and drop it.
    AddRef();
    // And one on the module holding this code: a thread its owner gave up waiting for (a decoder
    // that did not answer in time) may run on after a host let the module go, and returns into it.
    HMODULE hModule = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&OZThread::_ThreadProc),
                           &hModule))
        _hModule = hModule;
    _hThread = CreateThread(nullptr, 0, &OZThread::_ThreadProc, this, _bStarted ? 0 : CREATE_SUSPENDED, nullptr);
    if (!_hThread)
    {
        // No body will ever release it: give the thread's references back (the creator's remains).
        _bStarted = 0;
        if (_hModule)
            FreeLibrary(static_cast<HMODULE>(_hModule));
        _hModule = nullptr;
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
    const HMODULE hModule = static_cast<HMODULE>(pThis->_hModule);   // read first: the release may be the last
    pThis->_OnThread(pThis->_nUserValue);
    if (pThis->_pListener)
        pThis->_pListener->OnThread(pThis->_nUserValue);
    pThis->Release();   // may destroy the object here, on the worker
    // The module may leave in this call: no code of it runs after.
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}
