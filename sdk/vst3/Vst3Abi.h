/*
 * Gives a host and a plug-in module a shared set of calls and records that work without shared
 * source. A module's exports hand out a factory, the factory creates objects by class and
 * interface id, and each object answers for further interfaces through queryInterface. Audio,
 * parameter points and events travel together in one ProcessData per call of
 * IAudioProcessor::process; edits come back through IComponentHandler, and saved state passes
 * through an IBStream such as MemoryStream. The order of virtual methods is part of the contract:
 * reordering or inserting one still compiles but sends calls to the wrong slot, and the layout
 * checks at the end cover records only.
 */
#pragma once
// The VST 3 binary interface between a host and a plug-in module, as this program uses it: the VST 3
// host, its host objects and the test modules. Interfaces are plain abstract classes whose virtual
// tables follow the component model of 64-bit Windows (one calling convention, the three counting
// methods first, no virtual destructor); records are laid out as 64-bit Windows code sees them, and
// the static_asserts at the end pin every size and offset that crosses the module boundary.
//
// Only what the program calls or implements is declared. Besides the interfaces, the header holds the
// host's memory stream (an IBStream over a growing buffer or over bytes it does not own).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Steinberg {

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef uint8_t TBool;
typedef wchar_t char16;   // 16 bits on Windows
typedef char16 TChar;
typedef int32 tresult;
typedef const char* FIDString;
typedef int32 UCoord;

// An interface or class id: 16 bytes in the component model's memory order (first word, then two
// half words little-endian, then eight bytes as written).
typedef char TUID[16];

// The 16 bytes of the id written as the four 32-bit groups "l1-l2h-l2l-l3h-l3l l4" of its text form.
#define NORVANE_VST3_TUID(arg_l1, arg_l2, arg_l3, arg_l4)                                                              \
    {                                                                                                                  \
        static_cast<char>((arg_l1)&0xFF), static_cast<char>(((arg_l1) >> 8) & 0xFF),                                   \
            static_cast<char>(((arg_l1) >> 16) & 0xFF), static_cast<char>(((arg_l1) >> 24) & 0xFF),                    \
            static_cast<char>(((arg_l2) >> 16) & 0xFF), static_cast<char>(((arg_l2) >> 24) & 0xFF),                    \
            static_cast<char>((arg_l2)&0xFF), static_cast<char>(((arg_l2) >> 8) & 0xFF),                               \
            static_cast<char>(((arg_l3) >> 24) & 0xFF), static_cast<char>(((arg_l3) >> 16) & 0xFF),                    \
            static_cast<char>(((arg_l3) >> 8) & 0xFF), static_cast<char>((arg_l3)&0xFF),                               \
            static_cast<char>(((arg_l4) >> 24) & 0xFF), static_cast<char>(((arg_l4) >> 16) & 0xFF),                    \
            static_cast<char>(((arg_l4) >> 8) & 0xFF), static_cast<char>((arg_l4)&0xFF)                                \
    }

// Compares all 16 bytes with memcmp, because an id may hold zero bytes and string functions would
// stop at the first one. A null on either side counts as not equal, so a null id handed to
// queryInterface simply matches nothing.
inline bool IidEqual(const void* arg_pA, const void* arg_pB)
{
    return arg_pA && arg_pB && std::memcmp(arg_pA, arg_pB, sizeof(TUID)) == 0;
}

// ------------------------------------------------------------------ result codes (Windows values)
enum : tresult
{
    // Success is zero, so a result must be compared with kResultOk and not used as a truth value.
    // kResultFalse is a positive 1, while the codes written in hexadecimal have the top bit set
    // and become negative as a tresult; a test for "less than zero" therefore lets kResultFalse
    // pass.
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kNotImplemented = static_cast<tresult>(0x80004001u),
    kNoInterface = static_cast<tresult>(0x80004002u),
    kInternalError = static_cast<tresult>(0x80004005u),
    kInvalidArgument = static_cast<tresult>(0x80070057u),
};

// ------------------------------------------------------------------ base interfaces
class FUnknown
{
public:
    // These three methods take the first three slots of the virtual table in every interface
    // below. A virtual destructor here would add a slot of its own and shift the methods of each
    // derived interface.
    virtual tresult queryInterface(const TUID arg_iid, void** arg_ppObject) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    // The macro stores the first two groups in little-endian pieces and the last two as written,
    // so this id lies in memory as eight zero bytes, then C0 00 00 00, then 00 00 00 46.
    static constexpr TUID iid = NORVANE_VST3_TUID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// A byte stream the plug-in writes its state into and reads it back from.
class IBStream : public FUnknown
{
public:
    enum : int32
    {
        kIBSeekSet = 0,
        kIBSeekCur = 1,
        kIBSeekEnd = 2,
    };
    // The count pointers report how much was really moved, which can be less than asked on a read.
    // MemoryStream accepts null for them, and for the result of seek, but not for the position in
    // tell.
    virtual tresult read(void* arg_pBuffer, int32 arg_nBytes, int32* arg_pnRead) = 0;
    virtual tresult write(void* arg_pBuffer, int32 arg_nBytes, int32* arg_pnWritten) = 0;
    virtual tresult seek(int64 arg_nPosition, int32 arg_nMode, int64* arg_pnResult) = 0;
    virtual tresult tell(int64* arg_pnPosition) = 0;
    // A worked case of the byte order: C3BF6EA2 becomes A2 6E BF C3, 30994752 becomes 99 30 52 47
    // (each half word swapped by itself), and 9B6BF990 1EE33E9B stays in reading order.
    static constexpr TUID iid = NORVANE_VST3_TUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// Shared base of IComponent and IEditController, whose own methods start after these two. A class
// that implements both holds two IPluginBase and two FUnknown parts, so a cast to either base has
// to go through one named interface.
class IPluginBase : public FUnknown
{
public:
    virtual tresult initialize(FUnknown* arg_piContext) = 0;
    virtual tresult terminate() = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// ------------------------------------------------------------------ factory
struct PFactoryInfo
{
    // The texts are fixed arrays, and nothing in the type guarantees a terminating zero, so a
    // reader should bound its copy by the array size. The three arrays take 64 + 256 + 128 = 448
    // bytes, which puts flags at 448.
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

struct PClassInfo
{
    enum : int32
    {
        kManyInstances = 0x7FFFFFFF,
    };
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2
{
    // The first four fields repeat PClassInfo with the same offsets, 116 bytes in all. The
    // additions follow from there: classFlags at 116, subCategories at 120, vendor at 248, version
    // at 312 and sdkVersion at 376.
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

class IPluginFactory : public FUnknown
{
public:
    virtual tresult getFactoryInfo(PFactoryInfo* arg_psInfo) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 arg_nIndex, PClassInfo* arg_psInfo) = 0;
    // Both ids are typed as text pointers but point to 16 raw bytes, as a TUID decays to const
    // char*. They must not be printed or measured as strings: the id of FUnknown, for one, begins
    // with a zero byte. The object comes back untyped and must be cast to the interface named by
    // the second id.
    virtual tresult createInstance(FIDString arg_cid, FIDString arg_iid, void** arg_ppObject) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory
{
public:
    // Takes the slot right after those of IPluginFactory, so a pointer to this interface also
    // serves as the older one. The other way round needs queryInterface; a plain cast would call
    // past the end of a shorter table.
    virtual tresult getClassInfo2(int32 arg_nIndex, PClassInfo2* arg_psInfo) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

// The module's exports.
typedef bool (*InitModuleProc)();
typedef bool (*ExitModuleProc)();
typedef IPluginFactory* (*GetFactoryProc)();

// ------------------------------------------------------------------ editor view
struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    // Right and bottom lie just outside the area: left 10 and right 410 give a width of 400.
    // Nothing is clamped, so swapped edges give a negative size.
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};

constexpr FIDString kPlatformTypeHWND = "HWND";

// Declared ahead because the two interfaces name each other: the view receives its frame in
// setFrame, and the frame's resizeView takes the view.
class IPlugFrame;

class IPlugView : public FUnknown
{
public:
    virtual tresult isPlatformTypeSupported(FIDString arg_type) = 0;
    // The type string decides what the untyped parent pointer is; with kPlatformTypeHWND it is a
    // window handle. The two arguments must agree, since the compiler cannot check the pointer.
    virtual tresult attached(void* arg_pParent, FIDString arg_type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float arg_fDistance) = 0;
    virtual tresult onKeyDown(char16 arg_cKey, int16 arg_nKeyCode, int16 arg_nModifiers) = 0;
    virtual tresult onKeyUp(char16 arg_cKey, int16 arg_nKeyCode, int16 arg_nModifiers) = 0;
    virtual tresult getSize(ViewRect* arg_psSize) = 0;
    virtual tresult onSize(ViewRect* arg_psNewSize) = 0;
    virtual tresult onFocus(TBool arg_bState) = 0;
    virtual tresult setFrame(IPlugFrame* arg_piFrame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* arg_psRect) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown
{
public:
    // Here the direction of the call turns round: the plug-in's view calls the host, passing
    // itself so that one frame object can tell which view wants the new size.
    virtual tresult resizeView(IPlugView* arg_piView, ViewRect* arg_psNewSize) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

namespace Vst {

// As a parameter this array type decays to a plain pointer, so sizeof inside the callee gives 8
// and not the buffer's size. The callee may fill 128 units, 256 bytes, and the caller must provide
// that much.
typedef char16 String128[128];
typedef uint32 ParamID;
typedef double ParamValue;
typedef int32 MediaType;
typedef int32 BusDirection;
typedef int32 BusType;
typedef int32 IoMode;
typedef uint64 SpeakerArrangement;
typedef float Sample32;
typedef double Sample64;
typedef double TQuarterNotes;
typedef uint32 NoteExpressionTypeID;
typedef int32 NoteExpressionId;
typedef const char* AttrID;

constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstComponentControllerClass = "Component Controller Class";

namespace ViewType {
constexpr FIDString kEditor = "editor";
}

// ------------------------------------------------------------------ buses
namespace MediaTypes {
enum : MediaType
{
    kAudio = 0,
    kEvent = 1,
};
}
namespace BusDirections {
enum : BusDirection
{
    kInput = 0,
    kOutput = 1,
};
}
namespace BusTypes {
enum : BusType
{
    kMain = 0,
    kAux = 1,
};
}

struct BusInfo
{
    // The name starts at 12 after three 32-bit fields and takes 256 bytes, which puts busType at
    // 268 and flags at 272.
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// ------------------------------------------------------------------ parameters
struct ParameterInfo
{
    enum : int32
    {
        // The flags are single bits that can be combined, so test them with a mask. A hidden list
        // parameter, for example, has 8 + 16 = 24.
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,           // not for the user: reached only through MIDI mapping or the plug-in
        kIsProgramChange = 1 << 15,   // selects the plug-in's program
        kIsBypass = 1 << 16,
    };
    // The id is what every other parameter call takes; the index given to getParameterInfo serves
    // only to walk the list, and the two need not be equal. The id and the three 256-byte texts
    // end at 772, so stepCount fills the gap that brings the double to its 8-byte boundary at 776.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

// ------------------------------------------------------------------ processing records
namespace ProcessModes {
enum : int32
{
    kRealtime = 0,
};
}
namespace SymbolicSampleSizes {
enum : int32
{
    kSample32 = 0,
    kSample64 = 1,
};
}

struct ProcessSetup
{
    // Three 32-bit fields end at 12, and the compiler pads to 16 so that sampleRate is aligned.
    // Packing this record would move the field away from where the other side reads it.
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers
{
    int32 numChannels;
    // One bit stands for each channel, bit 0 for the first: a stereo bus that is silent on both
    // sides has the value 3.
    uint64 silenceFlags;
    // Both members share the same 8 bytes, and nothing in this record tells which one applies.
    // That follows from symbolicSampleSize in the ProcessData that carries the bus; reading the
    // wrong one takes floats for doubles.
    union
    {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord
{
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate
{
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext
{
    enum : uint32
    {
        // The first three bits describe the transport, while those ending in Valid say whether the
        // matching fields below may be read. Playing with a known tempo and time signature gives
        // 0x2 + 0x400 + 0x2000 = 0x2402; without kTempoValid the tempo field means nothing.
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
    };
    // Padding sits in two places: four bytes after state, to align sampleRate at 8, and four at
    // the end, as samplesToNextClock ends at 108 and the doubles round the size up to 112.
    uint32 state;
    double sampleRate;
    int64 projectTimeSamples;
    int64 systemTime;
    int64 continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// ------------------------------------------------------------------ events
struct NoteOnEvent
{
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent
{
    // The field order differs from NoteOnEvent: here velocity comes before tuning, and there is no
    // length. The two records therefore cannot be copied into each other as bytes or filled
    // through a common helper that relies on position.
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

enum : NoteExpressionTypeID
{
    kTuningTypeID = 2,
};

struct NoteExpressionValueEvent
{
    NoteExpressionTypeID typeId;
    NoteExpressionId noteId;
    double value;
};

struct Event
{
    enum : uint16
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
    };
    // The type field selects the union member, so set it together with the member and check it
    // before reading one. The two 16-bit fields end at 20, and the union starts at 24 because it
    // contains 8-byte values; its 24 bytes bring the record to 48.
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        uint64 reserved[3];   // the largest kinds of event this program never sends
    };
};

class IEventList : public FUnknown
{
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 arg_nIndex, Event& arg_rsEvent) = 0;
    virtual tresult addEvent(Event& arg_rsEvent) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

class IParamValueQueue : public FUnknown
{
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    // A point is a sample offset with a value, and the queue holds the points of a single
    // parameter. Offsets count from the start of the current block, not of the song.
    virtual tresult getPoint(int32 arg_nIndex, int32& arg_rnSampleOffset, ParamValue& arg_rfValue) = 0;
    virtual tresult addPoint(int32 arg_nSampleOffset, ParamValue arg_fValue, int32& arg_rnIndex) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown
{
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 arg_nIndex) = 0;
    // The id is passed by reference, which on this interface means an address. Taking it by value
    // would still compile on each side but would hand over a number where the other module expects
    // a pointer.
    virtual IParamValueQueue* addParameterData(const ParamID& arg_rnId, int32& arg_rnIndex) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

struct ProcessData
{
    // The sample size chosen here applies to all buses in inputs and outputs and picks the pointer
    // of their union. Five 32-bit fields end at 20, so padding moves the first pointer to 24, and
    // eight-byte steps lead from there to processContext at 72.
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// ------------------------------------------------------------------ messages
class IAttributeList : public FUnknown
{
public:
    virtual tresult setInt(AttrID arg_id, int64 arg_nValue) = 0;
    virtual tresult getInt(AttrID arg_id, int64& arg_rnValue) = 0;
    virtual tresult setFloat(AttrID arg_id, double arg_fValue) = 0;
    virtual tresult getFloat(AttrID arg_id, double& arg_rfValue) = 0;
    virtual tresult setString(AttrID arg_id, const TChar* arg_pszText) = 0;
    // The size counts bytes, not characters: for a buffer of 128 TChar pass 256. Passing 128 would
    // offer only half the buffer.
    virtual tresult getString(AttrID arg_id, TChar* arg_pszBuffer, uint32 arg_nSizeInBytes) = 0;
    virtual tresult setBinary(AttrID arg_id, const void* arg_pData, uint32 arg_nSizeInBytes) = 0;
    // Unlike getString this fills no buffer of the caller; it returns a pointer to the data and
    // its size, so the caller must not free what it gets.
    virtual tresult getBinary(AttrID arg_id, const void*& arg_rpData, uint32& arg_rnSizeInBytes) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

class IMessage : public FUnknown
{
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString arg_id) = 0;
    virtual IAttributeList* getAttributes() = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

class IConnectionPoint : public FUnknown
{
public:
    virtual tresult connect(IConnectionPoint* arg_piOther) = 0;
    virtual tresult disconnect(IConnectionPoint* arg_piOther) = 0;
    virtual tresult notify(IMessage* arg_piMessage) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

class IHostApplication : public FUnknown
{
public:
    virtual tresult getName(String128 arg_szName) = 0;
    // The ids are not const here, so the constexpr iid members do not convert to these parameters;
    // a caller has to copy the id or cast the const away. The signature must stay as it is for
    // implementations to override it.
    virtual tresult createInstance(TUID arg_cid, TUID arg_iid, void** arg_ppObject) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

// ------------------------------------------------------------------ component, processor, controller
class IComponent : public IPluginBase
{
public:
    // The parameter is really a char pointer, and the callee writes 16 bytes through it. The
    // caller must pass a full TUID, and the callee must use sizeof(TUID), as sizeof of the
    // parameter is 8.
    virtual tresult getControllerClassId(TUID arg_classId) = 0;
    virtual tresult setIoMode(IoMode arg_nMode) = 0;
    virtual int32 getBusCount(MediaType arg_nType, BusDirection arg_nDirection) = 0;
    // A bus is named by media type, direction and index together, and the index starts from 0 in
    // each pairing. Audio input 0 and event input 0 are thus two different buses, as are input 0
    // and output 0.
    virtual tresult getBusInfo(MediaType arg_nType, BusDirection arg_nDirection, int32 arg_nIndex,
                               BusInfo& arg_rsBus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& arg_rsIn, RoutingInfo& arg_rsOut) = 0;
    virtual tresult activateBus(MediaType arg_nType, BusDirection arg_nDirection, int32 arg_nIndex,
                                TBool arg_bState) = 0;
    virtual tresult setActive(TBool arg_bState) = 0;
    virtual tresult setState(IBStream* arg_piState) = 0;
    virtual tresult getState(IBStream* arg_piState) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

class IAudioProcessor : public FUnknown
{
public:
    virtual tresult setBusArrangements(SpeakerArrangement* arg_pnInputs, int32 arg_nInputs,
                                       SpeakerArrangement* arg_pnOutputs, int32 arg_nOutputs) = 0;
    virtual tresult getBusArrangement(BusDirection arg_nDirection, int32 arg_nIndex,
                                      SpeakerArrangement& arg_rnArrangement) = 0;
    virtual tresult canProcessSampleSize(int32 arg_nSymbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    // The setup fixes the sample size, the rate and the largest block for the process calls that
    // follow. The numSamples of a later ProcessData must stay within maxSamplesPerBlock, since a
    // plug-in may size its buffers from it.
    virtual tresult setupProcessing(ProcessSetup& arg_rsSetup) = 0;
    virtual tresult setProcessing(TBool arg_bState) = 0;
    virtual tresult process(ProcessData& arg_rsData) = 0;
    virtual uint32 getTailSamples() = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

// Flags of IComponentHandler::restartComponent.
enum : int32
{
    // Several reasons may arrive in one call, so the value has to be tested bit by bit. Changed
    // parameter values together with a changed latency arrive as 4 + 8 = 12, which equals none of
    // the constants.
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
};

// MIDI controller numbers as IMidiMapping takes them: 0..127 are the control changes; channel
// pressure and pitch bend follow, as they carry no controller number of their own.
typedef int16 CtrlNumber;
enum : CtrlNumber
{
    kAfterTouch = 128,
    kPitchBend = 129,
    // One past the last number, so it serves as the size of a table or the bound of a loop over
    // 0..129.
    kCountCtrlNumber = 130,
};

// Offered by an edit controller that wants MIDI controllers as parameter changes: for an event bus,
// a channel and a controller number it names the parameter that takes the controller's value.
class IMidiMapping : public FUnknown
{
public:
    virtual tresult getMidiControllerAssignment(int32 arg_nBusIndex, int16 arg_nChannel, CtrlNumber arg_nController,
                                                ParamID& arg_rnId) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

class IComponentHandler : public FUnknown
{
public:
    // The plug-in calls these on the host. beginEdit and endEdit enclose the performEdit calls of
    // one gesture on the same parameter, which lets the host treat a whole knob movement as one
    // change.
    virtual tresult beginEdit(ParamID arg_nId) = 0;
    virtual tresult performEdit(ParamID arg_nId, ParamValue arg_fValueNormalized) = 0;
    virtual tresult endEdit(ParamID arg_nId) = 0;
    virtual tresult restartComponent(int32 arg_nFlags) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

class IEditController : public IPluginBase
{
public:
    // Takes the state written by IComponent::getState, whereas setState and getState below handle
    // the controller's own. A stream has a single position for reading and writing, so after the
    // component has written, seek back to 0 before passing the stream on, or the controller reads
    // nothing.
    virtual tresult setComponentState(IBStream* arg_piState) = 0;
    virtual tresult setState(IBStream* arg_piState) = 0;
    virtual tresult getState(IBStream* arg_piState) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 arg_nIndex, ParameterInfo& arg_rsInfo) = 0;
    virtual tresult getParamStringByValue(ParamID arg_nId, ParamValue arg_fValueNormalized, String128 arg_szText) = 0;
    virtual tresult getParamValueByString(ParamID arg_nId, TChar* arg_pszText, ParamValue& arg_rfValueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID arg_nId, ParamValue arg_fValueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID arg_nId, ParamValue arg_fPlainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID arg_nId) = 0;
    virtual tresult setParamNormalized(ParamID arg_nId, ParamValue arg_fValue) = 0;
    virtual tresult setComponentHandler(IComponentHandler* arg_piHandler) = 0;
    virtual IPlugView* createView(FIDString arg_name) = 0;
    static constexpr TUID iid = NORVANE_VST3_TUID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

}   // namespace Vst

// ------------------------------------------------------------------ the host's memory stream
// A counted IBStream. Built empty, it owns a buffer that grows as the plug-in writes, up to a size
// the host may lower; built over bytes it does not own, it only reads them: those bytes are shared
// with whoever handed them over. Positions and sizes come from the plug-in, so every sum is checked
// before it is used. The host creates it with new and lets go of it with release.
class MemoryStream : public IBStream
{
public:
    MemoryStream() = default;
    // Casting the const away does no harm as long as write refuses streams that are not owned,
    // since it is the only method that changes the bytes. The limit equals the size, so seek can
    // reach the end but not pass it. A null pointer or a negative size gives an empty stream. The
    // caller must keep the bytes alive until the last reference is gone.
    MemoryStream(const void* arg_pData, int64 arg_nSize)
        : _pData(static_cast<char*>(const_cast<void*>(arg_pData))),
          _nSize(arg_pData && arg_nSize > 0 ? arg_nSize : 0),
          _nCapacity(_nSize),
          _nLimit(_nSize),
          _bOwned(false)
    {
    }
    // A copy would share _pData with the original, and both destructors would free it.
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        if (!arg_ppObject)
            return kInvalidArgument;
        if (IidEqual(arg_iid, FUnknown::iid) || IidEqual(arg_iid, IBStream::iid))
        {
            // The caller receives a reference of its own and has to release it. On a mismatch the
            // output is set to null, so a caller that looks only at the pointer does not use a
            // stale one.
            addRef();
            *arg_ppObject = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *arg_ppObject = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return _nRefCount.fetch_add(1) + 1; }
    uint32 release() override
    {
        // fetch_sub returns the count before the subtraction, so the last release sees 1 and gets
        // 0. The result is kept in a local because the member no longer exists after the delete.
        const uint32 nCount = _nRefCount.fetch_sub(1) - 1;
        if (nCount == 0)
            delete this;
        return nCount;
    }

    tresult read(void* arg_pBuffer, int32 arg_nBytes, int32* arg_pnRead) override
    {
        // Cleared before the checks so that a refused call reports 0 bytes.
        if (arg_pnRead)
            *arg_pnRead = 0;
        if (arg_nBytes < 0 || (!arg_pBuffer && arg_nBytes > 0))
            return kInvalidArgument;
        // A seek in an owned stream may have gone past the end; the comparison then gives 0
        // instead of a negative count. With size 10 and position 8, a request for 4 bytes reads 2,
        // and the next one reads 0. Both return kResultOk, so only the count shows the end of the
        // data.
        const int64 nLeft = _nPosition < _nSize ? _nSize - _nPosition : 0;
        const int32 nRead = static_cast<int32>(nLeft < arg_nBytes ? nLeft : arg_nBytes);
        if (nRead > 0)
            std::memcpy(arg_pBuffer, _pData + _nPosition, static_cast<size_t>(nRead));
        _nPosition += nRead;
        if (arg_pnRead)
            *arg_pnRead = nRead;
        return kResultOk;
    }
    tresult write(void* arg_pBuffer, int32 arg_nBytes, int32* arg_pnWritten) override
    {
        if (arg_pnWritten)
            *arg_pnWritten = 0;
        if (arg_nBytes < 0 || (!arg_pBuffer && arg_nBytes > 0))
            return kInvalidArgument;
        // Writing is all or nothing: a stream over foreign bytes, too little room or a failed
        // allocation returns kResultFalse with position, size and content unchanged.
        if (!_bOwned)
            return kResultFalse;
        // The position is at most the limit (seek keeps it there), so this cannot overflow.
        if (arg_nBytes > _nLimit - _nPosition)
            return kResultFalse;
        const int64 nEnd = _nPosition + arg_nBytes;
        if (nEnd > _nCapacity && !_Grow(nEnd))
            return kResultFalse;
        // Memory from realloc is not cleared, so the gap must be filled before the size covers it.
        // With size 4 and position 10, writing 2 bytes zeroes bytes 4 to 9 and leaves size 12.
        // Even a write of 0 bytes there extends the stream to 10.
        if (_nPosition > _nSize)   // a seek past the end leaves zeros behind
            std::memset(_pData + _nSize, 0, static_cast<size_t>(_nPosition - _nSize));
        if (arg_nBytes > 0)
            std::memcpy(_pData + _nPosition, arg_pBuffer, static_cast<size_t>(arg_nBytes));
        _nPosition = nEnd;
        // Overwriting bytes in the middle leaves the size alone; the stream never shrinks.
        if (nEnd > _nSize)
            _nSize = nEnd;
        if (arg_pnWritten)
            *arg_pnWritten = arg_nBytes;
        return kResultOk;
    }
    tresult seek(int64 arg_nPosition, int32 arg_nMode, int64* arg_pnResult) override
    {
        // The offset is checked against the base before the two are added, because the sum could
        // overflow with a value from the plug-in. With base 100 and limit 1000, offsets from -100
        // to 900 pass. A refused seek changes neither the position nor the caller's result.
        int64 nBase = 0;
        if (arg_nMode == kIBSeekCur)
            nBase = _nPosition;
        else if (arg_nMode == kIBSeekEnd)
            nBase = _nSize;
        else if (arg_nMode != kIBSeekSet)
            return kInvalidArgument;
        // Nowhere beyond the most the stream may ever hold: base and limit are both within 0..limit.
        if (arg_nPosition < -nBase || arg_nPosition > _nLimit - nBase)
            return kInvalidArgument;
        _nPosition = nBase + arg_nPosition;
        if (arg_pnResult)
            *arg_pnResult = _nPosition;
        return kResultOk;
    }
    tresult tell(int64* arg_pnPosition) override
    {
        if (!arg_pnPosition)
            return kInvalidArgument;
        *arg_pnPosition = _nPosition;
        return kResultOk;
    }

    /** The bytes written or given, and their count. */
    const char* getData() const { return _pData; }
    int64 getSize() const { return _nSize; }
    /** Lowers the most bytes a stream of its own may hold (never below what it holds already). */
    void setMaxSize(int64 arg_nLimit)
    {
        // A request outside the permitted range is ignored, not adjusted: with 500 bytes held,
        // asking for 300 leaves the old limit. The limit can only go down, and a stream over
        // foreign bytes keeps its own.
        if (_bOwned && arg_nLimit >= _nSize && arg_nLimit < _nLimit)
            _nLimit = arg_nLimit;
    }

protected:
    // Protected, so outside code can neither delete a stream nor place one on the stack; release
    // is the way out. Its table slot comes after those of IBStream, so the plug-in's view of the
    // table is unaffected. free matches the realloc in _Grow and accepts the null of a stream
    // never written to.
    virtual ~MemoryStream()
    {
        if (_bOwned)
            std::free(_pData);
    }

private:
    bool _Grow(int64 arg_nEnd)
    {
        if (arg_nEnd > _nLimit)
            return false;
        // Doubles from 256 so that many small writes cause few reallocations: a need of 600 bytes
        // goes 256, 512, 1024. A limit of 1000 then cuts this to 1000, which still suffices
        // because the need was checked against the limit first. The limit of an owned stream is at
        // most INT32_MAX, so doubling in 64 bits cannot overflow.
        int64 nCapacity = _nCapacity ? _nCapacity : 256;
        while (nCapacity < arg_nEnd)
            nCapacity *= 2;
        if (nCapacity > _nLimit)
            nCapacity = _nLimit;
        // Kept in a separate pointer, since a failed realloc leaves the old block valid; assigning
        // straight to _pData would lose it along with the data.
        char* pData = static_cast<char*>(std::realloc(_pData, static_cast<size_t>(nCapacity)));
        if (!pData)
            return false;
        // The block may have moved, so a pointer taken from getData before a write must be fetched
        // again afterwards.
        _pData = pData;
        _nCapacity = nCapacity;
        return true;
    }

    // Starts at 1, the reference of whoever called new; an addRef right after creation would leak
    // the stream. Only this counter is atomic, so reads, writes and seeks on one stream need to be
    // kept to one thread at a time.
    std::atomic<uint32> _nRefCount{1};
    char* _pData = nullptr;
    // Must stay declared before _nCapacity and _nLimit: members are initialised in the order of
    // declaration, and the constructor over foreign bytes copies both from this one.
    int64 _nSize = 0;
    int64 _nCapacity = 0;
    int64 _nLimit = INT32_MAX;
    int64 _nPosition = 0;
    bool _bOwned = true;
};

// ------------------------------------------------------------------ layout checks (64-bit Windows)
static_assert(sizeof(void*) == 8, "the interface is declared for 64-bit code");
// wchar_t has 4 bytes on many other systems, and there this check stops the build before any text
// record gets a wrong size.
static_assert(sizeof(char16) == 2, "char16 is 16 bits");
static_assert(sizeof(TUID) == 16, "ids are 16 bytes");
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448, "PFactoryInfo layout");
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52,
              "PClassInfo layout");
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
                  offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, sdkVersion) == 376,
              "PClassInfo2 layout");
static_assert(sizeof(ViewRect) == 16, "ViewRect layout");
static_assert(sizeof(Vst::BusInfo) == 276 && offsetof(Vst::BusInfo, name) == 12 &&
                  offsetof(Vst::BusInfo, busType) == 268,
              "BusInfo layout");
static_assert(sizeof(Vst::ParameterInfo) == 792 && offsetof(Vst::ParameterInfo, stepCount) == 772 &&
                  offsetof(Vst::ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(Vst::ParameterInfo, flags) == 788,
              "ParameterInfo layout");
static_assert(sizeof(Vst::ProcessSetup) == 24 && offsetof(Vst::ProcessSetup, sampleRate) == 16, "ProcessSetup layout");
static_assert(sizeof(Vst::AudioBusBuffers) == 24 && offsetof(Vst::AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(Vst::AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers layout");
static_assert(sizeof(Vst::ProcessData) == 80 && offsetof(Vst::ProcessData, inputs) == 24 &&
                  offsetof(Vst::ProcessData, inputParameterChanges) == 40 &&
                  offsetof(Vst::ProcessData, inputEvents) == 56 && offsetof(Vst::ProcessData, processContext) == 72,
              "ProcessData layout");
static_assert(sizeof(Vst::ProcessContext) == 112 && offsetof(Vst::ProcessContext, sampleRate) == 8 &&
                  offsetof(Vst::ProcessContext, projectTimeMusic) == 40 && offsetof(Vst::ProcessContext, tempo) == 72 &&
                  offsetof(Vst::ProcessContext, timeSigNumerator) == 80 && offsetof(Vst::ProcessContext, chord) == 88 &&
                  offsetof(Vst::ProcessContext, frameRate) == 96 &&
                  offsetof(Vst::ProcessContext, samplesToNextClock) == 104,
              "ProcessContext layout");
static_assert(sizeof(Vst::NoteOnEvent) == 20 && sizeof(Vst::NoteOffEvent) == 16 &&
                  sizeof(Vst::PolyPressureEvent) == 12 && sizeof(Vst::NoteExpressionValueEvent) == 16,
              "note event layouts");
static_assert(sizeof(Vst::Event) == 48 && offsetof(Vst::Event, ppqPosition) == 8 && offsetof(Vst::Event, flags) == 16 &&
                  offsetof(Vst::Event, type) == 18 && offsetof(Vst::Event, noteOn) == 24,
              "Event layout");

}   // namespace Steinberg
