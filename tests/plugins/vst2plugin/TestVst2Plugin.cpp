// The VST 2 test plug-ins, one source for every module: the variant is chosen at build time.
//   TESTVST2_GAIN        gain effect, 2 in / 2 out, three named parameters, three programs (one
//                        unnamed), program chunks; records its calls, time information and events
//   TESTVST2_MAINONLY    the gain effect exported as "main" only
//   TESTVST2_SHELL       a shell listing two sub-plugins, which it hands out by audioMasterCurrentId
//   TESTVST2_WRONGMAGIC  an effect record without the magic
//   TESTVST2_NULLENTRY   an entry point that hands out nothing
//   TESTVST2_NOENTRY     no entry point at all
//   TESTVST2_EDITOR      the gain effect with an editor
//   TESTVST2_SYNTH       an instrument, 0 in / 2 out
//   TESTVST2_CONSTSYNTH  the instrument writing kTestVst2SynthLevel on both outputs
//   TESTVST2_NOTESYNTH   the instrument writing kTestVst2SynthLevel on both outputs while a note is
//                        held, from the frame its note on names to the frame of the last note off
//   TESTVST2_PARAMS7     the gain effect with seven parameters and no program chunks (its state is
//                        its parameter values)
#include "TestVst2Api.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

TESTVST2LOG g_sLog;
audioMasterCallback g_pfnHost = nullptr;
AEffect* g_psLastEffect = nullptr;
intptr_t g_bNoEditorRect = 0;
intptr_t g_bEmptyShell = 0;
intptr_t g_bAskInProcess = 0;
intptr_t g_nEndlessShell = 0;
constexpr intptr_t kOwnCount = INTPTR_MIN;   // the variant's own counts
intptr_t g_nClaimedPrograms = kOwnCount;
intptr_t g_nClaimedParams = kOwnCount;
intptr_t g_nClaimedInputs = kOwnCount;
intptr_t g_nClaimedOutputs = kOwnCount;
intptr_t g_nClaimedChunkSize = 0;
intptr_t g_bChunkAtPageEnd = 0;
intptr_t g_bAutomateInProcess = 0;
intptr_t g_nNullEffectOpcode = 0;
intptr_t g_bEditorRectNowhere = 0;
intptr_t g_bShellOfOne = 0;
uint8_t* g_pPageEndChunk = nullptr;   // the last chunk bytes of a committed page before a reserved one
intptr_t g_nOutputsOnResume = kOwnCount;
intptr_t g_nOutputsInProcess = kOwnCount;
intptr_t g_bLongProgramNames = 0;
intptr_t g_bKeepAfterClose = 0;
intptr_t g_bNullChunk = 0;
intptr_t g_nStallMs = 0;
HANDLE g_hResizeFlood = nullptr;   // the thread asking for editor sizes
volatile LONG g_bResizeFloodStop = 0;
intptr_t g_nCountsAtProcessStart = kOwnCount;
intptr_t g_nLateCallPause = -1;   // the pause between late calls; -1: no late calls
intptr_t g_nEntryStallMs = 0;
intptr_t g_nCloseStallMs = 0;
intptr_t g_nEditInProcess = -1;   // an edit the next process call makes (TestVst2Edit), -1: none
// The threads of the count flood and of the late calls: each runs until its stop flag is set.
struct WORKER
{
    HANDLE hThread = nullptr;
    volatile LONG bStop = 0;
};
WORKER g_sCountsFlood;
WORKER g_sLateCalls;

#if defined(TESTVST2_SYNTH) || defined(TESTVST2_CONSTSYNTH) || defined(TESTVST2_NOTESYNTH)
constexpr int32_t kInputs = 0;
constexpr int32_t kCategory = kPlugCategSynth;
#else
constexpr int32_t kInputs = 2;
constexpr int32_t kCategory = kPlugCategEffect;
#endif
#if defined(TESTVST2_SYNTH)
constexpr char kName[] = "Test Synth";
#elif defined(TESTVST2_CONSTSYNTH)
constexpr char kName[] = "Test Const Synth";
#elif defined(TESTVST2_NOTESYNTH)
constexpr char kName[] = "Test Note Synth";
#elif defined(TESTVST2_PARAMS7)
constexpr char kName[] = "Test Seven";
#else
constexpr char kName[] = "Test Gain";
#endif
#if defined(TESTVST2_CONSTSYNTH) || defined(TESTVST2_NOTESYNTH)
constexpr float kSynthLevel = kTestVst2SynthLevel;
#else
constexpr float kSynthLevel = 0.0f;
#endif
constexpr int32_t kOutputs = 2;
constexpr int32_t kPrograms = 3;
constexpr uint32_t kChunkMagic = 0x31434754;   // "TGC1"

#if defined(TESTVST2_PARAMS7)
constexpr int32_t kParams = 7;
const char* const g_apszParamNames[kParams] = {"Gain", "Pan", "Mix", "Drive", "Tone", "Width", "Level"};
const char* const g_apszParamLabels[kParams] = {"dB", "%", "%", "dB", "Hz", "%", "dB"};
#else
constexpr int32_t kParams = 3;
const char* const g_apszParamNames[kParams] = {"Gain", "Pan", "Mix"};
const char* const g_apszParamLabels[kParams] = {"dB", "%", "%"};
#endif
// The chunk: the magic, then every parameter.
constexpr int32_t kChunkBytes = 4 + kParams * static_cast<int32_t>(sizeof(float));
const char* const g_apszProgramNames[kPrograms] = {"Unity", "", "Quiet"};

// One effect of the module: the record the host sees and the effect's own state behind it.
struct TESTEFFECT
{
    AEffect sEffect;
    const char* pszName;
    float afParams[kParams];
    int32_t nProgram;
    uint8_t abChunk[kChunkBytes];
    ERect sRect;
    HWND hwndEditor;
    uint32_t nShellNext;   // the shell's position in its sub-plugin list
    int32_t nBlockSize;    // what its buffers hold, set when it opens
    int32_t nHeld;         // notes held now
    int32_t nChanges;      // the note ons (+1) and offs (-1) of the coming block, with their frames
    int32_t anChange[128];
    int32_t anChangeFrame[128];
    HWND hwndEditorParent;
};

// The chunk's bytes at the very end of a committed page whose next page is only reserved.
uint8_t* PageEndChunk()
{
    if (!g_pPageEndChunk)
    {
        auto* pBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE, PAGE_NOACCESS));
        if (pBase && VirtualAlloc(pBase, 4096, MEM_COMMIT, PAGE_READWRITE))
            g_pPageEndChunk = pBase + 4096 - kChunkBytes;
    }
    return g_pPageEndChunk;
}

TESTEFFECT* Self(AEffect* arg_psEffect)
{
    return static_cast<TESTEFFECT*>(arg_psEffect->object);
}

void Record(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, float arg_fOpt)
{
    if (g_sLog.nCalls < sizeof(g_sLog.asCalls) / sizeof(g_sLog.asCalls[0]))
        g_sLog.asCalls[g_sLog.nCalls] = TESTVST2CALL{arg_nOpcode, arg_nIndex, arg_nValue, arg_fOpt};
    ++g_sLog.nCalls;
}

// Counts an index the effect does not have; a real plug-in would read past its tables with it.
bool Foreign(const AEffect* arg_psEffect, int32_t arg_nIndex)
{
    const bool bForeign = arg_nIndex < 0 || arg_nIndex >= arg_psEffect->numParams;
    if (bForeign)
        ++g_sLog.nForeignIndexes;
    return bForeign;
}

// Checks a time record against the format's contract, and uses a flagged signature as a widely used
// framework does: the bar's length in quarter notes, in integers.
void TimeCheck(const VstTimeInfo& arg_rsTime)
{
    ++g_sLog.nTimeChecks;
    bool bBroken =
        !(arg_rsTime.sampleRate > 0.0) || !std::isfinite(arg_rsTime.sampleRate) || !std::isfinite(arg_rsTime.samplePos);
    if (arg_rsTime.flags & kVstTimeSigValid)
    {
        if (arg_rsTime.timeSigNumerator < 1 || arg_rsTime.timeSigDenominator < 1)
            bBroken = true;
        else
            g_sLog.nLastBarQuarters = arg_rsTime.timeSigNumerator * 4 / arg_rsTime.timeSigDenominator;
    }
    if ((arg_rsTime.flags & kVstTempoValid) && !(arg_rsTime.tempo > 0.0 && std::isfinite(arg_rsTime.tempo)))
        bBroken = true;
    if ((arg_rsTime.flags & kVstPpqPosValid) && !std::isfinite(arg_rsTime.ppqPos))
        bBroken = true;
    if (bBroken)
        ++g_sLog.nTimeViolations;
}

// Asks for one editor size after another until told to stop, as an editor animating its own size
// from a thread of its own; each size differs from the one before.
DWORD WINAPI ResizeFlood(void* arg_pPause)
{
    const DWORD nPause = static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg_pPause));
    for (uint32_t i = 0; !InterlockedCompareExchange(&g_bResizeFloodStop, 0, 0); ++i)
    {
        const int32_t nWidth = 200 + static_cast<int32_t>(i % 101);
        const int32_t nHeight = 100 + static_cast<int32_t>(i % 53);
        g_sLog.nLastResizeWidth = nWidth;
        g_sLog.nLastResizeHeight = nHeight;
        g_pfnHost(g_psLastEffect, audioMasterSizeWindow, nWidth, nHeight, nullptr, 0.0f);
        __atomic_add_fetch(&g_sLog.nResizesAsked, 1u, __ATOMIC_SEQ_CST);
        Sleep(nPause);
    }
    return 0;
}

void ResizeFloodStop()
{
    if (!g_hResizeFlood)
        return;
    InterlockedExchange(&g_bResizeFloodStop, 1);
    WaitForSingleObject(g_hResizeFlood, INFINITE);
    CloseHandle(g_hResizeFlood);
    g_hResizeFlood = nullptr;
}

void WorkerStop(WORKER& arg_rsWorker)
{
    if (!arg_rsWorker.hThread)
        return;
    InterlockedExchange(&arg_rsWorker.bStop, 1);
    WaitForSingleObject(arg_rsWorker.hThread, INFINITE);
    CloseHandle(arg_rsWorker.hThread);
    arg_rsWorker.hThread = nullptr;
}

void WorkerStart(WORKER& arg_rsWorker, LPTHREAD_START_ROUTINE arg_pfnRun, intptr_t arg_nValue)
{
    WorkerStop(arg_rsWorker);
    InterlockedExchange(&arg_rsWorker.bStop, 0);
    arg_rsWorker.hThread = CreateThread(nullptr, 0, arg_pfnRun, reinterpret_cast<void*>(arg_nValue), 0, nullptr);
}

bool WorkerStopping(WORKER& arg_rsWorker)
{
    return InterlockedCompareExchange(&arg_rsWorker.bStop, 0, 0) != 0;
}

void CountsClaim(AEffect* arg_psEffect, intptr_t arg_nCounts)
{
    __atomic_store_n(&arg_psEffect->numInputs, static_cast<int32_t>(arg_nCounts >> 16), __ATOMIC_SEQ_CST);
    __atomic_store_n(&arg_psEffect->numOutputs, static_cast<int32_t>(arg_nCounts & 0xFFFF), __ATOMIC_SEQ_CST);
}

// Switches the last effect between its counts when it started and the ones given, telling the host
// each time, as a plug-in whose own thread rearranges its channels while blocks run.
DWORD WINAPI CountsFlood(void* arg_pCounts)
{
    AEffect* psEffect = g_psLastEffect;
    const intptr_t anCounts[2] = {TestVst2Counts(psEffect->numInputs, psEffect->numOutputs),
                                  reinterpret_cast<intptr_t>(arg_pCounts)};
    for (uint32_t i = 1; !WorkerStopping(g_sCountsFlood); ++i)
    {
        CountsClaim(psEffect, anCounts[i & 1]);
        g_pfnHost(psEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
        __atomic_add_fetch(&g_sLog.nCountSwitches, 1u, __ATOMIC_SEQ_CST);
        Sleep(0);
    }
    // It ends as it began.
    CountsClaim(psEffect, anCounts[0]);
    g_pfnHost(psEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    return 0;
}

// A timer of a closed effect that still fires: it calls the host with the record it kept.
DWORD WINAPI LateCalls(void* arg_pEffect)
{
    AEffect* psEffect = static_cast<AEffect*>(arg_pEffect);
    const DWORD nPause = static_cast<DWORD>(g_nLateCallPause);
    while (!WorkerStopping(g_sLateCalls))
    {
        // Asked of a host, the version is never 0; the default answer is (and logs once per host only).
        const intptr_t nAnswer = g_pfnHost(psEffect, audioMasterVersion, 0, 0, nullptr, 0.0f);
        __atomic_add_fetch(&g_sLog.nLateCalls, 1u, __ATOMIC_SEQ_CST);
        if (nAnswer)
            __atomic_add_fetch(&g_sLog.nLateAnswers, 1u, __ATOMIC_SEQ_CST);
        Sleep(nPause);
    }
    return 0;
}

void CopyText(void* arg_pBuffer, const char* arg_pszText, size_t arg_nSize)
{
    std::strncpy(static_cast<char*>(arg_pBuffer), arg_pszText, arg_nSize - 1);
    static_cast<char*>(arg_pBuffer)[arg_nSize - 1] = 0;
}

intptr_t Dispatcher(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                    float arg_fOpt)
{
    Record(arg_nOpcode, arg_nIndex, arg_nValue, arg_fOpt);
    TESTEFFECT& rSelf = *Self(arg_psEffect);
    switch (arg_nOpcode)
    {
    case effSetProgram:
        if (arg_nValue >= 0 && arg_nValue < kPrograms)
        {
            rSelf.nProgram = static_cast<int32_t>(arg_nValue);
            rSelf.afParams[0] = arg_nValue == 2 ? 0.1f : 0.5f;
        }
        return 0;
    case effGetProgram: return rSelf.nProgram;
    case effGetParamLabel: CopyText(arg_pPtr, g_apszParamLabels[arg_nIndex % kParams], kVstMaxParamStrLen); return 0;
    case effGetParamName: CopyText(arg_pPtr, g_apszParamNames[arg_nIndex % kParams], kVstMaxParamStrLen); return 0;
    case effGetParamDisplay:
        if (Foreign(arg_psEffect, arg_nIndex))
            return 0;
        std::snprintf(static_cast<char*>(arg_pPtr), kVstMaxParamStrLen, "%.2f", rSelf.afParams[arg_nIndex % kParams]);
        return 0;
    case effGetProgramNameIndexed:
        if (arg_nIndex < 0 || arg_nIndex >= kPrograms)
            return 0;
        if (g_bLongProgramNames)
        {
            // Too long for the format, and without its zero, as some plug-ins write them: the host's
            // 256 bytes hold it, and whatever the host left in them follows it.
            char* pszName = static_cast<char*>(arg_pPtr);
            for (int32_t i = 1; i < 256; ++i)
                g_sLog.nDirtyNameBytes += pszName[i] != 0 ? 1 : 0;
            std::memset(pszName, 'A' + arg_nIndex, 200);
            return 1;
        }
        CopyText(arg_pPtr, g_apszProgramNames[arg_nIndex], kVstMaxProgNameLen);
        return 1;
    case effEditGetRect:
        if (g_bEditorRectNowhere)
        {
            *static_cast<ERect**>(arg_pPtr) = reinterpret_cast<ERect*>(static_cast<uintptr_t>(0x10));
            return 1;
        }
        *static_cast<ERect**>(arg_pPtr) = g_bNoEditorRect ? nullptr : &rSelf.sRect;
        return g_bNoEditorRect ? 0 : 1;
    case effEditOpen:
        g_sLog.pEditorParent = arg_pPtr;
        rSelf.hwndEditorParent = static_cast<HWND>(arg_pPtr);
        rSelf.hwndEditor =
            CreateWindowExW(0, L"STATIC", L"Test Editor", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, rSelf.sRect.right,
                            rSelf.sRect.bottom, static_cast<HWND>(arg_pPtr), nullptr, nullptr, nullptr);
        return 1;
    case effEditClose:
        // An editor closes inside the window it was given; that window gone, it closes too late.
        if (rSelf.hwndEditorParent && !IsWindow(rSelf.hwndEditorParent))
            ++g_sLog.nEditorClosedLate;
        rSelf.hwndEditorParent = nullptr;
        if (rSelf.hwndEditor && IsWindow(rSelf.hwndEditor))
            DestroyWindow(rSelf.hwndEditor);
        rSelf.hwndEditor = nullptr;
        return 0;
    case effEditIdle: ++g_sLog.nEditorIdles; return 0;
    case effOpen:
        g_sLog.nBlockSizeAtOpen = g_pfnHost(arg_psEffect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
        rSelf.nBlockSize = g_sLog.nBlockSizeAtOpen > 0 ? static_cast<int32_t>(g_sLog.nBlockSizeAtOpen) : 2048;
        g_sLog.nBlockSize = rSelf.nBlockSize;
        // Builds itself on the transport it is told of before any block.
        if (const intptr_t nTime = g_pfnHost(arg_psEffect, audioMasterGetTime, 0,
                                             kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid, nullptr, 0.0f))
        {
            g_sLog.bTimeAtOpen = 1;
            g_sLog.sTimeAtOpen = *reinterpret_cast<const VstTimeInfo*>(nTime);
            TimeCheck(g_sLog.sTimeAtOpen);
        }
        return 0;
    case effMainsChanged:
        // Its thread stops when it is suspended, before the host lets go of it.
        if (arg_nValue == 0)
            WorkerStop(g_sCountsFlood);
        // Like effects written after the usual pattern: the channel counts are set on resume.
        if (arg_nValue == 1 && g_nOutputsOnResume != kOwnCount)
        {
            arg_psEffect->numOutputs = static_cast<int32_t>(g_nOutputsOnResume);
            g_pfnHost(arg_psEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
        }
        return 0;
    case effSetBlockSize:
        rSelf.nBlockSize = static_cast<int32_t>(arg_nValue);
        g_sLog.nBlockSize = rSelf.nBlockSize;
        return 0;
    case effGetChunk:
    {
        if (g_bNullChunk)
        {
            *static_cast<void**>(arg_pPtr) = nullptr;
            return g_nClaimedChunkSize ? g_nClaimedChunkSize : sizeof(rSelf.abChunk);
        }
        uint8_t* pChunk = g_bChunkAtPageEnd ? PageEndChunk() : rSelf.abChunk;
        const uint32_t nMagic = kChunkMagic;
        std::memcpy(pChunk, &nMagic, 4);
        std::memcpy(pChunk + 4, rSelf.afParams, sizeof(rSelf.afParams));
        *static_cast<void**>(arg_pPtr) = pChunk;
        return g_nClaimedChunkSize ? g_nClaimedChunkSize : sizeof(rSelf.abChunk);
    }
    case effSetChunk:
    {
        uint32_t nMagic = 0;
        if (arg_nValue != kChunkBytes || !arg_pPtr)
            return 0;
        std::memcpy(&nMagic, arg_pPtr, 4);
        if (nMagic != kChunkMagic)
            return 0;
        std::memcpy(rSelf.afParams, static_cast<uint8_t*>(arg_pPtr) + 4, sizeof(rSelf.afParams));
        return 1;
    }
    case effProcessEvents:
    {
        const VstEvents* psEvents = static_cast<const VstEvents*>(arg_pPtr);
        ++g_sLog.nProcessEventsCalls;
        g_sLog.nLastEvents = psEvents->numEvents;
        for (int32_t i = 0; i < psEvents->numEvents && i < 128; ++i)
        {
            const VstMidiEvent* psMidi = reinterpret_cast<const VstMidiEvent*>(psEvents->events[i]);
            g_sLog.asEvents[i] =
                TESTVST2MIDI{static_cast<uint8_t>(psMidi->midiData[0]), static_cast<uint8_t>(psMidi->midiData[1]),
                             static_cast<uint8_t>(psMidi->midiData[2]), psMidi->deltaFrames};
            const uint8_t nKind = static_cast<uint8_t>(psMidi->midiData[0]) & 0xF0;
            const bool bOn = nKind == 0x90 && psMidi->midiData[2] != 0;
            const bool bOff = nKind == 0x80 || (nKind == 0x90 && psMidi->midiData[2] == 0);
            if ((bOn || bOff) && rSelf.nChanges < 128)
            {
                rSelf.anChange[rSelf.nChanges] = bOn ? 1 : -1;
                rSelf.anChangeFrame[rSelf.nChanges++] = psMidi->deltaFrames;
            }
        }
        return 1;
    }
    case effGetPlugCategory:
#if defined(TESTVST2_SHELL)
        if (arg_psEffect->uniqueID == VstFourCC('T', 'S', 'h', 'l'))
            return kPlugCategShell;
#endif
        return kCategory;
    case effGetEffectName: CopyText(arg_pPtr, rSelf.pszName, kVstMaxEffectNameLen); return 1;
    case effGetVendorString: CopyText(arg_pPtr, "Test Vendor", kVstMaxVendorStrLen); return 1;
    case effCanDo: return std::strcmp(static_cast<const char*>(arg_pPtr), "receiveVstMidiEvent") == 0 ? 1 : -1;
    case effIdle: ++g_sLog.nIdles; return 0;
    case effShellGetNextPlugin:
    {
        static const char* const apszNames[] = {"Sub One", "Sub Two"};
        static const int32_t anIds[] = {VstFourCC('S', 'u', 'b', '1'), VstFourCC('S', 'u', 'b', '2')};
        if (g_nEndlessShell)
        {
            // Never done: a new id every time, with a name or without.
            const uint32_t nNext = rSelf.nShellNext++;
            if (g_nEndlessShell == 1)
                std::snprintf(static_cast<char*>(arg_pPtr), 64, "Endless %u", nNext);
            else
                static_cast<char*>(arg_pPtr)[0] = 0;
            return 0x10000 + nNext;
        }
        if (rSelf.nShellNext >= (g_bShellOfOne ? 1u : 2u) || g_bEmptyShell)
        {
            rSelf.nShellNext = 0;
            return 0;
        }
        CopyText(arg_pPtr, apszNames[rSelf.nShellNext], 64);
        return anIds[rSelf.nShellNext++];
    }
    case effGetNumMidiInputChannels: return 16;
    case effGetNumMidiOutputChannels: return 0;
    case effClose:
        if (g_nCloseStallMs > 0)
            Sleep(static_cast<DWORD>(g_nCloseStallMs));
        ResizeFloodStop();
        WorkerStop(g_sCountsFlood);
        if (g_nLateCallPause >= 0)
            WorkerStart(g_sLateCalls, &LateCalls, reinterpret_cast<intptr_t>(arg_psEffect));
        if (!g_bKeepAfterClose && g_nLateCallPause < 0)
            delete &rSelf;
        return 0;
    default: return 0;
    }
}

// An edit in the effect's own editor: the effect takes the value and tells the host, as an editor
// does on whatever thread it runs.
void EditParameter(AEffect* arg_psEffect, intptr_t arg_nEdit)
{
    const int32_t nIndex = static_cast<int32_t>(arg_nEdit >> 16);
    const float fValue = static_cast<float>(arg_nEdit & 0xFFFF) / 1000.0f;
    if (!arg_psEffect || nIndex < 0 || nIndex >= kParams)
        return;
    Self(arg_psEffect)->afParams[nIndex] = fValue;
    g_pfnHost(arg_psEffect, audioMasterAutomate, nIndex, 0, nullptr, fValue);
}

void SetParameter(AEffect* arg_psEffect, int32_t arg_nIndex, float arg_fValue)
{
    ++g_sLog.nSetParameterCalls;
    Foreign(arg_psEffect, arg_nIndex);
    if (arg_nIndex >= 0 && arg_nIndex < kParams)
        Self(arg_psEffect)->afParams[arg_nIndex] = arg_fValue;
}

float GetParameter(AEffect* arg_psEffect, int32_t arg_nIndex)
{
    return (arg_nIndex >= 0 && arg_nIndex < kParams) ? Self(arg_psEffect)->afParams[arg_nIndex] : 0.0f;
}

void ProcessReplacing(AEffect* arg_psEffect, float** arg_ppfInputs, float** arg_ppfOutputs, int32_t arg_nFrames)
{
    if (g_nStallMs > 0)
        Sleep(static_cast<DWORD>(g_nStallMs));
    ++g_sLog.nProcessCalls;
    g_sLog.nLastFrames = arg_nFrames;
    if (arg_nFrames > Self(arg_psEffect)->nBlockSize)
        ++g_sLog.nOverruns;   // a real effect would have written past its buffers
    if (g_bAutomateInProcess)
    {
        for (int32_t nIndex : {-1, 0x7FFFFFFF, kParams, 1})
            g_pfnHost(arg_psEffect, audioMasterAutomate, nIndex, 0, nullptr, 0.5f);
    }
    if (g_nNullEffectOpcode)
        g_pfnHost(nullptr, static_cast<int32_t>(g_nNullEffectOpcode), 0, 0, nullptr, 0.0f);
    if (g_nEditInProcess >= 0)
    {
        EditParameter(arg_psEffect, g_nEditInProcess);
        g_nEditInProcess = -1;
    }
    const intptr_t nTime = g_pfnHost(arg_psEffect, audioMasterGetTime, 0,
                                     kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid, nullptr, 0.0f);
    if (nTime)
    {
        g_sLog.sTime = *reinterpret_cast<const VstTimeInfo*>(nTime);
        TimeCheck(g_sLog.sTime);
    }
    if (g_bAskInProcess)
    {
        char szCanDo[] = "askedWhileProcessing";
        g_pfnHost(arg_psEffect, audioMasterCanDo, 0, 0, szCanDo, 0.0f);
        g_pfnHost(arg_psEffect, audioMasterGetTime, 0, kVstBarsValid, nullptr, 0.0f);
    }
    TESTEFFECT& rSelf = *Self(arg_psEffect);
    const float fGain = rSelf.afParams[0] * 2.0f;
    if (g_nCountsAtProcessStart != kOwnCount)
    {
        CountsClaim(arg_psEffect, g_nCountsAtProcessStart);
        g_nCountsAtProcessStart = kOwnCount;
    }
    // As many inputs and outputs as it claims now, each read or written whole: a host that hands
    // fewer pointers, or pointers to too little, is where this goes wrong.
    const int32_t nInputs = __atomic_load_n(&arg_psEffect->numInputs, __ATOMIC_SEQ_CST);
    const int32_t nOutputs = __atomic_load_n(&arg_psEffect->numOutputs, __ATOMIC_SEQ_CST);
    for (int32_t c = 0; c < nInputs; ++c)
    {
        const float* pfIn = arg_ppfInputs ? arg_ppfInputs[c] : nullptr;
        if (!pfIn)
        {
            ++g_sLog.nNullChannels;
            continue;
        }
        for (int32_t i = 0; c >= 2 && i < arg_nFrames; ++i)
            g_sLog.fExtraInputSum += pfIn[i];
    }
    for (int32_t c = 0; c < nOutputs; ++c)
    {
        float* pfOut = arg_ppfOutputs[c];
        const float* pfIn = c < nInputs && arg_ppfInputs ? arg_ppfInputs[c] : nullptr;
        if (!pfOut)
        {
            ++g_sLog.nNullChannels;
            continue;
        }
        for (int32_t i = 0; i < arg_nFrames; ++i)
        {
            if (c >= kOutputs)
                pfOut[i] = kTestVst2ExtraOutputStep * static_cast<float>(c);
            else
                pfOut[i] = kInputs ? (pfIn ? pfIn[i] * fGain : 0.0f) : kSynthLevel;
        }
    }
#if defined(TESTVST2_NOTESYNTH)
    // Silent but while a note is held, each change taking effect at its frame.
    int32_t nChange = 0;
    for (int32_t i = 0; i < arg_nFrames; ++i)
    {
        while (nChange < rSelf.nChanges && rSelf.anChangeFrame[nChange] <= i)
            rSelf.nHeld += rSelf.anChange[nChange++];
        if (rSelf.nHeld <= 0)
        {
            for (int32_t c = 0; c < kOutputs; ++c)
                arg_ppfOutputs[c][i] = 0.0f;
        }
    }
    while (nChange < rSelf.nChanges)
        rSelf.nHeld += rSelf.anChange[nChange++];
    rSelf.nChanges = 0;
#endif
    // A count changed while playing, told from inside the process call.
    if (g_nOutputsInProcess != kOwnCount)
    {
        arg_psEffect->numOutputs = static_cast<int32_t>(g_nOutputsInProcess);
        g_nOutputsInProcess = kOwnCount;
        g_pfnHost(arg_psEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
}

[[maybe_unused]] AEffect* NewEffect(const char* arg_pszName, int32_t arg_nUniqueId)
{
    TESTEFFECT* pSelf = new TESTEFFECT{};
    AEffect& rsEffect = pSelf->sEffect;
#if defined(TESTVST2_WRONGMAGIC)
    rsEffect.magic = VstFourCC('N', 'o', 'p', 'e');
#else
    rsEffect.magic = kEffectMagic;
#endif
    rsEffect.dispatcher = &Dispatcher;
    rsEffect.setParameter = &SetParameter;
    rsEffect.getParameter = &GetParameter;
    rsEffect.processReplacing = &ProcessReplacing;
    rsEffect.numPrograms = g_nClaimedPrograms != kOwnCount ? static_cast<int32_t>(g_nClaimedPrograms) : kPrograms;
    rsEffect.numParams = g_nClaimedParams != kOwnCount ? static_cast<int32_t>(g_nClaimedParams) : kParams;
    rsEffect.numInputs = g_nClaimedInputs != kOwnCount ? static_cast<int32_t>(g_nClaimedInputs) : kInputs;
    rsEffect.numOutputs = g_nClaimedOutputs != kOwnCount ? static_cast<int32_t>(g_nClaimedOutputs) : kOutputs;
    rsEffect.flags = effFlagsCanReplacing;
#if !defined(TESTVST2_PARAMS7)
    rsEffect.flags |= effFlagsProgramChunks;
#endif
#if defined(TESTVST2_EDITOR)
    rsEffect.flags |= effFlagsHasEditor;
#endif
#if defined(TESTVST2_SYNTH) || defined(TESTVST2_CONSTSYNTH) || defined(TESTVST2_NOTESYNTH)
    rsEffect.flags |= effFlagsIsSynth;
#endif
    rsEffect.object = pSelf;
    rsEffect.uniqueID = arg_nUniqueId;
    rsEffect.version = 1;
    pSelf->pszName = arg_pszName;
    pSelf->afParams[0] = 0.5f;   // unity gain
    pSelf->afParams[1] = 0.5f;
    pSelf->afParams[2] = 1.0f;
    for (int32_t i = 3; i < kParams; ++i)
        pSelf->afParams[i] = 0.25f;
    pSelf->sRect = ERect{0, 0, 100, 200};
    pSelf->nBlockSize = 2048;   // its own guess until it opens
    g_psLastEffect = &rsEffect;
    return &rsEffect;
}

[[maybe_unused]] AEffect* Entry(audioMasterCallback arg_pfnHost)
{
    g_pfnHost = arg_pfnHost;
    ++g_sLog.nEntryCalls;
    g_sLog.nVersionAtEntry = arg_pfnHost(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    g_sLog.nCurrentIdAtEntry = arg_pfnHost(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    if (g_nEntryStallMs > 0)
        Sleep(static_cast<DWORD>(g_nEntryStallMs));
#if defined(TESTVST2_NULLENTRY)
    return nullptr;
#elif defined(TESTVST2_SHELL)
    if (g_sLog.nCurrentIdAtEntry == VstFourCC('S', 'u', 'b', '1'))
        return NewEffect("Shell Sub One", VstFourCC('S', 'u', 'b', '1'));
    if (g_sLog.nCurrentIdAtEntry == VstFourCC('S', 'u', 'b', '2'))
        return NewEffect("Shell Sub Two", VstFourCC('S', 'u', 'b', '2'));
    return NewEffect("Test Shell", VstFourCC('T', 'S', 'h', 'l'));
#else
    return NewEffect(kName, VstFourCC('T', 'G', 'a', 'i'));
#endif
}

}   // namespace

#if defined(TESTVST2_MAINONLY)
extern "C" __declspec(dllexport) AEffect* TestVst2MainEntry(audioMasterCallback arg_pfnHost) __asm__("main");
extern "C" __declspec(dllexport) AEffect* TestVst2MainEntry(audioMasterCallback arg_pfnHost)
{
    return Entry(arg_pfnHost);
}
#elif !defined(TESTVST2_NOENTRY)
extern "C" __declspec(dllexport) AEffect* VSTPluginMain(audioMasterCallback arg_pfnHost)
{
    return Entry(arg_pfnHost);
}
#endif

extern "C" __declspec(dllexport) const TESTVST2LOG* TestVst2Log()
{
    return &g_sLog;
}

extern "C" __declspec(dllexport) void TestVst2Reset()
{
    ResizeFloodStop();
    WorkerStop(g_sCountsFlood);
    WorkerStop(g_sLateCalls);
    g_nCountsAtProcessStart = kOwnCount;
    g_nLateCallPause = -1;
    g_nEntryStallMs = 0;
    g_nEditInProcess = -1;
    g_sLog = TESTVST2LOG{};
    g_bNoEditorRect = 0;
    g_bEmptyShell = 0;
    g_bAskInProcess = 0;
    g_nEndlessShell = 0;
    g_nClaimedPrograms = kOwnCount;
    g_nClaimedParams = kOwnCount;
    g_nClaimedInputs = kOwnCount;
    g_nClaimedOutputs = kOwnCount;
    g_nClaimedChunkSize = 0;
    g_bChunkAtPageEnd = 0;
    g_bAutomateInProcess = 0;
    g_nNullEffectOpcode = 0;
    g_bEditorRectNowhere = 0;
    g_bShellOfOne = 0;
    g_nOutputsOnResume = kOwnCount;
    g_nOutputsInProcess = kOwnCount;
    g_bLongProgramNames = 0;
    g_bKeepAfterClose = 0;
    g_bNullChunk = 0;
    g_nStallMs = 0;
    g_nCloseStallMs = 0;
}

extern "C" __declspec(dllexport) intptr_t
    TestVst2CallHost(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt)
{
    return g_pfnHost ? g_pfnHost(g_psLastEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt) : 0;
}

extern "C" __declspec(dllexport) void TestVst2Option(int32_t arg_nOption, intptr_t arg_nValue)
{
    if (arg_nOption == kTestVst2OptionNoEditorRect)
        g_bNoEditorRect = arg_nValue;
    if (arg_nOption == kTestVst2OptionEmptyShell)
        g_bEmptyShell = arg_nValue;
    if (arg_nOption == kTestVst2OptionAskInProcess)
        g_bAskInProcess = arg_nValue;
    if (arg_nOption == kTestVst2OptionEndlessShell)
        g_nEndlessShell = arg_nValue;
    if (arg_nOption == kTestVst2OptionPrograms)
        g_nClaimedPrograms = arg_nValue;
    if (arg_nOption == kTestVst2OptionParams)
        g_nClaimedParams = arg_nValue;
    if (arg_nOption == kTestVst2OptionInputs)
        g_nClaimedInputs = arg_nValue;
    if (arg_nOption == kTestVst2OptionOutputs)
        g_nClaimedOutputs = arg_nValue;
    if (arg_nOption == kTestVst2OptionChunkSize)
        g_nClaimedChunkSize = arg_nValue;
    if (arg_nOption == kTestVst2OptionChunkAtPageEnd)
        g_bChunkAtPageEnd = arg_nValue;
    if (arg_nOption == kTestVst2OptionAutomateInProcess)
        g_bAutomateInProcess = arg_nValue;
    if (arg_nOption == kTestVst2OptionNullEffectInProcess)
        g_nNullEffectOpcode = arg_nValue;
    if (arg_nOption == kTestVst2OptionParamsNow && g_psLastEffect)
        g_psLastEffect->numParams = static_cast<int32_t>(arg_nValue);
    if (arg_nOption == kTestVst2OptionEditorRectNowhere)
        g_bEditorRectNowhere = arg_nValue;
    if (arg_nOption == kTestVst2OptionShellOfOne)
        g_bShellOfOne = arg_nValue;
    if (arg_nOption == kTestVst2OptionOutputsOnResume)
        g_nOutputsOnResume = arg_nValue;
    if (arg_nOption == kTestVst2OptionOutputsInProcess)
        g_nOutputsInProcess = arg_nValue;
    if (arg_nOption == kTestVst2OptionLongProgramNames)
        g_bLongProgramNames = arg_nValue;
    if (arg_nOption == kTestVst2OptionKeepAfterClose)
        g_bKeepAfterClose = arg_nValue;
    if (arg_nOption == kTestVst2OptionNullChunk)
        g_bNullChunk = arg_nValue;
    if (arg_nOption == kTestVst2OptionStall)
        g_nStallMs = arg_nValue;
    if (arg_nOption == kTestVst2OptionCloseStall)
        g_nCloseStallMs = arg_nValue;
    if (arg_nOption == kTestVst2OptionCountsNow && g_psLastEffect)
    {
        CountsClaim(g_psLastEffect, arg_nValue);
        g_pfnHost(g_psLastEffect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
    if (arg_nOption == kTestVst2OptionCountsAtProcessStart)
        g_nCountsAtProcessStart = arg_nValue;
    if (arg_nOption == kTestVst2OptionCountsFlood)
    {
        WorkerStop(g_sCountsFlood);
        if (arg_nValue >= 0 && g_psLastEffect)
            WorkerStart(g_sCountsFlood, &CountsFlood, arg_nValue);
    }
    if (arg_nOption == kTestVst2OptionLateCalls)
    {
        WorkerStop(g_sLateCalls);
        g_nLateCallPause = arg_nValue;
    }
    if (arg_nOption == kTestVst2OptionEntryStall)
        g_nEntryStallMs = arg_nValue;
    if (arg_nOption == kTestVst2OptionEdit)
        EditParameter(g_psLastEffect, arg_nValue);
    if (arg_nOption == kTestVst2OptionEditInProcess)
        g_nEditInProcess = arg_nValue;
    if (arg_nOption == kTestVst2OptionResizeFlood)
    {
        ResizeFloodStop();
        if (arg_nValue >= 0)
        {
            InterlockedExchange(&g_bResizeFloodStop, 0);
            g_hResizeFlood = CreateThread(nullptr, 0, &ResizeFlood,
                                          reinterpret_cast<void*>(static_cast<uintptr_t>(arg_nValue)), 0, nullptr);
        }
    }
}
