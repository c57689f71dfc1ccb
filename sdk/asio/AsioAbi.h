#pragma once
// The ASIO driver interface as this program uses it, in one header shared by the host side (the ASIO
// driver layer and the driver list) and by drivers (the test driver): the records and callbacks that
// cross into a driver, the driver's COM interface, the sample-type table, and the host-side calls on
// the one current driver of the process. Records are laid out as 64-bit Windows code sees them (long
// is 32 bits); the static_asserts at the end pin every size and offset that crosses into a driver.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unknwn.h>

typedef int32_t ASIOError;
typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
typedef double ASIOSampleRate;

enum : ASIOBool
{
    ASIOFalse = 0,
    ASIOTrue = 1,
};

// Error codes. Success is ASE_OK; every failure is negative.
enum : ASIOError
{
    ASE_OK = 0,
    ASE_NotPresent = -1000,   // no driver, or no such channel or clock
    ASE_HWMalfunction = -999,
    ASE_InvalidParameter = -998,
    ASE_InvalidMode = -997,      // not possible in the driver's current state
    ASE_SPNotAdvancing = -996,   // the sample position does not move
    ASE_NoClock = -995,
    ASE_NoMemory = -994,
};

// A 64-bit count split into two 32-bit halves.
struct ASIOSamples
{
    uint32_t hi;
    uint32_t lo;
};
struct ASIOTimeStamp
{
    uint32_t hi;
    uint32_t lo;
};

// ------------------------------------------------------------------ sample types
enum : ASIOSampleType
{
    ASIOSTInt16MSB = 0,
    ASIOSTInt24MSB = 1,
    ASIOSTInt32MSB = 2,
    ASIOSTFloat32MSB = 3,
    ASIOSTFloat64MSB = 4,
    ASIOSTInt32MSB16 = 8,
    ASIOSTInt32MSB18 = 9,
    ASIOSTInt32MSB20 = 10,
    ASIOSTInt32MSB24 = 11,
    ASIOSTInt16LSB = 16,
    ASIOSTInt24LSB = 17,
    ASIOSTInt32LSB = 18,
    ASIOSTFloat32LSB = 19,
    ASIOSTFloat64LSB = 20,
    ASIOSTInt32LSB16 = 24,
    ASIOSTInt32LSB18 = 25,
    ASIOSTInt32LSB20 = 26,
    ASIOSTInt32LSB24 = 27,
    ASIOSTDSDInt8LSB1 = 32,
    ASIOSTDSDInt8MSB1 = 33,
    ASIOSTDSDInt8NER8 = 40,
};

// The name of a sample type ("ASIOSTInt16LSB"), or null for a value that has none.
inline const char* AsioSampleTypeName(ASIOSampleType arg_nType)
{
    switch (arg_nType)
    {
    case ASIOSTInt16MSB: return "ASIOSTInt16MSB";
    case ASIOSTInt24MSB: return "ASIOSTInt24MSB";
    case ASIOSTInt32MSB: return "ASIOSTInt32MSB";
    case ASIOSTFloat32MSB: return "ASIOSTFloat32MSB";
    case ASIOSTFloat64MSB: return "ASIOSTFloat64MSB";
    case ASIOSTInt32MSB16: return "ASIOSTInt32MSB16";
    case ASIOSTInt32MSB18: return "ASIOSTInt32MSB18";
    case ASIOSTInt32MSB20: return "ASIOSTInt32MSB20";
    case ASIOSTInt32MSB24: return "ASIOSTInt32MSB24";
    case ASIOSTInt16LSB: return "ASIOSTInt16LSB";
    case ASIOSTInt24LSB: return "ASIOSTInt24LSB";
    case ASIOSTInt32LSB: return "ASIOSTInt32LSB";
    case ASIOSTFloat32LSB: return "ASIOSTFloat32LSB";
    case ASIOSTFloat64LSB: return "ASIOSTFloat64LSB";
    case ASIOSTInt32LSB16: return "ASIOSTInt32LSB16";
    case ASIOSTInt32LSB18: return "ASIOSTInt32LSB18";
    case ASIOSTInt32LSB20: return "ASIOSTInt32LSB20";
    case ASIOSTInt32LSB24: return "ASIOSTInt32LSB24";
    case ASIOSTDSDInt8LSB1: return "ASIOSTDSDInt8LSB1";
    case ASIOSTDSDInt8MSB1: return "ASIOSTDSDInt8MSB1";
    case ASIOSTDSDInt8NER8: return "ASIOSTDSDInt8NER8";
    default: return nullptr;
    }
}

// Bytes per sample of a type in a driver buffer; 0 for a value that has no name.
inline uint32_t AsioSampleTypeBytes(ASIOSampleType arg_nType)
{
    switch (arg_nType)
    {
    case ASIOSTInt16MSB:
    case ASIOSTInt16LSB: return 2;
    case ASIOSTInt24MSB:
    case ASIOSTInt24LSB: return 3;
    case ASIOSTFloat64MSB:
    case ASIOSTFloat64LSB: return 8;
    case ASIOSTDSDInt8LSB1:
    case ASIOSTDSDInt8MSB1:
    case ASIOSTDSDInt8NER8: return 1;
    default: return AsioSampleTypeName(arg_nType) ? 4 : 0;
    }
}

// ------------------------------------------------------------------ records
struct ASIODriverInfo
{
    int32_t asioVersion;      // in: the host's interface version
    int32_t driverVersion;    // out
    char name[32];            // out
    char errorMessage[124];   // out, when initialisation failed
    void* sysRef;             // in: the host's main window, or null
};

struct ASIOBufferInfo
{
    ASIOBool isInput;     // in
    int32_t channelNum;   // in: channel number within its direction
    void* buffers[2];     // out: the two halves of the channel's double buffer
};

struct ASIOChannelInfo
{
    int32_t channel;        // in
    ASIOBool isInput;       // in
    ASIOBool isActive;      // out
    int32_t channelGroup;   // out
    ASIOSampleType type;    // out
    char name[32];          // out
};

struct ASIOClockSource
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    ASIOBool isCurrentSource;
    char name[32];
};

// Flags of AsioTimeInfo::flags.
enum : uint32_t
{
    kSystemTimeValid = 1,
    kSamplePositionValid = 1 << 1,
    kSampleRateValid = 1 << 2,
    kSpeedValid = 1 << 3,
    kSampleRateChanged = 1 << 4,
    kClockSourceChanged = 1 << 5,
};

struct AsioTimeInfo
{
    double speed;                 // 1.0 is normal speed
    ASIOTimeStamp systemTime;     // nanoseconds of the system clock at the buffer switch
    ASIOSamples samplePosition;   // frames since the driver started
    ASIOSampleRate sampleRate;
    uint32_t flags;
    char reserved[12];
};

struct ASIOTimeCode
{
    double speed;
    ASIOSamples timeCodeSamples;
    uint32_t flags;
    char future[64];
};

struct ASIOTime
{
    int32_t reserved[4];
    AsioTimeInfo timeInfo;
    ASIOTimeCode timeCode;
};

// The host's four callbacks, called on the driver's threads.
struct ASIOCallbacks
{
    // One half of every double buffer is ready (arg_nIndex 0 or 1): read its inputs, write its outputs.
    void (*bufferSwitch)(int32_t arg_nIndex, ASIOBool arg_bDirectProcess);
    void (*sampleRateDidChange)(ASIOSampleRate arg_fRate);
    // A question or notice from the driver (kAsio... selectors).
    int32_t (*asioMessage)(int32_t arg_nSelector, int32_t arg_nValue, void* arg_pMessage, double* arg_pfOpt);
    // bufferSwitch with the time of the buffer; may answer a time record of its own (null: none).
    ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* arg_psTime, int32_t arg_nIndex, ASIOBool arg_bDirectProcess);
};

// Selectors of asioMessage.
enum : int32_t
{
    kAsioSelectorSupported = 1,   // value: a selector; answer 1 when the host handles it
    kAsioEngineVersion = 2,       // answer: the host's interface version
    kAsioResetRequest = 3,        // the driver needs to be reopened
    kAsioBufferSizeChange = 4,    // value: new size
    kAsioResyncRequest = 5,
    kAsioLatenciesChanged = 6,
    kAsioSupportsTimeInfo = 7,   // answer 1: the host takes bufferSwitchTimeInfo
    kAsioSupportsTimeCode = 8,
    kAsioMMCCommand = 9,
    kAsioSupportsInputMonitor = 10,
    kAsioSupportsInputGain = 11,
    kAsioSupportsInputMeter = 12,
    kAsioSupportsOutputGain = 13,
    kAsioSupportsOutputMeter = 14,
    kAsioOverload = 15,
};

// ------------------------------------------------------------------ the driver object
// An in-process COM object, created with its class id as both class and interface id. Its methods
// follow IUnknown in this order.
class IAsioDriver : public IUnknown
{
public:
    virtual ASIOBool init(void* arg_pSysHandle) = 0;
    virtual void getDriverName(char* arg_pszName) = 0;   // at most 32 bytes
    virtual int32_t getDriverVersion() = 0;
    virtual void getErrorMessage(char* arg_pszText) = 0;   // at most 124 bytes
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels(int32_t* arg_pnInputs, int32_t* arg_pnOutputs) = 0;
    virtual ASIOError getLatencies(int32_t* arg_pnInput, int32_t* arg_pnOutput) = 0;
    virtual ASIOError getBufferSize(int32_t* arg_pnMin, int32_t* arg_pnMax, int32_t* arg_pnPreferred,
                                    int32_t* arg_pnGranularity) = 0;
    virtual ASIOError canSampleRate(ASIOSampleRate arg_fRate) = 0;
    virtual ASIOError getSampleRate(ASIOSampleRate* arg_pfRate) = 0;
    virtual ASIOError setSampleRate(ASIOSampleRate arg_fRate) = 0;
    virtual ASIOError getClockSources(ASIOClockSource* arg_psClocks, int32_t* arg_pnCount) = 0;
    virtual ASIOError setClockSource(int32_t arg_nIndex) = 0;
    virtual ASIOError getSamplePosition(ASIOSamples* arg_psPosition, ASIOTimeStamp* arg_psTime) = 0;
    virtual ASIOError getChannelInfo(ASIOChannelInfo* arg_psInfo) = 0;
    virtual ASIOError createBuffers(ASIOBufferInfo* arg_psInfos, int32_t arg_nCount, int32_t arg_nFrames,
                                    ASIOCallbacks* arg_psCallbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError future(int32_t arg_nSelector, void* arg_pOpt) = 0;
    virtual ASIOError outputReady() = 0;
};

// ------------------------------------------------------------------ host side
// Installed drivers are keys below HKEY_LOCAL_MACHINE\SOFTWARE\ASIO, each with the string values
// "CLSID" (the driver's class id in braces) and "Description".
constexpr const char* kAsioDriversKey = "SOFTWARE\\ASIO";

// The installed drivers, in the registry's order. Construction initialises COM on the calling
// thread and destruction releases that initialisation.
class AsioDriverList
{
public:
    AsioDriverList();
    ~AsioDriverList();
    AsioDriverList(const AsioDriverList&) = delete;
    AsioDriverList& operator=(const AsioDriverList&) = delete;

    int32_t Count() const;
    // The registry name of driver arg_nIndex, or null out of range.
    const char* Name(int32_t arg_nIndex) const;

private:
    std::vector<std::string> _vsNames;
    int32_t _bComInitialised = 0;
};

// Makes the named driver the process's current driver (removing any earlier one first): creates its
// COM object on the calling thread. False when the name is not installed or the object cannot be made.
bool loadAsioDriver(char* arg_pszName);
// Releases the current driver (no calls on it may follow) and the COM initialisation of loadAsioDriver.
void removeCurrentDriver();

// Calls on the current driver; ASE_NotPresent when there is none.
ASIOError ASIOInit(ASIODriverInfo* arg_psInfo);
ASIOError ASIOGetChannels(int32_t* arg_pnInputs, int32_t* arg_pnOutputs);
ASIOError ASIOGetLatencies(int32_t* arg_pnInput, int32_t* arg_pnOutput);
ASIOError ASIOGetBufferSize(int32_t* arg_pnMin, int32_t* arg_pnMax, int32_t* arg_pnPreferred,
                            int32_t* arg_pnGranularity);
ASIOError ASIOCanSampleRate(ASIOSampleRate arg_fRate);
ASIOError ASIOGetSampleRate(ASIOSampleRate* arg_pfRate);
ASIOError ASIOSetSampleRate(ASIOSampleRate arg_fRate);
ASIOError ASIOGetSamplePosition(ASIOSamples* arg_psPosition, ASIOTimeStamp* arg_psTime);
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* arg_psInfo);
ASIOError ASIOCreateBuffers(ASIOBufferInfo* arg_psInfos, int32_t arg_nCount, int32_t arg_nFrames,
                            ASIOCallbacks* arg_psCallbacks);
ASIOError ASIODisposeBuffers();
ASIOError ASIOStart();
ASIOError ASIOStop();
ASIOError ASIOControlPanel();
ASIOError ASIOOutputReady();

// ------------------------------------------------------------------ the 64-bit Windows layout
static_assert(sizeof(void*) == 8, "The ASIO records are laid out for 64-bit code");
static_assert(sizeof(ASIOSamples) == 8 && sizeof(ASIOTimeStamp) == 8, "ASIO 64-bit halves");
static_assert(offsetof(ASIODriverInfo, driverVersion) == 4, "ASIODriverInfo layout");
static_assert(offsetof(ASIODriverInfo, name) == 8, "ASIODriverInfo layout");
static_assert(offsetof(ASIODriverInfo, errorMessage) == 40, "ASIODriverInfo layout");
static_assert(offsetof(ASIODriverInfo, sysRef) == 168, "ASIODriverInfo layout");
static_assert(sizeof(ASIODriverInfo) == 176, "ASIODriverInfo layout");
static_assert(offsetof(ASIOBufferInfo, channelNum) == 4, "ASIOBufferInfo layout");
static_assert(offsetof(ASIOBufferInfo, buffers) == 8, "ASIOBufferInfo layout");
static_assert(sizeof(ASIOBufferInfo) == 24, "ASIOBufferInfo layout");
static_assert(offsetof(ASIOChannelInfo, type) == 16, "ASIOChannelInfo layout");
static_assert(offsetof(ASIOChannelInfo, name) == 20, "ASIOChannelInfo layout");
static_assert(sizeof(ASIOChannelInfo) == 52, "ASIOChannelInfo layout");
static_assert(sizeof(ASIOClockSource) == 48, "ASIOClockSource layout");
static_assert(offsetof(AsioTimeInfo, systemTime) == 8, "AsioTimeInfo layout");
static_assert(offsetof(AsioTimeInfo, samplePosition) == 16, "AsioTimeInfo layout");
static_assert(offsetof(AsioTimeInfo, sampleRate) == 24, "AsioTimeInfo layout");
static_assert(offsetof(AsioTimeInfo, flags) == 32, "AsioTimeInfo layout");
static_assert(sizeof(AsioTimeInfo) == 48, "AsioTimeInfo layout");
static_assert(offsetof(ASIOTimeCode, timeCodeSamples) == 8, "ASIOTimeCode layout");
static_assert(offsetof(ASIOTimeCode, flags) == 16, "ASIOTimeCode layout");
static_assert(sizeof(ASIOTimeCode) == 88, "ASIOTimeCode layout");
static_assert(offsetof(ASIOTime, timeInfo) == 16, "ASIOTime layout");
static_assert(offsetof(ASIOTime, timeCode) == 64, "ASIOTime layout");
static_assert(sizeof(ASIOTime) == 152, "ASIOTime layout");
static_assert(offsetof(ASIOCallbacks, sampleRateDidChange) == 8, "ASIOCallbacks layout");
static_assert(offsetof(ASIOCallbacks, asioMessage) == 16, "ASIOCallbacks layout");
static_assert(offsetof(ASIOCallbacks, bufferSwitchTimeInfo) == 24, "ASIOCallbacks layout");
static_assert(sizeof(ASIOCallbacks) == 32, "ASIOCallbacks layout");
