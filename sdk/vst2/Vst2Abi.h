#pragma once
// The VST 2 binary interface between a host and an effect module, as both sides of this program use it:
// our own plug-in face, the VST 2 host, and the test plug-ins and test hosts. Only declarations live
// here; every record is laid out as 64-bit Windows code sees it (long is 32 bits, pointers 64), and the
// static_asserts at the end pin the sizes and offsets that cross the module boundary.
#include <cstddef>
#include <cstdint>

// Four characters as one 32-bit constant, the first in the most significant byte ('VstP', 'Nmqd').
constexpr int32_t VstFourCC(char arg_c0, char arg_c1, char arg_c2, char arg_c3)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(arg_c0)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(arg_c1)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(arg_c2)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(arg_c3)));
}

constexpr int32_t kEffectMagic = VstFourCC('V', 's', 't', 'P');
constexpr int32_t kVstVersion = 2400;   // the protocol version both sides report

// Text buffer sizes the protocol guarantees (each includes room for the terminating zero).
constexpr int32_t kVstMaxProgNameLen = 24;
constexpr int32_t kVstMaxParamStrLen = 8;
constexpr int32_t kVstMaxEffectNameLen = 32;
constexpr int32_t kVstMaxVendorStrLen = 64;
constexpr int32_t kVstMaxProductStrLen = 64;

struct AEffect;

// Every call crosses the boundary with the platform's one x64 calling convention.
typedef intptr_t (*audioMasterCallback)(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex,
                                        intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt);
typedef intptr_t (*AEffectDispatcherProc)(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex,
                                          intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt);
typedef void (*AEffectProcessProc)(AEffect* arg_psEffect, float** arg_ppfInputs, float** arg_ppfOutputs,
                                   int32_t arg_nFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* arg_psEffect, double** arg_ppdInputs, double** arg_ppdOutputs,
                                         int32_t arg_nFrames);
typedef void (*AEffectSetParameterProc)(AEffect* arg_psEffect, int32_t arg_nIndex, float arg_fValue);
typedef float (*AEffectGetParameterProc)(AEffect* arg_psEffect, int32_t arg_nIndex);

// The effect record the module's entry point hands to the host.
struct AEffect
{
    int32_t magic;                      // kEffectMagic
    AEffectDispatcherProc dispatcher;   // host -> effect requests (effOpen, ...)
    AEffectProcessProc process;         // old accumulating process call
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;     // effFlags...
    intptr_t resvd1;   // the host's own word
    intptr_t resvd2;
    int32_t initialDelay;   // latency in frames
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;   // the effect's own object
    void* user;     // free for the host
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// The module's entry point ("VSTPluginMain", or "main" for old hosts).
typedef AEffect* (*VstPluginMainProc)(audioMasterCallback arg_fnHost);

// ------------------------------------------------------------------ AEffect::flags
enum : int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// ------------------------------------------------------------------ host -> effect opcodes
enum : int32_t
{
    effOpen = 0,
    effClose = 1,        // the effect deletes itself
    effSetProgram = 2,   // value: program
    effGetProgram = 3,
    effSetProgramName = 4,   // ptr: text
    effGetProgramName = 5,   // ptr: text buffer (kVstMaxProgNameLen)
    effGetParamLabel = 6,    // index: parameter, ptr: text buffer
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,   // opt: rate
    effSetBlockSize = 11,    // value: frames
    effMainsChanged = 12,    // value: 0 suspend, 1 resume
    effEditGetRect = 13,     // ptr: ERect** to fill
    effEditOpen = 14,        // ptr: parent window
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,                // index: 1 program, 0 bank; ptr: void** to fill; answer: size
    effSetChunk = 24,                // index as above; value: size; ptr: data
    effProcessEvents = 25,           // ptr: VstEvents*
    effGetProgramNameIndexed = 29,   // index: program, value: category, ptr: text buffer
    effGetPlugCategory = 35,
    effSetBlockSizeAndSampleRate = 43,   // value: frames, opt: rate
    effSetBypass = 44,                   // value: 1 bypassed
    effGetEffectName = 45,               // ptr: text buffer (kVstMaxEffectNameLen)
    effGetVendorString = 47,             // ptr: text buffer (kVstMaxVendorStrLen)
    effGetProductString = 48,            // ptr: text buffer (kVstMaxProductStrLen)
    effGetVendorVersion = 49,
    effCanDo = 51,   // ptr: capability text; answer 1 yes, -1 no, 0 don't know
    effIdle = 53,
    effGetVstVersion = 58,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effShellGetNextPlugin = 70,   // ptr: name buffer (64 bytes); answer: the next unique id or 0
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,   // value: kVstProcessPrecision...
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

enum : int32_t
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// ------------------------------------------------------------------ effect -> host opcodes
enum : int32_t
{
    audioMasterAutomate = 0,   // index: parameter, opt: value
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,   // the shell sub-plugin being loaded
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,   // index: pin, value: 1 output; answer 0 connected
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,   // value: wanted kVst... flags; answer: VstTimeInfo*
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,   // answer: tempo x 10000
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,   // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,    // ptr: text buffer (kVstMaxVendorStrLen)
    audioMasterGetProductString = 33,   // ptr: text buffer (kVstMaxProductStrLen)
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,   // ptr: capability text
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
};

// ------------------------------------------------------------------ plug-in categories
enum : int32_t
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

// ------------------------------------------------------------------ time information
enum : int32_t
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

struct VstTimeInfo
{
    double samplePos;   // frames since the start of the song
    double sampleRate;
    double nanoSeconds;   // system time
    double ppqPos;        // musical position in quarter notes
    double tempo;         // beats per minute
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;   // kVst... above
};

// ------------------------------------------------------------------ events
enum : int32_t
{
    kVstMidiType = 1,
    kVstMidiEventIsRealtime = 1,
};

// The generic event; every event type shares the first four fields.
struct VstEvent
{
    int32_t type;
    int32_t byteSize;      // size of the record after these first two fields
    int32_t deltaFrames;   // offset within the block
    int32_t flags;
    char data[16];
};

struct VstMidiEvent
{
    int32_t type;       // kVstMidiType
    int32_t byteSize;   // sizeof(VstMidiEvent) - 8
    int32_t deltaFrames;
    int32_t flags;   // kVstMidiEventIsRealtime
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];   // status, data 1, data 2, 0
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A list of events; the array really holds numEvents pointers (the declared two are a minimum).
struct VstEvents
{
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};

// The editor's rectangle in pixels.
struct ERect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// ------------------------------------------------------------------ the 64-bit Windows layout
static_assert(sizeof(void*) == 8, "The VST 2 records are laid out for 64-bit code");
static_assert(offsetof(AEffect, magic) == 0, "AEffect layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, numParams) == 44, "AEffect layout");
static_assert(offsetof(AEffect, numInputs) == 48, "AEffect layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, resvd2) == 72, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, realQualities) == 84, "AEffect layout");
static_assert(offsetof(AEffect, offQualities) == 88, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");
static_assert(sizeof(AEffect) == 192, "AEffect layout");

static_assert(offsetof(VstTimeInfo, samplePos) == 0, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, ppqPos) == 24, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo layout");
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");

static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, noteLength) == 16, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(offsetof(VstEvents, numEvents) == 0, "VstEvents layout");
static_assert(offsetof(VstEvents, reserved) == 8, "VstEvents layout");
static_assert(offsetof(VstEvents, events) == 16, "VstEvents layout");
static_assert(sizeof(VstEvents) == 32, "VstEvents layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
