#pragma once
// What the export tests share: steps run inside the export dialog's modal loop, and a file whose
// export reports what the test scripted.
#include "TapeDeckTestSupport.h"

#include "audio/files/IAudioFile.h"
#include "core/objects/OZInterface.h"
#include "devices/tapedeck/OZAudioEncode.h"
#include "gui/controls/OZProgressBar.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace TapeDeckTest {

// Steps run one after another inside whichever loop pumps this thread, every 20 ms: a step that
// answers false runs again next time.
class OZScript
{
public:
    explicit OZScript(std::vector<std::function<bool()>> arg_vSteps) : _vSteps(std::move(arg_vSteps))
    {
        s_pRunning = this;
        _nTimer = SetTimer(nullptr, 0, 20, &Tick);
    }
    ~OZScript()
    {
        KillTimer(nullptr, _nTimer);
        s_pRunning = nullptr;
    }
    bool Done() const { return _nNext == _vSteps.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        OZScript* pSelf = s_pRunning;
        if (!pSelf || pSelf->_bInside || pSelf->Done())
            return;
        pSelf->_bInside = true;   // a step may run a loop of its own
        if (pSelf->_vSteps[pSelf->_nNext]())
            ++pSelf->_nNext;
        pSelf->_bInside = false;
    }

    static inline OZScript* s_pRunning = nullptr;
    std::vector<std::function<bool()>> _vSteps;
    size_t _nNext = 0;
    bool _bInside = false;
    UINT_PTR _nTimer = 0;
};

// A file whose export reports what the test scripted: each report (done, total, state) in turn,
// then, unless bStopWhenAsked is set, it returns. With bForever it reports progress until the
// listener answers 0.
class OZScriptedFile : public WINAL::IAudioFile, public OZInterface
{
public:
    struct REPORT
    {
        uint64_t nDone, nTotal;
        uint32_t nState;
    };
    uint32_t Read(WINAL::OZAudioBlocks&, uint32_t) override { return 0; }
    uint64_t Write(WINAL::OZAudioBlock&, WINAL::OZAudioBlock&, uint32_t, uint32_t) override { return 0; }
    uint32_t ChannelsGet() override { return 2; }
    uint32_t SampleRateGet() override { return nRate; }
    uint32_t BitsGet() override { return 32; }
    bool IsFloat() override { return true; }
    void RangeStartSet(uint64_t) override {}
    uint64_t RangeStartGet() override { return 0; }
    void RangeEndSet(uint64_t) override {}
    uint64_t RangeEndGet() override { return 0; }
    bool PositionSet(uint64_t) override { return true; }
    OZAudioTime TimeGet(uint32_t) override { return OZAudioTime(); }
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET&) override { return OZStrW(); }
    void SaveAs(const OZStrW& arg_sTarget, const WINAL::EXPORTOPTIONS& arg_rOptions,
                WINAL::IOnAudioProgress* arg_piListener) override
    {
        sTarget = arg_sTarget;
        sOptions = arg_rOptions;
        ++nSaves;
        OZAutoInterface<WINAL::IAudioFile> piNone;
        for (const REPORT& r : vReports)
        {
            const uint32_t bGoOn = arg_piListener->OnProgress(r.nDone, r.nTotal, r.nState, piNone);
            Seen(arg_piListener);
            if (!bGoOn)
                return Linger(arg_piListener);
        }
        const REPORT sAgain = vReports.empty() ? REPORT{1, 10, 0} : vReports.back();
        while (bForever)
        {
            if (!arg_piListener->OnProgress(sAgain.nDone, sAgain.nTotal, sAgain.nState, piNone))
                return Linger(arg_piListener);
            Sleep(5);
        }
    }
    // With bLinger, an export told to stop returns only once the dialog has armed its word for a
    // new worker (or after 2 s): its last steps then meet a new export's word.
    void Linger(WINAL::IOnAudioProgress* arg_piListener)
    {
        auto* pDialog = dynamic_cast<OZAudioEncode*>(arg_piListener);
        for (int i = 0; bLinger && pDialog && i < 200 && pDialog->Handshake() != OZAudioEncode::kEncoding; ++i)
            Sleep(10);
    }
    // What the dialog's bar shows after a report (on this worker thread, which set it).
    void Seen(WINAL::IOnAudioProgress* arg_piListener)
    {
        if (auto* pDialog = dynamic_cast<OZAudioEncode*>(arg_piListener))
        {
            if (OZProgressBar* pBar = pDialog->GetControl<OZProgressBar>("progressBar"))
            {
                sBarText = pBar->GetText();
                fBar = pBar->GetValue();
            }
        }
    }
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return 1; }

    uint32_t nRate = 48000;
    std::vector<REPORT> vReports;
    std::atomic<bool> bForever{false};
    std::atomic<bool> bLinger{false};
    std::atomic<int> nSaves{0};
    OZStrW sTarget;
    WINAL::EXPORTOPTIONS sOptions;
    OZStrW sBarText;
    float fBar = -1.0f;

private:
    OZStrW _sPath{L"scripted.wav"};
};

// Runs the action on a thread of its own unless disarmed within the time: a test whose fault would
// hang it fails instead.
class OZWatchdog
{
public:
    OZWatchdog(uint32_t arg_nMs, std::function<void()> arg_fnAction)
        : _thread([this, arg_nMs, fn = std::move(arg_fnAction)] {
              for (uint32_t i = 0; i < arg_nMs / 10 && !_bDisarmed.load(); ++i)
                  Sleep(10);
              if (!_bDisarmed.load())
              {
                  bFired = true;
                  fn();
              }
          })
    {
    }
    ~OZWatchdog()
    {
        _bDisarmed = true;
        _thread.join();
    }
    std::atomic<bool> bFired{false};

private:
    std::atomic<bool> _bDisarmed{false};
    std::thread _thread;
};

}   // namespace TapeDeckTest
