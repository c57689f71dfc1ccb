#pragma once
// The mixer side of the ReWire library as this program uses it, in one header shared by the ReWire
// host and by the test library: the fourteen calls with their export names, the error codes, the
// records that cross into the library, and where the library is registered. Records are laid out as
// 64-bit Windows code sees them; the static_asserts at the end pin every size and offset.
#include <cstddef>
#include <cstdint>

namespace ReWire {

// Every call answers an error code; success is kReWireError_NoError.
using ReWireError = int32_t;
enum : ReWireError
{
    kReWireError_NoError = 1,
    kReWireError_Unknown = 2,
    kReWireError_NotOpen = 3,
    kReWireImplError_DeviceAlreadyOpen = 4,
    kReWireError_BadParameter = 5,
    // Host-side codes of an open that never reached the library.
    kReWireError_AlreadyResolved = 6,    // entry points resolved while no mixer is open
    kReWireError_LibraryMissing = 101,   // the library could not be loaded or lacks an entry point
};

using ReWireBool = int32_t;      // 0 false, anything else true
using ReWireHandle = uint64_t;   // an open device; 0 is no device

// The value RWMOpen takes beside its record: the interface revision the mixer speaks.
constexpr int32_t kReWireMixerRevision = 3000000;
// The largest block the mixer drives at once.
constexpr uint32_t kReWireMaxFrames = 16384;
constexpr uint32_t kReWireChannels = 256;
constexpr uint32_t kReWireInputEvents = 128;
constexpr uint16_t kReWireEventMidi = 10;
constexpr uint32_t kReWireRecordTag = 24;   // the two tag fields every drive record carries
constexpr uint32_t kReWireMixerMode = 12;

// Where the library is installed: HKEY_LOCAL_MACHINE\<key>, string value <value> = the library's full path.
constexpr const wchar_t* kRegistryKey = L"Software\\Propellerhead Software\\ReWire";
constexpr const wchar_t* kRegistryValue = L"Library";

// The mixer open record.
struct OPENINFO
{
    uint32_t nSize;         // 16
    uint32_t nMode;         // kReWireMixerMode
    uint32_t nSampleRate;   // Hz
    uint32_t nMaxFrames;    // kReWireMaxFrames
};

// What the library tells of one device. The name is 8-bit text in the system's ANSI code page.
struct DEVICEINFO
{
    uint32_t nSize;   // sizeof(DEVICEINFO), set by the caller
    char fName[32];
    uint32_t nChannels;   // audio channels the device can render
    uint8_t aReserved[8240];
    uint32_t nMaxOutputEvents;   // events the device may hand back per block
    uint32_t nReserved;
};

// One event in either direction.
struct EVENT
{
    uint16_t nType;   // kReWireEventMidi
    uint8_t aReserved1[10];
    uint16_t nBusIndex;
    uint16_t nChannel;
    uint16_t nStatus;   // without its channel: 0x80 ... 0xE0
    uint16_t nData1;
    uint16_t nData2;
    uint16_t nReserved2;
};

// What the mixer gives the device for one block.
struct DRIVEAUDIOINPUT
{
    uint32_t nSize;   // sizeof(DRIVEAUDIOINPUT)
    uint32_t nReserved1;
    uint32_t nTag1;   // kReWireRecordTag
    uint32_t nTag2;   // kReWireRecordTag
    uint32_t nEventCount;
    uint32_t nEventCapacity;   // kReWireInputEvents
    EVENT* pEvents;
    uint32_t anChannelBits[kReWireChannels / 32];   // bit i: render channel i
    float* apfSamples[kReWireChannels];             // channel i is rendered here
    int32_t nSongPosition;                          // 1/15360 beat
    uint32_t nFrames;
    uint32_t bPlaying;
    uint32_t nTempo;   // thousandths of a beat per minute
    uint32_t nSignatureNumerator;
    uint32_t nSignatureDenominator;
    uint32_t anReserved2[3];   // cleared before each call
    uint32_t nReserved3;
};

// What the device hands back for one block.
struct DRIVEAUDIOOUTPUT
{
    uint32_t nSize;   // sizeof(DRIVEAUDIOOUTPUT)
    uint32_t nReserved;
    uint32_t nTag1;   // kReWireRecordTag
    uint32_t nTag2;   // kReWireRecordTag
    uint32_t nEventCount;
    uint32_t nEventCapacity;
    EVENT* pEvents;
    uint32_t anChannelBits[kReWireChannels / 32];
};

// The calls, in the order of the export table below.
using PFNRWMOPEN = ReWireError (*)(int32_t arg_nRevision, const OPENINFO* arg_psInfo);
using PFNRWMCLOSE = ReWireError (*)();
using PFNRWMISCLOSEOK = ReWireError (*)(ReWireBool* arg_pbOk);
using PFNRWMGETDEVICECOUNT = ReWireError (*)(int32_t* arg_pnCount);
using PFNRWMGETDEVICEINFO = ReWireError (*)(int32_t arg_nIndex, DEVICEINFO* arg_psInfo);
using PFNRWMGETDEVICEINFOBYHANDLE = ReWireError (*)(ReWireHandle arg_hDevice, DEVICEINFO* arg_psInfo);
using PFNRWMOPENDEVICE = ReWireError (*)(int32_t arg_nIndex, ReWireHandle* arg_phDevice);
using PFNRWMCLOSEDEVICE = ReWireError (*)(ReWireHandle arg_hDevice);
using PFNRWMISCLOSEDEVICEOK = ReWireError (*)(ReWireHandle arg_hDevice, ReWireBool* arg_pbOk);
using PFNRWMDRIVEAUDIO = ReWireError (*)(ReWireHandle arg_hDevice, const DRIVEAUDIOINPUT* arg_psIn,
                                         DRIVEAUDIOOUTPUT* arg_psOut);
using PFNRWMIDLE = ReWireError (*)();
using PFNRWMLAUNCHPANELAPP = ReWireError (*)(ReWireHandle arg_hDevice);
using PFNRWMQUITPANELAPP = ReWireError (*)(ReWireHandle arg_hDevice);
using PFNRWMISPANELAPPLAUNCHED = ReWireError (*)(ReWireHandle arg_hDevice, ReWireBool* arg_pbLaunched);

// The library's entry points, resolved by these export names.
struct FUNCTIONS
{
    PFNRWMOPEN RWMOpen;
    PFNRWMCLOSE RWMClose;
    PFNRWMISCLOSEOK RWMIsCloseOK;
    PFNRWMGETDEVICECOUNT RWMGetDeviceCount;
    PFNRWMGETDEVICEINFO RWMGetDeviceInfo;
    PFNRWMGETDEVICEINFOBYHANDLE RWMGetDeviceInfoByHandle;
    PFNRWMOPENDEVICE RWMOpenDevice;
    PFNRWMCLOSEDEVICE RWMCloseDevice;
    PFNRWMISCLOSEDEVICEOK RWMIsCloseDeviceOK;
    PFNRWMDRIVEAUDIO RWMDriveAudio;
    PFNRWMIDLE RWMIdle;
    PFNRWMLAUNCHPANELAPP RWMLaunchPanelApp;
    PFNRWMQUITPANELAPP RWMQuitPanelApp;
    PFNRWMISPANELAPPLAUNCHED RWMIsPanelAppLaunched;
};
constexpr size_t kFunctionCount = sizeof(FUNCTIONS) / sizeof(void*);
constexpr const char* kExportNames[] = {
    "RWM2OpenImp",
    "RWM2CloseImp",
    "RWM2IsCloseOKImp",
    "RWM2GetDeviceCountImp",
    "RWM2GetDeviceInfoImp",
    "RWM2GetDeviceInfoByHandleImp",
    "RWM2OpenDeviceImp",
    "RWM2CloseDeviceImp",
    "RWM2IsCloseDeviceOKImp",
    "RWM2DriveAudioImp",
    "RWM2IdleImp",
    "RWM2LaunchPanelAppImp",
    "RWM2QuitPanelAppImp",
    "RWM2IsPanelAppLaunchedImp",
};
static_assert(sizeof(kExportNames) / sizeof(kExportNames[0]) == kFunctionCount, "one export per call");

static_assert(sizeof(OPENINFO) == 16, "open record");
static_assert(sizeof(DEVICEINFO) == 8288, "device information");
static_assert(offsetof(DEVICEINFO, fName) == 4, "device name");
static_assert(offsetof(DEVICEINFO, nChannels) == 36, "device channel count");
static_assert(offsetof(DEVICEINFO, nMaxOutputEvents) == 8280, "device output events");
static_assert(sizeof(EVENT) == 24, "event record");
static_assert(offsetof(EVENT, nBusIndex) == 12 && offsetof(EVENT, nChannel) == 14, "event target");
static_assert(offsetof(EVENT, nStatus) == 16 && offsetof(EVENT, nData1) == 18 && offsetof(EVENT, nData2) == 20,
              "event data");
static_assert(sizeof(DRIVEAUDIOINPUT) == 2152, "drive-audio input record");
static_assert(offsetof(DRIVEAUDIOINPUT, nEventCount) == 16 && offsetof(DRIVEAUDIOINPUT, nEventCapacity) == 20,
              "input event counts");
static_assert(offsetof(DRIVEAUDIOINPUT, pEvents) == 24, "input events");
static_assert(offsetof(DRIVEAUDIOINPUT, anChannelBits) == 32, "input channel bits");
static_assert(offsetof(DRIVEAUDIOINPUT, apfSamples) == 64, "input sample pointers");
static_assert(offsetof(DRIVEAUDIOINPUT, nSongPosition) == 2112, "song position");
static_assert(offsetof(DRIVEAUDIOINPUT, nFrames) == 2116 && offsetof(DRIVEAUDIOINPUT, bPlaying) == 2120, "frames");
static_assert(offsetof(DRIVEAUDIOINPUT, nTempo) == 2124, "tempo");
static_assert(offsetof(DRIVEAUDIOINPUT, nSignatureNumerator) == 2128 &&
                  offsetof(DRIVEAUDIOINPUT, nSignatureDenominator) == 2132,
              "signature");
static_assert(offsetof(DRIVEAUDIOINPUT, anReserved2) == 2136 && offsetof(DRIVEAUDIOINPUT, nReserved3) == 2148,
              "input tail");
static_assert(sizeof(DRIVEAUDIOOUTPUT) == 64, "drive-audio output record");
static_assert(offsetof(DRIVEAUDIOOUTPUT, pEvents) == 24 && offsetof(DRIVEAUDIOOUTPUT, anChannelBits) == 32,
              "output record");
static_assert(sizeof(FUNCTIONS) == 14 * sizeof(void*), "fourteen calls");

}   // namespace ReWire
