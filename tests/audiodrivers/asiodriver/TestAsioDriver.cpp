// A test ASIO driver: an in-process COM object whose start runs a thread of its own that makes buffer
// switches when the test lets it (TestAsioRun), with the channels, sample types, buffer sizes, refused
// rates and outputReady support the test configured, and a copy of every output half for the test to
// read. Test-only code.
//
// The same module serves a second class, the free-running driver for other processes (the program run
// on a machine without a sound card, end-to-end tests): its thread makes a switch every buffer's worth
// of real time, with its inputs from a WAV file and its outputs recorded into another; from a change
// of the rate on it records into a further file ("out-2.wav", "out-3.wav", ...), so that every
// header names the rate its samples ran at.
#include "asio/AsioAbi.h"
#include "TestAsioDriverControl.h"
#include "TestAsioWavFiles.h"

#include <windows.h>
#include <objbase.h>

#include <mmsystem.h>
#include <olectl.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parsed from the shared text on the first call and kept, so later calls only hand out the
// reference. The class is reached through DllGetClassObject; DllRegisterServer does not enter it
// in the registry.
const CLSID& TestClsid()
{
    static CLSID s_sClsid = [] {
        CLSID sClsid = {};
        CLSIDFromString(TESTASIO_CLSID_TEXT, &sClsid);
        return sClsid;
    }();
    return s_sClsid;
}

// The same for the free-running class. Its text also builds the registry paths in
// DllRegisterServer, so that the id COM looks up and the one compared here cannot drift apart.
const CLSID& FreeClsid()
{
    static CLSID s_sClsid = [] {
        CLSID sClsid = {};
        CLSIDFromString(TESTASIO_FREE_CLSID_TEXT, &sClsid);
        return sClsid;
    }();
    return s_sClsid;
}

// What the free-running driver offers: stereo in and out of 32-bit float, any usual rate.
TESTASIOCONFIG FreeRunningConfig()
{
    // Fields not set here keep the defaults of TESTASIOCONFIG. _FreeSwitch treats every buffer
    // half as 32-bit float, so the sample types must stay that.
    TESTASIOCONFIG sConfig;
    sConfig.nMinFrames = 64;
    sConfig.nMaxFrames = 8192;
    sConfig.nPreferredFrames = 512;
    sConfig.nOutputFill = 0;
    return sConfig;
}

// Gives an empty string for a variable that is unset, empty or too long. When the buffer is too
// small the call returns the size it needs, so a value of 520 characters or more counts as unset
// instead of being cut.
std::wstring Environment(const wchar_t* arg_pszName)
{
    wchar_t szValue[MAX_PATH * 2] = {};
    const DWORD nLength = GetEnvironmentVariableW(arg_pszName, szValue, MAX_PATH * 2);
    return nLength > 0 && nLength < MAX_PATH * 2 ? std::wstring(szValue, nLength) : std::wstring();
}

HMODULE g_hModule = nullptr;

// Everything the test sets and reads, guarded by one lock (never held across a host callback).
CRITICAL_SECTION g_csState;
// Copied by a test driver when it is constructed, so a new configuration reaches the next object
// and not one that already exists.
TESTASIOCONFIG g_sConfig;
// Both lists have their full size from the start and are indexed by channel without a check in
// _Switch. That holds because createBuffers refuses channels from kTestAsioMaxChannels up.
std::vector<std::vector<uint8_t>> g_vvInputBytes(kTestAsioMaxChannels);
std::vector<std::vector<uint8_t>> g_vvLastOutput(kTestAsioMaxChannels);
// The counters are atomics, so that TestAsioCounter and the wait in Run can read them without the
// lock.
std::atomic<int64_t> g_nSwitches{0};
std::atomic<int64_t> g_nOutputReady{0};
std::atomic<int64_t> g_nObjects{0};
std::atomic<int64_t> g_nRunning{0};
std::atomic<int64_t> g_nSwitchThread{0};
std::atomic<int64_t> g_nBuffersCreated{0};
std::atomic<int64_t> g_nModuleRefs{0};

class TestAsioDriver;
// The driver object constructed last; the exported test functions act on this one. It is a plain
// pointer without a reference, so the test must not release the driver while such a call is under
// way.
std::atomic<TestAsioDriver*> g_pCurrent{nullptr};

// One class for both drivers, told apart by _bFreeRunning. The host's calls and the test's calls
// come in on their own threads; the thread made by start does the switches. Buffers and callbacks
// are changed only while that thread is stopped, which is why they have no lock of their own.
class TestAsioDriver : public IAsioDriver
{
public:
    explicit TestAsioDriver(bool arg_bFreeRunning = false) : _bFreeRunning(arg_bFreeRunning)
    {
        EnterCriticalSection(&g_csState);
        _sConfig = arg_bFreeRunning ? FreeRunningConfig() : g_sConfig;
        LeaveCriticalSection(&g_csState);
        // The environment is read once for each object, so the host process must have the
        // variables before it creates the driver. Without an input path the reader is never
        // opened, and without an output path nothing is recorded.
        if (_bFreeRunning)
        {
            const std::wstring sInput = Environment(L"NORVANE_TESTASIO_INPUT");
            if (!sInput.empty())
                _reader.Open(sInput);
            _sOutputPath = Environment(L"NORVANE_TESTASIO_OUTPUT");
        }
        _fRate = _sConfig.fRate;
        // Both events reset themselves: each set releases one wait, and several sets before a wait
        // count as one. That is why the loops waiting on them check a counter or flag again.
        _hGrant = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        _hDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ++g_nObjects;
        g_pCurrent.store(this);
    }
    virtual ~TestAsioDriver()
    {
        // The thread uses the buffers, the callbacks and both events, so it has to end before any
        // of them goes.
        stop();
        disposeBuffers();
        CloseHandle(_hGrant);
        CloseHandle(_hDone);
        TestAsioDriver* pThis = this;
        // Clears the pointer only if it still names this object; a driver constructed later keeps
        // its place.
        g_pCurrent.compare_exchange_strong(pThis, nullptr);
        --g_nObjects;
    }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        if (!arg_ppObject)
            return E_POINTER;
        // ASIO hosts ask for the interface under the driver's own class id.
        if (IsEqualIID(arg_rIid, IID_IUnknown) || IsEqualIID(arg_rIid, _bFreeRunning ? FreeClsid() : TestClsid()))
        {
            *arg_ppObject = static_cast<IAsioDriver*>(this);
            // The reference handed to the caller; the factory drops its own after this call.
            AddRef();
            return S_OK;
        }
        *arg_ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++_nRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is taken from the decrement itself, because the object may be gone by the time
        // it is returned.
        const long nRefs = --_nRefs;
        if (nRefs == 0)
            delete this;
        return static_cast<ULONG>(nRefs);
    }

    // ---- the driver ----
    ASIOBool init(void*) override { return _sConfig.bFailInit ? ASIOFalse : ASIOTrue; }
    void getDriverName(char* arg_pszName) override
    {
        std::strcpy(arg_pszName, _bFreeRunning ? TESTASIO_FREE_NAME : "Norvane Test ASIO");
    }
    int32_t getDriverVersion() override { return 7; }
    void getErrorMessage(char* arg_pszText) override { std::strcpy(arg_pszText, "Test driver refused to start"); }

    ASIOError start() override
    {
        // Needs createBuffers first: without buffers or a bufferSwitch callback there is nothing
        // to switch. After disposeBuffers this refuses again.
        if (_vsBuffers.empty() || !_sCallbacks.bufferSwitch)
            return ASE_InvalidMode;
        // A second start leaves the running thread, its position and its index alone.
        if (_hThread)
            return ASE_OK;
        // Reset before the thread exists, so that it begins with half 0 at position 0 and sees no
        // stop request from an earlier run.
        _bStop.store(0);
        _nPosition = 0;
        _nIndex = 0;
        _bUseTimeInfo = 0;
        // The host is asked twice: whether it knows the time-info selector, then whether it wants
        // time info. Only an answer of 1 to both selects bufferSwitchTimeInfo; otherwise every
        // switch of this run uses plain bufferSwitch.
        if (_sConfig.bTimeInfo && _sCallbacks.asioMessage &&
            _sCallbacks.asioMessage(kAsioSelectorSupported, kAsioSupportsTimeInfo, nullptr, nullptr) == 1 &&
            _sCallbacks.asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1)
            _bUseTimeInfo = 1;
        // The recording starts with the first start and runs on until the driver is released.
        if (_bFreeRunning && !_sOutputPath.empty() && !_writer.IsOpen())
            _writer.Open(_sOutputPath, static_cast<uint32_t>(_sConfig.nOutputs), static_cast<uint32_t>(_fRate.load()));
        _hThread = CreateThread(nullptr, 0, &TestAsioDriver::_ThreadProc, this, 0, nullptr);
        g_nRunning = _hThread ? 1 : 0;
        return _hThread ? ASE_OK : ASE_HWMalfunction;
    }
    ASIOError stop() override
    {
        // Makes stop harmless on a driver that is not running, which the destructor and
        // disposeBuffers rely on.
        if (!_hThread)
            return ASE_OK;
        // The flag goes up before the event, so the woken thread finds it set. The event ends the
        // unlimited wait of _Loop as well as the timed one of _FreeLoop.
        _bStop.store(1);
        SetEvent(_hGrant);
        // Waits for a callback in progress to return. Called from within a switch, this would make
        // the thread wait for itself.
        WaitForSingleObject(_hThread, INFINITE);
        CloseHandle(_hThread);
        _hThread = nullptr;
        g_nRunning = 0;
        return ASE_OK;
    }
    ASIOError getChannels(int32_t* arg_pnInputs, int32_t* arg_pnOutputs) override
    {
        *arg_pnInputs = _sConfig.nInputs;
        *arg_pnOutputs = _sConfig.nOutputs;
        return ASE_OK;
    }
    ASIOError getLatencies(int32_t* arg_pnInput, int32_t* arg_pnOutput) override
    {
        *arg_pnInput = _sConfig.nInputLatency;
        *arg_pnOutput = _sConfig.nOutputLatency;
        return ASE_OK;
    }
    ASIOError getBufferSize(int32_t* arg_pnMin, int32_t* arg_pnMax, int32_t* arg_pnPreferred,
                            int32_t* arg_pnGranularity) override
    {
        *arg_pnMin = _sConfig.nMinFrames;
        *arg_pnMax = _sConfig.nMaxFrames;
        *arg_pnPreferred = _sConfig.nPreferredFrames;
        *arg_pnGranularity = _sConfig.nGranularity;
        return ASE_OK;
    }
    ASIOError canSampleRate(ASIOSampleRate arg_fRate) override
    {
        // The free-running driver takes any rate from 8000 to 192000, both included, and ignores
        // the refused list.
        if (_bFreeRunning)
            return arg_fRate >= 8000.0 && arg_fRate <= 192000.0 ? ASE_OK : ASE_NoClock;
        // At most four entries are compared, even if the configured count is larger. The
        // comparison is exact, so a refused 48000.0 does not refuse 48000.5.
        for (int32_t i = 0; i < _sConfig.nRefusedRates && i < 4; ++i)
            if (_sConfig.afRefusedRates[i] == arg_fRate)
                return ASE_NoClock;
        return ASE_OK;
    }
    ASIOError getSampleRate(ASIOSampleRate* arg_pfRate) override
    {
        if (_sConfig.bFailSampleRate)
            return ASE_NoClock;
        *arg_pfRate = _fRate.load();
        return ASE_OK;
    }
    ASIOError setSampleRate(ASIOSampleRate arg_fRate) override
    {
        // Goes through canSampleRate, so a rate refused there cannot be set here either, and the
        // old one stays.
        if (canSampleRate(arg_fRate) != ASE_OK)
            return ASE_NoClock;
        _fRate.store(arg_fRate);
        return ASE_OK;
    }
    ASIOError getClockSources(ASIOClockSource* arg_psClocks, int32_t* arg_pnCount) override
    {
        // Writes exactly one entry and does not look at the count passed in, so the caller's array
        // needs room for at least one.
        std::memset(arg_psClocks, 0, sizeof(*arg_psClocks));
        std::strcpy(arg_psClocks->name, "Internal");
        arg_psClocks->isCurrentSource = ASIOTrue;
        *arg_pnCount = 1;
        return ASE_OK;
    }
    ASIOError setClockSource(int32_t arg_nIndex) override { return arg_nIndex == 0 ? ASE_OK : ASE_InvalidParameter; }
    ASIOError getSamplePosition(ASIOSamples* arg_psPosition, ASIOTimeStamp* arg_psTime) override
    {
        if (_sConfig.bFailSamplePosition)
            return ASE_SPNotAdvancing;
        const uint64_t nPosition = _nPosition;
        // ASIO carries 64-bit values as two 32-bit halves: position 0x100000200 becomes hi 1 and
        // lo 0x200.
        arg_psPosition->hi = static_cast<uint32_t>(nPosition >> 32);
        arg_psPosition->lo = static_cast<uint32_t>(nPosition);
        // Milliseconds to nanoseconds: 5000 ms is 5000000000 ns, which no longer fits 32 bits and
        // splits into hi 1 and lo 705032704.
        const uint64_t nNanos = static_cast<uint64_t>(GetTickCount64()) * 1000000ull;
        arg_psTime->hi = static_cast<uint32_t>(nNanos >> 32);
        arg_psTime->lo = static_cast<uint32_t>(nNanos);
        return ASE_OK;
    }
    ASIOError getChannelInfo(ASIOChannelInfo* arg_psInfo) override
    {
        // The caller fills in channel and isInput first; the rest is answered from them.
        const int32_t nCount = arg_psInfo->isInput ? _sConfig.nInputs : _sConfig.nOutputs;
        if (arg_psInfo->channel < 0 || arg_psInfo->channel >= nCount || arg_psInfo->channel >= kTestAsioMaxChannels)
            return ASE_InvalidParameter;
        // Active means that createBuffers made a buffer for this channel and it has not been
        // disposed of since.
        arg_psInfo->isActive = _FindBuffer(arg_psInfo->isInput, arg_psInfo->channel) ? ASIOTrue : ASIOFalse;
        arg_psInfo->channelGroup = 0;
        arg_psInfo->type = arg_psInfo->isInput ? _sConfig.anInputTypes[arg_psInfo->channel]
                                               : _sConfig.anOutputTypes[arg_psInfo->channel];
        std::memset(arg_psInfo->name, 0, sizeof(arg_psInfo->name));
        // Channels count from 0, their names from 1: input 0 is "Test In 1".
        wsprintfA(arg_psInfo->name, "Test %s %d", arg_psInfo->isInput ? "In" : "Out",
                  static_cast<int>(arg_psInfo->channel + 1));
        return ASE_OK;
    }
    ASIOError createBuffers(ASIOBufferInfo* arg_psInfos, int32_t arg_nCount, int32_t arg_nFrames,
                            ASIOCallbacks* arg_psCallbacks) override
    {
        if (!arg_psInfos || !arg_psCallbacks || arg_nFrames <= 0)
            return ASE_InvalidParameter;
        // Stops a running thread and drops the old buffers, so that the frame count and callbacks
        // below change with no switch under way.
        disposeBuffers();
        _nFrames = arg_nFrames;
        // A copy of the structure, so the switches do not depend on the caller's one staying
        // alive.
        _sCallbacks = *arg_psCallbacks;
        for (int32_t i = 0; i < arg_nCount; ++i)
        {
            ASIOBufferInfo& rsInfo = arg_psInfos[i];
            const int32_t nCount = rsInfo.isInput ? _sConfig.nInputs : _sConfig.nOutputs;
            if (rsInfo.channelNum < 0 || rsInfo.channelNum >= nCount || rsInfo.channelNum >= kTestAsioMaxChannels)
            {
                // One bad channel undoes the whole call: the buffers already made for earlier
                // entries go too, and start will refuse.
                disposeBuffers();
                return ASE_InvalidParameter;
            }
            BUFFER sBuffer;
            sBuffer.bIsInput = rsInfo.isInput;
            sBuffer.nChannel = rsInfo.channelNum;
            const int32_t nType =
                rsInfo.isInput ? _sConfig.anInputTypes[rsInfo.channelNum] : _sConfig.anOutputTypes[rsInfo.channelNum];
            uint32_t nBytesPerSample = AsioSampleTypeBytes(nType);
            // A sample type without a known size gets 4 bytes a sample, so that the host still
            // receives real memory for it.
            if (nBytesPerSample == 0)
                nBytesPerSample = 4;
            // The size of one half: 512 frames of 4 bytes are 2048 bytes, and each channel has two
            // such halves.
            sBuffer.nBytes = nBytesPerSample * static_cast<uint32_t>(arg_nFrames);
            for (int32_t nHalf = 0; nHalf < 2; ++nHalf)
                sBuffer.avHalves[nHalf].assign(sBuffer.nBytes, 0);
            _vsBuffers.push_back(std::move(sBuffer));
        }
        // Pointers only after the vector stopped growing.
        for (int32_t i = 0; i < arg_nCount; ++i)
        {
            BUFFER* psBuffer = _FindBuffer(arg_psInfos[i].isInput, arg_psInfos[i].channelNum);
            arg_psInfos[i].buffers[0] = psBuffer->avHalves[0].data();
            arg_psInfos[i].buffers[1] = psBuffer->avHalves[1].data();
        }
        g_nBuffersCreated = arg_nCount;
        return ASE_OK;
    }
    ASIOError disposeBuffers() override
    {
        // First the thread, then the memory: a switch still running would write into freed halves
        // or call a cleared callback.
        stop();
        _vsBuffers.clear();
        // With the callbacks cleared, Message answers 0 and RateChange tells nobody, instead of
        // calling into a host that has let go.
        std::memset(&_sCallbacks, 0, sizeof(_sCallbacks));
        g_nBuffersCreated = 0;
        return ASE_OK;
    }
    ASIOError controlPanel() override { return ASE_OK; }
    ASIOError future(int32_t, void*) override { return ASE_InvalidParameter; }
    ASIOError outputReady() override
    {
        // Counted even when the answer is "not present", so a test can see that the host asked.
        ++g_nOutputReady;
        return _sConfig.bOutputReady ? ASE_OK : ASE_NotPresent;
    }

    // ---- test control ----
    int32_t Run(int32_t arg_nBuffers, uint32_t arg_nTimeoutMs)
    {
        if (!_hThread)
            return 0;
        // Taken before the grant, so that switches made at once still count. With 10 done and 3
        // asked for, the wait ends at 13.
        const int64_t nTarget = g_nSwitches.load() + arg_nBuffers;
        _nGranted.fetch_add(arg_nBuffers);
        SetEvent(_hGrant);
        const ULONGLONG nEnd = GetTickCount64() + arg_nTimeoutMs;
        // The counter decides, not the event: several switches may set _hDone before this thread
        // wakes, and a set left over from an earlier run may wake it too soon.
        while (g_nSwitches.load() < nTarget)
        {
            const ULONGLONG nNow = GetTickCount64();
            if (nNow >= nEnd)
                return 0;
            // Waits only for what is left of the timeout, so repeated wake-ups do not stretch it.
            WaitForSingleObject(_hDone, static_cast<DWORD>(nEnd - nNow));
        }
        return 1;
    }
    int32_t Message(int32_t arg_nSelector, int32_t arg_nValue)
    {
        return _sCallbacks.asioMessage ? _sCallbacks.asioMessage(arg_nSelector, arg_nValue, nullptr, nullptr) : 0;
    }
    void RateChange(double arg_fRate)
    {
        // Stored before the host is told, so a getSampleRate from within its callback already
        // gives the new rate. Nothing is checked against canSampleRate: this plays a device whose
        // clock changed by itself.
        _fRate.store(arg_fRate);
        if (_sCallbacks.sampleRateDidChange)
            _sCallbacks.sampleRateDidChange(arg_fRate);
    }

private:
    struct BUFFER
    {
        ASIOBool bIsInput = 0;
        int32_t nChannel = 0;
        uint32_t nBytes = 0;
        std::vector<uint8_t> avHalves[2];
    };

    BUFFER* _FindBuffer(ASIOBool arg_bIsInput, int32_t arg_nChannel)
    {
        // The negations compare the direction as true or false, so any non-zero isInput means
        // input. The first match wins, and null means that the host made no buffer for the
        // channel.
        for (BUFFER& rsBuffer : _vsBuffers)
            if (!rsBuffer.bIsInput == !arg_bIsInput && rsBuffer.nChannel == arg_nChannel)
                return &rsBuffer;
        return nullptr;
    }

    static DWORD WINAPI _ThreadProc(void* arg_pThis)
    {
        static_cast<TestAsioDriver*>(arg_pThis)->_Loop();
        return 0;
    }

    void _Loop()
    {
        if (_bFreeRunning)
        {
            _FreeLoop();
            return;
        }
        for (;;)
        {
            // One wake-up may stand for several grants, so the inner loop uses up all of them. A
            // wake-up that finds none just goes back to waiting.
            WaitForSingleObject(_hGrant, INFINITE);
            // The stop flag is looked at before each switch, so stop does not wait for the
            // remaining grants.
            while (!_bStop.load() && _nGranted.load() > 0)
            {
                _nGranted.fetch_sub(1);
                _Switch();
            }
            if (_bStop.load())
                return;
        }
    }

    // A switch every buffer's worth of real time, measured from the start so that rounding never
    // adds up; a driver that fell more than a few buffers behind starts counting afresh.
    void _FreeLoop()
    {
        LARGE_INTEGER nFrequency = {}, nStart = {}, nNow = {};
        QueryPerformanceFrequency(&nFrequency);
        QueryPerformanceCounter(&nStart);
        // Asks Windows for 1 ms timer steps, since the default step can be longer than a whole
        // buffer. Paired with timeEndPeriod at the end.
        timeBeginPeriod(1);
        uint64_t nBuffers = 0;
        while (!_bStop.load())
        {
            const double fRate = _fRate.load() > 0.0 ? _fRate.load() : 44100.0;
            // The due time comes from the buffer count, not from the last wake-up: with 512 frames
            // at 44100, buffer 3 is due 34.83 ms after the start, however late buffer 2 was.
            const double fDue = static_cast<double>(nBuffers) * static_cast<double>(_nFrames) / fRate;
            QueryPerformanceCounter(&nNow);
            const double fElapsed =
                static_cast<double>(nNow.QuadPart - nStart.QuadPart) / static_cast<double>(nFrequency.QuadPart);
            if (fElapsed < fDue)
            {
                // Sleeping on the grant event lets stop cut the wait short. The cast drops the
                // fraction and the 1 makes up for it: 5.3 ms left waits up to 6 ms. After any
                // wake-up the time is worked out again.
                WaitForSingleObject(_hGrant, static_cast<DWORD>((fDue - fElapsed) * 1000.0) + 1);
                continue;
            }
            // Four buffers of 512 frames at 44100 are about 46 ms. Up to that delay the missed
            // switches are caught up back to back; beyond it the clock starts from now, and the
            // next buffer is due one buffer later.
            if (fElapsed - fDue > 4.0 * static_cast<double>(_nFrames) / fRate)
            {
                nStart = nNow;
                nBuffers = 0;
            }
            _Switch();
            ++nBuffers;
        }
        timeEndPeriod(1);
    }

    void _Switch()
    {
        const int32_t nIndex = _nIndex;
        if (_bFreeRunning)
        {
            _FreeSwitch(nIndex);
            return;
        }
        EnterCriticalSection(&g_csState);
        for (BUFFER& rsBuffer : _vsBuffers)
        {
            uint8_t* pHalf = rsBuffer.avHalves[nIndex].data();
            if (rsBuffer.bIsInput)
            {
                const std::vector<uint8_t>& rvInput = g_vvInputBytes[static_cast<size_t>(rsBuffer.nChannel)];
                // Zeros first, then the test's bytes, cut to the half: 100 bytes for a half of 256
                // leave 156 zeros. The input is not used up; every switch gets the same bytes
                // until the test sets others.
                std::memset(pHalf, 0, rsBuffer.nBytes);
                std::memcpy(pHalf, rvInput.data(), rvInput.size() < rsBuffer.nBytes ? rvInput.size() : rsBuffer.nBytes);
            }
            else
                std::memset(pHalf, _sConfig.nOutputFill, rsBuffer.nBytes);
        }
        // Released before the host's turn, so that a slow callback does not hold up a test thread
        // that sets input or reads output.
        LeaveCriticalSection(&g_csState);
        _Callback(nIndex);

        EnterCriticalSection(&g_csState);
        // Copies the half just played, before _SwitchDone counts the switch. When Run returns, the
        // output of its last switch is therefore there to read.
        for (BUFFER& rsBuffer : _vsBuffers)
            if (!rsBuffer.bIsInput)
                g_vvLastOutput[static_cast<size_t>(rsBuffer.nChannel)] = rsBuffer.avHalves[nIndex];
        LeaveCriticalSection(&g_csState);
        _SwitchDone();
    }

    // Inputs from the file, the host's turn, then every output channel into the recording (a
    // channel the host did not ask for records silence).
    void _FreeSwitch(int32_t arg_nIndex)
    {
        const uint32_t nFrames = static_cast<uint32_t>(_nFrames);
        _vfSilence.assign(nFrames, 0.0f);
        // Every input channel reads from the same place in the file; the single Advance after the
        // loop moves them on together. Outputs start as zeros, so what the host does not write is
        // recorded as silence.
        for (BUFFER& rsBuffer : _vsBuffers)
        {
            float* pfHalf = reinterpret_cast<float*>(rsBuffer.avHalves[arg_nIndex].data());
            if (rsBuffer.bIsInput)
                _reader.Read(static_cast<uint32_t>(rsBuffer.nChannel), pfHalf, nFrames);
            else
                std::memset(pfHalf, 0, rsBuffer.nBytes);
        }
        _reader.Advance(nFrames);
        _Callback(arg_nIndex);
        // A file's header names one rate: what runs at another rate goes into a file of its own.
        const uint32_t nRate = static_cast<uint32_t>(_fRate.load());
        // The rate was read after the callback, so a change made during it already sends this
        // buffer to the next file.
        if (_writer.IsOpen() && _writer.Rate() != nRate)
            _writer.Open(_NextOutputPath(), static_cast<uint32_t>(_sConfig.nOutputs), nRate);
        if (_writer.IsOpen())
        {
            const float* apfChannels[kTestAsioMaxChannels] = {};
            for (int32_t c = 0; c < _sConfig.nOutputs && c < kTestAsioMaxChannels; ++c)
            {
                // The recording has all configured outputs whatever the host asked for. A missing
                // channel points to _vfSilence, which was sized to this same frame count.
                const BUFFER* psBuffer = _FindBuffer(ASIOFalse, c);
                apfChannels[c] = psBuffer ? reinterpret_cast<const float*>(psBuffer->avHalves[arg_nIndex].data())
                                          : _vfSilence.data();
            }
            _writer.Write(apfChannels, nFrames);
        }
        _SwitchDone();
    }

    // The output path with "-2", "-3", ... before its extension, one more for each rate change.
    std::wstring _NextOutputPath()
    {
        const size_t nSlash = _sOutputPath.find_last_of(L"\\/");
        const size_t nDot = _sOutputPath.find_last_of(L'.');
        // A dot counts as the start of an extension only after the last slash: "out.wav" gives
        // "out-2.wav", while "rec.v1\out" gives "rec.v1\out-2".
        const size_t nStem =
            nDot != std::wstring::npos && (nSlash == std::wstring::npos || nDot > nSlash) ? nDot : _sOutputPath.size();
        return _sOutputPath.substr(0, nStem) + L"-" + std::to_wstring(++_nOutputFiles) + _sOutputPath.substr(nStem);
    }

    void _Callback(int32_t arg_nIndex)
    {
        // Kept for TestAsioCounter, so a test can compare it with the thread its host code ran on.
        g_nSwitchThread = static_cast<int64_t>(GetCurrentThreadId());
        if (_bUseTimeInfo)
        {
            ASIOTime sTime = {};
            sTime.timeInfo.speed = 1.0;
            // The position of the first frame of this buffer, since _SwitchDone moves it on only
            // afterwards: 0 for the first switch, 512 for the second with 512 frames.
            sTime.timeInfo.samplePosition.hi = static_cast<uint32_t>(_nPosition >> 32);
            sTime.timeInfo.samplePosition.lo = static_cast<uint32_t>(_nPosition);
            sTime.timeInfo.sampleRate = _fRate.load();
            sTime.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
            _sCallbacks.bufferSwitchTimeInfo(&sTime, arg_nIndex, ASIOTrue);
        }
        else
            _sCallbacks.bufferSwitch(arg_nIndex, ASIOTrue);
    }

    void _SwitchDone()
    {
        // Position and half move on before the counter, and the counter before the event, so
        // whoever Run wakes finds the switch complete. The index goes 0, 1, 0, 1.
        _nPosition += static_cast<uint64_t>(_nFrames);
        _nIndex = 1 - _nIndex;
        ++g_nSwitches;
        SetEvent(_hDone);
    }

    // Starts at 1: the creator owns a reference and has to release it.
    std::atomic<long> _nRefs{1};
    const bool _bFreeRunning;
    TestAsioWavReader _reader;
    TestAsioWavWriter _writer;
    std::wstring _sOutputPath;
    // The first file has the plain name and counts as number 1, so the first change of rate gives
    // "-2".
    uint32_t _nOutputFiles = 1;
    std::vector<float> _vfSilence;
    TESTASIOCONFIG _sConfig;
    // Atomic because the host, the notification thread and the switch thread all use it.
    std::atomic<double> _fRate{44100.0};
    std::vector<BUFFER> _vsBuffers;
    ASIOCallbacks _sCallbacks = {};
    int32_t _nFrames = 0;
    HANDLE _hThread = nullptr;
    HANDLE _hGrant = nullptr;
    HANDLE _hDone = nullptr;
    std::atomic<int32_t> _bStop{0};
    std::atomic<int32_t> _nGranted{0};
    // Settled in start before the thread runs and fixed until the next start.
    int32_t _bUseTimeInfo = 0;
    int32_t _nIndex = 0;
    uint64_t _nPosition = 0;
};

// Hands out drivers of one kind. Both factories are static objects living as long as the module,
// so their reference counts are constants and QueryInterface does not count either.
class TestAsioFactory : public IClassFactory
{
public:
    explicit TestAsioFactory(bool arg_bFreeRunning) : _bFreeRunning(arg_bFreeRunning) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        if (IsEqualIID(arg_rIid, IID_IUnknown) || IsEqualIID(arg_rIid, IID_IClassFactory))
        {
            *arg_ppObject = this;
            return S_OK;
        }
        *arg_ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // static object
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* arg_piOuter, REFIID arg_rIid, void** arg_ppObject) override
    {
        if (arg_piOuter)
            return CLASS_E_NOAGGREGATION;
        // The new driver has one reference. QueryInterface adds the caller's and Release drops
        // this one, leaving 1; if the interface is refused, Release brings it to 0 and the driver
        // deletes itself.
        TestAsioDriver* pDriver = new TestAsioDriver(_bFreeRunning);
        const HRESULT hr = pDriver->QueryInterface(arg_rIid, arg_ppObject);
        pDriver->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL arg_bLock) override
    {
        g_nModuleRefs += arg_bLock ? 1 : -1;
        return S_OK;
    }

private:
    const bool _bFreeRunning;
};
TestAsioFactory g_sFactory(false);
TestAsioFactory g_sFreeFactory(true);

// Writes one text value; a null name sets the key's default value.
bool SetText(HKEY arg_hKey, const wchar_t* arg_pszName, const std::wstring& arg_rsValue)
{
    // The size is in bytes and includes the closing null, as REG_SZ wants: "Both" is 5 characters,
    // 10 bytes.
    return RegSetValueExW(arg_hKey, arg_pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(arg_rsValue.c_str()),
                          static_cast<DWORD>((arg_rsValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}   // namespace

BOOL WINAPI DllMain(HINSTANCE arg_hModule, DWORD arg_nReason, LPVOID)
{
    if (arg_nReason == DLL_PROCESS_ATTACH)
    {
        // Kept for DllRegisterServer, which needs the path of this module and not that of the host
        // program. The lock is made here, before any export or driver constructor can enter it.
        g_hModule = arg_hModule;
        InitializeCriticalSection(&g_csState);
    }
    return TRUE;
}

extern "C"
{

    // COM's way in: picks the factory by class id and refuses any other id. The factory itself
    // then checks the interface asked for.
    __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID arg_rClsid, REFIID arg_rIid, void** arg_ppObject)
    {
        if (IsEqualCLSID(arg_rClsid, FreeClsid()))
            return g_sFreeFactory.QueryInterface(arg_rIid, arg_ppObject);
        if (!IsEqualCLSID(arg_rClsid, TestClsid()))
            return CLASS_E_CLASSNOTAVAILABLE;
        return g_sFactory.QueryInterface(arg_rIid, arg_ppObject);
    }

    // Registers the free-running driver on the machine (its class and its entry in the installed
    // ASIO drivers), for other processes: "wine regsvr32 NorvaneTestAsio.dll".
    __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
    {
        // Writes below HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE, so it needs the rights for both;
        // a key that cannot be made or written ends in SELFREG_E_CLASS.
        wchar_t szPath[MAX_PATH] = {};
        GetModuleFileNameW(g_hModule, szPath, MAX_PATH);
        HKEY hClass = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\" TESTASIO_FREE_CLSID_TEXT L"\\InprocServer32", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &hClass, nullptr) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
        const bool bClass = SetText(hClass, nullptr, szPath) && SetText(hClass, L"ThreadingModel", L"Both");
        RegCloseKey(hClass);
        HKEY hDriver = nullptr;
        // If the class values failed, the second key is not even opened, so there is no handle to
        // close on this way out.
        if (!bClass || RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ASIO\\" TEXT(TESTASIO_FREE_NAME), 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &hDriver, nullptr) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
        // Hosts list the keys below SOFTWARE\ASIO and create the driver from this CLSID value, so
        // it has to name the class registered above.
        const bool bDriver = SetText(hDriver, L"CLSID", TESTASIO_FREE_CLSID_TEXT) &&
                             SetText(hDriver, L"Description", L"Norvane free-running test driver");
        RegCloseKey(hDriver);
        return bDriver ? S_OK : SELFREG_E_CLASS;
    }

    // Removes both keys with everything below them. The results are not looked at, so it also
    // reports success when nothing was registered.
    __declspec(dllexport) HRESULT __stdcall DllUnregisterServer()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ASIO\\" TEXT(TESTASIO_FREE_NAME));
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\" TESTASIO_FREE_CLSID_TEXT);
        return S_OK;
    }

    // The test keeps the module loaded itself; COM never unloads it underneath a driver object.
    __declspec(dllexport) HRESULT __stdcall DllCanUnloadNow()
    {
        return S_FALSE;
    }

    // Sets up the next test driver: call it before the host creates one. Inputs and kept outputs
    // are emptied, so input is silence until TestAsioSetInput.
    __declspec(dllexport) void TestAsioConfigure(const TESTASIOCONFIG* arg_psConfig)
    {
        EnterCriticalSection(&g_csState);
        g_sConfig = *arg_psConfig;
        for (auto& rvBytes : g_vvInputBytes)
            rvBytes.clear();
        for (auto& rvBytes : g_vvLastOutput)
            rvBytes.clear();
        LeaveCriticalSection(&g_csState);
        // Only these two start again at 0. The object, running and buffer counters describe what
        // exists now and have to survive a new configuration.
        g_nSwitches = 0;
        g_nOutputReady = 0;
    }

    // Copies the raw bytes, already in the channel's sample type, for the next switches. A length
    // of 0 gives silence; a channel out of range or a negative length is ignored.
    __declspec(dllexport) void TestAsioSetInput(int32_t arg_nChannel, const void* arg_pBytes, int32_t arg_nBytes)
    {
        if (arg_nChannel < 0 || arg_nChannel >= kTestAsioMaxChannels || arg_nBytes < 0)
            return;
        EnterCriticalSection(&g_csState);
        const uint8_t* pBytes = static_cast<const uint8_t*>(arg_pBytes);
        g_vvInputBytes[static_cast<size_t>(arg_nChannel)].assign(pBytes, pBytes + arg_nBytes);
        LeaveCriticalSection(&g_csState);
    }

    // Copies what the last switch left in an output channel and returns how many bytes that was:
    // the smaller of what is kept and what fits. Before the first switch it returns 0.
    __declspec(dllexport) int32_t TestAsioGetOutput(int32_t arg_nChannel, void* arg_pBytes, int32_t arg_nBytes)
    {
        if (arg_nChannel < 0 || arg_nChannel >= kTestAsioMaxChannels || arg_nBytes < 0)
            return 0;
        EnterCriticalSection(&g_csState);
        const std::vector<uint8_t>& rvOutput = g_vvLastOutput[static_cast<size_t>(arg_nChannel)];
        const int32_t nBytes =
            static_cast<int32_t>(rvOutput.size()) < arg_nBytes ? static_cast<int32_t>(rvOutput.size()) : arg_nBytes;
        std::memcpy(arg_pBytes, rvOutput.data(), static_cast<size_t>(nBytes));
        LeaveCriticalSection(&g_csState);
        return nBytes;
    }

    // Blocks the caller until the switches are done or the time is up. Host callbacks run on the
    // driver's thread meanwhile, so they must not wait for the caller.
    __declspec(dllexport) int32_t TestAsioRun(int32_t arg_nBuffers, uint32_t arg_nTimeoutMs)
    {
        TestAsioDriver* pDriver = g_pCurrent.load();
        return pDriver ? pDriver->Run(arg_nBuffers, arg_nTimeoutMs) : 0;
    }

    // The numbers are the contract with the callers. Case 3 is 0 or 1 and case 4 is a thread id,
    // neither of them a running total; an unknown number gives -1.
    __declspec(dllexport) int64_t TestAsioCounter(int32_t arg_nWhich)
    {
        switch (arg_nWhich)
        {
        case 0: return g_nSwitches.load();
        case 1: return g_nOutputReady.load();
        case 2: return g_nObjects.load();
        case 3: return g_nRunning.load();
        case 4: return g_nSwitchThread.load();
        case 5: return g_nBuffersCreated.load();
        default: return -1;
        }
    }

    // From a thread of the driver's own, as a driver's notification thread would.
    __declspec(dllexport) int32_t TestAsioMessage(int32_t arg_nSelector, int32_t arg_nValue)
    {
        TestAsioDriver* pDriver = g_pCurrent.load();
        if (!pDriver)
            return 0;
        struct CALL
        {
            TestAsioDriver* pDriver;
            int32_t nSelector;
            int32_t nValue;
            int32_t nAnswer;
        } sCall = {pDriver, arg_nSelector, arg_nValue, 0};
        // The lambda captures nothing, as a thread routine must, so everything goes through sCall.
        HANDLE hThread = CreateThread(
            nullptr, 0,
            [](void* arg_pCall) -> DWORD {
                CALL* psCall = static_cast<CALL*>(arg_pCall);
                psCall->nAnswer = psCall->pDriver->Message(psCall->nSelector, psCall->nValue);
                return 0;
            },
            &sCall, 0, nullptr);
        // sCall is on this stack and receives the answer, so the function may not return before
        // the thread has ended. A host that waits for the calling thread in its asioMessage would
        // hang here.
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
        return sCall.nAnswer;
    }

    // Plays a change of clock made at the device: the host hears of it on a foreign thread, and
    // this returns only after its callback has. Without a driver nothing happens.
    __declspec(dllexport) void TestAsioRateChange(double arg_fRate)
    {
        TestAsioDriver* pDriver = g_pCurrent.load();
        if (!pDriver)
            return;
        struct CALL
        {
            TestAsioDriver* pDriver;
            double fRate;
        } sCall = {pDriver, arg_fRate};
        HANDLE hThread = CreateThread(
            nullptr, 0,
            [](void* arg_pCall) -> DWORD {
                CALL* psCall = static_cast<CALL*>(arg_pCall);
                psCall->pDriver->RateChange(psCall->fRate);
                return 0;
            },
            &sCall, 0, nullptr);
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }

}   // extern "C"
