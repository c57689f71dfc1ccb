/*
 * Plays audio through DirectSound from a looping buffer of two halves, refilled by a worker
 * thread. The constructor finds and opens the device, derives the format from its capabilities and
 * has _ReCreateBuffer build the buffer; Start then plays it and resumes the worker. Two
 * notification positions signal one shared event, and at each wake-up OnThread flips _nHalf, runs
 * the audio callback and interleaves its output blocks into that half. A rate or length change
 * rebuilds the buffer between Lock and Unlock and calls Start again. Device lookups share one
 * enumeration callback, whose context record selects the task.
 */
#include <windows.h>
#include <initguid.h>   // defines the DirectSound interface ids used here

#include "audio/drivers/dsound/OZWinALDS.h"

#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <cstring>

namespace {

const wchar_t kFocusClass[] = L"OZWinALDS::_hwndFocus";

// The module holding this code (the program, or the plug-in DLL inside a host).
HINSTANCE ThisModule()
{
    HMODULE hModule = nullptr;
    // The function's own address identifies the module, so this also works inside a DLL, where a
    // null name would give the host program. The reference count stays untouched, so no
    // FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &hModule);
    return hModule;
}

// The context of one enumeration. A caller sets one of the three pointers, and EnumerateProc tests
// pvsNames first, then psDefault. With both null it dereferences psWanted unchecked, so that one
// must be set.
struct ENUMERATION
{
    OZVector<OZStrW>* pvsNames = nullptr;   // collects every description, or
    const OZStrW* psWanted = nullptr;       // looks for this one, or
    OZStrW* psDefault = nullptr;            // takes the default device's description
    GUID sGuid = {};
    bool bFound = false;
    bool bDefault = false;   // found, but it is the default device (no GUID)
};

BOOL CALLBACK EnumerateProc(LPGUID arg_psGuid, LPCWSTR arg_pszDescription, LPCWSTR, LPVOID arg_pContext)
{
    ENUMERATION* psEnumeration = static_cast<ENUMERATION*>(arg_pContext);
    // Returning TRUE goes on to the next device and FALSE ends the enumeration. An entry without a
    // description can be neither listed nor matched, so it is passed over.
    if (!arg_pszDescription)
        return TRUE;
    if (psEnumeration->pvsNames)
    {
        psEnumeration->pvsNames->push_back(arg_pszDescription);
        return TRUE;
    }
    if (psEnumeration->psDefault)
    {
        // DirectSound reports its default entry with a null GUID, so an entry that has one is a
        // concrete device and the search goes on.
        if (arg_psGuid)
            return TRUE;
        *psEnumeration->psDefault = arg_pszDescription;
        return FALSE;
    }
    if (!psEnumeration->psWanted->Equals(arg_pszDescription))
        return TRUE;
    // The GUID is copied by value, so the result stays usable after the callback returns. A match
    // without a GUID sets bDefault instead, which keeps the all-zero sGuid from being taken for a
    // device id.
    psEnumeration->bFound = true;
    if (arg_psGuid)
        psEnumeration->sGuid = *arg_psGuid;
    else
        psEnumeration->bDefault = true;
    return FALSE;
}

OZStrW TrueFalse(DWORD arg_nFlags, DWORD arg_nFlag)
{
    return (arg_nFlags & arg_nFlag) ? L"TRUE" : L"FALSE";
}

}   // namespace

// ------------------------------------------------------------------ opening and closing
OZWinALDS::OZWinALDS(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nBufferLength)
    : OZWinAL(arg_rsDriver, arg_nSampleRate)
{
    static const wchar_t kSource[] = L"OZWinALDS::OZWinALDS";
    // Auto-reset and initially unsignalled: a satisfied wait consumes the signal, so the worker
    // needs no ResetEvent.
    _hNotify = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    _pWorker = new OZThread(1, this, 0);
    // GetCaps requires the size to be filled in beforehand and fails without it.
    _sCaps.dwSize = sizeof(_sCaps);

    GUID sGuid = {};
    bool bListed = false;
    const bool bGuid = _DeviceGuidFind(_sDriver.Name(), sGuid, bListed);
    // A null GUID opens the default device. That covers an empty name, a name that is not listed
    // and the default entry chosen by its own description; bListed tells the second case from the
    // third.
    if (FAILED(DirectSoundCreate8(bGuid ? &sGuid : nullptr, &_piDirectSound, nullptr)) || !_piDirectSound)
    {
        // After this early exit _piBuffer stays null, so Start and Stop return without effect and
        // the destructor skips both releases.
        _piDirectSound = nullptr;
        OZLog::Write(0, L"_piDirectSound -> Can't created 'IDirectSound8' for \"" + _sDriver.Name() + L"\"", kSource,
                     __LINE__, OZLog::kError);
        return;
    }
    // A device that is gone (unplugged, or stored on another machine) is stood in for by the default
    // one, which is what plays: the driver record keeps the stored name, so that it is used again
    // once the device is back.
    _sPlaying = _sDriver.Name();
    // An empty name asks for the default device, so nothing is missing and no warning is logged.
    if (!bListed && !_sDriver.Name().empty())
    {
        _sPlaying = _DefaultName();
        OZLog::Write(
            0, L"DirectSound: \"" + _sDriver.Name() + L"\" not found: the default device \"" + _sPlaying + L"\" plays",
            kSource, __LINE__, OZLog::kWarning);
    }

    WNDCLASSW sClass = {};
    sClass.lpfnWndProc = &DefWindowProcW;
    sClass.hInstance = ThisModule();
    sClass.lpszClassName = kFocusClass;
    RegisterClassW(&sClass);   // fails harmlessly when another layer registered it
    // SetCooperativeLevel needs a window handle. This zero-sized popup is not shown; it exists to
    // supply one.
    _hwndFocus = CreateWindowExW(0, kFocusClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ThisModule(), nullptr);
    _piDirectSound->SetCooperativeLevel(_hwndFocus, DSSCL_PRIORITY);
    // The format below, SampleRateSupported and ChannelNamesGet all rely on these capabilities, so
    // they are read before the first buffer is built.
    _piDirectSound->GetCaps(&_sCaps);

    _sFormat.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    // Stereo wins when the device offers both. With neither flag the count is 0, and OnThread has
    // a check for that.
    _sFormat.nChannels =
        (_sCaps.dwFlags & DSCAPS_SECONDARYSTEREO) ? 2 : ((_sCaps.dwFlags & DSCAPS_SECONDARYMONO) ? 1 : 0);
    _sFormat.wBitsPerSample = 32;
    // Four bytes per float sample: 8 bytes a frame for stereo, 4 for mono. The byte offsets in
    // _ReCreateBuffer and OnThread are multiples of this.
    _sFormat.nBlockAlign = static_cast<WORD>(_sFormat.nChannels * 4);
    _sBuffer.nMinimum = kMinFrames;
    _sBuffer.nMaximum = WINAL::kMaxBlockSize;
    // All bits set means no length was given and yields 8192 frames. Other values are clamped: 100
    // becomes 128 and 20000 becomes 16384.
    _sBuffer.nLength = _Clamp(arg_nBufferLength == 0xFFFFFFFFu ? kDefaultFrames : arg_nBufferLength);

    OZLog::Write(0, L"DirectSound: Driver Name: " + _sDriver.Name(), kSource, __LINE__, OZLog::kInformation);
    const struct
    {
        const wchar_t* pszName;
        DWORD nValue;
    } asValues[] = {
        {L"dwMinSecondarySampleRate", _sCaps.dwMinSecondarySampleRate},
        {L"dwMaxSecondarySampleRate", _sCaps.dwMaxSecondarySampleRate},
        {L"dwMaxHwMixingAllBuffers", _sCaps.dwMaxHwMixingAllBuffers},
        {L"dwMaxHwMixingStaticBuffers", _sCaps.dwMaxHwMixingStaticBuffers},
        {L"dwMaxHwMixingStreamingBuffers", _sCaps.dwMaxHwMixingStreamingBuffers},
        {L"dwFreeHwMixingAllBuffers", _sCaps.dwFreeHwMixingAllBuffers},
        {L"dwFreeHwMixingStaticBuffers", _sCaps.dwFreeHwMixingStaticBuffers},
        {L"dwFreeHwMixingStreamingBuffers", _sCaps.dwFreeHwMixingStreamingBuffers},
        {L"dwMaxHw3DAllBuffers", _sCaps.dwMaxHw3DAllBuffers},
        {L"dwMaxHw3DStaticBuffers", _sCaps.dwMaxHw3DStaticBuffers},
        {L"dwMaxHw3DStreamingBuffers", _sCaps.dwMaxHw3DStreamingBuffers},
        {L"dwFreeHw3DAllBuffers", _sCaps.dwFreeHw3DAllBuffers},
        {L"dwFreeHw3DStaticBuffers", _sCaps.dwFreeHw3DStaticBuffers},
        {L"dwFreeHw3DStreamingBuffers", _sCaps.dwFreeHw3DStreamingBuffers},
        {L"dwTotalHwMemBytes", _sCaps.dwTotalHwMemBytes},
        {L"dwFreeHwMemBytes", _sCaps.dwFreeHwMemBytes},
        {L"dwMaxContigFreeHwMemBytes", _sCaps.dwMaxContigFreeHwMemBytes},
        {L"dwUnlockTransferRateHwBuffers", _sCaps.dwUnlockTransferRateHwBuffers},
        {L"dwPlayCpuOverheadSwBuffers", _sCaps.dwPlayCpuOverheadSwBuffers},
    };
    for (const auto& rsValue : asValues)
        OZLog::Write(0, OZStrW(L"DirectSound: ") + rsValue.pszName + L" = " + OZString::UIntToStrDec(rsValue.nValue),
                     kSource, __LINE__, OZLog::kInformation);
    const struct
    {
        const wchar_t* pszName;
        DWORD nFlag;
    } asFlags[] = {
        {L"DSCAPS_CERTIFIED", DSCAPS_CERTIFIED},
        {L"DSCAPS_CONTINUOUSRATE", DSCAPS_CONTINUOUSRATE},
        {L"DSCAPS_EMULDRIVER", DSCAPS_EMULDRIVER},
        {L"DSCAPS_PRIMARY16BIT", DSCAPS_PRIMARY16BIT},
        {L"DSCAPS_PRIMARY8BIT", DSCAPS_PRIMARY8BIT},
        {L"DSCAPS_PRIMARYMONO", DSCAPS_PRIMARYMONO},
        {L"DSCAPS_PRIMARYSTEREO", DSCAPS_PRIMARYSTEREO},
        {L"DSCAPS_SECONDARY16BIT", DSCAPS_SECONDARY16BIT},
        {L"DSCAPS_SECONDARY8BIT", DSCAPS_SECONDARY8BIT},
        {L"DSCAPS_SECONDARYMONO", DSCAPS_SECONDARYMONO},
        {L"DSCAPS_SECONDARYSTEREO", DSCAPS_SECONDARYSTEREO},
    };
    for (const auto& rsFlag : asFlags)
        OZLog::Write(0, OZStrW(L"DirectSound: ") + rsFlag.pszName + L" = " + TrueFalse(_sCaps.dwFlags, rsFlag.nFlag),
                     kSource, __LINE__, OZLog::kInformation);

    // Comes last because the rebuild uses the device, the format and the length set above.
    _bIsOpen = _ReCreateBuffer() ? 1 : 0;
}

OZWinALDS::~OZWinALDS()
{
    if (_piBuffer)
        _piBuffer->Stop();
    // The worker leaves its loop at its next wake-up; a worker that never started runs only to see that.
    _bRunning.store(0, std::memory_order_release);
    // The flag is cleared before the event is set, so the woken worker reads 0 and returns instead
    // of filling another half.
    if (_hNotify)
        SetEvent(_hNotify);
    if (_pWorker)
    {
        // A worker that was never started is still suspended, and Wait would not return without
        // this Resume. The event and the buffer are let go after Wait, since the worker uses both.
        _pWorker->Resume();
        _pWorker->Wait();
        _pWorker->Release();
        _pWorker = nullptr;
    }
    if (_hNotify)
        CloseHandle(_hNotify);
    if (_piBuffer)
        _piBuffer->Release();
    if (_piDirectSound)
        _piDirectSound->Release();
    if (_hwndFocus)
        DestroyWindow(_hwndFocus);
    UnregisterClassW(kFocusClass, ThisModule());   // fails harmlessly while another layer's window lives
}

uint32_t OZWinALDS::_Clamp(uint32_t arg_nFrames)
{
    if (arg_nFrames < kMinFrames)
        return kMinFrames;
    return arg_nFrames > WINAL::kMaxBlockSize ? WINAL::kMaxBlockSize : arg_nFrames;
}

bool OZWinALDS::_DeviceGuidFind(const OZStrW& arg_sName, GUID& arg_rsGuid, bool& arg_rbListed)
{
    arg_rbListed = false;
    if (arg_sName.empty())
        return false;
    ENUMERATION sEnumeration;
    sEnumeration.psWanted = &arg_sName;
    DirectSoundEnumerateW(&EnumerateProc, &sEnumeration);
    arg_rbListed = sEnumeration.bFound;
    // The default entry counts as listed but has no GUID to hand out, so the caller gets false
    // with arg_rbListed true.
    if (!sEnumeration.bFound || sEnumeration.bDefault)
        return false;
    arg_rsGuid = sEnumeration.sGuid;
    return true;
}

OZStrW OZWinALDS::_DefaultName()
{
    OZStrW sName;
    ENUMERATION sEnumeration;
    sEnumeration.psDefault = &sName;
    DirectSoundEnumerateW(&EnumerateProc, &sEnumeration);
    return sName;
}

OZVector<OZStrW> OZWinALDS::DevicesGetAll()
{
    OZVector<OZStrW> vsNames;
    ENUMERATION sEnumeration;
    sEnumeration.pvsNames = &vsNames;
    DirectSoundEnumerateW(&EnumerateProc, &sEnumeration);
    return vsNames;
}

// Runs in the constructor while the worker is still suspended, and later between Lock and Unlock.
// The old buffer is released first, so a failure leaves _piBuffer null, a state that Start, Stop
// and OnThread each test for.
bool OZWinALDS::_ReCreateBuffer()
{
    static const wchar_t kSource[] = L"OZWinALDS::_ReCreateBuffer";
    if (_piBuffer)
    {
        _piBuffer->Release();
        _piBuffer = nullptr;
    }
    if (!_piDirectSound)
        return false;
    const uint32_t nRate = SampleRate();
    _sFormat.nSamplesPerSec = nRate;
    // At 48000 Hz in stereo this is 48000 * 8 = 384000 bytes a second.
    _sFormat.nAvgBytesPerSec = nRate * _sFormat.nBlockAlign;
    // One half in bytes: 8192 stereo frames make 65536, so the whole buffer is 131072 bytes.
    const DWORD nHalfBytes = static_cast<DWORD>(_sFormat.nBlockAlign) * _sBuffer.Length();

    DSBUFFERDESC sDescription = {};
    sDescription.dwSize = sizeof(sDescription);
    // GLOBALFOCUS keeps the sound audible while another window has the focus, which the hidden
    // window cannot hold. CTRLPOSITIONNOTIFY is required for the notification interface queried
    // below.
    sDescription.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY;
    sDescription.dwBufferBytes = nHalfBytes * 2;
    sDescription.lpwfxFormat = &_sFormat;
    IDirectSoundBuffer* piBuffer = nullptr;
    if (FAILED(_piDirectSound->CreateSoundBuffer(&sDescription, &piBuffer, nullptr)) || !piBuffer)
    {
        OZLog::Write(0, L"piDirectSoundBuffer -> Can't create 'IDirectSoundBuffer'", kSource, __LINE__, OZLog::kError);
        return false;
    }
    void* pBuffer8 = nullptr;
    const HRESULT hr = piBuffer->QueryInterface(IID_IDirectSoundBuffer8, &pBuffer8);
    // The queried interface holds its own reference, so the first one is dropped here, whether or
    // not the query succeeded.
    piBuffer->Release();
    if (FAILED(hr) || !pBuffer8)
    {
        OZLog::Write(0, L"_piDirectSoundBuffer -> Can't create 'IDirectSoundBuffer8'", kSource, __LINE__,
                     OZLog::kError);
        return false;
    }
    _piBuffer = static_cast<IDirectSoundBuffer8*>(pBuffer8);

    void* pNotify = nullptr;
    if (FAILED(_piBuffer->QueryInterface(IID_IDirectSoundNotify, &pNotify)) || !pNotify)
        OZLog::Write(0, L"piDirectSoundNotify -> Can't query 'IDirectSoundNotify8'", kSource, __LINE__, OZLog::kError);
    else
    {
        IDirectSoundNotify* piNotify = static_cast<IDirectSoundNotify*>(pNotify);
        // Both positions signal the same event, so the worker cannot tell from it which half has
        // begun and keeps count in _nHalf. With 8192 stereo frames they lie at bytes 0 and 65536.
        DSBPOSITIONNOTIFY asPositions[2] = {{0, _hNotify}, {nHalfBytes, _hNotify}};
        // DirectSound accepts positions only while the buffer is stopped, which holds here because
        // the new buffer has not been played yet.
        piNotify->SetNotificationPositions(2, asPositions);
        piNotify->Release();
    }

    // Sized for the largest block rather than the current length, so every length that
    // BufferSizeSet accepts fits.
    WINAL::OZAudioBlocksResize(_vInputs, _sFormat.nChannels, WINAL::kMaxBlockSize);
    WINAL::OZAudioBlocksResize(_vOutputs, _sFormat.nChannels, WINAL::kMaxBlockSize);
    return true;
}

// ------------------------------------------------------------------ IWinAL
void OZWinALDS::Start()
{
    if (!_piBuffer)
        return;
    // Reset before Play, because the notification at offset 0 belongs to the start of half 0. The
    // worker flips 0 to 1 and fills the second half while the first one plays.
    _nHalf.store(0, std::memory_order_relaxed);
    _piBuffer->Play(0, 0, DSBPLAY_LOOPING);
    _pWorker->Resume();
}

void OZWinALDS::Stop()
{
    if (_piBuffer)
        _piBuffer->Stop();
}

uint32_t OZWinALDS::SampleRate(uint32_t arg_nSampleRate)
{
    // Returns 0 when nothing changes: the rate is already in force or lies outside the device's
    // range.
    if (arg_nSampleRate == SampleRate() || !SampleRateSupported(arg_nSampleRate))
        return 0;
    OZLog::Write(0, L"WINAL: DirectSound: SampleRate switch: " + OZString::UIntToStrDec(arg_nSampleRate),
                 L"OZWinALDS::SampleRate", __LINE__, OZLog::kAction);
    Lock();
    // Stored before the rebuild, which reads the rate back through SampleRate().
    _nSampleRate.store(arg_nSampleRate, std::memory_order_release);
    _ReCreateBuffer();
    _SampleRateFire(arg_nSampleRate);
    Unlock();
    // The rebuilt buffer is stopped and _nHalf belongs to the old one, so playback starts afresh.
    // If the rebuild failed, Start returns at once.
    Start();
    return 1;
}

uint32_t OZWinALDS::BufferSizeSet(uint32_t arg_nFrames)
{
    const uint32_t nFrames = arg_nFrames < _sBuffer.nMinimum
                                 ? _sBuffer.nMinimum
                                 : (arg_nFrames > _sBuffer.nMaximum ? _sBuffer.nMaximum : arg_nFrames);
    // Compared after clamping: a request for 64 frames while 128 are in use changes nothing and
    // returns 0.
    if (nFrames == _sBuffer.Length())
        return 0;
    Lock();
    _sBuffer.nLength = nFrames;
    _ReCreateBuffer();
    Unlock();
    Start();
    return 1;
}

uint32_t OZWinALDS::SampleRateSupported(uint32_t arg_nSampleRate)
{
    // Both limits are inclusive.
    return arg_nSampleRate >= _sCaps.dwMinSecondarySampleRate && arg_nSampleRate <= _sCaps.dwMaxSecondarySampleRate ? 1
                                                                                                                    : 0;
}

OZChannelNameLists OZWinALDS::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    // The left name stands for the single channel of a mono device as well, so the list matches
    // the format's channel count.
    if (_sCaps.dwFlags & (DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARYMONO))
        sNames.vsOutputs.push_back(L"DirectSound Out L");
    if (_sCaps.dwFlags & DSCAPS_SECONDARYSTEREO)
        sNames.vsOutputs.push_back(L"DirectSound Out R");
    return sNames;
}

// ------------------------------------------------------------------ the worker
void OZWinALDS::OnThread(uint64_t)
{
    for (;;)
    {
        // The running flag is read after the wait, since the destructor signals this same event to
        // end the thread.
        if (WaitForSingleObject(_hNotify, INFINITE) != WAIT_OBJECT_0 || !_bRunning.load(std::memory_order_acquire))
            return;
        // Flipped before the lock is tried, so a skipped turn still advances the count and the
        // next wake-up addresses the other half.
        const uint32_t nHalf = _nHalf.load(std::memory_order_relaxed) == 0 ? 1 : 0;
        _nHalf.store(nHalf, std::memory_order_relaxed);

        // A notification of a buffer that a failed rebuild has just released: nothing to fill, but
        // the worker stays for the buffer that the next successful rebuild creates.
        if (_ProcessEnter() && _piBuffer)
        {
            // Interleaves one block per channel of the format (two for stereo, one for mono).
            const uint32_t nChannels = _sFormat.nChannels;
            if (nChannels == 0 || _vOutputs.size() < nChannels)
            {
                // Each path out of _ProcessEnter calls _ProcessLeave, this early return included.
                _ProcessLeave();
                return;
            }
            const uint32_t nFrames = _sBuffer.Length();
            _ProcessHook(nFrames, 0.0);

            const DWORD nHalfBytes = static_cast<DWORD>(_sFormat.nBlockAlign) * nFrames;
            void* pRegion1 = nullptr;
            void* pRegion2 = nullptr;
            DWORD nBytes1 = 0;
            DWORD nBytes2 = 0;
            // Half 1 of a 131072-byte buffer is bytes 65536 to 131071. Neither half crosses the
            // end of the buffer, so the first region covers it and the second needs no writing.
            if (SUCCEEDED(_piBuffer->Lock(nHalfBytes * nHalf, nHalfBytes, &pRegion1, &nBytes1, &pRegion2, &nBytes2, 0)))
            {
                if (pRegion1)
                {
                    float* pfOut = static_cast<float*>(pRegion1);
                    const uint32_t nWritable = nBytes1 / _sFormat.nBlockAlign;
                    // Bounded by the bytes actually locked as well as by the block length, so the
                    // loop cannot write past the region.
                    const uint32_t nCount = nWritable < nFrames ? nWritable : nFrames;
                    for (uint32_t nChannel = 0; nChannel < nChannels; ++nChannel)
                    {
                        // Each channel writes every nChannels-th float: in stereo, frame 3 of the
                        // right channel goes to index 3 * 2 + 1 = 7. A block without memory gives
                        // silence.
                        const float* pfBlock = _vOutputs[nChannel].Samples();
                        for (uint32_t i = 0; i < nCount; ++i)
                            pfOut[i * nChannels + nChannel] = pfBlock ? pfBlock[i] : 0.0f;
                    }
                }
                // Unlock takes the same pointers and sizes that Lock returned, including the
                // unused second pair.
                _piBuffer->Unlock(pRegion1, nBytes1, pRegion2, nBytes2);
            }
            // Clears the frames just used so that the next callback starts from silence, also when
            // the buffer could not be locked.
            for (uint32_t nChannel = 0; nChannel < nChannels; ++nChannel)
            {
                if (float* pfBlock = _vOutputs[nChannel].Samples())
                    std::memset(pfBlock, 0, static_cast<size_t>(nFrames) * sizeof(float));
            }
        }
        // Locked: the half keeps what it held and plays once more.
        _ProcessLeave();
    }
}
