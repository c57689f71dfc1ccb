#pragma once
// A driver layer for tests: no driver behind it; the test drives its audio side by hand or from a
// thread of its own, and registers it in the layer table under a type of its own.
#include "audio/OZWinAL.h"
#include "audio/OZWinALRegistry.h"

#include <windows.h>

#include <string>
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

    OZTestLayer(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, bool arg_bOpen = true)
        : OZWinAL(arg_rsDriver, arg_nSampleRate)
    {
        WINAL::OZAudioBlocksResize(_vInputs, 2, WINAL::kMaxBlockSize);
        WINAL::OZAudioBlocksResize(_vOutputs, 2, WINAL::kMaxBlockSize);
        History().push_back(L"+" + arg_rsDriver.sName);
        _bIsOpen = arg_bOpen ? 1 : 0;
    }
    ~OZTestLayer() override { History().push_back(L"-" + _sDriver.sName); }

    void Start() override { ++nStarts; }
    void Stop() override {}
    OZVector<OZStrW> DevicesGet() override { return Names(); }
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatFloat32; }
    OZChannelNameLists ChannelNamesGet() override { return OZChannelNameLists(); }

    // ---- The audio side, as a driver thread would run it ----
    uint32_t Buffer(uint32_t arg_nFrames) { return _ProcessBuffer(arg_nFrames, 0.0); }
    uint32_t InProcess() const { return _lock.InProcessGet(); }
    WINAL::IOnProcess* Hook() const { return _piOnProcess.load(); }
    size_t ListenerCount() const { return _eventListeners.GetCount(); }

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
};

// Delivers the messages posted to this thread's windows.
inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
