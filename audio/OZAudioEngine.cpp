#include "audio/OZAudioEngine.h"

#include "audio/WinALFactory.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"

OZAudioEngine::OZAudioEngine(WINAL::IOnProcess* arg_piOnProcess, IMaxTimes* arg_piMaxTimes)
    : _alVST2(arg_piOnProcess), _piOnProcess(arg_piOnProcess), _sTransport(arg_piMaxTimes)
{
    // Inside a host the built-in layer announces the rates the host sets, as a driver layer does.
    OZMethod<OZAudioEngine>::Connect(_alVST2.SampleRateEvent(), this, &OZAudioEngine::_OnEngineChanged);
}

OZAudioEngine::~OZAudioEngine()
{
    _piCurrent.store(nullptr, std::memory_order_release);
    // The events die before the layer: a rate still queued for the layer, delivered while it shuts
    // its driver down, must not reach them.
    _DisconnectForwarder();
    OZMethod<OZAudioEngine>::Disconnect(_alVST2.SampleRateEvent(), this, &OZAudioEngine::_OnEngineChanged);
    // Members go in reverse order: the listeners, the transport block, the current layer (which stops
    // its driver), the built-in layer.
}

WINAL::IWinAL& OZAudioEngine::AL() const
{
    WINAL::IWinAL* piCurrent = _piCurrent.load(std::memory_order_acquire);
    return piCurrent ? *piCurrent : _alVST2;
}

void OZAudioEngine::Switch(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nAudioBuffer)
{
    const WINAL::DRIVER& rsCurrent = AL().DriverGet();
    if (rsCurrent.sName == arg_rsDriver.sName && rsCurrent.nType == arg_rsDriver.nType)
        return;
    // Inside a VST 2 host the host's audio thread drives the callback. A driver opened beside it would
    // run the callback a second time, concurrently, and outside the lock that rack edits take.
    if (_alVST2.IsHosted())
        return;
    const WINAL::DRIVER sDriver = arg_rsDriver;   // the caller's record may belong to the old layer

    // The old layer goes first: its destructor stops the stream and closes the driver (one ASIO driver
    // per process) before the new one is opened.
    _piCurrent.store(nullptr, std::memory_order_release);
    _DisconnectForwarder();   // a layer kept alive elsewhere no longer speaks for this engine
    _aiWinAL = nullptr;

    _aiWinAL = WINAL::CreateWinAL(sDriver, arg_nSampleRate, arg_nAudioBuffer);
    if (!_aiWinAL)
    {
        OZLog::Write(0,
                     L"_aiWinAL = WINAL::CreateWinAL(arg_rsDriver, arg_nSampleRate, arg_nAudioBuffer) -> "
                     L"Can't create 'IWinAL' for \"" +
                         sDriver.Name() + L"\"",
                     L"OZAudioEngine::Switch", __LINE__, OZLog::kError);
    }
    else
    {
        _ConnectForwarder(*_aiWinAL);
        _aiWinAL->OnProcessSet(_piOnProcess);
        _piCurrent.store(_aiWinAL.PObject(), std::memory_order_release);
    }

    // Listeners resize their blocks now, while no audio thread uses the new layer.
    _eventSwitch.Fire<const OZAudioEngine&>(*this);
    AL().Start();
}

void OZAudioEngine::BufferSizeSet(uint32_t arg_nFrames)
{
    if (AL().BufferSizeSet(arg_nFrames))
        _eventBuffer.Fire<const OZAudioEngine&>(*this);
}

void OZAudioEngine::_ConnectForwarder(WINAL::IWinAL& arg_riWinAL)
{
    OZMethod<OZAudioEngine>::Connect(arg_riWinAL.SampleRateEvent(), this, &OZAudioEngine::_OnEngineChanged);
}

void OZAudioEngine::_DisconnectForwarder()
{
    if (_aiWinAL)
        OZMethod<OZAudioEngine>::Disconnect(_aiWinAL->SampleRateEvent(), this, &OZAudioEngine::_OnEngineChanged);
}

void OZAudioEngine::_OnEngineChanged()
{
    _eventRate.Fire<const OZAudioEngine&>(*this);
}
