#include "core/system/OZGiveUp.h"

#include "core/threads/OZThreadExit.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace {

thread_local const OZGiveUp* t_pCurrent = nullptr;

// Shared by the work's thread and the one who waits; either may be the last to let go.
struct DETACHED
{
    enum : int32_t
    {
        kRunning,
        kDone,
        kLeft
    };
    std::function<void()> fnWork;
    std::function<void()> fnLeft;
    std::atomic<int32_t> nState{kRunning};
    std::atomic<int32_t> nRefs{2};
    HMODULE hModule = nullptr;   // the thread's reference on this module

    void Release()
    {
        if (nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

DWORD WINAPI DetachedThread(void* arg_p)
{
    DETACHED* pRun = static_cast<DETACHED*>(arg_p);
    const HMODULE hModule = pRun->hModule;   // read first: the release may be the last
    pRun->fnWork();
    int32_t nRunning = DETACHED::kRunning;
    if (!pRun->nState.compare_exchange_strong(nRunning, DETACHED::kDone, std::memory_order_acq_rel))
        pRun->fnLeft();   // the waiter has gone: nobody takes the results
    pRun->Release();
    // Work given up may outlive its product and the host's hold on this module.
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

}   // namespace

OZGiveUp::OZGiveUp(std::function<bool()> arg_fnAsked) : _fnAsked(std::move(arg_fnAsked)), _pOuter(t_pCurrent)
{
    t_pCurrent = this;
}

OZGiveUp::~OZGiveUp()
{
    t_pCurrent = _pOuter;
}

bool OZGiveUp::Asked()
{
    const OZGiveUp* pCurrent = t_pCurrent;
    return pCurrent && pCurrent->_fnAsked && pCurrent->_fnAsked();
}

bool OZGiveUp::Run(std::function<void()> arg_fnWork, std::function<void()> arg_fnLeft)
{
    if (!t_pCurrent)
    {
        arg_fnWork();
        return true;
    }
    if (Asked())
        return false;
    DETACHED* pRun = new DETACHED;
    pRun->fnWork = std::move(arg_fnWork);
    pRun->fnLeft = std::move(arg_fnLeft);
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&DetachedThread),
                            &pRun->hModule))
        pRun->hModule = nullptr;
    HANDLE hThread = CreateThread(nullptr, 0, &DetachedThread, pRun, 0, nullptr);
    if (!hThread)
    {
        // No thread to spare: the work runs here, as it would without a question.
        if (pRun->hModule)
            FreeLibrary(pRun->hModule);
        pRun->fnWork();
        delete pRun;
        return true;
    }
    bool bDone = false;
    for (;;)
    {
        if (WaitForSingleObject(hThread, 10) == WAIT_OBJECT_0)
        {
            bDone = true;
            break;
        }
        if (Asked())
        {
            int32_t nRunning = DETACHED::kRunning;
            // The work may have ended just now: then its results are taken after all.
            bDone = !pRun->nState.compare_exchange_strong(nRunning, DETACHED::kLeft, std::memory_order_acq_rel);
            break;
        }
    }
    CloseHandle(hThread);
    pRun->Release();
    return bDone;
}
