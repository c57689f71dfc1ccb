// What the product's main window costs while it is left alone, first on the back end the program
// picks by itself on this machine (a start with no stored choice), then on whichever of the CPU back
// end and Direct3D 11 (feature level 11) that is not: the UI thread's and the whole process's CPU
// time over a fixed period, each as a share of one core, with
// 1. no audio;
// 2. audio through the new project's rack, the callback called at real-time pace on a thread of its
//    own with a sine on the inputs, as a driver calls it;
// 3. the same with ten devices in the rack whose meters and oscilloscope move.
// The window's frames are counted too: drawn whole, and drawn in parts (only what changed). For the
// audio cases the window is also measured drawn whole at every tick, as it was drawn whatever
// changed, to compare with.
#include "audio/OZDenormalGuard.h"
#include "devices/OZGain.h"
#include "devices/OZOscilloscope.h"
#include "devices/OZPeakMeterDevice.h"
#include "devices/OZPhaseCorrelator.h"
#include "devices/OZRMS.h"
#include "devices/OZSpectrumAnalyzer.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "devices/OZVintageMeter.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"
#include "support/OZTestDriverBuffer.h"
#include "WinGL/WinGLFirstChoice.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

// Seconds each case is measured for, after the window has settled.
constexpr double kPeriod = 10.0;
constexpr double kSettle = 2.0;
constexpr uint32_t kFrames = 256;
constexpr double kRate = 48000.0;
// As the program's run loop handles messages, and waiting for them much as it does: a pump that
// looked every 10 ms would itself cost more than a window left alone.
const OZTestPump::PUMP kRunLoop = OZTestPump::PUMP().Handling(OZTestPump::HANDLING::RunLoop).IdleMs(100);

double ThreadSeconds(HANDLE arg_hThread)
{
    FILETIME ftCreate, ftExit, ftKernel, ftUser;
    if (!GetThreadTimes(arg_hThread, &ftCreate, &ftExit, &ftKernel, &ftUser))
        return 0.0;
    const auto Seconds = [](const FILETIME& arg_rTime) {
        return static_cast<double>((static_cast<uint64_t>(arg_rTime.dwHighDateTime) << 32) | arg_rTime.dwLowDateTime) *
               1e-7;
    };
    return Seconds(ftKernel) + Seconds(ftUser);
}

double ProcessSeconds()
{
    FILETIME ftCreate, ftExit, ftKernel, ftUser;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreate, &ftExit, &ftKernel, &ftUser))
        return 0.0;
    const auto Seconds = [](const FILETIME& arg_rTime) {
        return static_cast<double>((static_cast<uint64_t>(arg_rTime.dwHighDateTime) << 32) | arg_rTime.dwLowDateTime) *
               1e-7;
    };
    return Seconds(ftKernel) + Seconds(ftUser);
}

// The product's callback at real-time pace on a thread of its own while the object lives.
class OZPacedAudio
{
public:
    explicit OZPacedAudio(OZProduct& arg_rProduct) : _blocks(kFrames)
    {
        for (WINAL::OZAudioBlock& rBlock : _blocks.vInputs)
        {
            for (uint32_t i = 0; i < _blocks.nFrames; ++i)
                rBlock.Samples()[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
        }
        _thread = std::thread([this, &arg_rProduct] {
            const WINAL::OZDenormalGuard guard;
            const WINAL::IOnProcess::DATA sData = _blocks.Data();
            const double fBlock = kFrames / kRate;
            double fNext = OZBench::Now();
            uint32_t nBlock = 0;
            while (!_bStop.load(std::memory_order_relaxed))
            {
                // The level swells and falls, so that the meters keep moving.
                const float fLevel = 0.1f + 0.9f * std::fabs(std::sin(static_cast<float>(nBlock++) * 0.01f));
                for (WINAL::OZAudioBlock& rBlock : _blocks.vInputs)
                {
                    for (uint32_t i = 0; i < _blocks.nFrames; ++i)
                        rBlock.Samples()[i] = fLevel * std::sin(static_cast<float>(i) * 0.0627f);
                }
                _blocks.ClearOutputs();
                arg_rProduct.OnProcess(sData);
                fNext += fBlock;
                const double fWait = fNext - OZBench::Now();
                if (fWait > 0.0)
                    Sleep(static_cast<DWORD>(fWait * 1000.0));
                else
                    fNext = OZBench::Now();
            }
        });
    }
    ~OZPacedAudio()
    {
        _bStop.store(true);
        _thread.join();
    }
    OZPacedAudio(const OZPacedAudio&) = delete;
    OZPacedAudio& operator=(const OZPacedAudio&) = delete;

private:
    OZTestDriverBuffer _blocks;
    std::atomic<bool> _bStop{false};
    std::thread _thread;
};

// The window asked to draw whole at every tick, as it did whatever changed: the figure to compare with.
OZProduct* g_pWholeEveryTick = nullptr;

void CALLBACK InvalidateWindow(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pWholeEveryTick)
        g_pWholeEveryTick->Invalidate();
}

// Pumps the UI thread for the period and reports its share of one core, the process's, and the frames.
void MeasureCase(OZProduct& arg_rProduct, const char* arg_pszBackEnd, const char* arg_pszCase)
{
    const UINT_PTR nTimer =
        g_pWholeEveryTick ? SetTimer(nullptr, 0, arg_rProduct.GetRepaintPeriod(), &InvalidateWindow) : 0;
    OZTestPump::PumpFor(static_cast<DWORD>(kSettle * 1000.0), kRunLoop);
    const uint32_t nWhole = arg_rProduct.GetWholeFrames();
    const uint32_t nParts = arg_rProduct.GetPartFrames();
    const double fThread = ThreadSeconds(GetCurrentThread());
    const double fProcess = ProcessSeconds();
    const double fStart = OZBench::Now();
    OZTestPump::PumpFor(static_cast<DWORD>(kPeriod * 1000.0), kRunLoop);
    const double fWall = OZBench::Now() - fStart;
    char szName[128];
    std::snprintf(szName, sizeof(szName), "%s, %s: UI thread", arg_pszBackEnd, arg_pszCase);
    OZBench::Report(szName, 100.0 * (ThreadSeconds(GetCurrentThread()) - fThread) / fWall, "% of a core");
    std::snprintf(szName, sizeof(szName), "%s, %s: whole process", arg_pszBackEnd, arg_pszCase);
    OZBench::Report(szName, 100.0 * (ProcessSeconds() - fProcess) / fWall, "% of a core");
    std::snprintf(szName, sizeof(szName), "%s, %s: frames drawn whole", arg_pszBackEnd, arg_pszCase);
    OZBench::Report(szName, (arg_rProduct.GetWholeFrames() - nWhole) / fWall, "per s");
    std::snprintf(szName, sizeof(szName), "%s, %s: frames drawn in parts", arg_pszBackEnd, arg_pszCase);
    OZBench::Report(szName, (arg_rProduct.GetPartFrames() - nParts) / fWall, "per s");
    if (nTimer)
        KillTimer(nullptr, nTimer);
}

void TenDevices(OZProduct& arg_rProduct)
{
    OZWinUI::OZLock lock;
    OZRack* pRack = arg_rProduct.GetMixer()->GetChannel(0)->GetRack();
    if (!pRack)
        return;
    const OZOscilloscope::OZState sScope;
    const OZPeakMeterDevice::OZState sPeak;
    const OZRMS::OZState sRms;
    const OZPhaseCorrelator::OZState sPhase;
    const OZVintageMeter::OZState sVintage;
    const OZSpectrumAnalyzer::OZState sSpectrum;
    const OZSpectrumAnalyzerThirdOctave::OZState sThird;
    const OZGain::OZState sGain;
    const IDevice::IState* apiStates[] = {&sScope,    &sPeak,  &sRms,  &sPhase, &sVintage,
                                          &sSpectrum, &sThird, &sGain, &sGain,  &sGain};
    for (const IDevice::IState* piState : apiStates)
    {
        if (!pRack->DeviceAdd(piState, OZRack::kLast))
            std::printf("  a device did not come up\n");
    }
    pRack->GetInput()->GetInputState().nInPair.store(0);
    pRack->GetOutput()->GetOutputState().nOutPair.store(0);
}

void BackEnd(int32_t arg_nAppGL, const char* arg_pszBackEnd)
{
    OZBenchProduct bench(L"NorvaneBench-uicost", L"MainWindowUiCost", arg_nAppGL);
    OZProduct& rProduct = bench.Product();
    IRenderer* piRenderer = rProduct.GetRendererHolder().PObject();
    WINGL::IWinGL* piGL = piRenderer ? piRenderer->GetWinGL() : nullptr;
    if (!rProduct.GetHwnd() || !piGL)
    {
        std::printf("%s: the main window did not come up\n", arg_pszBackEnd);
        return;
    }
    std::printf("%s: %ls\n", arg_pszBackEnd, piGL->GetDescription().c_str());
    {
        OZWinUI::OZLock lock;
        rProduct.AppProjNew();
        if (OZRack* pRack = rProduct.GetMixer()->GetChannel(0)->GetRack())
        {
            pRack->GetInput()->GetInputState().nInPair.store(0);
            pRack->GetOutput()->GetOutputState().nOutPair.store(0);
        }
    }
    MeasureCase(rProduct, arg_pszBackEnd, "no audio");
    {
        const OZPacedAudio audio(rProduct);
        MeasureCase(rProduct, arg_pszBackEnd, "audio, default rack");
        g_pWholeEveryTick = &rProduct;
        MeasureCase(rProduct, arg_pszBackEnd, "audio, default rack, whole frames (before)");
        g_pWholeEveryTick = nullptr;
    }
    TenDevices(rProduct);
    {
        const OZPacedAudio audio(rProduct);
        MeasureCase(rProduct, arg_pszBackEnd, "audio, ten devices moving");
        g_pWholeEveryTick = &rProduct;
        MeasureCase(rProduct, arg_pszBackEnd, "audio, ten devices, whole frames (before)");
        g_pWholeEveryTick = nullptr;
    }
}

const char* BackEndName(WINGL::eAPI arg_eId)
{
    switch (arg_eId)
    {
    case WINGL::eAPI_CPU: return "CPU";
    case WINGL::eAPI_OGL: return "OpenGL";
    case WINGL::eAPI_D3D10: return "Direct3D 10";
    case WINGL::eAPI_D3D11FL10: return "Direct3D 11 (10.0)";
    case WINGL::eAPI_D3D11FL101: return "Direct3D 11 (10.1)";
    case WINGL::eAPI_D3D11FL11: return "Direct3D 11";
    default: return "other";
    }
}

}   // namespace

int main()
{
    timeBeginPeriod(1);
    const WINGL::eAPI eOwn = WINGL::FirstChoice();
    char szOwn[64];
    std::snprintf(szOwn, sizeof(szOwn), "own pick, %s", BackEndName(eOwn));
    BackEnd(eOwn, szOwn);
    for (const WINGL::eAPI eOther : {WINGL::eAPI_CPU, WINGL::eAPI_D3D11FL11})
    {
        if (eOther != eOwn)
            BackEnd(eOther, BackEndName(eOther));
    }
    timeEndPeriod(1);
    return 0;
}
