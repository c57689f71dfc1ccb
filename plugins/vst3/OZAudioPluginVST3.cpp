/*
 * Runs one VST 3 module, from loading its library to taking an instance down again. The
 * constructor loads the module through _Load and lists its audio classes; _Init then builds an
 * instance of one of them, at once when at most one is listed, otherwise when SubPluginSet names
 * it. _Unload takes an instance apart in the order the interfaces need, and both _Init and the
 * destructor start with it, so a build that stopped half-way is cleaned up there. Channel counts
 * read from the buses size the buffers in _ChannelsApply, and _BusesReread repeats that later
 * behind the process gate.
 */
#include "plugins/vst3/OZAudioPluginVST3.h"

#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"
#include "core/text/OZString.h"
#include "plugins/OZPluginLimits.h"

#include <cstring>
#include <new>
#include <string>

using namespace Steinberg;

namespace {

const wchar_t* const kSourceLoad = L"OZAudioPluginVST3::_Load";
const wchar_t* const kSourceInit = L"OZAudioPluginVST3::_Init";

// A text of a plug-in's record: it may fill its buffer without a terminating zero.
OZStrW AnsiField(const char* arg_pszText, size_t arg_nSize)
{
    size_t nLength = 0;
    while (nLength < arg_nSize && arg_pszText[nLength])
        ++nLength;
    return OZString::MultiByteToWide(std::string(arg_pszText, nLength), OZString::kEncodingAnsi);
}

// The log text of a main bus with more channels than any host gives, ending with what follows.
OZStrW TooManyChannels(int32_t arg_nChannels, const wchar_t* arg_pszOutcome)
{
    return L"sInfo.channelCount <= " + std::to_wstring(WINAL::PluginLimits::kMaxChannels) + L" -> Too many channels (" +
           std::to_wstring(arg_nChannels) + L") on a main bus, " + arg_pszOutcome;
}

// Taking the field as an array makes its declared size the bound: a char[64] calls the version
// above with 64.
template <size_t N> OZStrW AnsiField(const char (&arg_acText)[N])
{
    return AnsiField(arg_acText, N);
}

// A module export as the function type it has (through the generic function pointer type, which any
// function pointer converts to without a warning).
template <class T> T ModuleProc(HMODULE arg_hModule, const char* arg_pszName)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(arg_hModule, arg_pszName)));
}

// The category must match exactly. A module may list other classes too, such as separate edit
// controllers, and those are not to be offered as plug-ins.
bool IsAudioClass(const PClassInfo& arg_rsInfo)
{
    return AnsiField(arg_rsInfo.category) == L"Audio Module Class";
}

// For calls a plug-in may leave out: kNotImplemented then counts as success and is not logged.
bool Accepted(tresult arg_nResult)
{
    return arg_nResult == kResultOk || arg_nResult == kNotImplemented;
}

// Clearing the pointer as well lets _Unload run twice, or over a half-built instance, without a
// second release.
template <class T> void ReleaseAndClear(T*& arg_rpiObject)
{
    if (arg_rpiObject)
        arg_rpiObject->release();
    arg_rpiObject = nullptr;
}

}   // namespace

OZAudioPluginVST3::OZAudioPluginVST3(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : OZAudioPlugin(arg_sPath, arg_nSampleRate),
      _timerIdle(20, OZAutoInterface<OZTimer::IOnTimer>(static_cast<OZTimer::IOnTimer*>(this), 0), 0)
{
    // Stored ahead of _Load, so the entries hold -1 even when the constructor returns early.
    for (std::atomic<int32_t>& rnQueue : _anMidiMap)
        rnQueue.store(-1, std::memory_order_relaxed);
    if (!_Load(arg_sPath))
        return;
    const int32 nReported = _piVst3Factory->countClasses();
    const int32 nClasses =
        _CountBound(nReported, WINAL::PluginLimits::kMaxClasses, L"countClasses()", L"classes", kSourceLoad);
    for (int32 i = 0; i < nClasses; ++i)
    {
        PClassInfo sInfo{};
        if (_piVst3Factory->getClassInfo(i, &sInfo) != kResultOk || !IsAudioClass(sInfo))
            continue;
        SUBPLUGIN sSubPlugin;
        sSubPlugin.sName = AnsiField(sInfo.name);
        // The id is the class's index in the factory, not its place in _vSubPlugins, because _Init
        // hands it back to getClassInfo. With an audio class at 0, a controller at 1 and an audio
        // class at 2, the list has two entries with the ids 0 and 2.
        sSubPlugin.nId = static_cast<uint32_t>(i);
        _vSubPlugins.push_back(sSubPlugin);
    }
    // Stops only when the limit cut the class list short, as an audio class may then lie beyond
    // it. An empty list from a complete count goes on to _Init, which tries class 0.
    if (_vSubPlugins.empty() && nClasses < nReported)
    {
        _LogFailure(L"!_vSubPlugins.empty() -> No audio class among the classes kept, can't load ", kSourceLoad,
                    __LINE__, OZLog::kError);
        return;
    }
    // With two or more classes nothing is instantiated yet: the object counts as valid, but has no
    // component until a name is chosen.
    if (_vSubPlugins.size() >= 2)
        _bValid = 1;   // waits for SubPluginSet
    else
        _bValid = _Init(OZStrW());
}

// The order matters: the instance, the factory and ExitDll are code inside the module, so the
// library is freed last. ExitDll is fetched only after InitDll has accepted, so a module that
// refused is freed without that call.
OZAudioPluginVST3::~OZAudioPluginVST3()
{
    _Unload();
    ReleaseAndClear(_piVst3Factory);
    if (_ExitDll)
        _ExitDll();
    if (_hModule)
        FreeLibrary(_hModule);
}

// Limits a count the plug-in reports and logs a warning when it does. With a limit of 4, a count
// of 3 comes back as 3, while 10 comes back as 4 and the log says that the first 4 of 10 are used.
int32_t OZAudioPluginVST3::_CountBound(int32_t arg_nCount, uint32_t arg_nLimit, const wchar_t* arg_pszCall,
                                       const wchar_t* arg_pszWhat, const wchar_t* arg_pszSource) const
{
    // Negative counts have to leave before the unsigned comparison below, where -1 would become
    // 4294967295 and come back as the full limit.
    if (arg_nCount <= 0)
        return 0;
    if (static_cast<uint32_t>(arg_nCount) <= arg_nLimit)
        return arg_nCount;
    const OZStrW sLimit = std::to_wstring(arg_nLimit);
    const OZStrW sText = OZStrW(arg_pszCall) + L" <= " + sLimit + L" -> Only the first " + sLimit + L" of " +
                         std::to_wstring(arg_nCount) + L" " + arg_pszWhat + L" are used for ";
    _LogFailure(sText.c_str(), arg_pszSource, __LINE__, OZLog::kWarning);
    return static_cast<int32_t>(arg_nLimit);
}

// The quoted name is put right behind the text, which is why the callers' texts end with a space.
// _Init replaces the name by that of the class, so later lines name the class.
void OZAudioPluginVST3::_LogFailure(const wchar_t* arg_pszText, const wchar_t* arg_pszSource, uint32_t arg_nLine,
                                    uint32_t arg_nKind) const
{
    OZLog::Write(0, OZStrW(arg_pszText) + L"\"" + _sInfo.sName + L"\"", arg_pszSource, arg_nLine, arg_nKind);
}

// Answers 1 only once the factory exists. On a failure the module handle stays in _hModule, and
// the destructor frees it.
uint32_t OZAudioPluginVST3::_Load(const OZStrW& arg_sPath)
{
    const OZPluginCall call(_sInfo.sName, L"load");
    if (arg_sPath.empty())
        return 0;
    _hModule = LoadLibraryW(arg_sPath.c_str());
    if (!_hModule)
    {
        _LogFailure(L"_hModule = LoadLibrary(arg_rszDllPath.c_str()) -> Can't load Module for ", kSourceLoad, __LINE__,
                    OZLog::kError);
        return 0;
    }
    // A missing InitDll gives a warning and loading goes on, but one that is present and answers
    // false ends it. It has to run before the factory is asked for, since the module sets itself
    // up there.
    const InitModuleProc InitDll = ModuleProc<InitModuleProc>(_hModule, "InitDll");
    if (!InitDll)
        _LogFailure(L"InitDll = (bool(*)())GetProcAddress(_hModule, \"InitDll\") -> Can't find 'InitDll()' for ",
                    kSourceLoad, __LINE__, OZLog::kWarning);
    else if (!InitDll())
        return 0;
    _ExitDll = ModuleProc<ExitModuleProc>(_hModule, "ExitDll");
    if (!_ExitDll)
        _LogFailure(L"_ExitDll = (bool(*)())GetProcAddress(_hModule, \"ExitDll\") -> Can't find 'ExitDll()' for ",
                    kSourceLoad, __LINE__, OZLog::kWarning);
    const GetFactoryProc FactoryProc = ModuleProc<GetFactoryProc>(_hModule, "GetPluginFactory");
    if (!FactoryProc)
    {
        _LogFailure(L"FactoryProc = (GetFactoryProc)GetProcAddress(_hModule, \"GetPluginFactory\") -> Can't find "
                    L"'GetPluginFactory()' for ",
                    kSourceLoad, __LINE__, OZLog::kError);
        return 0;
    }
    // The reference that comes with the factory belongs to this object. It outlives single
    // instances, as _Init uses the same factory again for another class, and is released in the
    // destructor.
    _piVst3Factory = FactoryProc();
    if (!_piVst3Factory)
    {
        _LogFailure(L"_piVst3Factory = FactoryProc() -> Can't create 'IPluginFactory' for ", kSourceLoad, __LINE__,
                    OZLog::kError);
        return 0;
    }
    return 1;
}

// Builds an instance step by step, in the order a plug-in expects: create, initialize, set up,
// activate, connect, pass the state, process. Any earlier instance goes first. Answering 0 leaves
// what was created so far in the members, for the next _Unload to release. Steps the host can do
// without, such as connecting, the view or the state, are logged at most and do not end the build.
uint32_t OZAudioPluginVST3::_Init(const OZStrW& arg_sName)
{
    const OZPluginCall call(_sInfo.sName, L"initialize");
    _Unload();

    // 2-3: the class.
    // The only audio class may have any index; with none listed, class 0 is tried.
    int32 nClass = _vSubPlugins.size() == 1 ? static_cast<int32>(_vSubPlugins[0].nId) : 0;
    if (_vSubPlugins.size() >= 2)
    {
        // With several classes the name decides, and the first of two equal names wins. An unknown
        // name ends here, after the previous instance has already been unloaded.
        nClass = -1;
        for (const SUBPLUGIN& rSubPlugin : _vSubPlugins)
            if (rSubPlugin.sName == arg_sName)
            {
                nClass = static_cast<int32>(rSubPlugin.nId);
                break;
            }
        if (nClass < 0)
            return 0;
    }
    PClassInfo sClassInfo{};
    if (_piVst3Factory->getClassInfo(nClass, &sClassInfo) != kResultOk || !IsAudioClass(sClassInfo))
        return 0;
    // An empty class name leaves the earlier name, so the log lines that follow still have one to
    // show.
    const OZStrW sClassName = AnsiField(sClassInfo.name);
    if (!sClassName.empty())
        _sInfo.sName = sClassName;

    // 4-5: the component.
    if (_piVst3Factory->createInstance(sClassInfo.cid, Vst::IComponent::iid,
                                       reinterpret_cast<void**>(&_piVst3ProcessorComponent)) != kResultOk ||
        !_piVst3ProcessorComponent)
    {
        // The call may have failed and still written something to the pointer. Cleared, it is not
        // taken for a reference by _Unload.
        _piVst3ProcessorComponent = nullptr;
        _LogFailure(
            L"(_Factory().createInstance(sClassInfo.cid, Vst::IComponent::iid, (void**)&_piVst3ProcessorComponent) "
            L"== kResultOk) && _piVst3ProcessorComponent -> Can't create ProcessorComponent for ",
            kSourceInit, __LINE__, OZLog::kError);
        return 0;
    }
    if (_piVst3ProcessorComponent->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
    {
        _LogFailure(L"_ProcessorComponent().initialize(this) == kResultOk -> Can't initialize ProcessorComponent for ",
                    kSourceInit, __LINE__, OZLog::kError);
        return 0;
    }

    // 6: the controller, the component's own or one of its own class.
    if (_piVst3ProcessorComponent->queryInterface(Vst::IEditController::iid,
                                                  reinterpret_cast<void**>(&_piVst3EditController)) != kResultOk ||
        !_piVst3EditController)
    {
        _piVst3EditController = nullptr;
        TUID controllerId = {};
        static const TUID s_zeroId = {};
        if (_piVst3ProcessorComponent->getControllerClassId(controllerId) == kResultOk &&
            std::memcmp(controllerId, s_zeroId, sizeof(TUID)) != 0)
        {
            if (_piVst3Factory->createInstance(controllerId, Vst::IEditController::iid,
                                               reinterpret_cast<void**>(&_piVst3EditController)) != kResultOk)
                _piVst3EditController = nullptr;
            if (_piVst3EditController)
            {
                // Set before initialize: from here on the controller is an object of its own,
                // which _Unload has to terminate apart from the component. A controller obtained
                // from the component through queryInterface leaves the flag at 0.
                _bControllerSeparate = 1;
                if (_piVst3EditController->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
                {
                    _LogFailure(
                        L"_EditController().initialize(this) == kResultOk -> Can't initialize EditController for ",
                        kSourceInit, __LINE__, OZLog::kError);
                    return 0;
                }
            }
        }
        if (!_piVst3EditController)
        {
            _LogFailure(L"_piVst3EditController -> Can't create EditController for ", kSourceInit, __LINE__,
                        OZLog::kError);
            return 0;
        }
    }

    // 7-9: processor, set-up, activation.
    if (_piVst3ProcessorComponent->queryInterface(Vst::IAudioProcessor::iid,
                                                  reinterpret_cast<void**>(&_piVst3AudioProcessor)) != kResultOk ||
        !_piVst3AudioProcessor)
    {
        _piVst3AudioProcessor = nullptr;
        _LogFailure(L"(_ProcessorComponent().queryInterface(Vst::IAudioProcessor::iid, (void**)&_piVst3AudioProcessor) "
                    L"== kResultOk) && _piVst3AudioProcessor -> Can't create AudioProcessor for ",
                    kSourceInit, __LINE__, OZLog::kError);
        return 0;
    }
    // The sample format, largest block and rate have to be known before setActive, because a
    // plug-in may allocate its buffers for them when it is activated.
    Vst::ProcessSetup sProcessSetup{Vst::ProcessModes::kRealtime, Vst::SymbolicSampleSizes::kSample32,
                                    static_cast<int32>(WINAL::kMaxBlockSize), static_cast<double>(_nSampleRate)};
    if (_piVst3AudioProcessor->setupProcessing(sProcessSetup) != kResultOk)
    {
        _LogFailure(
            L"_piVst3AudioProcessor->setupProcessing(sProcessSetup) == kResultOk -> Can't 'setupProcessing' for ",
            kSourceInit, __LINE__, OZLog::kError);
        return 0;
    }
    if (_piVst3ProcessorComponent->setActive(1) != kResultOk)
    {
        _LogFailure(L"_ProcessorComponent().setActive(1) == kResultOk -> Can't 'setActive' for ", kSourceInit, __LINE__,
                    OZLog::kError);
        return 0;
    }

    // 10-11: the first main audio bus of each direction; auxiliary buses stay off.
    struct DIRECTION
    {
        // One row per direction lets a single loop serve inputs and outputs. The pointers lead to
        // the members the loop fills; in _anMainBus, index 0 is the input and 1 the output, the
        // order _BusesReread relies on.
        Vst::BusDirection nDirection;
        std::vector<float*>* pvChannels;
        uint32_t* pbMain;
        int32_t* pnMainBus;
        const wchar_t* pszInfoText;
        const wchar_t* pszActivateText;
        const wchar_t* pszCountText;
    };
    const DIRECTION asDirections[] = {
        {Vst::BusDirections::kInput, &_vpfInputs, &_bMainInput, &_anMainBus[0],
         L"_ProcessorComponent().getBusInfo(MediaTypes::kAudio, BusDirections::kInput, nBus, sInfo) == kResultOk -> "
         L"Can't 'getBusInfo' for ",
         L"_ProcessorComponent().activateBus(MediaTypes::kAudio, BusDirections::kInput, nBus, 1) == kResultOk -> "
         L"Can't 'activateBus' for ",
         L"getBusCount(MediaTypes::kAudio, BusDirections::kInput)"},
        {Vst::BusDirections::kOutput, &_vpfOutputs, &_bMainOutput, &_anMainBus[1],
         L"_ProcessorComponent().getBusInfo(MediaTypes::kAudio, BusDirections::kOutput, nBus, sInfo) == kResultOk -> "
         L"Can't 'getBusInfo' for ",
         L"_ProcessorComponent().activateBus(MediaTypes::kAudio, BusDirections::kOutput, nBus, 1) == kResultOk -> "
         L"Can't 'activateBus' for ",
         L"getBusCount(MediaTypes::kAudio, BusDirections::kOutput)"},
    };
    for (const DIRECTION& rDirection : asDirections)
    {
        const int32 nReported = _piVst3ProcessorComponent->getBusCount(Vst::MediaTypes::kAudio, rDirection.nDirection);
        const int32 nBuses = _CountBound(nReported, WINAL::PluginLimits::kMaxBuses, rDirection.pszCountText,
                                         L"audio buses", kSourceInit);
        for (int32 nBus = 0; nBus < nBuses; ++nBus)
        {
            Vst::BusInfo sInfo{};
            if (_piVst3ProcessorComponent->getBusInfo(Vst::MediaTypes::kAudio, rDirection.nDirection, nBus, sInfo) !=
                kResultOk)
                _LogFailure(rDirection.pszInfoText, kSourceInit, __LINE__, OZLog::kError);
            // Auxiliary buses are passed over, and the loop ends at the first main bus. With an
            // auxiliary bus at 0 and main buses at 1 and 2, bus 1 is activated and remembered, and
            // bus 2 is not looked at.
            if (sInfo.busType != Vst::BusTypes::kMain)
                continue;
            // The plug-in reads and writes as many channels as it reports: fewer cannot be handed to it.
            if (sInfo.channelCount > static_cast<int32>(WINAL::PluginLimits::kMaxChannels))
            {
                _LogFailure(TooManyChannels(sInfo.channelCount, L"can't load ").c_str(), kSourceInit, __LINE__,
                            OZLog::kError);
                return 0;
            }
            if (_piVst3ProcessorComponent->activateBus(Vst::MediaTypes::kAudio, rDirection.nDirection, nBus, 1) !=
                kResultOk)
                _LogFailure(rDirection.pszActivateText, kSourceInit, __LINE__, OZLog::kError);
            // Only the length counts at this point: a stereo bus gives two null entries, and
            // _ChannelsApply later takes its sizes from here. A negative count becomes 0 before
            // the cast, which would turn it into a huge size.
            rDirection.pvChannels->assign(static_cast<size_t>(sInfo.channelCount > 0 ? sInfo.channelCount : 0),
                                          nullptr);
            *rDirection.pbMain = 1;
            *rDirection.pnMainBus = nBus;
            break;
        }
        // Without a main output among the buses kept the plug-in could not be heard.
        if (rDirection.nDirection == Vst::BusDirections::kOutput && !_bMainOutput && nBuses < nReported)
        {
            _LogFailure(L"_bMainOutput -> No main output bus among the buses kept, can't load ", kSourceInit, __LINE__,
                        OZLog::kError);
            return 0;
        }
    }

    // 12: MIDI in.
    if (_piVst3ProcessorComponent->getBusCount(Vst::MediaTypes::kEvent, Vst::BusDirections::kInput) >= 1)
    {
        Vst::BusInfo sInfo{};
        if (_piVst3ProcessorComponent->getBusInfo(Vst::MediaTypes::kEvent, Vst::BusDirections::kInput, 0, sInfo) !=
            kResultOk)
            _LogFailure(L"_ProcessorComponent().getBusInfo (MediaTypes::kEvent, BusDirections::kInput, nBus, sInfo) == "
                        L"kResultOk -> Can't 'getBusInfo' for ",
                        kSourceInit, __LINE__, OZLog::kError);
        if (_piVst3ProcessorComponent->activateBus(Vst::MediaTypes::kEvent, Vst::BusDirections::kInput, 0, 1) !=
            kResultOk)
            _LogFailure(L"_ProcessorComponent().activateBus(MediaTypes::kEvent, BusDirections::kInput, nBus, 1) == "
                        L"kResultOk -> Can't 'activateBus' for ",
                        kSourceInit, __LINE__, OZLog::kError);
        // Depends on the event bus being there, not on the answers to the two calls above, whose
        // failures are just logged.
        _sInfo.bMidiIn = 1;
    }

    // 13: the component handler.
    if (_piVst3EditController->setComponentHandler(&_iOnPlugEdit) != kResultOk)
        _LogFailure(L"_EditController().setComponentHandler(&_iOnPlugEdit) == kResultOk -> Can't 'setComponentHandler' "
                    L"for ",
                    kSourceInit, __LINE__, OZLog::kError);

    // 14: the two sides connected to each other.
    if (_piVst3ProcessorComponent->queryInterface(
            Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&_piVst3ConnectionPointComponent)) != kResultOk)
        _piVst3ConnectionPointComponent = nullptr;
    if (_piVst3EditController->queryInterface(Vst::IConnectionPoint::iid,
                                              reinterpret_cast<void**>(&_piVst3ConnectionPointController)) != kResultOk)
        _piVst3ConnectionPointController = nullptr;
    // Each connect tells one side about the other, so both calls are needed for messages to pass
    // both ways. It comes before the state is handed over, so the two sides can already talk while
    // the controller takes it in.
    if (_piVst3ConnectionPointComponent && _piVst3ConnectionPointController)
    {
        tresult nResult;
        if ((nResult = _piVst3ConnectionPointComponent->connect(_piVst3ConnectionPointController)) != kResultOk)
            _LogFailure(L"(nResult = _piVst3ConnectionPointComponent ->connect(_piVst3ConnectionPointController)) == "
                        L"kResultOk -> Can't 'connect' for ",
                        kSourceInit, __LINE__, OZLog::kError);
        if ((nResult = _piVst3ConnectionPointController->connect(_piVst3ConnectionPointComponent)) != kResultOk)
            _LogFailure(L"(nResult = _piVst3ConnectionPointController->connect(_piVst3ConnectionPointComponent )) == "
                        L"kResultOk -> Can't 'connect' for ",
                        kSourceInit, __LINE__, OZLog::kError);
    }
    else
    {
        // A single connection point is of no use. With both cleared, _Unload does not try to
        // disconnect a pair that was never connected.
        ReleaseAndClear(_piVst3ConnectionPointComponent);
        ReleaseAndClear(_piVst3ConnectionPointController);
    }

    // 15: the component's state to the controller.
    {
        MemoryStream* pStream = new (std::nothrow) MemoryStream();
        // The limit is set before the plug-in writes, so a state that keeps growing cannot use up
        // memory.
        if (pStream)
            pStream->setMaxSize(static_cast<int64>(WINAL::PluginLimits::kMaxChunkBytes));
        if (pStream && _piVst3ProcessorComponent->getState(pStream) == kResultOk)
        {
            // Writing left the position behind the last byte; without going back the controller
            // would find nothing to read.
            pStream->seek(0, IBStream::kIBSeekSet, nullptr);
            const tresult nResult = _piVst3EditController->setComponentState(pStream);
            if (!Accepted(nResult))
                _LogFailure(L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setComponentState' for ",
                            kSourceInit, __LINE__, OZLog::kError);
        }
        // Gives up this method's own reference, also when getState failed.
        if (pStream)
            pStream->release();
    }

    // 16: the editor view.
    _piVst3EditorView = _piVst3EditController->createView(Vst::ViewType::kEditor);
    // A plug-in without an editor stays usable: bPanel keeps the 0 that _Unload gave it.
    if (!_piVst3EditorView)
        _LogFailure(L"_piVst3EditorView = _EditController().createView(ViewType::kEditor) -> Cant 'createView' for ",
                    kSourceInit, __LINE__, OZLog::kError);
    else
    {
        // The frame is set before the view is attached to a window, so a resize requested while
        // attaching already finds it.
        _piVst3EditorView->setFrame(&_iPlugFrame);
        _sInfo.bPanel = 1;
    }

    // 17: the parameters, and the MIDI controllers the plug-in maps to them.
    _ParamsBuild();
    if (_piVst3EditController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&_piVst3MidiMapping)) !=
        kResultOk)
        _piVst3MidiMapping = nullptr;
    // Called with or without a mapping interface; _Unload calls it again after releasing that
    // interface.
    _MidiMapBuild();

    // 18: processing on.
    {
        const tresult nResult = _piVst3AudioProcessor->setProcessing(1);
        if (!Accepted(nResult))
            _LogFailure(L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setProcessing' for ",
                        kSourceInit, __LINE__, OZLog::kError);
    }

    // 19: the device type from the sub-categories of class 0, later matches winning.
    IPluginFactory2* piFactory2 = nullptr;
    if (_piVst3Factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&piFactory2)) == kResultOk &&
        piFactory2)
    {
        PClassInfo2 sInfo2{};
        // The count is checked first, because index 0 exists only when there is at least one
        // class.
        if (piFactory2->countClasses() >= 1 && piFactory2->getClassInfo2(0, &sInfo2) == kResultOk)
        {
            const OZStrW sCategories = AnsiField(sInfo2.subCategories);
            static const struct
            {
                const wchar_t* pszText;
                uint32_t nType;
            } s_asTypes[] = {
                {L"Fx", INFO::kTypeFX},
                {L"Fx|Analyzer", INFO::kTypeAnalysis},
                {L"Fx|Dynamics", INFO::kTypeDynamics},
                {L"Fx|Reverb", INFO::kTypeReverb},
                {L"Fx|Surround", INFO::kTypeSurround},
                {L"Spatial", INFO::kTypeSpacializer},
                {L"Instrument", INFO::kTypeInstrument},
                {L"Fx|EQ", INFO::kTypeEQ},
                {L"Fx|Filter", INFO::kTypeFilter},
            };
            // No break here: the rows go from general to specific, and the last match stays.
            // "Fx|Reverb" first matches "Fx" and then "Fx|Reverb", so it ends as reverb. A text
            // with both "Fx" and "Instrument" ends as an instrument. Without a match the type
            // stays unchanged.
            for (const auto& rType : s_asTypes)
                if (sCategories.find(rType.pszText) != OZStrW::npos)
                    _sInfo.nType = rType.nType;
        }
    }
    if (piFactory2)
        piFactory2->release();

    // 20-22: vendor, URL, channel counts, name; the idle timer runs while the class does.
    PFactoryInfo sFactoryInfo{};
    if (_piVst3Factory->getFactoryInfo(&sFactoryInfo) == kResultOk)
    {
        _sInfo.sVendor = AnsiField(sFactoryInfo.vendor);
        _sInfo.sUrl = AnsiField(sFactoryInfo.url);
    }
    // Buses were read before the connection and the state, while the helper arrays are sized here,
    // in one place for building and rereading. The sizes are passed by value, so refilling the
    // same vectors does not disturb them.
    _ChannelsApply(_vpfInputs.size(), _vpfOutputs.size());
    _sSubPluginName = arg_sName;
    // Started last, so no tick is asked for while the instance is incomplete. _Unload stops the
    // timer again before it releases anything.
    _timerIdle.Start(0);
    return 1;
}

// Undoes _Init roughly in reverse and tests the interfaces before use, so it also works on an
// instance that was built in part or not at all. The factory and the module stay, ready for
// another _Init.
void OZAudioPluginVST3::_Unload()
{
    const OZPluginCall call(_sInfo.sName, L"terminate");
    _nMidiInChannelMax = 15;
    _nMidiOutChannelMax = 15;
    _nMidiInPort = -1;
    _nMidiInChannel = -1;
    _sInfo.nInputs = _sInfo.nOutputs = 0;
    _sInfo.bMidiIn = _sInfo.b64Bit = _sInfo.bPanel = 0;
    _ShapeSilenceBegins(kShapePlays);
    _sSubPluginName.clear();
    _timerIdle.Stop();

    // The two sides have to forget each other while both are still alive; after the releases
    // below, one could call a partner that is gone.
    if (_piVst3ConnectionPointComponent && _piVst3ConnectionPointController)
    {
        _piVst3ConnectionPointComponent->disconnect(_piVst3ConnectionPointController);
        _piVst3ConnectionPointController->disconnect(_piVst3ConnectionPointComponent);
    }
    ReleaseAndClear(_piVst3ConnectionPointComponent);
    ReleaseAndClear(_piVst3ConnectionPointController);

    if (_piVst3EditorView)
    {
        // A view that never took the window has nothing to remove.
        if (_bViewAttached)
            _piVst3EditorView->removed();
        ReleaseAndClear(_piVst3EditorView);
    }
    _bViewAttached = 0;

    if (_piVst3AudioProcessor)
    {
        // Processing stops before the component is made inactive further down, the reverse of the
        // order in which _Init turned them on.
        _piVst3AudioProcessor->setProcessing(0);
        ReleaseAndClear(_piVst3AudioProcessor);
    }
    ReleaseAndClear(_piVst3MidiMapping);
    // Built again now that the mapping interface is gone, so nothing of the old plug-in's
    // assignments is kept for the next one.
    _MidiMapBuild();
    if (_piVst3EditController)
    {
        // A controller that is the component itself ends with the component, once.
        if (_bControllerSeparate)
            _piVst3EditController->terminate();
        ReleaseAndClear(_piVst3EditController);
    }
    _bControllerSeparate = 0;
    if (_piVst3ProcessorComponent)
    {
        // Inactive first, then terminate, then the release: a component must not be ended while it
        // is active, and the release may destroy it.
        _piVst3ProcessorComponent->setActive(0);
        _piVst3ProcessorComponent->terminate();
        ReleaseAndClear(_piVst3ProcessorComponent);
    }

    _sEditor.Destroy();
    _sParamsIn.Clear();
    _sParamsOut.Clear();
    // Swapping with an empty vector gives the memory back, which clear would keep reserved. The
    // flush buffers below are treated the same way.
    std::vector<OFFERED>().swap(_vsOffered);
    _vpfInputs.clear();
    _vpfOutputs.clear();
    _vpfPieceInputs.clear();
    _vpfPieceOutputs.clear();
    std::vector<float>().swap(_vfFlushBuffers);
    _bMainInput = _bMainOutput = 0;
    // -1 stands for no main bus; _BusesReread skips such a direction.
    _anMainBus[0] = _anMainBus[1] = -1;
    _sEvents.Clear();
}

// Answers 0 without touching the instance when there is nothing to choose, since a single class
// was already built by the constructor. Otherwise the current instance is replaced, and a name
// that is not listed leaves none.
uint32_t OZAudioPluginVST3::SubPluginSet(const OZStrW& arg_sName)
{
    if (_vSubPlugins.size() < 2)
        return 0;
    return _Init(arg_sName);
}

void OZAudioPluginVST3::SampleRateSet(uint32_t arg_nSampleRate)
{
    const OZPluginCall call(_sInfo.sName, L"setupProcessing");
    // A rate of 0 is taken as 44100. If that is already the current rate, the plug-in is not
    // interrupted.
    const uint32_t nSampleRate = arg_nSampleRate ? arg_nSampleRate : 44100;
    if (nSampleRate == _nSampleRate)
        return;
    // Stored before the test for an instance: a plug-in still waiting for its class gets this rate
    // when _Init sets it up.
    _nSampleRate = nSampleRate;
    if (!_piVst3AudioProcessor || !_piVst3ProcessorComponent)
        return;
    // The plug-in takes a new rate only while it is inactive.
    _piVst3AudioProcessor->setProcessing(0);
    // Switched off from the outside in, processing and then activity, and on again in the opposite
    // order below. A rejected set-up is logged, and the plug-in is activated again all the same.
    _piVst3ProcessorComponent->setActive(0);
    Vst::ProcessSetup sProcessSetup{Vst::ProcessModes::kRealtime, Vst::SymbolicSampleSizes::kSample32,
                                    static_cast<int32>(WINAL::kMaxBlockSize), static_cast<double>(_nSampleRate)};
    if (_piVst3AudioProcessor->setupProcessing(sProcessSetup) != kResultOk)
        _LogFailure(
            L"_piVst3AudioProcessor->setupProcessing(sProcessSetup) == kResultOk -> Can't 'setupProcessing' for ",
            L"OZAudioPluginVST3::SampleRateSet", __LINE__, OZLog::kError);
    _piVst3ProcessorComponent->setActive(1);
    _piVst3AudioProcessor->setProcessing(1);
    // A plug-in may arrange its buses anew when it is activated: read on the next idle tick, after the
    // caller has let the audio thread in again.
    _nRestartsPending.fetch_or(static_cast<uint32_t>(Vst::kIoChanged), std::memory_order_release);
}

// Sizes everything that depends on the channel counts together, so the pointer arrays, the
// reported counts and the flush memory agree. With 2 inputs and 2 outputs the flush memory is 4 *
// kFlushFrames floats. The vectors may move their memory, so no block may be running during the
// call.
void OZAudioPluginVST3::_ChannelsApply(size_t arg_nInputs, size_t arg_nOutputs)
{
    _vpfInputs.assign(arg_nInputs, nullptr);
    _vpfOutputs.assign(arg_nOutputs, nullptr);
    _sInfo.nInputs = static_cast<uint32_t>(arg_nInputs);
    _sInfo.nOutputs = static_cast<uint32_t>(arg_nOutputs);
    _vpfPieceInputs.assign(arg_nInputs, nullptr);
    _vpfPieceOutputs.assign(arg_nOutputs, nullptr);
    _vfFlushBuffers.assign((arg_nInputs + arg_nOutputs) * kFlushFrames, 0.0f);
}

// Compares the channel counts of the main buses chosen by _Init with the current ones and resizes
// when they differ. It does not look for other buses. The plug-in is asked before the gate is
// taken, which keeps the time in which blocks are silent short.
void OZAudioPluginVST3::_BusesReread()
{
    if (!_piVst3ProcessorComponent)
        return;
    const wchar_t* const kSource = L"OZAudioPluginVST3::_OnRestartComponent";
    // Starting from the current counts means that a direction without a main bus, or one whose
    // getBusInfo fails, stays as it is.
    size_t anChannels[2] = {_vpfInputs.size(), _vpfOutputs.size()};
    bool bTooMany = false;
    const Vst::BusDirection anDirections[2] = {Vst::BusDirections::kInput, Vst::BusDirections::kOutput};
    for (uint32_t i = 0; i < 2; ++i)
    {
        if (_anMainBus[i] < 0)
            continue;
        Vst::BusInfo sInfo{};
        if (_piVst3ProcessorComponent->getBusInfo(Vst::MediaTypes::kAudio, anDirections[i], _anMainBus[i], sInfo) !=
            kResultOk)
        {
            _LogFailure(L"_ProcessorComponent().getBusInfo(MediaTypes::kAudio, nDirection, nBus, sInfo) == kResultOk "
                        L"-> Can't 'getBusInfo' for ",
                        kSource, __LINE__, OZLog::kError);
            continue;
        }
        if (sInfo.channelCount > static_cast<int32>(WINAL::PluginLimits::kMaxChannels))
        {
            // More than any host gives: the plug-in is not run until it says less (logged once each
            // time it falls silent so).
            if (_ShapeSilenceBegins(kShapeTooMany))
                _LogFailure(TooManyChannels(sInfo.channelCount, L"silent: ").c_str(), kSource, __LINE__, OZLog::kError);
            // One direction over the limit empties both. If the input still says 2 but the output
            // reports too many, the result is 0 and 0, and the output is not run with a shortened
            // channel list.
            anChannels[0] = anChannels[1] = 0;
            bTooMany = true;
            break;
        }
        anChannels[i] = static_cast<size_t>(sInfo.channelCount > 0 ? sInfo.channelCount : 0);
    }
    // bTooMany is tested first, so the state set in the loop is not replaced. Otherwise the
    // plug-in plays again with at least one output channel, or is silent for having none.
    if (!bTooMany && _ShapeSilenceBegins(anChannels[1] ? kShapePlays : kShapeNoOutputs))
        _NoOutputsLog(kSource);
    // Unchanged counts leave without taking the gate, so no block is silenced for nothing.
    if (anChannels[0] == _vpfInputs.size() && anChannels[1] == _vpfOutputs.size())
        return;
    // The channel vectors change only while no block runs: the gate is taken as a flush takes it (a
    // block that finds it taken is silent). A block that never ends leaves the change for a later tick.
    bool bGate = false;
    for (int nTry = 0; nTry < kBlockWaitTries && !bGate; ++nTry)
    {
        // Set anew in each round: a failed exchange writes the present owner into it, and the next
        // try would then compare against that owner instead of a free gate.
        uint32_t nOwner = kOwnerNone;
        // Acquire pairs with the release store that frees the gate, so the vectors are seen as the
        // previous owner left them.
        bGate = _nProcessOwner.compare_exchange_strong(nOwner, kOwnerShape, std::memory_order_acquire);
        if (!bGate)
            Sleep(1);
    }
    if (!bGate)
    {
        // Puts the request back, so the change is taken up again later and not lost. The vectors
        // keep their old sizes until then.
        _nRestartsPending.fetch_or(static_cast<uint32_t>(Vst::kIoChanged), std::memory_order_release);
        return;
    }
    _ChannelsApply(anChannels[0], anChannels[1]);
    // Released only after the vectors, counts and buffers agree again; the next owner sees them
    // complete.
    _nProcessOwner.store(kOwnerNone, std::memory_order_release);
    // Reached only when the counts were really changed, and after the gate is free again.
    _ShapeChanged();
}

OZVector<OZStrW> OZAudioPluginVST3::PresetsGet()
{
    // Answers an empty list whatever the plug-in may offer, without asking it.
    return OZVector<OZStrW>();
}
