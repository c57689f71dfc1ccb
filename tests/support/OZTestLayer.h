#pragma once
// A driver layer for tests: no driver behind it; the test drives its audio side by hand (Buffer) or
// from an audio thread of the layer's own that runs buffers at a set period, and registers it in the
// layer table under a type of its own. Layers get the channels set with OZChannels when they are
// made (none named, two blocks each way, by default).
#include "audio/OZWinAL.h"
#include "audio/OZWinALRegistry.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class OZTestLayer : public OZWinAL
{
public:
    static constexpr uint32_t kType = 77;         // a driver type no real layer uses
    static constexpr uint32_t kTypeClosed = 78;   // constructs, but never opens

    // What happened to test layers, in order ("+name" constructed, "-name" destroyed).
    static std::vector<std::wstring>& History()
    {
        static std::vector<std::wstring> s_vHistory;
        return s_vHistory;
    }

    // The channels of the layers made while it lives: that many named inputs ("In 1", ...) and
    // outputs ("Out 1", ...), each with its block.
    class OZChannels
    {
    public:
        OZChannels(uint32_t arg_nInputs, uint32_t arg_nOutputs) : _sOuter(Next())
        {
            Next() = OZChannelNameLists();
            for (uint32_t i = 0; i < arg_nInputs; ++i)
                Next().vsInputs.push_back(L"In " + std::to_wstring(i + 1));
            for (uint32_t i = 0; i < arg_nOutputs; ++i)
                Next().vsOutputs.push_back(L"Out " + std::to_wstring(i + 1));
            Set() = true;
        }
        ~OZChannels()
        {
            Next() = _sOuter;
            Set() = !_sOuter.vsInputs.empty() || !_sOuter.vsOutputs.empty();
        }
        OZChannels(const OZChannels&) = delete;
        OZChannels& operator=(const OZChannels&) = delete;

        static OZChannelNameLists& Next()
        {
            static OZChannelNameLists s_sNames;
            return s_sNames;
        }
        static bool& Set()
        {
            static bool s_bSet = false;
            return s_bSet;
        }

    private:
        OZChannelNameLists _sOuter;
    };

    OZTestLayer(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, bool arg_bOpen = true)
        : OZWinAL(arg_rsDriver, arg_nSampleRate), _sNames(OZChannels::Next())
    {
        const bool bNamed = OZChannels::Set();
        WINAL::OZAudioBlocksResize(_vInputs, bNamed ? static_cast<uint32_t>(_sNames.vsInputs.size()) : 2,
                                   WINAL::kMaxBlockSize);
        WINAL::OZAudioBlocksResize(_vOutputs, bNamed ? static_cast<uint32_t>(_sNames.vsOutputs.size()) : 2,
                                   WINAL::kMaxBlockSize);
        History().push_back(L"+" + arg_rsDriver.sName);
        _bIsOpen = arg_bOpen ? 1 : 0;
    }
    ~OZTestLayer() override
    {
        StopThread();
        History().push_back(L"-" + _sDriver.sName);
    }

    void Start() override { ++nStarts; }
    void Stop() override {}
    // Counted, so tests see how many brackets an edit takes.
    void Lock() override
    {
        ++nLocks;
        OZWinAL::Lock();
    }
    OZVector<OZStrW> DevicesGet() override { return Names(); }
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatFloat32; }
    OZChannelNameLists ChannelNamesGet() override { return _sNames; }

    // ---- The audio side, as a driver thread would run it ----
    uint32_t Buffer(uint32_t arg_nFrames) { return _ProcessBuffer(arg_nFrames, 0.0); }
    uint32_t InProcess() const { return _lock.InProcessGet(); }
    WINAL::IOnProcess* Hook() const { return _piOnProcess.load(); }
    size_t ListenerCount() const { return _eventListeners.GetCount(); }
    WINAL::OZAudioBlocks& Inputs() { return _vInputs; }
    WINAL::OZAudioBlocks& Outputs() { return _vOutputs; }

    // Starts the layer's audio thread: one buffer of that many frames, then the outputs cleared as
    // a driver does, then a pause of the period (none for 0), until StopThread. Buffers that find the
    // layer locked skip the hook; both kinds are counted.
    void StartThread(uint32_t arg_nFrames, uint32_t arg_nPeriodMicroseconds)
    {
        StopThread();
        _bRunning = 1;
        _thread = std::thread([this, arg_nFrames, arg_nPeriodMicroseconds] {
            while (_bRunning.load())
            {
                if (Buffer(arg_nFrames))
                    ++nRun;
                else
                    ++nSkipped;
                for (WINAL::OZAudioBlock& rBlock : _vOutputs)
                {
                    if (float* pfSamples = rBlock.Samples())
                        std::fill(pfSamples, pfSamples + std::min(arg_nFrames, rBlock.Frames()), 0.0f);
                }
                if (arg_nPeriodMicroseconds)
                    std::this_thread::sleep_for(std::chrono::microseconds(arg_nPeriodMicroseconds));
            }
        });
    }
    void StopThread()
    {
        _bRunning = 0;
        if (_thread.joinable())
            _thread.join();
    }

    // A driver reporting a new rate (from whichever thread calls it).
    void RateChanged(uint32_t arg_nSampleRate)
    {
        _nSampleRate = arg_nSampleRate;
        _SampleRateFire(arg_nSampleRate);
    }

    static OZVector<OZStrW> Names() { return {L"Test One", L"Test Two"}; }

    // Adds both test types to the layer table for the life of the object.
    class OZRegistration
    {
    public:
        OZRegistration()
        {
            WINAL::LayerTypesGet().push_back(
                {kType, [](const WINAL::DRIVER& d, uint32_t r, uint32_t) -> OZWinAL* { return new OZTestLayer(d, r); },
                 &OZTestLayer::Names});
            WINAL::LayerTypesGet().push_back(
                {kTypeClosed,
                 [](const WINAL::DRIVER& d, uint32_t r, uint32_t) -> OZWinAL* { return new OZTestLayer(d, r, false); },
                 []() { return OZVector<OZStrW>(); }});
        }
        ~OZRegistration()
        {
            auto& vTypes = WINAL::LayerTypesGet();
            for (size_t i = vTypes.size(); i-- > 0;)
                if (vTypes[i].nType == kType || vTypes[i].nType == kTypeClosed)
                    vTypes.erase(vTypes.begin() + static_cast<ptrdiff_t>(i));
        }
    };

    uint32_t nStarts = 0;
    // Buffers of the layer's thread that ran the hook, and those that found the layer locked.
    std::atomic<uint64_t> nRun{0};
    std::atomic<uint64_t> nSkipped{0};
    std::atomic<uint64_t> nLocks{0};

private:
    OZChannelNameLists _sNames;
    std::atomic<uint32_t> _bRunning{0};
    std::thread _thread;
};
