// A ReWire library for the host's tests: two devices (or as many as configured), one of which
// another application holds; every requested channel is filled with a known constant, and every call
// is recorded for the tests.
#include "TestReWireControl.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

using namespace ReWire;

namespace {

// Neither handle may be 0, because RWM2OpenDeviceImp uses 0 for an index without a device and
// relies on OpenFlag giving null for it.
constexpr ReWireHandle kFreeHandle = 0x1000;
constexpr ReWireHandle kSecondHandle = 0x2000;

// Until a test calls TestReWireConfigure the member defaults apply: two devices, 16 channels, and
// a mixer that may close at the first poll.
TESTREWIRECONFIG g_sConfig;
TESTREWIRESTATE g_sState = {};
// One flag serves both devices, so launching, quitting or closing through either handle changes
// the answer for the other. It stands outside g_sState, so TestReWireConfigure leaves it as it is.
ReWireBool g_bPanel = 0;

// The open flag of the device behind a handle, null for a handle that names none.
uint32_t* OpenFlag(ReWireHandle arg_hDevice)
{
    return arg_hDevice == kFreeHandle     ? &g_sState.bDeviceOpen
           : arg_hDevice == kSecondHandle ? &g_sState.bSecondOpen
                                          : nullptr;
}

// True while the handle names a device that is open now. A closed device and an unknown handle
// both give false, which is how the calls below turn down stale handles.
bool IsFree(ReWireHandle arg_hDevice)
{
    const uint32_t* pbOpen = OpenFlag(arg_hDevice);
    return pbOpen && *pbOpen;
}

}   // namespace

extern "C"
{

    __declspec(dllexport) void TestReWireConfigure(const TESTREWIRECONFIG* arg_psConfig)
    {
        g_sConfig = *arg_psConfig;
        // The open flags describe what the host still holds, so they outlive the clearing of the
        // record. Without this, a host that opened before a reconfiguration would get
        // kReWireError_NotOpen when it closes.
        const uint32_t bMixerOpen = g_sState.bMixerOpen;
        const uint32_t bDeviceOpen = g_sState.bDeviceOpen;
        const uint32_t bSecondOpen = g_sState.bSecondOpen;
        g_sState = TESTREWIRESTATE{};
        g_sState.bMixerOpen = bMixerOpen;
        g_sState.bDeviceOpen = bDeviceOpen;
        g_sState.bSecondOpen = bSecondOpen;
    }

    __declspec(dllexport) void TestReWireState(TESTREWIRESTATE* arg_psState)
    {
        *arg_psState = g_sState;
    }

    __declspec(dllexport) ReWireError RWM2OpenImp(int32_t arg_nRevision, const OPENINFO* arg_psInfo)
    {
        // Counted before the checks, so refused attempts show in the record too. The revision and
        // the open info are stored only when the open succeeds.
        ++g_sState.nOpens;
        if (g_sConfig.bFailOpen || !arg_psInfo || g_sState.bMixerOpen)
            return kReWireError_Unknown;
        g_sState.nOpenRevision = arg_nRevision;
        g_sState.sOpen = *arg_psInfo;
        g_sState.bMixerOpen = 1;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2CloseImp()
    {
        ++g_sState.nCloses;
        if (!g_sState.bMixerOpen)
            return kReWireError_NotOpen;
        g_sState.bMixerOpen = 0;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2IsCloseOKImp(ReWireBool* arg_pbOk)
    {
        // The poll number starts at 0: with nCloseOkAfter = 2, polls 0 and 1 are refused and the
        // third call says yes. TestReWireConfigure resets the counter, so the refusals start
        // again.
        const uint32_t nPoll = g_sState.nCloseOkPolls++;
        *arg_pbOk = g_sConfig.nCloseOkAfter != kTestReWireNever && nPoll >= g_sConfig.nCloseOkAfter;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2GetDeviceCountImp(int32_t* arg_pnCount)
    {
        *arg_pnCount = g_sConfig.nDeviceCount;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2GetDeviceInfoImp(int32_t arg_nIndex, DEVICEINFO* arg_psInfo)
    {
        // The caller must set nSize before the call; any other size is refused before a field is
        // written.
        if (arg_nIndex < 0 || arg_nIndex >= g_sConfig.nDeviceCount || arg_psInfo->nSize != sizeof(DEVICEINFO))
            return kReWireError_BadParameter;
        if (arg_nIndex < 3)
            strcpy(arg_psInfo->fName, arg_nIndex == 0   ? kTestReWireFree
                                      : arg_nIndex == 1 ? kTestReWireBusy
                                                        : kTestReWireSecond);
        else
            snprintf(arg_psInfo->fName, sizeof(arg_psInfo->fName), "Test Device %d", arg_nIndex);
        // The busy device at index 1 has fixed figures of 2 channels and no output events; every
        // other index reports the configured ones.
        arg_psInfo->nChannels = arg_nIndex == 1 ? 2 : g_sConfig.nChannels;
        arg_psInfo->nMaxOutputEvents = arg_nIndex == 1 ? 0 : g_sConfig.nOutputEvents;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2GetDeviceInfoByHandleImp(ReWireHandle arg_hDevice, DEVICEINFO* arg_psInfo)
    {
        if (!IsFree(arg_hDevice))
            return kReWireError_BadParameter;
        // The second device sits at index 2, so its handle is refused here while fewer than three
        // devices are configured, even if it is still open.
        return RWM2GetDeviceInfoImp(arg_hDevice == kFreeHandle ? 0 : 2, arg_psInfo);
    }

    __declspec(dllexport) ReWireError RWM2OpenDeviceImp(int32_t arg_nIndex, ReWireHandle* arg_phDevice)
    {
        ++g_sState.nDeviceOpens;
        if (arg_nIndex == 1)
            return kReWireImplError_DeviceAlreadyOpen;
        // An index above 2 or below 0 gets handle 0, whose flag is null and which therefore ends
        // as a bad parameter below. Index 2 has a flag, but the default count of 2 refuses it as
        // well.
        const ReWireHandle hDevice = arg_nIndex == 0 ? kFreeHandle : arg_nIndex == 2 ? kSecondHandle : 0;
        uint32_t* pbOpen = OpenFlag(hDevice);
        if (!pbOpen || arg_nIndex >= g_sConfig.nDeviceCount)
            return kReWireError_BadParameter;
        if (*pbOpen)
            return kReWireImplError_DeviceAlreadyOpen;
        *pbOpen = 1;
        *arg_phDevice = hDevice;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2CloseDeviceImp(ReWireHandle arg_hDevice)
    {
        ++g_sState.nDeviceCloses;
        if (!IsFree(arg_hDevice))
            return kReWireError_BadParameter;
        *OpenFlag(arg_hDevice) = 0;
        g_bPanel = 0;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2IsCloseDeviceOKImp(ReWireHandle arg_hDevice, ReWireBool* arg_pbOk)
    {
        *arg_pbOk = IsFree(arg_hDevice) && !g_sConfig.bRefuseDeviceClose;
        return IsFree(arg_hDevice) ? kReWireError_NoError : kReWireError_BadParameter;
    }

    __declspec(dllexport) ReWireError
        RWM2DriveAudioImp(ReWireHandle arg_hDevice, const DRIVEAUDIOINPUT* arg_psIn, DRIVEAUDIOOUTPUT* arg_psOut)
    {
        ++g_sState.nDrives;
        if (!IsFree(arg_hDevice) || arg_psIn->nSize != sizeof(DRIVEAUDIOINPUT) ||
            arg_psOut->nSize != sizeof(DRIVEAUDIOOUTPUT) || arg_psIn->nFrames > kReWireMaxFrames)
            return kReWireError_BadParameter;
        // Both structures are copied as the caller passed them, before any channel is filled, so
        // sLastOut shows the channel bits from before this call.
        g_sState.sLastIn = *arg_psIn;
        g_sState.sLastOut = *arg_psOut;
        // Copying stops at the size of asLastEvents, while sLastIn.nEventCount keeps the number
        // the host gave.
        for (uint32_t i = 0; i < arg_psIn->nEventCount && i < kReWireInputEvents; ++i)
            g_sState.asLastEvents[i] = arg_psIn->pEvents[i];
        for (uint32_t i = 0; i < kReWireChannels; ++i)
        {
            // Channel 37, for example, is bit 5 of word 1. The sample pointer of a channel that
            // was not requested is never touched, so it need not be valid.
            if (!(arg_psIn->anChannelBits[i / 32] & (1u << (i % 32))))
                continue;
            for (uint32_t n = 0; n < arg_psIn->nFrames; ++n)
                arg_psIn->apfSamples[i][n] = TestReWireChannelValue(i);
            // The bit is added to those already in the output, so bits the host left set remain.
            // It is set even for a block of zero frames.
            arg_psOut->anChannelBits[i / 32] |= 1u << (i % 32);
        }
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2IdleImp()
    {
        ++g_sState.nIdles;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2LaunchPanelAppImp(ReWireHandle arg_hDevice)
    {
        ++g_sState.nPanelLaunches;
        if (!IsFree(arg_hDevice))
            return kReWireError_BadParameter;
        g_bPanel = 1;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2QuitPanelAppImp(ReWireHandle arg_hDevice)
    {
        ++g_sState.nPanelQuits;
        if (!IsFree(arg_hDevice))
            return kReWireError_BadParameter;
        g_bPanel = 0;
        return kReWireError_NoError;
    }

    __declspec(dllexport) ReWireError RWM2IsPanelAppLaunchedImp(ReWireHandle arg_hDevice, ReWireBool* arg_pbLaunched)
    {
        if (!IsFree(arg_hDevice))
            return kReWireError_BadParameter;
        *arg_pbLaunched = g_bPanel;
        return kReWireError_NoError;
    }

}   // extern "C"
