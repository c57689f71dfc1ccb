// The child process of the log report tests: a program start (start-up, then wait for the parent), a
// start that logs its identity, a start given up at once, a start that crashes (on one thread, or
// on two, with its last line kept in a batch, its own or another thread's, or with a project's folder
// made), and a start that hosts a plug-in that fails. The mode is the first argument.
#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "audio/OZAudioBlock.h"
#include "core/log/OZLog.h"
#include "core/system/OZGiveUp.h"
#include "plugins/IAudioPlugin.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <optional>

namespace {

// Waits for the parent's named event (or gives up after the time-out).
void WaitForParent(const wchar_t* arg_pszEvent, DWORD arg_nMilliseconds)
{
    HANDLE hEvent = OpenEventW(SYNCHRONIZE, FALSE, arg_pszEvent);
    if (!hEvent)
        return;
    WaitForSingleObject(hEvent, arg_nMilliseconds);
    CloseHandle(hEvent);
}

// Stands in for the handler that was there before the program's crash guard (a host's): it ends the
// process with the exception. Wine would otherwise offer to debug the program, in a box that waits.
// A C++ exception of a run-time built as this one goes on, as that run-time's own handler lets it,
// to std::terminate (its thread would otherwise not end under Wine, the exception being unwound
// through frames of that run-time by a handler that is not its own).
LONG WINAPI EndProcessFilter(EXCEPTION_POINTERS* arg_pException)
{
    const EXCEPTION_RECORD* psRecord = arg_pException->ExceptionRecord;
    if ((psRecord->ExceptionCode & 0x20FFFFFF) == 0x20474343 && !(psRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE))
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI FaultingWorker(void*)
{
    volatile int* pNowhere = nullptr;
    *pNowhere = 1;
    return 0;
}

// The audio thread of a plug-in host: one block through the plug-in.
DWORD WINAPI ProcessBlock(void* arg_pPlugin)
{
    WINAL::IAudioPlugin& rPlugin = *static_cast<WINAL::IAudioPlugin*>(arg_pPlugin);
    WINAL::OZAudioBlocks vIn;
    WINAL::OZAudioBlocks vOut;
    WINAL::OZAudioBlocksResize(vIn, 2, 512);
    WINAL::OZAudioBlocksResize(vOut, 2, 512);
    OZAudioEngine::TIMEINFO sTime;
    sTime.fTempo = 120.0;
    sTime.fSampleRate = 44100.0;
    sTime.fTimeSigNumerator = 4.0;
    sTime.fTimeSigDenominator = 4.0;
    sTime.nFrames = 512;
    rPlugin.Process(vIn, vOut, sTime);
    return 0;
}

}   // namespace

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc < 2)
        return 100;
    const std::wstring sMode = argv[1];

    // start <maker> <product> <marker> <event>: a program start that lives until the parent says so.
    if (sMode == L"start" && argc == 6)
    {
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        OZLog::Write(0, argv[4], L"LogReportChild::Start", __LINE__, OZLog::kPlain);
        WaitForParent(argv[5], 30000);
        return 0;
    }
    // identity <maker> <product> <marker>: a program start that logs its identifier and user folder
    // after the marker, then writes a document into the user folder and reads it back: 0 when the
    // reader accepts it as one of the program's own.
    if (sMode == L"identity" && argc == 5)
    {
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        OZLog::Write(0, OZStrW(argv[4]) + L"|" + OZApplication::_sAppId + L"|" + OZApplication::_sUserFolder,
                     L"LogReportChild::Identity", __LINE__, OZLog::kPlain);
        const OZStrW sPath = OZApplication::_sUserFolder + L"identity.xml";
        {
            OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
            if (!asset.Commit())
                return 103;
        }
        const bool bAccepted = OZApplication::ASSET::Load(sPath).IsValid();
        DeleteFileW(sPath.c_str());
        return bAccepted ? 0 : 104;
    }
    // given-up <maker> <product> <marker>: a program start that is given up from its beginning (a
    // host that closes the plug-in at once), then logs the marker.
    if (sMode == L"given-up" && argc == 5)
    {
        {
            const OZGiveUp giveUp([] { return true; });
            OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        }
        OZLog::Write(0, argv[4], L"LogReportChild::GivenUp", __LINE__, OZLog::kPlain);
        return 0;
    }
    // crash <maker> <product> <marker>: a program start that then faults. crash-batch: the same,
    // with the marker kept in a batch of the log's when the fault comes (a load under way).
    if ((sMode == L"crash" || sMode == L"crash-batch") && argc == 5)
    {
        SetUnhandledExceptionFilter(EndProcessFilter);
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        std::optional<OZLog::OZBatch> oBatch;
        if (sMode == L"crash-batch")
            oBatch.emplace();
        OZLog::Write(0, argv[4], L"LogReportChild::Crash", __LINE__, OZLog::kPlain);
        volatile int* pNowhere = nullptr;
        *pNowhere = 1;
        return 101;
    }
    // crash-other-batch <maker> <product> <marker>: a start whose main thread keeps the marker in a
    // batch (a load under way) while another thread faults.
    if (sMode == L"crash-other-batch" && argc == 5)
    {
        SetUnhandledExceptionFilter(EndProcessFilter);
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        const OZLog::OZBatch batch;
        OZLog::Write(0, argv[4], L"LogReportChild::CrashOtherBatch", __LINE__, OZLog::kPlain);
        HANDLE hWorker = CreateThread(nullptr, 0, &FaultingWorker, nullptr, 0, nullptr);
        if (!hWorker)
            return 102;
        WaitForSingleObject(hWorker, INFINITE);
        return 101;
    }
    // plugin <maker> <product> <plug-in path>: a start that hosts the plug-in, then asks it for its
    // parameters and runs one block through it on another thread (the test plug-in fails in the call
    // NORVANE_TEST_FAULT names).
    if (sMode == L"plugin" && argc == 5)
    {
        SetUnhandledExceptionFilter(EndProcessFilter);
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(argv[4], WINAL::kPluginVST2, 44100);
        if (!piPlugin.IsValid())
            return 106;
        piPlugin->ParamGetAll();
        HANDLE hAudio = CreateThread(nullptr, 0, &ProcessBlock, piPlugin.PObject(), 0, nullptr);
        if (!hAudio)
            return 102;
        WaitForSingleObject(hAudio, INFINITE);
        return 0;
    }
    // crash-project <maker> <product> <marker>: a start that makes the open project's folder, puts a
    // take in it and a reader's copy below it, logs the folder after the marker, then faults.
    if (sMode == L"crash-project" && argc == 5)
    {
        SetUnhandledExceptionFilter(EndProcessFilter);
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        const OZStrW sFolder = OZApplication::ASSET::GetFolder();
        for (const std::wstring& sPath : {sFolder + L"take.wav", sFolder + L"1\\take.wav"})
        {
            CreateDirectoryW((sFolder + L"1").c_str(), nullptr);
            HANDLE hFile = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (hFile == INVALID_HANDLE_VALUE)
                return 105;
            CloseHandle(hFile);
        }
        OZLog::Write(0, OZStrW(argv[4]) + L"|" + sFolder + L"|", L"LogReportChild::CrashProject", __LINE__,
                     OZLog::kPlain);
        volatile int* pNowhere = nullptr;
        *pNowhere = 3;
        return 101;
    }
    // crash-two <maker> <product> <marker>: a start whose worker thread faults, and whose main thread
    // faults too while the worker's report is being made.
    if (sMode == L"crash-two" && argc == 5)
    {
        SetUnhandledExceptionFilter(EndProcessFilter);
        OZApplication::Startup(argv[2], argv[3], OZApplication::kSiteUrl);
        OZLog::Write(0, argv[4], L"LogReportChild::CrashTwo", __LINE__, OZLog::kPlain);
        HANDLE hWorker = CreateThread(nullptr, 0, &FaultingWorker, nullptr, 0, nullptr);
        if (!hWorker)
            return 102;
        Sleep(300);
        volatile int* pNowhere = nullptr;
        *pNowhere = 2;
        return 101;
    }
    return 100;
}
