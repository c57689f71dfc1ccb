// A VST 3 test module of our own: a stereo gain with a separate controller, connection points, two
// automatable parameters (gain, mix), one read-only meter it writes back through the output
// parameter changes and one hidden parameter, component and controller state, and a view whose
// attached makes a child window. NORVANE_VST3_TEST_CLASSES chooses the factory's classes: 1 one audio
// class, 3 three audio classes, 2 the controller as class 0 and one audio class after it, 4 one audio
// class without audio inputs whose component is its own controller, 5 one audio class whose
// controller maps MIDI controllers to parameters, as plug-ins made with a public framework do: a
// program-change parameter and one hidden parameter per controller of each channel, with controller
// 7 of channel 1 on the gain, 6 one instrument class without audio inputs that writes
// kVst3TestSynthLevel on its outputs while a note is held, from the sample its note on names to that
// of the last note off. Every call the host makes that a test looks at is recorded, and any of
// them can be made to fail by name; the processor records every parameter point it receives. Before
// the host loads it, a test can make the module lie about its counts.
#include "module/Vst3TestModuleApi.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Steinberg;

#ifndef NORVANE_VST3_TEST_CLASSES
// A build that defines nothing gets class set 1. The value is tested by the preprocessor
// throughout, so each class set is a separate binary and cannot be switched at run time.
#define NORVANE_VST3_TEST_CLASSES 1
#endif

namespace {

// The log of calls in order, each name followed by a semicolon, such as "InitDll;getFactoryInfo;".
// There is no lock, so calls that log must not overlap; process and its helpers stay out of it.
std::string g_sCalls;
// The one call to fail, compared as a whole string with the name as logged, arguments included.
// "setActive(1)" therefore fails the activation and leaves "setActive(0)" alone.
std::string g_sFailAt;
// Shared in both directions: the test sets the switches and false counts in it, and the module
// writes what it saw. The test holds a direct pointer to it, so it must stay at one address.
VST3TESTRECORD g_sRecord;
// The four pointers from here on are borrowed: the module takes no reference through them. They
// exist so that the exported functions, which have no object to work on, can reach the view, its
// frame and the host's handler.
HWND g_hwndView = nullptr;
IPlugView* g_piView = nullptr;
IPlugFrame* g_piFrame = nullptr;
Vst::IComponentHandler* g_piHandler = nullptr;

void Call(const std::string& arg_sName)
{
    g_sCalls += arg_sName + ";";
}

// Records the call and answers whether the test asked it to fail.
bool Fails(const std::string& arg_sName)
{
    // Logged before the comparison, so a call that is made to fail still shows up in the log.
    Call(arg_sName);
    return g_sFailAt == arg_sName;
}

// The usual ending of a method that can be made to fail. Work done before it stays done, because
// only the returned result changes.
tresult Answer(const std::string& arg_sName)
{
    return Fails(arg_sName) ? kResultFalse : kResultOk;
}

const TUID kComponentIds[3] = {NORVANE_VST3_TUID(0x4E525631, 0x00000001, 0x00000000, 0x00000001),
                               NORVANE_VST3_TUID(0x4E525631, 0x00000001, 0x00000000, 0x00000002),
                               NORVANE_VST3_TUID(0x4E525631, 0x00000001, 0x00000000, 0x00000003)};
// This id must be the one in the class table and the one getControllerClassId hands out; the host
// joins a component to its controller through it.
const TUID kControllerId = NORVANE_VST3_TUID(0x4E525631, 0x00000002, 0x00000000, 0x00000001);
const char* const kClassNames[3] = {"Alpha", "Beta", "Gamma"};

// Ids are deliberately unlike the indices in the table below: kMix is 200 but sits at index 3 or
// 4. Code that mixes up index and id therefore gets a wrong answer at once.
enum : Vst::ParamID
{
    kGain = 100,
    kMix = 200,
    kMeter = 300,
    kHidden = 400,
    kProgram = 500,
    // With the 130 controller numbers of VST 3, sixteen channels take the ids 10000 to 12079, well
    // below kFirstExtra.
    kFirstController = 10000,   // + channel * kCountCtrlNumber + controller number
    // The whole index is added, not its distance from the last true parameter: index 4 gives id
    // 100004.
    kFirstExtra = 100000,       // + index: the parameters past the true ones, when asked to answer
};

// One row of the parameter table. The position of the row is the index the host asks for, so
// moving a row renumbers parameters but keeps their ids.
struct PARAMENTRY
{
    Vst::ParamID nId;
    const wchar_t* pszTitle;
    const wchar_t* pszUnits;
    int32 nFlags;
};
#if NORVANE_VST3_TEST_CLASSES == 5
// The mapping set has five rows, with the program parameter at index 1 and mix last. The generated
// controller parameters follow these rows, so a new row moves the index of each of them while
// their ids stay.
const PARAMENTRY kParams[] = {
    {kGain, L"Gain", L"dB", Vst::ParameterInfo::kCanAutomate},
    {kProgram, L"Program", L"",
     Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsList | Vst::ParameterInfo::kIsProgramChange},
    {kMeter, L"Meter", L"", Vst::ParameterInfo::kIsReadOnly},
    {kHidden, L"Hidden", L"", 0},
    {kMix, L"Mix", L"%", Vst::ParameterInfo::kCanAutomate}};
// One parameter for each controller number on each of 16 channels: 16 * 130 = 2080.
constexpr int32 kControllerParams = 16 * Vst::kCountCtrlNumber;
#else
// The two automatable rows are at indices 0 and 3, with the read-only one and the one without
// flags between them. The nth automatable parameter is thus not the parameter of index n.
const PARAMENTRY kParams[] = {{kGain, L"Gain", L"dB", Vst::ParameterInfo::kCanAutomate},
                              {kMeter, L"Meter", L"", Vst::ParameterInfo::kIsReadOnly},
                              {kHidden, L"Hidden", L"", 0},
                              {kMix, L"Mix", L"%", Vst::ParameterInfo::kCanAutomate}};
constexpr int32 kControllerParams = 0;
#endif
// The honest count: 5 + 2080 = 2085 in the mapping set, 4 in the others. getParameterInfo also
// uses it as the border between true and extra parameters.
constexpr int32 kTrueParams = static_cast<int32>(sizeof(kParams) / sizeof(kParams[0])) + kControllerParams;

// Copies unit by unit into the 128-unit text of the interface, which works because wchar_t has 16
// bits on Windows.
void CopyText(Vst::String128 arg_szTo, const wchar_t* arg_pszFrom)
{
    size_t i = 0;
    // Stops at 127 units so that the terminator below still fits at index 127; longer text is cut.
    for (; arg_pszFrom[i] && i < 127; ++i)
        arg_szTo[i] = arg_pszFrom[i];
    arg_szTo[i] = 0;
}

// Answers the interfaces listed, adding a reference; everything else kNoInterface.
#define QUERY_BEGIN                                                                                                    \
    if (!arg_ppObject)                                                                                                 \
        return kInvalidArgument;                                                                                       \
    *arg_ppObject = nullptr;
// The second argument names the base whose pointer is handed out. A class with several interface
// bases holds FUnknown more than once, so a plain cast would be ambiguous. FUnknown must go
// through the same base each time, since callers compare FUnknown pointers to tell objects apart.
#define QUERY(arg_type, arg_cast)                                                                                      \
    if (IidEqual(arg_iid, arg_type::iid))                                                                              \
    {                                                                                                                  \
        *arg_ppObject = static_cast<arg_cast*>(this);                                                                  \
        addRef();                                                                                                      \
        return kResultOk;                                                                                              \
    }
// The count starts at 1, which is the creator's own reference: whoever calls new must either pass
// it on or release it. The count is copied to a local before the delete, because the member is
// gone afterwards. A class that others derive from needs a virtual destructor for the delete to be
// right.
#define COUNTING                                                                                                       \
    std::atomic<uint32> _nRefs{1};                                                                                     \
    uint32 addRef() override                                                                                           \
    {                                                                                                                  \
        return ++_nRefs;                                                                                               \
    }                                                                                                                  \
    uint32 release() override                                                                                          \
    {                                                                                                                  \
        const uint32 nCount = --_nRefs;                                                                                \
        if (nCount == 0)                                                                                               \
            delete this;                                                                                               \
        return nCount;                                                                                                 \
    }

// ------------------------------------------------------------------ view
HINSTANCE ModuleInstance()
{
    HMODULE hModule = nullptr;
    // An address inside this function lies in this DLL, so the handle is the module's own and not
    // that of the host's executable. The flag for the unchanged count means there is nothing to
    // free, and the DLL can still be unloaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &hModule);
    return hModule;
}

// Draws the child window in two solid colours, a blue ground with a yellow bar, and leaves
// messages other than WM_PAINT to Windows.
LRESULT CALLBACK ChildProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage == WM_PAINT)
    {
        PAINTSTRUCT sPaint;
        // BeginPaint also marks the window as up to date. Without it Windows would keep sending
        // WM_PAINT.
        HDC hdc = BeginPaint(arg_hwnd, &sPaint);
        RECT rc;
        GetClientRect(arg_hwnd, &rc);
        HBRUSH hBrush = CreateSolidBrush(RGB(40, 120, 200));
        FillRect(hdc, &rc, hBrush);
        DeleteObject(hBrush);
        // In the 320 by 200 window the bar covers x 20 to 299 and y 20 to 59. Its right edge
        // follows the window's width, its height is fixed at 40.
        RECT rcInner = {rc.left + 20, rc.top + 20, rc.right - 20, rc.top + 60};
        hBrush = CreateSolidBrush(RGB(250, 200, 40));
        FillRect(hdc, &rcInner, hBrush);
        DeleteObject(hBrush);
        EndPaint(arg_hwnd, &sPaint);
        return 0;
    }
    return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}

class TestView final : public IPlugView
{
public:
    COUNTING
    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        QUERY_BEGIN
        QUERY(FUnknown, IPlugView)
        QUERY(IPlugView, IPlugView)
        return kNoInterface;
    }
    tresult isPlatformTypeSupported(FIDString arg_type) override
    {
        // Only a window handle is accepted as parent, since attached makes a plain Win32 child.
        return std::strcmp(arg_type, kPlatformTypeHWND) == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void* arg_pParent, FIDString arg_type) override
    {
        // The test for failure comes first, so the call is logged even when the platform type is
        // wrong. In both cases no window is made.
        if (Fails("view.attached") || std::strcmp(arg_type, kPlatformTypeHWND) != 0)
            return kResultFalse;
        WNDCLASSW sClass = {};
        sClass.lpfnWndProc = ChildProc;
        // The class belongs to this DLL, not to the executable; removed has to give the same
        // instance to unregister it.
        sClass.hInstance = ModuleInstance();
        sClass.lpszClassName = L"Vst3TestModuleView";
        // The result is not looked at: if the class is still registered from another view, this
        // call fails and the window is made from the existing class.
        RegisterClassW(&sClass);
        // The parent is the host's window. The size must match getSize, from which the host learns
        // how much room to make.
        g_hwndView = CreateWindowExW(0, L"Vst3TestModuleView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 320, 200,
                                     static_cast<HWND>(arg_pParent), nullptr, ModuleInstance(), nullptr);
        // From here on Vst3TestResize has a view to name; before attached it would pass a null
        // view.
        g_piView = this;
        return g_hwndView ? kResultOk : kResultFalse;
    }
    tresult removed() override
    {
        Call("view.removed");
        // The handle is null when attached was refused or never called.
        if (g_hwndView)
            DestroyWindow(g_hwndView);
        g_hwndView = nullptr;
        g_piView = nullptr;
        // This must follow DestroyWindow, as a class with a window left cannot be unregistered.
        // Windows does not drop a DLL's window classes when the DLL is unloaded, so a class left
        // behind would point at a window procedure that is no longer there.
        UnregisterClassW(L"Vst3TestModuleView", ModuleInstance());
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult getSize(ViewRect* arg_psSize) override
    {
        if (!arg_psSize)
            return kInvalidArgument;
        *arg_psSize = ViewRect{0, 0, 320, 200};
        return kResultOk;
    }
    // The new size is accepted but the child window is not moved or resized; it stays at 320 by
    // 200.
    tresult onSize(ViewRect*) override { return kResultOk; }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* arg_piFrame) override
    {
        // Setting and clearing the frame get different names in the log, so a test can check that
        // the host clears it and at which point.
        Call(arg_piFrame ? "view.setFrame" : "view.setFrame(null)");
        // Kept without a reference. The frame has to outlive its use by Vst3TestResize, or be
        // cleared with a null first.
        g_piFrame = arg_piFrame;
        return kResultOk;
    }
    // This answers whether the user may resize the view. It does not stop Vst3TestResize from
    // asking the frame for another size.
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }
};

// ------------------------------------------------------------------ controller
class TestController;
// Set by initialize and cleared by terminate, without a reference. Vst3TestEdit and
// Vst3TestControllerSet work on this controller.
TestController* g_pController = nullptr;   // the one initialised last

// The edit side. It holds the gain and mix the host sees, and takes the gain from the component's
// state. IMidiMapping is implemented in every class set but answered by queryInterface only in set
// 5, so elsewhere the host finds no mapping.
class TestController final : public Vst::IEditController, public Vst::IConnectionPoint, public Vst::IMidiMapping
{
public:
    COUNTING
    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        QUERY_BEGIN
        QUERY(FUnknown, Vst::IEditController)
        QUERY(IPluginBase, Vst::IEditController)
        QUERY(Vst::IEditController, Vst::IEditController)
        QUERY(Vst::IConnectionPoint, Vst::IConnectionPoint)
#if NORVANE_VST3_TEST_CLASSES == 5
        QUERY(Vst::IMidiMapping, Vst::IMidiMapping)
#endif
        return kNoInterface;
    }
    // Controller 7 of channel 1 moves the gain; every other controller its own hidden parameter.
    tresult getMidiControllerAssignment(int32 arg_nBus, int16 arg_nChannel, Vst::CtrlNumber arg_nController,
                                        Vst::ParamID& arg_rnId) override
    {
        // Counted before the range check, so refused questions count too.
        ++g_sRecord.nMappingCalls;
        // There is one event bus, number 0, and channels are counted from 0 to 15.
        if (arg_nBus != 0 || arg_nChannel < 0 || arg_nChannel >= 16 || arg_nController < 0 ||
            arg_nController >= Vst::kCountCtrlNumber)
            return kResultFalse;
        // Which controller drives the gain is read from the record on each call, so a test can
        // change it and have the host ask again. Other pairs get a computed id: channel index 1
        // with controller 10 gives 10000 + 130 + 10 = 10140, the same id getParameterInfo reports
        // for that pair.
        arg_rnId = arg_nChannel == 0 && arg_nController == g_sRecord.nGainController
                       ? Vst::ParamID(kGain)
                       : Vst::ParamID(kFirstController + arg_nChannel * Vst::kCountCtrlNumber + arg_nController);
        return kResultOk;
    }
    tresult initialize(FUnknown* arg_piContext) override
    {
        // Stays null when there is no context, and terminate checks for that. A successful query
        // adds a reference, which terminate gives back.
        _piHost = nullptr;
        if (arg_piContext)
            arg_piContext->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&_piHost));
        g_pController = this;
        return Answer("ctrl.initialize");
    }
    // The controller's values change behind the host's back (its own program list, say).
    void ValueSet(Vst::ParamID arg_nId, double arg_fValue)
    {
        // Ids other than gain and mix are ignored. Nothing is logged and the host is not told;
        // telling it is up to the caller.
        if (arg_nId == kGain)
            _afValues[0] = arg_fValue;
        else if (arg_nId == kMix)
            _afValues[1] = arg_fValue;
    }
    tresult terminate() override
    {
        Call("ctrl.terminate");
        // Another controller may have been initialised since; its pointer must survive the end of
        // this one.
        if (g_pController == this)
            g_pController = nullptr;
        if (_piHost)
            _piHost->release();
        _piHost = nullptr;
        // After this Vst3TestEdit and Vst3TestRestart answer kInternalError and no longer call a
        // handler the host may have destroyed.
        g_piHandler = nullptr;
        return kResultOk;
    }
    tresult setComponentState(IBStream* arg_piState) override
    {
        // More room than the 12 bytes of the component's own state, so a stream with extra bytes
        // shows up in the count, up to 64.
        char acBytes[64];
        int32 nRead = 0;
        arg_piState->read(acBytes, sizeof(acBytes), &nRead);
        Call("ctrl.setComponentState(" + std::to_string(nRead) + ")");
        // The log entry carries the size but the name to fail does not, unlike the two setState
        // methods. Answer is not used here for that reason.
        if (g_sFailAt == "ctrl.setComponentState")
            return kResultFalse;
        // The state is a four-byte tag and then the gain as a double: 4 + 8 = 12 bytes. A shorter
        // one leaves the gain as it was. The double is copied with memcpy because offset 4 is not
        // aligned for it. Mix is not part of the state and keeps its value.
        if (nRead >= 12)
            std::memcpy(&_afValues[0], acBytes + 4, 8);
        return kResultOk;
    }
    tresult setState(IBStream* arg_piState) override
    {
        char acBytes[64];
        int32 nRead = 0;
        arg_piState->read(acBytes, sizeof(acBytes), &nRead);
        // Only the size is kept; the bytes themselves change nothing in the controller.
        g_sRecord.nControllerStateSize = static_cast<uint32_t>(nRead);
        // The size is part of the name to fail: the state written by getState below comes back as
        // "ctrl.setState(6)".
        return Answer("ctrl.setState(" + std::to_string(nRead) + ")");
    }
    tresult getState(IBStream* arg_piState) override
    {
        Call("ctrl.getState");
        // Answers success with nothing written, so the host has to cope with a controller state of
        // zero bytes.
        if (g_sRecord.bEmptyControllerState)
            return kResultOk;
        // Six bytes, against the component's twelve: the size alone tells a test which of the two
        // states arrived.
        char acBytes[6] = {'C', 'T', 'R', 'L', 1, 2};
        return arg_piState->write(acBytes, sizeof(acBytes), nullptr);
    }
    int32 getParameterCount() override
    {
        Call("ctrl.getParameterCount");
        // Zero in the record means the true count; another value is reported as it stands.
        return g_sRecord.nParameterCount ? g_sRecord.nParameterCount : kTrueParams;
    }
    tresult getParameterInfo(int32 arg_nIndex, Vst::ParameterInfo& arg_rsInfo) override
    {
        // Counts refused indices as well, so a test can see how far the host went with a false
        // count.
        ++g_sRecord.nParameterInfoCalls;
        constexpr int32 kTable = static_cast<int32>(sizeof(kParams) / sizeof(kParams[0]));
        // A false count alone does not make the extra parameters answer: past the true ones the
        // host gets kInvalidArgument unless bEveryParameter is set. Negative indices are refused
        // in both cases.
        if (arg_nIndex < 0 || (arg_nIndex >= kTrueParams && !g_sRecord.bEveryParameter))
            return kInvalidArgument;
        // The caller's structure may hold the previous parameter; fields not set below must not
        // carry over from it.
        arg_rsInfo = Vst::ParameterInfo{};
        if (arg_nIndex < kTable)
        {
            arg_rsInfo.id = kParams[arg_nIndex].nId;
            CopyText(arg_rsInfo.title, kParams[arg_nIndex].pszTitle);
            CopyText(arg_rsInfo.units, kParams[arg_nIndex].pszUnits);
            arg_rsInfo.flags = kParams[arg_nIndex].nFlags;
        }
        else if (arg_nIndex < kTrueParams)
        {
            // What is left is channel * kCountCtrlNumber + controller, the same sum the mapping
            // uses. In set 5 index 145 gives 140, hence id 10140 and the title "Ctrl 1|10".
            const int32 nController = arg_nIndex - kTable;
            arg_rsInfo.id = kFirstController + static_cast<Vst::ParamID>(nController);
            wchar_t szTitle[32];
            std::swprintf(szTitle, 32, L"Ctrl %d|%d", nController / Vst::kCountCtrlNumber,
                          nController % Vst::kCountCtrlNumber);
            CopyText(arg_rsInfo.title, szTitle);
            arg_rsInfo.flags = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsHidden;
        }
        else
        {
            // Index and id stay tied, so extra parameters get distinct ids. In a set with four
            // true parameters the first extra one is index 4, id 100004, title "P4".
            arg_rsInfo.id = kFirstExtra + static_cast<Vst::ParamID>(arg_nIndex);
            wchar_t szTitle[32];
            std::swprintf(szTitle, 32, L"P%d", arg_nIndex);
            CopyText(arg_rsInfo.title, szTitle);
            arg_rsInfo.flags = Vst::ParameterInfo::kCanAutomate;
        }
        return kResultOk;
    }
    tresult getParamStringByValue(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue, Vst::String128 arg_szText) override
    {
        wchar_t szText[64];
        // The text repeats both arguments, so a test can tell from it what the host asked: gain at
        // 0.5 reads "100=0.50".
        std::swprintf(szText, 64, L"%u=%.2f", arg_nId, arg_fValue);
        CopyText(arg_szText, szText);
        return kResultOk;
    }
    tresult getParamValueByString(Vst::ParamID, TChar*, Vst::ParamValue&) override
    {
        return kNotImplemented;
    }
    Vst::ParamValue normalizedParamToPlain(Vst::ParamID, Vst::ParamValue arg_fValue) override
    {
        // Plain and normalised values are the same here, in both directions.
        return arg_fValue;
    }
    Vst::ParamValue plainParamToNormalized(Vst::ParamID, Vst::ParamValue arg_fValue) override
    {
        return arg_fValue;
    }
    Vst::ParamValue getParamNormalized(Vst::ParamID arg_nId) override
    {
        switch (arg_nId)
        {
        case kGain: return _afValues[0];
        case kMix: return _afValues[1];
        // The meter lives in the record, not in the controller, so a test can read directly what
        // the host passed on from the processor.
        case kMeter: return g_sRecord.fControllerMeter;
        default: return 0.0;
        }
    }
    tresult setParamNormalized(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue) override
    {
        // The log names the parameter but not the value: a change of gain reads
        // "ctrl.setParamNormalized(100);". The value is read back through getParamNormalized.
        Call("ctrl.setParamNormalized(" + std::to_string(arg_nId) + ")");
        if (arg_nId == kGain)
            _afValues[0] = arg_fValue;
        else if (arg_nId == kMix)
            _afValues[1] = arg_fValue;
        else if (arg_nId == kMeter)
            g_sRecord.fControllerMeter = arg_fValue;
        // Ids without a stored value are accepted as well; they only leave their trace in the log.
        return kResultOk;
    }
    tresult setComponentHandler(Vst::IComponentHandler* arg_piHandler) override
    {
        // Kept without a reference, and kept even if the call is then made to fail.
        g_piHandler = arg_piHandler;
        return Answer("setComponentHandler");
    }
    IPlugView* createView(FIDString arg_name) override
    {
        // The view's name is part of the name to fail, as in "createView(editor)".
        if (Fails(std::string("createView(") + (arg_name ? arg_name : "null") + ")"))
            return nullptr;
        // The new view's first reference goes to the caller, who has to release it; the controller
        // keeps no pointer to it.
        return std::strcmp(arg_name, Vst::ViewType::kEditor) == 0 ? new TestView() : nullptr;
    }

    tresult connect(Vst::IConnectionPoint* arg_piOther) override
    {
        _piPeer = arg_piOther;
        return Answer("ctrl.connect");
    }
    tresult disconnect(Vst::IConnectionPoint*) override
    {
        Call("ctrl.disconnect");
        _piPeer = nullptr;
        return kResultOk;
    }
    tresult notify(Vst::IMessage* arg_piMessage) override
    {
        // Stays 0 if the message has no integer named "value".
        int64 nValue = 0;
        arg_piMessage->getAttributes()->getInt("value", nValue);
        // The component's greeting arrives here as "ctrl.notify(hello,7);", which shows that the
        // message, its id and its attribute came through the host whole.
        Call(std::string("ctrl.notify(") + arg_piMessage->getMessageID() + "," + std::to_string(nValue) + ")");
        return kResultOk;
    }

private:
    Vst::IHostApplication* _piHost = nullptr;
    Vst::IConnectionPoint* _piPeer = nullptr;
    // Gain at index 0, mix at index 1. The gain starts at 0.5 like the component's _fGain, so both
    // sides agree before a state has been passed.
    double _afValues[2] = {0.5, 1.0};
};

// ------------------------------------------------------------------ component
class TestComponent : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IConnectionPoint
{
public:
    // The name serves to tell components apart in the log: initialize reports
    // "comp.initialize(Alpha)" for the class of that name.
    explicit TestComponent(const char* arg_pszName) : _sName(arg_pszName) {}
    // release deletes through this class, and the object may be a TestSingle. Its destructor must
    // run too, or the controller inside it would leak.
    virtual ~TestComponent() = default;

    COUNTING
    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        QUERY_BEGIN
        QUERY(FUnknown, Vst::IComponent)
        QUERY(IPluginBase, Vst::IComponent)
        QUERY(Vst::IComponent, Vst::IComponent)
        QUERY(Vst::IAudioProcessor, Vst::IAudioProcessor)
        QUERY(Vst::IConnectionPoint, Vst::IConnectionPoint)
        return kNoInterface;
    }
    tresult initialize(FUnknown* arg_piContext) override
    {
        // Besides being released in terminate, the host pointer is what connect needs to have a
        // message made.
        _piHost = nullptr;
        if (arg_piContext)
            arg_piContext->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&_piHost));
        return Answer("comp.initialize(" + _sName + ")");
    }
    tresult terminate() override
    {
        Call("comp.terminate");
        if (_piHost)
            _piHost->release();
        _piHost = nullptr;
        return kResultOk;
    }
    tresult getControllerClassId(TUID arg_classId) override
    {
        Call("comp.getControllerClassId");
        // The same id in each class set. In set 4 the factory has no such class and createInstance
        // would refuse it; there the host finds the controller by asking the component itself for
        // IEditController.
        std::memcpy(arg_classId, kControllerId, sizeof(TUID));
        return kResultOk;
    }
    tresult setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 getBusCount(Vst::MediaType arg_nType, Vst::BusDirection arg_nDirection) override
    {
        // One event input and no event output, whatever the record says; false counts apply to
        // audio buses.
        if (arg_nType == Vst::MediaTypes::kEvent)
            return arg_nDirection == Vst::BusDirections::kInput ? 1 : 0;
#if NORVANE_VST3_TEST_CLASSES == 4 || NORVANE_VST3_TEST_CLASSES == 6
        // An instrument-like class: outputs only.
        if (arg_nDirection == Vst::BusDirections::kInput)
            return 0;
#endif
        // One false count serves both directions. In the sets without audio inputs the inputs have
        // already answered 0 above.
        return g_sRecord.nBusCount ? g_sRecord.nBusCount : 3;
    }
    // Inputs: an auxiliary mono bus, then two main stereo buses; outputs: a main stereo bus, then an
    // auxiliary mono bus and a main one of four channels.
    tresult getBusInfo(Vst::MediaType arg_nType, Vst::BusDirection arg_nDirection, int32 arg_nIndex,
                       Vst::BusInfo& arg_rsBus) override
    {
        // The count covers the extra buses, which do not appear in the log.
        ++g_sRecord.nBusInfoCalls;
        // This comes before the call is logged, so a host that walks through a huge false count
        // does not swell the log by an entry per bus.
        if (arg_nIndex >= 3 || g_sRecord.bAuxBusesOnly)
        {
            // Past the true buses (a lying count), or every bus: auxiliary and mono.
            arg_rsBus.mediaType = arg_nType;
            arg_rsBus.direction = arg_nDirection;
            arg_rsBus.channelCount = 1;
            arg_rsBus.busType = Vst::BusTypes::kAux;
            return arg_nIndex >= 0 ? kResultOk : kInvalidArgument;
        }
        // Media type, direction and index make up the name: the first audio output is
        // "getBusInfo(0,1,0)" and the event input "getBusInfo(1,0,0)".
        if (Fails("getBusInfo(" + std::to_string(arg_nType) + "," + std::to_string(arg_nDirection) + "," +
                  std::to_string(arg_nIndex) + ")"))
            return kResultFalse;
        arg_rsBus.mediaType = arg_nType;
        arg_rsBus.direction = arg_nDirection;
        if (arg_nType == Vst::MediaTypes::kEvent)
        {
            // One channel for each of the 16 MIDI channels.
            arg_rsBus.channelCount = 16;
            arg_rsBus.busType = Vst::BusTypes::kMain;
            return kResultOk;
        }
        // Each row is channel count, then bus type. The first input is auxiliary, so a host that
        // takes bus 0 for the main input picks the mono one; the first main input is at index 1.
        static const int32 s_anInputs[3][2] = {
            {1, Vst::BusTypes::kAux}, {2, Vst::BusTypes::kMain}, {2, Vst::BusTypes::kMain}};
        static const int32 s_anOutputs[3][2] = {
            {2, Vst::BusTypes::kMain}, {1, Vst::BusTypes::kAux}, {4, Vst::BusTypes::kMain}};
        const int32(*panBuses)[2] = arg_nDirection == Vst::BusDirections::kInput ? s_anInputs : s_anOutputs;
        arg_rsBus.channelCount = panBuses[arg_nIndex][0];
        arg_rsBus.busType = panBuses[arg_nIndex][1];
        // Index 0 holds the false count for inputs, index 1 for outputs, and 0 means the truth. It
        // replaces the count of main buses only: with 6 for the outputs, the three report 6, 1 and
        // 6 channels.
        const int32 nLie = g_sRecord.anChannelCount[arg_nDirection == Vst::BusDirections::kInput ? 0 : 1];
        if (nLie && arg_rsBus.busType == Vst::BusTypes::kMain)
            arg_rsBus.channelCount = nLie;
        return kResultOk;
    }
    tresult getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override
    {
        return kNotImplemented;
    }
    tresult activateBus(Vst::MediaType arg_nType, Vst::BusDirection arg_nDirection, int32 arg_nIndex,
                        TBool arg_bState) override
    {
        // The state is part of the name, so a test can fail the switching on of one bus, say
        // "activateBus(0,1,0,1)", and still let it be switched off.
        return Answer("activateBus(" + std::to_string(arg_nType) + "," + std::to_string(arg_nDirection) + "," +
                      std::to_string(arg_nIndex) + "," + std::to_string(arg_bState) + ")");
    }
    tresult setActive(TBool arg_bState) override
    {
        return Answer("setActive(" + std::to_string(arg_bState) + ")");
    }
    tresult setState(IBStream* arg_piState) override
    {
        char acBytes[64];
        int32 nRead = 0;
        arg_piState->read(acBytes, sizeof(acBytes), &nRead);
        g_sRecord.nComponentStateSize = static_cast<uint32_t>(nRead);
        // The same layout as in getState: the gain follows the four-byte tag. It is taken over
        // before the answer, so it changes even when the call is made to fail.
        if (nRead >= 12)
            std::memcpy(&_fGain, acBytes + 4, 8);
        // Tries to write into the stream the host gave for reading and records the answer. The
        // seek is needed because the read moved the position. The gain has been copied by then, so
        // the scribble cannot change it.
        if (g_sRecord.bWriteIntoState)
        {
            char acScribble[4] = {'X', 'X', 'X', 'X'};
            arg_piState->seek(0, IBStream::kIBSeekSet, nullptr);
            g_sRecord.nWriteIntoAnswer = arg_piState->write(acScribble, sizeof(acScribble), nullptr);
        }
        return Answer("comp.setState(" + std::to_string(nRead) + ")");
    }
    tresult getState(IBStream* arg_piState) override
    {
        if (Fails("comp.getState"))
            return kResultFalse;
        // The tag fills the first four bytes; the gain goes into the other eight.
        char acBytes[12] = {'C', 'O', 'M', 'P'};
        std::memcpy(acBytes + 4, &_fGain, 8);
        // Puts the stream at a position the test chose and writes one byte there, to see how the
        // host's stream takes a gap or an absurd offset. The real state is then written from
        // wherever the stream stands: if a seek to 100 succeeds, it begins at 101.
        if (g_sRecord.nStateSeek)
        {
            g_sRecord.nSeekAnswer = arg_piState->seek(g_sRecord.nStateSeek, IBStream::kIBSeekSet, nullptr);
            arg_piState->write(acBytes, 1, nullptr);
        }
        return arg_piState->write(acBytes, sizeof(acBytes), nullptr);
    }

    tresult setBusArrangements(Vst::SpeakerArrangement*, int32, Vst::SpeakerArrangement*, int32) override
    {
        // The host cannot choose an arrangement and has to work with the channel counts from
        // getBusInfo.
        return kResultFalse;
    }
    tresult getBusArrangement(Vst::BusDirection, int32, Vst::SpeakerArrangement&) override
    {
        return kResultFalse;
    }
    tresult canProcessSampleSize(int32 arg_nSize) override
    {
        // process reads and writes the 32-bit buffers without looking at the sample size, so
        // 64-bit samples must be refused here.
        return arg_nSize == Vst::SymbolicSampleSizes::kSample32 ? kResultOk : kResultFalse;
    }
    uint32 getLatencySamples() override
    {
        return 0;
    }
    tresult setupProcessing(Vst::ProcessSetup& arg_rsSetup) override
    {
        // The record keeps the exact rate; the name below cuts it to whole hertz, as in
        // "setupProcessing(44100,512)".
        g_sRecord.fSetupRate = arg_rsSetup.sampleRate;
        return Answer("setupProcessing(" + std::to_string(static_cast<int>(arg_rsSetup.sampleRate)) + "," +
                      std::to_string(arg_rsSetup.maxSamplesPerBlock) + ")");
    }
    tresult setProcessing(TBool arg_bState) override
    {
        return Answer("setProcessing(" + std::to_string(arg_bState) + ")");
    }
    // Gain times input into the main outputs; the meter value goes back through the output changes.
    // Nothing here allocates: the host's block is recorded into the fixed record.
    tresult process(Vst::ProcessData& arg_rsData) override
    {
        VST3TESTRECORD& r = g_sRecord;
        // fetch_add gives the number of calls already inside. Anything but 0 means two process
        // calls overlap, and as the counter is static that includes calls on two different
        // instances.
        if (s_nInProcess.fetch_add(1) != 0)
            ++r.nOverlaps;
        // Atomic because the test may read it from another thread while the audio runs. It goes up
        // before the pause, so a test can wait for it and then act while a call is known to be
        // inside.
        __atomic_add_fetch(&r.nProcessEntries, 1, __ATOMIC_SEQ_CST);
        // The pause holds the call open for a chosen time, which makes an overlap easy to provoke.
        if (const uint32_t nPauseMs = __atomic_load_n(&r.nProcessPauseMs, __ATOMIC_SEQ_CST))
            Sleep(nPauseMs);
        const tresult nResult = _Process(arg_rsData);
        // Must follow the whole of _Process, as the overlap check covers the time between the two
        // counter steps.
        s_nInProcess.fetch_sub(1);
        return nResult;
    }
    tresult _Process(Vst::ProcessData& arg_rsData)
    {
        VST3TESTRECORD& r = g_sRecord;
        // Raised first, so the points recorded below carry the number of their block, counted from
        // 1 after a reset.
        ++r.nBlocks;
        r.nNumInputs = arg_rsData.numInputs;
        // -1 stands for no bus at all, which differs from a bus with 0 channels. Only the first
        // bus of each direction is recorded.
        r.nInputChannels = arg_rsData.numInputs > 0 ? arg_rsData.inputs[0].numChannels : -1;
        r.nOutputChannels = arg_rsData.numOutputs > 0 ? arg_rsData.outputs[0].numChannels : -1;
        r.nSamples = arg_rsData.numSamples;
        // Without a context the record keeps that of an earlier block.
        if (arg_rsData.processContext)
            r.sContext = *arg_rsData.processContext;
        // -1 means the host passed no event list, 0 an empty one.
        r.nEvents = -1;
        if (arg_rsData.inputEvents)
        {
            r.nEvents = arg_rsData.inputEvents->getEventCount();
            // At most 130 events are stored, while nEvents keeps the full count.
            for (int32 i = 0; i < r.nEvents && i < 130; ++i)
                arg_rsData.inputEvents->getEvent(i, r.asEvents[i]);
        }
        if (arg_rsData.numSamples == 0)
            ++r.nFlushes;
        r.nInQueues = 0;
        if (Vst::IParameterChanges* piChanges = arg_rsData.inputParameterChanges)
        {
            r.nInQueues = piChanges->getParameterCount();
            for (int32 i = 0; i < r.nInQueues; ++i)
            {
                Vst::IParamValueQueue* piQueue = piChanges->getParameterData(i);
                const uint32 nId = piQueue->getParameterId();
                int32 nOffset = 0;
                // After the loop this holds the last point of the queue, the value that is
                // recorded for the block and used as gain.
                double fValue = 0;
                for (int32 nPoint = 0; nPoint < piQueue->getPointCount(); ++nPoint)
                {
                    piQueue->getPoint(nPoint, nOffset, fValue);
                    // Points gather over blocks until the next reset. nPoints goes on counting
                    // when the array is full, so a test can tell that some were not stored.
                    if (r.nPoints < sizeof(r.asPoints) / sizeof(r.asPoints[0]))
                        r.asPoints[r.nPoints] = VST3TESTPOINT{r.nBlocks, nId, nOffset, fValue};
                    ++r.nPoints;
                }
                // Only the first eight queues are listed by id and value; nInQueues has the full
                // number.
                if (i < 8)
                {
                    r.anInIds[i] = nId;
                    r.afInValues[i] = fValue;
                }
                // The last point sets the gain for the whole block, with no ramp: points of 0.2 at
                // sample 0 and 0.8 at sample 256 give 0.8 from the first sample. With
                // bChangesNeedFrames set, a block of no samples is recorded but does not move the
                // gain, like a plug-in that takes changes only with audio.
                if (nId == kGain && (arg_rsData.numSamples > 0 || !r.bChangesNeedFrames))
                    _fGain = fValue;
            }
        }
        // A negative meter value in the record switches the meter off.
        if (r.fMeter >= 0.0 && arg_rsData.outputParameterChanges)
        {
            int32 nIndex = 0;
            const Vst::ParamID nId = kMeter;
            // The host may return no queue; the meter is then left out for this block.
            if (Vst::IParamValueQueue* piQueue = arg_rsData.outputParameterChanges->addParameterData(nId, nIndex))
                piQueue->addPoint(0, r.fMeter, nIndex);
        }
        // A parameter flush carries no buses.
        if (arg_rsData.numOutputs < 1 || !arg_rsData.outputs)
            return kResultOk;
        const float fGain = static_cast<float>(_fGain);
        const int32 nIn = arg_rsData.numInputs > 0 ? arg_rsData.inputs[0].numChannels : 0;
        for (int32 c = 0; c < arg_rsData.outputs[0].numChannels; ++c)
        {
            float* pfOut = arg_rsData.outputs[0].channelBuffers32[c];
            // Output channels beyond the input's get silence: a mono input with a stereo output
            // leaves the second channel at 0.
            const float* pfIn = c < nIn ? arg_rsData.inputs[0].channelBuffers32[c] : nullptr;
            // Each sample is read before its place is written, so a channel may use the same
            // buffer for input and output.
            for (int32 n = 0; n < arg_rsData.numSamples; ++n)
                pfOut[n] = pfIn ? pfIn[n] * fGain : 0.0f;
        }
#if NORVANE_VST3_TEST_CLASSES == 6
        // Runs last because it replaces the silence written above on the first output bus.
        _PlayNotes(arg_rsData);
#endif
        return kResultOk;
    }
    // The notes of the block switch the level on and off at their sample offsets.
    void _PlayNotes(Vst::ProcessData& arg_rsData)
    {
        const int32 nEvents = arg_rsData.inputEvents ? arg_rsData.inputEvents->getEventCount() : 0;
        // Moves forward only, so the events must come sorted by sample offset; an early event
        // behind a later one would wait for that one's sample.
        int32 nEvent = 0;
        Vst::Event sEvent = {};
        for (int32 n = 0; n < arg_rsData.numSamples; ++n)
        {
            // Takes the events due at this sample before the sample is written. A note on at 10
            // and a note off at 20 therefore sound on samples 10 to 19.
            while (nEvent < nEvents && arg_rsData.inputEvents->getEvent(nEvent, sEvent) == kResultOk &&
                   sEvent.sampleOffset <= n)
            {
                // A note on with velocity 0 counts as a note off, as in MIDI.
                if (sEvent.type == Vst::Event::kNoteOnEvent && sEvent.noteOn.velocity > 0.0f)
                    ++_nHeld;
                else if (sEvent.type == Vst::Event::kNoteOnEvent || sEvent.type == Vst::Event::kNoteOffEvent)
                    --_nHeld;
                ++nEvent;
            }
            // The count of held notes outlives the block, so a note begun in one block sounds on
            // through the next until its note off.
            for (int32 c = 0; c < arg_rsData.outputs[0].numChannels; ++c)
                arg_rsData.outputs[0].channelBuffers32[c][n] = _nHeld > 0 ? kVst3TestSynthLevel : 0.0f;
        }
    }
    uint32 getTailSamples() override
    {
        return 0;
    }

    // On connecting, the component greets its controller with a message made by the host.
    tresult connect(Vst::IConnectionPoint* arg_piOther) override
    {
        _piPeer = arg_piOther;
        if (Fails("comp.connect"))
            return kResultFalse;
        Vst::IMessage* piMessage = nullptr;
        // createInstance takes its ids as non-const arrays, so the constant id has to be copied
        // first.
        TUID iid;
        std::memcpy(iid, Vst::IMessage::iid, sizeof(iid));
        // Without a host from initialize, or if it cannot make messages, there is no greeting and
        // connecting still succeeds.
        if (_piHost && _piHost->createInstance(iid, iid, reinterpret_cast<void**>(&piMessage)) == kResultOk)
        {
            piMessage->setMessageID("hello");
            piMessage->getAttributes()->setInt("value", 7);
            // The message goes to whatever the host connected, be it the controller or an object
            // of the host's in between. The reference from createInstance is released once notify
            // returns.
            arg_piOther->notify(piMessage);
            piMessage->release();
        }
        return kResultOk;
    }
    tresult disconnect(Vst::IConnectionPoint*) override
    {
        Call("comp.disconnect");
        _piPeer = nullptr;
        return kResultOk;
    }
    tresult notify(Vst::IMessage*) override
    {
        return kResultOk;
    }

private:
    // Shared by all instances, so that process calls on different components are caught
    // overlapping too.
    static std::atomic<int> s_nInProcess;
    std::string _sName;
    Vst::IHostApplication* _piHost = nullptr;
    Vst::IConnectionPoint* _piPeer = nullptr;
    double _fGain = 0.5;
    int32 _nHeld = 0;   // notes held now
};

std::atomic<int> TestComponent::s_nInProcess{0};

// ------------------------------------------------------------------ one object for both sides
// A component that is its own edit controller: the controller calls go to a controller object inside
// it, but the host sees one object, which it must start and end once.
class TestSingle final : public TestComponent, public Vst::IEditController
{
public:
    explicit TestSingle(const char* arg_pszName) : TestComponent(arg_pszName) {}
    // Gives back the one reference held on the controller inside; queryInterface never hands that
    // object out, so this deletes it.
    ~TestSingle() override { _pController->release(); }

    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        // The one interface the base class does not know. FUnknown and the rest still come from
        // the component side, so the host sees a single identity.
        if (arg_ppObject && IidEqual(arg_iid, Vst::IEditController::iid))
        {
            *arg_ppObject = static_cast<Vst::IEditController*>(this);
            addRef();
            return kResultOk;
        }
        return TestComponent::queryInterface(arg_iid, arg_ppObject);
    }
    // IEditController brings its own addRef and release, which the base class does not implement.
    // Sending them to the component's count keeps one lifetime for both sides.
    uint32 addRef() override { return TestComponent::addRef(); }
    uint32 release() override { return TestComponent::release(); }
    tresult initialize(FUnknown* arg_piContext) override
    {
        // The log shows "ctrl.initialize" before "comp.initialize(Single)". The answer is the
        // component's, so that second name is the one to fail in this class set.
        _pController->initialize(arg_piContext);
        return TestComponent::initialize(arg_piContext);
    }
    tresult terminate() override { return TestComponent::terminate(); }

    // The inner controller has its own copy of the gain, apart from the component's. The host must
    // pass the state here for the two to agree, as with separate objects.
    tresult setComponentState(IBStream* arg_piState) override { return _pController->setComponentState(arg_piState); }
    // Both interfaces declare setState and getState with the same signature, so one override
    // serves both. The host gets the component's 12-byte state whichever side it asks.
    tresult setState(IBStream* arg_piState) override { return TestComponent::setState(arg_piState); }
    tresult getState(IBStream* arg_piState) override { return TestComponent::getState(arg_piState); }
    int32 getParameterCount() override { return _pController->getParameterCount(); }
    tresult getParameterInfo(int32 arg_nIndex, Vst::ParameterInfo& arg_rsInfo) override
    {
        return _pController->getParameterInfo(arg_nIndex, arg_rsInfo);
    }
    tresult getParamStringByValue(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue, Vst::String128 arg_szText) override
    {
        return _pController->getParamStringByValue(arg_nId, arg_fValue, arg_szText);
    }
    tresult getParamValueByString(Vst::ParamID arg_nId, TChar* arg_pszText, Vst::ParamValue& arg_rfValue) override
    {
        return _pController->getParamValueByString(arg_nId, arg_pszText, arg_rfValue);
    }
    Vst::ParamValue normalizedParamToPlain(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue) override
    {
        return _pController->normalizedParamToPlain(arg_nId, arg_fValue);
    }
    Vst::ParamValue plainParamToNormalized(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue) override
    {
        return _pController->plainParamToNormalized(arg_nId, arg_fValue);
    }
    Vst::ParamValue getParamNormalized(Vst::ParamID arg_nId) override
    {
        return _pController->getParamNormalized(arg_nId);
    }
    tresult setParamNormalized(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue) override
    {
        return _pController->setParamNormalized(arg_nId, arg_fValue);
    }
    tresult setComponentHandler(Vst::IComponentHandler* arg_piHandler) override
    {
        return _pController->setComponentHandler(arg_piHandler);
    }
    IPlugView* createView(FIDString arg_name) override { return _pController->createView(arg_name); }

private:
    // Created with one reference, which this object owns for as long as it lives.
    TestController* _pController = new TestController();
};

// ------------------------------------------------------------------ factory
struct CLASSENTRY
{
    // Points at one of the constant ids above; compared and copied as 16 raw bytes, not as text.
    const char* pcid;
    const char* pszCategory;
    const char* pszName;
    // createInstance looks only at the sign: a negative value makes a controller, otherwise a
    // component.
    int nComponent;   // index into the component names, -1 for the controller
};

#if NORVANE_VST3_TEST_CLASSES == 3
// The controller stands between the audio classes, so the third audio class has index 3. A host
// that numbers audio classes must skip the controller.
const CLASSENTRY kClasses[] = {{kComponentIds[0], "Audio Module Class", "Alpha", 0},
                               {kComponentIds[1], "Audio Module Class", "Beta", 1},
                               {kControllerId, "Component Controller Class", "Controller", -1},
                               {kComponentIds[2], "Audio Module Class", "Gamma", 2}};
#elif NORVANE_VST3_TEST_CLASSES == 4
// No controller class is listed, as the component answers for both sides.
const CLASSENTRY kClasses[] = {{kComponentIds[0], "Audio Module Class", "Single", 0}};
#elif NORVANE_VST3_TEST_CLASSES == 5
const CLASSENTRY kClasses[] = {{kComponentIds[0], "Audio Module Class", "Test Mapper", 0},
                               {kControllerId, "Component Controller Class", "Test Mapper Controller", -1}};
#elif NORVANE_VST3_TEST_CLASSES == 6
const CLASSENTRY kClasses[] = {{kComponentIds[0], "Audio Module Class", "Test Note Synth", 0},
                               {kControllerId, "Component Controller Class", "Test Note Synth Controller", -1}};
#elif NORVANE_VST3_TEST_CLASSES == 2
const CLASSENTRY kClasses[] = {{kControllerId, "Component Controller Class", "Controller", -1},
                               {kComponentIds[0], "Audio Module Class", "Alpha", 0}};
#else
const CLASSENTRY kClasses[] = {{kComponentIds[0], "Audio Module Class", "Test Gain", 0},
                               {kControllerId, "Component Controller Class", "Test Gain Controller", -1}};
#endif
constexpr int32 kClassCount = static_cast<int32>(sizeof(kClasses) / sizeof(kClasses[0]));

// Lists the classes and makes their objects. It is a static object with no real reference count:
// addRef and release answer 1 and delete nothing, so an extra release by the host does no harm
// here.
class TestFactory : public IPluginFactory2
{
public:
    tresult queryInterface(const TUID arg_iid, void** arg_ppObject) override
    {
        QUERY_BEGIN
        QUERY(FUnknown, IPluginFactory)
        QUERY(IPluginFactory, IPluginFactory)
        QUERY(IPluginFactory2, IPluginFactory2)
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult getFactoryInfo(PFactoryInfo* arg_psInfo) override
    {
        Call("getFactoryInfo");
        *arg_psInfo = PFactoryInfo{};
        std::strcpy(arg_psInfo->vendor, "Norvane Test Works");
        std::strcpy(arg_psInfo->url, "https://norvane.example/test");
        return kResultOk;
    }
    // Zero in the record means the true count. A false count does not bring extra classes into
    // being; nExtraClasses does that.
    int32 countClasses() override { return g_sRecord.nClassCount ? g_sRecord.nClassCount : kClassCount; }
    tresult getClassInfo(int32 arg_nIndex, PClassInfo* arg_psInfo) override
    {
        // Also counts the calls that come through getClassInfo2.
        ++g_sRecord.nClassInfoCalls;
        if (arg_nIndex < 0 || (arg_nIndex >= kClassCount && !g_sRecord.nExtraClasses))
            return kInvalidArgument;
        *arg_psInfo = PClassInfo{};
        arg_psInfo->cardinality = PClassInfo::kManyInstances;
        if (arg_nIndex >= kClassCount)
        {
            // Past the true classes: more of the first audio class under other names.
            std::memcpy(arg_psInfo->cid, kClasses[0].pcid, sizeof(TUID));
            // The name carries the index, as in "Extra 7", while the id is shared. createInstance
            // with that id makes the first class of the table.
            std::snprintf(arg_psInfo->name, sizeof(arg_psInfo->name), "Extra %d", static_cast<int>(arg_nIndex));
            std::snprintf(arg_psInfo->category, sizeof(arg_psInfo->category), "%s", "Audio Module Class");
        }
        else
        {
            std::memcpy(arg_psInfo->cid, kClasses[arg_nIndex].pcid, sizeof(TUID));
            std::snprintf(arg_psInfo->category, sizeof(arg_psInfo->category), "%s", kClasses[arg_nIndex].pszCategory);
            std::snprintf(arg_psInfo->name, sizeof(arg_psInfo->name), "%s", kClasses[arg_nIndex].pszName);
        }
        // The value 2 calls every class a controller, the true ones included, so the host finds no
        // audio class however long it looks.
        if (g_sRecord.nExtraClasses == 2)
            std::snprintf(arg_psInfo->category, sizeof(arg_psInfo->category), "%s", "Component Controller Class");
        return kResultOk;
    }
    tresult getClassInfo2(int32 arg_nIndex, PClassInfo2* arg_psInfo) override
    {
        Call("getClassInfo2(" + std::to_string(arg_nIndex) + ")");
        PClassInfo sInfo;
        // Built on getClassInfo so that both calls tell the same story about extra classes and
        // false categories.
        if (getClassInfo(arg_nIndex, &sInfo) != kResultOk)
            return kInvalidArgument;
        *arg_psInfo = PClassInfo2{};
        std::memcpy(arg_psInfo->cid, sInfo.cid, sizeof(TUID));
        std::memcpy(arg_psInfo->category, sInfo.category, sizeof(sInfo.category));
        std::memcpy(arg_psInfo->name, sInfo.name, sizeof(sInfo.name));
#if NORVANE_VST3_TEST_CLASSES == 6
        std::strcpy(arg_psInfo->subCategories, "Instrument");
#else
        // "Fx" is listed twice, so the host meets a repeated subcategory.
        std::strcpy(arg_psInfo->subCategories, "Fx|Dynamics|Fx|EQ");
#endif
        return kResultOk;
    }
    tresult createInstance(FIDString arg_cid, FIDString arg_iid, void** arg_ppObject) override
    {
        *arg_ppObject = nullptr;
        for (const CLASSENTRY& rClass : kClasses)
        {
            // The id comes in as a string pointer but holds 16 raw bytes that may include zeros,
            // so it must not be compared as text.
            if (!IidEqual(arg_cid, rClass.pcid))
                continue;
            if (rClass.nComponent < 0)
            {
                // A fixed name, whatever the table calls the controller, so a test fails it the
                // same way in each class set that lists one.
                if (Fails("createInstance(Controller)"))
                    return kResultFalse;
                TestController* pController = new TestController();
                // The query adds the caller's reference and the release below drops the creator's.
                // If the interface is unknown, that release deletes the object and the caller is
                // left with null.
                const tresult nResult = pController->queryInterface(arg_iid, arg_ppObject);
                pController->release();
                return nResult;
            }
            // Here the name comes from the table, as in "createInstance(Alpha)", so one class can
            // fail while the others work.
            if (Fails(std::string("createInstance(") + rClass.pszName + ")"))
                return kResultFalse;
#if NORVANE_VST3_TEST_CLASSES == 4
            TestComponent* pComponent = new TestSingle(rClass.pszName);
#else
            TestComponent* pComponent = new TestComponent(rClass.pszName);
#endif
            const tresult nResult = pComponent->queryInterface(arg_iid, arg_ppObject);
            pComponent->release();
            return nResult;
        }
        // An id that is not in the table is refused without a log entry.
        return kInvalidArgument;
    }
};

TestFactory g_factory;

}   // namespace

// C linkage keeps the exported names plain, so the host and the test can find them by name with
// GetProcAddress.
extern "C"
{

    __declspec(dllexport) bool InitDll()
    {
        // A false answer tells the host that the module could not start.
        return !Fails("InitDll");
    }

    __declspec(dllexport) bool ExitDll()
    {
        Call("ExitDll");
        return true;
    }

    __declspec(dllexport) IPluginFactory* GetPluginFactory()
    {
        // The same static factory on each call.
        return Fails("GetPluginFactory") ? nullptr : &g_factory;
    }

    __declspec(dllexport) void Vst3TestReset(const char* arg_pszFailAt)
    {
        // Clears the log, the name to fail and the record, but not the pointers to the live
        // controller, handler, frame and view. A test can thus reset in the middle of a session.
        // False counts are wiped as well and have to be set after this call.
        g_sCalls.clear();
        g_sFailAt = arg_pszFailAt ? arg_pszFailAt : "";
        g_sRecord = VST3TESTRECORD{};
    }

    __declspec(dllexport) const char* Vst3TestCalls()
    {
        // Points into the live log, so it holds only until the next logged call or reset; a test
        // that wants to keep the text must copy it.
        return g_sCalls.c_str();
    }

    __declspec(dllexport) VST3TESTRECORD* Vst3TestRecord()
    {
        // The record itself, not a copy: the test sets its switches and reads the results through
        // this pointer.
        return &g_sRecord;
    }

    // The controller's own editor moves a parameter, or the plug-in asks for a restart.
    __declspec(dllexport) tresult Vst3TestEdit(uint32 arg_nId, double arg_fValue)
    {
        // As a real editor does: the controller takes the value, then tells the host.
        if (g_pController)
            g_pController->ValueSet(arg_nId, arg_fValue);
        // Gives back the host's own answer, or kInternalError when no handler is set.
        return g_piHandler ? g_piHandler->performEdit(arg_nId, arg_fValue) : kInternalError;
    }

    __declspec(dllexport) tresult Vst3TestRestart(int32 arg_nFlags)
    {
        // The flags go to the host unchanged; this too needs a handler set earlier.
        return g_piHandler ? g_piHandler->restartComponent(arg_nFlags) : kInternalError;
    }

    // The view asks its frame for a new size; a null rectangle when arg_nWidth is negative.
    __declspec(dllexport) tresult Vst3TestResize(int32 arg_nWidth, int32 arg_nHeight)
    {
        // Needs setFrame to have been called with a frame; after a null one the answer is
        // kInternalError.
        if (!g_piFrame)
            return kInternalError;
        ViewRect sRect{0, 0, arg_nWidth, arg_nHeight};
        // The frame's answer is returned as it is. The child window keeps its size whatever the
        // frame decides.
        return g_piFrame->resizeView(g_piView, arg_nWidth < 0 ? nullptr : &sRect);
    }

    __declspec(dllexport) void Vst3TestControllerSet(uint32 arg_nId, double arg_fValue)
    {
        // Changes the value without a word to the host. Followed by Vst3TestRestart, it shows
        // whether the host reads the values again.
        if (g_pController)
            g_pController->ValueSet(arg_nId, arg_fValue);
    }

    __declspec(dllexport) HWND Vst3TestViewWindow()
    {
        // Null before attached and after removed.
        return g_hwndView;
    }
}
