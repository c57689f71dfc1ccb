#include "support/OZFakeMidiPorts.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <utility>

namespace {

OZFakeMidiPorts::PORTS* g_pPorts = nullptr;

template <class CAPS>
MMRESULT FakeCaps(const std::vector<std::wstring>& arg_vNames, UINT_PTR arg_nPort, CAPS* arg_psCaps)
{
    if (arg_nPort >= arg_vNames.size() || arg_vNames[arg_nPort].empty())
        return MMSYSERR_BADDEVICEID;
    *arg_psCaps = CAPS{};
    lstrcpynW(arg_psCaps->szPname, arg_vNames[arg_nPort].c_str(), MAXPNAMELEN);
    return MMSYSERR_NOERROR;
}

UINT WINAPI FakeInCount()
{
    return static_cast<UINT>(g_pPorts->vInputs.size());
}
UINT WINAPI FakeOutCount()
{
    return static_cast<UINT>(g_pPorts->vOutputs.size());
}
MMRESULT WINAPI FakeInCaps(UINT_PTR arg_nPort, LPMIDIINCAPSW arg_psCaps, UINT)
{
    return FakeCaps(g_pPorts->vInputs, arg_nPort, arg_psCaps);
}
MMRESULT WINAPI FakeOutCaps(UINT_PTR arg_nPort, LPMIDIOUTCAPSW arg_psCaps, UINT)
{
    return FakeCaps(g_pPorts->vOutputs, arg_nPort, arg_psCaps);
}
UINT_PTR PortOf(void* arg_hHandle)
{
    return reinterpret_cast<UINT_PTR>(arg_hHandle) & 0xFFF;
}
MMRESULT WINAPI FakeInOpen(LPHMIDIIN arg_phIn, UINT arg_nPort, DWORD_PTR, DWORD_PTR, DWORD)
{
    g_pPorts->vCalls.push_back("open in " + std::to_string(arg_nPort));
    *arg_phIn = reinterpret_cast<HMIDIIN>(static_cast<UINT_PTR>(0x1000 + arg_nPort));
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOutOpen(LPHMIDIOUT arg_phOut, UINT arg_nPort, DWORD_PTR, DWORD_PTR, DWORD)
{
    g_pPorts->vCalls.push_back("open out " + std::to_string(arg_nPort));
    *arg_phOut = reinterpret_cast<HMIDIOUT>(static_cast<UINT_PTR>(0x2000 + arg_nPort));
    return MMSYSERR_NOERROR;
}
MMRESULT NoteCall(const char* arg_pszWhat, void* arg_hHandle)
{
    g_pPorts->vCalls.push_back(arg_pszWhat + std::to_string(PortOf(arg_hHandle)));
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInStart(HMIDIIN arg_h)
{
    return NoteCall("start in ", arg_h);
}
MMRESULT WINAPI FakeInStop(HMIDIIN arg_h)
{
    return NoteCall("stop in ", arg_h);
}
MMRESULT WINAPI FakeInClose(HMIDIIN arg_h)
{
    return NoteCall("close in ", arg_h);
}
MMRESULT WINAPI FakeOutClose(HMIDIOUT arg_h)
{
    return NoteCall("close out ", arg_h);
}
MMRESULT WINAPI FakeInGetId(HMIDIIN arg_h, LPUINT arg_pnPort)
{
    if ((reinterpret_cast<UINT_PTR>(arg_h) & ~static_cast<UINT_PTR>(0xFFF)) != 0x1000)
        return MMSYSERR_INVALHANDLE;
    *arg_pnPort = static_cast<UINT>(PortOf(arg_h));
    return MMSYSERR_NOERROR;
}

}   // namespace

OZFakeMidiPorts::OZFakeMidiPorts(PORTS& arg_rPorts)
{
    g_pPorts = &arg_rPorts;
    const std::pair<const char*, void*> aFunctions[] = {
        {"midiInGetNumDevs", reinterpret_cast<void*>(&FakeInCount)},
        {"midiOutGetNumDevs", reinterpret_cast<void*>(&FakeOutCount)},
        {"midiInGetDevCapsW", reinterpret_cast<void*>(&FakeInCaps)},
        {"midiOutGetDevCapsW", reinterpret_cast<void*>(&FakeOutCaps)},
        {"midiInOpen", reinterpret_cast<void*>(&FakeInOpen)},
        {"midiOutOpen", reinterpret_cast<void*>(&FakeOutOpen)},
        {"midiInStart", reinterpret_cast<void*>(&FakeInStart)},
        {"midiInStop", reinterpret_cast<void*>(&FakeInStop)},
        {"midiInClose", reinterpret_cast<void*>(&FakeInClose)},
        {"midiOutClose", reinterpret_cast<void*>(&FakeOutClose)},
        {"midiInGetID", reinterpret_cast<void*>(&FakeInGetId)},
    };
    for (const auto& rFunction : aFunctions)
    {
        _vpPatches.emplace_back(new OZTestImportPatch("winmm.dll", rFunction.first, rFunction.second));
        EXPECT_TRUE(_vpPatches.back()->IsSet()) << rFunction.first;
    }
}

OZFakeMidiPorts::~OZFakeMidiPorts()
{
    _vpPatches.clear();
    g_pPorts = nullptr;
}
