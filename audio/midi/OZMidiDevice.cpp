#include "audio/midi/OZMidiDevice.h"

#include "core/log/OZLog.h"

#include <windows.h>
#include <delayimp.h>
#include <mmsystem.h>

namespace {

// The multimedia library as the modules' delay-import table names it.
const char* const kLibrary = "WINMM.dll";

// One turn of a short wait on the other thread: the pause hint at first, then the processor handed
// over, so that on a one-core machine the other thread gets to finish.
inline void SpinTurn(uint32_t arg_nTurn)
{
    if (arg_nTurn < 64)
        YieldProcessor();
    else
        SwitchToThread();
}

}   // namespace

namespace MIDI {

OZStrW GetMidiName(uint32_t arg_nPort, uint32_t arg_bInput)
{
    if (arg_bInput)
    {
        MIDIINCAPSW sCaps = {};
        if (midiInGetDevCapsW(arg_nPort, &sCaps, sizeof(sCaps)) != MMSYSERR_NOERROR)
            return OZStrW();
        sCaps.szPname[MAXPNAMELEN - 1] = 0;
        return OZStrW(sCaps.szPname);
    }
    MIDIOUTCAPSW sCaps = {};
    if (midiOutGetDevCapsW(arg_nPort, &sCaps, sizeof(sCaps)) != MMSYSERR_NOERROR)
        return OZStrW();
    sCaps.szPname[MAXPNAMELEN - 1] = 0;
    return OZStrW(sCaps.szPname);
}

OZVector<OZStrW> GetMidiNames(uint32_t arg_bInput)
{
    // An open finds its port by name in this list first. An input's callback runs on the system's
    // MIDI thread, which must not bind a function of the library that the modules load on first use
    // (binding takes the loader lock): all of them are bound here, on the calling thread.
    __HrLoadAllImportsForDll(kLibrary);
    OZVector<OZStrW> vsNames;
    const uint32_t nCount = arg_bInput ? midiInGetNumDevs() : midiOutGetNumDevs();
    for (uint32_t nPort = 0; nPort < nCount; ++nPort)
        vsNames.push_back(GetMidiName(nPort, arg_bInput));
    return vsNames;
}

OZDevice::~OZDevice()
{
    CloseAll();
    _ListenersChangeBegin();
    _sListeners.Clear();
    _ListenersChangeEnd();
}

void OZDevice::Open(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return;
    const OZVector<OZStrW> vsInputs = GetMidiNames(1);
    for (uint32_t nPort = 0; nPort < vsInputs.size(); ++nPort)
    {
        if (vsInputs[nPort] == arg_sName)
        {
            _OpenIn(nPort);
            return;
        }
    }
    const OZVector<OZStrW> vsOutputs = GetMidiNames(0);
    for (uint32_t nPort = 0; nPort < vsOutputs.size(); ++nPort)
    {
        if (vsOutputs[nPort] == arg_sName)
        {
            _OpenOut(nPort);
            return;
        }
    }
}

void OZDevice::CloseAll()
{
    for (const PORT& rsPort : _vInputs)
    {
        midiInStop(static_cast<HMIDIIN>(rsPort.hHandle));
        midiInClose(static_cast<HMIDIIN>(rsPort.hHandle));
    }
    _vInputs.clear();
    for (const PORT& rsPort : _vOutputs)
        midiOutClose(static_cast<HMIDIOUT>(rsPort.hHandle));
    _vOutputs.clear();
}

void OZDevice::ListenerAdd(const OZAutoInterface<IOnMIDI>& arg_piListener)
{
    // The event list keeps the smart pointer's owned flag: no reference for an owner listening to its
    // own member.
    const OZAutoInterface<IEvent> piListener(arg_piListener);
    if (!piListener.IsValid() || _sListeners.Contains(piListener.PObject()))
        return;   // the list stays as it is: no callback needs holding back
    _ListenersChangeBegin();
    _sListeners.Add(piListener, 0);
    _ListenersChangeEnd();
}

void OZDevice::_ListenersChangeBegin()
{
    // Holds back callbacks that have not started their walk, then waits for those that have.
    _bChanging.store(1, std::memory_order_seq_cst);
    for (uint32_t nTurn = 0; _nWalkers.load(std::memory_order_seq_cst) != 0; ++nTurn)
        SpinTurn(nTurn);
}

void OZDevice::_ListenersChangeEnd()
{
    _bChanging.store(0, std::memory_order_release);
}

OZVector<uint32_t> OZDevice::OpenInputsGet() const
{
    OZVector<uint32_t> vnPorts;
    for (const PORT& rsPort : _vInputs)
        vnPorts.push_back(rsPort.nPort);
    return vnPorts;
}

OZVector<uint32_t> OZDevice::OpenOutputsGet() const
{
    OZVector<uint32_t> vnPorts;
    for (const PORT& rsPort : _vOutputs)
        vnPorts.push_back(rsPort.nPort);
    return vnPorts;
}

void OZDevice::_OpenIn(uint32_t arg_nPort)
{
    for (const PORT& rsPort : _vInputs)
    {
        if (rsPort.nPort == arg_nPort)
            return;
    }
    HMIDIIN hMidiIn = nullptr;
    const MMRESULT nResult = midiInOpen(&hMidiIn, arg_nPort, reinterpret_cast<DWORD_PTR>(&OZDevice::_MidiInProc),
                                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (nResult == MMSYSERR_NOERROR)
        OZLog::Write(0, OZStrW(L"MIDI-In activated: ") + GetMidiName(arg_nPort, 1), L"MIDI::OZDevice::_OpenIn",
                     __LINE__, OZLog::kAction);
    if (nResult != MMSYSERR_NOERROR || !hMidiIn)
        return;
    _vInputs.push_back(PORT{arg_nPort, hMidiIn});
    midiInStart(hMidiIn);
}

void OZDevice::_OpenOut(uint32_t arg_nPort)
{
    for (const PORT& rsPort : _vOutputs)
    {
        if (rsPort.nPort == arg_nPort)
            return;
    }
    // Nothing is ever sent and no output notification is used: the port is opened without a callback.
    HMIDIOUT hMidiOut = nullptr;
    const MMRESULT nResult = midiOutOpen(&hMidiOut, arg_nPort, 0, reinterpret_cast<DWORD_PTR>(this), CALLBACK_NULL);
    if (nResult == MMSYSERR_NOERROR)
        OZLog::Write(0, OZStrW(L"MIDI-Out activated: ") + GetMidiName(arg_nPort, 0), L"MIDI::OZDevice::_OpenOut",
                     __LINE__, OZLog::kAction);
    if (nResult != MMSYSERR_NOERROR || !hMidiOut)
        return;
    _vOutputs.push_back(PORT{arg_nPort, hMidiOut});
}

void __stdcall OZDevice::_MidiInProc(void* arg_hMidiIn, uint32_t arg_nMessage, uintptr_t arg_nInstance,
                                     uintptr_t arg_nParam1, uintptr_t /*arg_nParam2: time stamp*/)
{
    if (arg_nMessage != MIM_DATA || !arg_nInstance)
        return;
    OZDevice* pThis = reinterpret_cast<OZDevice*>(arg_nInstance);
    UINT nPort = 0xFFFFFFFFu;
    if (midiInGetID(static_cast<HMIDIIN>(arg_hMidiIn), &nPort) != MMSYSERR_NOERROR)
        nPort = 0xFFFFFFFFu;
    const uint32_t nMessage = static_cast<uint32_t>(arg_nParam1);
    // Waits out a change of the list on the UI thread (a push into the list, no more); walks of other
    // ports' callbacks go on side by side.
    for (;;)
    {
        for (uint32_t nTurn = 0; pThis->_bChanging.load(std::memory_order_seq_cst); ++nTurn)
            SpinTurn(nTurn);
        pThis->_nWalkers.fetch_add(1, std::memory_order_seq_cst);
        if (!pThis->_bChanging.load(std::memory_order_seq_cst))
            break;
        pThis->_nWalkers.fetch_sub(1, std::memory_order_seq_cst);
    }
    // A local position: callbacks of several ports may walk the list at the same time.
    const size_t nCount = pThis->_sListeners.GetCount();
    for (size_t i = 0; i < nCount; ++i)
    {
        const OZEventList::ENTRY& rsEntry = pThis->_sListeners.GetEntry(i);
        static_cast<IOnMIDI*>(rsEntry.piListener.PObject())->OnMIDI(nPort, nMessage, rsEntry.nUserValue);
    }
    pThis->_nWalkers.fetch_sub(1, std::memory_order_release);
}

}   // namespace MIDI
