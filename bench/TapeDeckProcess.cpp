// The tape deck on the audio thread, at a driver's pace (256 frames at 48 kHz): the time of each
// Process call over 60 s of playing a 32-bit float WAV, of playing a 44.1 kHz WAV (converted by the
// disk thread), of playing a loop whose limits the UI moves every 100 ms, of a loop whose end limit
// the UI drags behind the head every 200 ms, of recording and of overdubbing, as p50, p99 and max,
// with the frames the disk thread had not read (played as silence), the recorded frames it could not
// take (dropped) and, for playback, the blocks that played nothing at all: 0 of each expected. For
// both files, loops of 1, 2 and 4 s whose limits a hand drags (4 s each, 0 of each expected too).
// Then what the disk thread spends reading a second of audio, converted and not, and the frames
// after a range end that each move of the end limit reads again; the memory of 256 empty
// decks; and the export of the 60 s recording to WAV, Ogg and FLAC against real time. The deck is
// built headless, as the device tests build it, so the program runs from the repository: the build
// folder must be <root>\build, or the root is given as the first argument. NORVANE_TAPEDECK_ROWS=<text>
// runs only the rows whose names hold that text, to run a few rows over and over (the figures that
// are no rows are then left out).
#include "audio/files/IAudioFile.h"
#include "core/log/OZLoadReport.h"
#include "core/system/OZSettingsStore.h"
#include "devices/tapedeck/OZDeckConverter.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"

#include "support/OZBench.h"
#include "support/OZDeviceHarness.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kFrames = 256;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlocks = 60 * kRate / kFrames;   // 60 s

void WriteFloatWav(const std::wstring& arg_sPath, uint32_t arg_nFrames, uint32_t arg_nRate = kRate)
{
    std::ofstream file(arg_sPath.c_str(), std::ios::binary);
    const auto U32 = [&](uint32_t n) { file.write(reinterpret_cast<const char*>(&n), 4); };
    const auto U16 = [&](uint16_t n) { file.write(reinterpret_cast<const char*>(&n), 2); };
    const uint32_t nData = arg_nFrames * 8;
    file.write("RIFF", 4);
    U32(36 + nData);
    file.write("WAVEfmt ", 8);
    U32(16);
    U16(3);
    U16(2);
    U32(arg_nRate);
    U32(arg_nRate * 8);
    U16(8);
    U16(32);
    file.write("data", 4);
    U32(nData);
    std::vector<float> vChunk(2 * 48000);
    for (uint32_t nDone = 0; nDone < arg_nFrames; nDone += 48000)
    {
        const uint32_t n = std::min<uint32_t>(48000, arg_nFrames - nDone);
        for (uint32_t i = 0; i < n; ++i)
            vChunk[2 * i] = vChunk[2 * i + 1] = 0.25f * static_cast<float>((nDone + i) % 97) / 97.0f;
        file.write(reinterpret_cast<const char*>(vChunk.data()), static_cast<std::streamsize>(n * 8));
    }
}

struct FIGURES
{
    double fP50 = 0.0, fP99 = 0.0, fMax = 0.0;
    uint64_t nMissed = 0, nDropped = 0, nSilent = 0;
};

// Runs that many seconds of blocks on an audio thread of its own at real-time pace while this (the
// UI) thread handles the deck's posts and, every arg_fPeriod seconds, runs arg_fnEvery.
template <class F>
FIGURES RunFor(OZTapeDeck& arg_rDeck, float arg_fInput, double arg_fSeconds, double arg_fPeriod, F arg_fnEvery)
{
    const uint64_t nMissed0 = arg_rDeck.GetDisk().nMissed.load(), nDropped0 = arg_rDeck.GetDisk().nDropped.load();
    const uint32_t nBlocks = static_cast<uint32_t>(arg_fSeconds * kRate / kFrames);
    std::vector<double> vfNs(nBlocks);
    std::atomic<bool> bDone{false};
    uint64_t nSilent = 0;
    std::thread audio([&] {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kFrames, arg_fInput, arg_fInput);
        const OZAudioEngine::TIMEINFO time = DeviceTest::Time(kFrames);
        const double fStart = OZBench::Now();
        for (uint32_t i = 0; i < nBlocks; ++i)
        {
            const double fDue = fStart + static_cast<double>(i) * kFrames / kRate;
            while (OZBench::Now() < fDue)
                Sleep(fDue - OZBench::Now() > 0.002 ? 1 : 0);
            std::fill(vBlocks[0].Samples(), vBlocks[0].Samples() + kFrames, arg_fInput);
            std::fill(vBlocks[1].Samples(), vBlocks[1].Samples() + kFrames, arg_fInput);
            const double f0 = OZBench::Now();
            arg_rDeck.Process(vBlocks, time);
            vfNs[i] = (OZBench::Now() - f0) * 1e9;
            // The file is never silent for a whole block: one that is played nothing.
            if (arg_fInput == 0.0f &&
                std::all_of(vBlocks[0].Samples(), vBlocks[0].Samples() + kFrames, [](float f) { return f == 0.0f; }))
                ++nSilent;
        }
        bDone = true;
    });
    double fNext = OZBench::Now() + arg_fPeriod;
    while (!bDone.load())
    {
        DeviceTest::OZDeviceHarness::ReleasePass();
        if (OZBench::Now() >= fNext)
        {
            arg_fnEvery();
            fNext += arg_fPeriod;
        }
        Sleep(arg_fPeriod < 0.05 ? 1 : 5);
    }
    audio.join();
    FIGURES s;
    std::sort(vfNs.begin(), vfNs.end());
    s.fP50 = vfNs[vfNs.size() / 2];
    s.fP99 = vfNs[vfNs.size() * 99 / 100];
    s.fMax = vfNs.back();
    s.nMissed = arg_rDeck.GetDisk().nMissed.load() - nMissed0;
    s.nDropped = arg_rDeck.GetDisk().nDropped.load() - nDropped0;
    s.nSilent = nSilent;
    return s;
}

// 60 s, with arg_fnEvery100ms run every 100 ms.
template <class F> FIGURES Run(OZTapeDeck& arg_rDeck, float arg_fInput, F arg_fnEvery100ms)
{
    return RunFor(arg_rDeck, arg_fInput, static_cast<double>(kBlocks) * kFrames / kRate, 0.1, arg_fnEvery100ms);
}

// The rows asked for (all when null).
const char* g_pszRows = nullptr;

bool Wanted(const char* arg_pszName)
{
    return !g_pszRows || std::strstr(arg_pszName, g_pszRows);
}

void Print(const char* arg_pszName, const FIGURES& arg_rs)
{
    std::printf("%-32s %10.0f %10.0f %10.0f %10llu %10llu %10llu\n", arg_pszName, arg_rs.fP50, arg_rs.fP99, arg_rs.fMax,
                static_cast<unsigned long long>(arg_rs.nMissed), static_cast<unsigned long long>(arg_rs.nDropped),
                static_cast<unsigned long long>(arg_rs.nSilent));
    std::fflush(stdout);
}

// A row: arg_fnRun sets up and runs it, and what it measured is printed; a row not asked for
// neither runs nor prints, and counts as clean.
template <class F> FIGURES Row(const char* arg_pszName, F arg_fnRun)
{
    if (!Wanted(arg_pszName))
        return FIGURES();
    const FIGURES s = arg_fnRun();
    Print(arg_pszName, s);
    return s;
}

// The audio side takes what the UI posted (a stop's rewind) before the disk reads ahead for it, as
// a running driver would make it do at once.
void Settle(OZTapeDeck& arg_rDeck)
{
    WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, kFrames);
    arg_rDeck.Process(vNone, DeviceTest::Time(0));
    Sleep(200);
}

bool WaitLoad(OZTapeDeck& arg_rDeck)
{
    for (int i = 0; i < 6000; ++i)
    {
        DeviceTest::OZDeviceHarness::ReleasePass();
        if (arg_rDeck.GetHandshake() == OZTapeDeck::kDecodeIdle && !arg_rDeck.IsLoadPending())
        {
            DeviceTest::OZDeviceHarness::ReleasePass();
            return true;
        }
        Sleep(10);
    }
    return false;
}

OZAutoInterface<OZTapeDeck> Make(DeviceTest::OZDeviceHarness& arg_rHarness, const OZTapeDeck::OZState& arg_rState)
{
    IDevice* piDevice = IDevice::Create(&arg_rHarness.Engine(), &arg_rState, arg_rHarness.Parent(), nullptr);
    OZAutoInterface<OZTapeDeck> piDeck(dynamic_cast<OZTapeDeck*>(piDevice));
    if (piDevice)
        piDevice->Release();
    return piDeck;
}

// A file that counts the frames read through it, passing everything on to the file it wraps.
class OZCountingFile : public WINAL::IAudioFile, public OZInterface
{
public:
    explicit OZCountingFile(WINAL::IAudioFile& arg_rFile) : _rFile(arg_rFile) {}
    uint32_t Read(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override
    {
        nFramesRead += arg_nFrames;
        return _rFile.Read(arg_rvBlocks, arg_nFrames);
    }
    uint64_t Write(WINAL::OZAudioBlock& arg_rLeft, WINAL::OZAudioBlock& arg_rRight, uint32_t arg_nFrames,
                   uint32_t arg_bReplace) override
    {
        return _rFile.Write(arg_rLeft, arg_rRight, arg_nFrames, arg_bReplace);
    }
    uint32_t ChannelsGet() override { return _rFile.ChannelsGet(); }
    uint32_t SampleRateGet() override { return _rFile.SampleRateGet(); }
    uint32_t BitsGet() override { return _rFile.BitsGet(); }
    bool IsFloat() override { return _rFile.IsFloat(); }
    void RangeStartSet(uint64_t arg_nFrame) override { _rFile.RangeStartSet(arg_nFrame); }
    uint64_t RangeStartGet() override { return _rFile.RangeStartGet(); }
    void RangeEndSet(uint64_t arg_nFrame) override { _rFile.RangeEndSet(arg_nFrame); }
    uint64_t RangeEndGet() override { return _rFile.RangeEndGet(); }
    bool PositionSet(uint64_t arg_nFrame) override { return _rFile.PositionSet(arg_nFrame); }
    OZAudioTime TimeGet(uint32_t arg_nPoint) override { return _rFile.TimeGet(arg_nPoint); }
    const OZStrW& PathGet() override { return _rFile.PathGet(); }
    OZStrW AssetAdd(OZApplication::ASSET& arg_rAsset) override { return _rFile.AssetAdd(arg_rAsset); }
    void SaveAs(const OZStrW& arg_sTarget, const WINAL::EXPORTOPTIONS& arg_rOptions,
                WINAL::IOnAudioProgress* arg_piListener) override
    {
        _rFile.SaveAs(arg_sTarget, arg_rOptions, arg_piListener);
    }
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return _rFile.StatusGet(); }

    uint64_t nFramesRead = 0;

private:
    WINAL::IAudioFile& _rFile;
};

// An export's listener: waits for the last report.
class OZExportWait : public WINAL::IOnAudioProgress
{
public:
    uint32_t OnProgress(uint64_t, uint64_t, uint32_t arg_nState, OZAutoInterface<WINAL::IAudioFile>&) override
    {
        if (arg_nState & 2)
            nState = arg_nState;
        return 1;
    }
    uint32_t nState = 0;
};

// Limits dragged by hand on loops of 1, 2 and 4 s, all shorter than what the rings read ahead, the
// head inside the loop: the first limit swept every 20 ms over the loop's first 22 % and back (as a
// mouse drag sends its moves), the end limit over its last 15 % and 7 % past it, and both limits
// moved every 100 ms in the same tick to places of their own. 4 s each; answers how many cases
// missed, dropped or went silent.
int DragCases(OZTapeDeck& arg_rDeck, const char* arg_pszFile)
{
    int nFailures = 0;
    const double fLength = static_cast<double>(arg_rDeck.GetPlayHead().Get().nLength);
    const auto Fraction = [&](double arg_fSeconds) { return static_cast<float>(arg_fSeconds * kRate / fLength); };
    const double fFirst = 1.0;
    static const char* const apszKinds[] = {"start dragged", "end dragged", "both moved"};
    for (const double fLoop : {1.0, 2.0, 4.0})
    {
        for (uint32_t nKind = 0; nKind < 3; ++nKind)
        {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "%s %s, %.0f s", arg_pszFile, apszKinds[nKind], fLoop);
            if (!Wanted(szName))
                continue;
            arg_rDeck._OnStop();
            arg_rDeck.GetDeckState().switchLoop.SetValue(1);
            arg_rDeck._OnLimit1(0.0f);
            arg_rDeck._OnLimit2(Fraction(fFirst + fLoop));
            arg_rDeck._OnLimit1(Fraction(fFirst));
            arg_rDeck._SetPosition(static_cast<uint64_t>((fFirst + fLoop / 2.0) * kRate));
            Settle(arg_rDeck);
            arg_rDeck.GetDeckState().switchPlay.SetValue(1);
            const double fPeriod = nKind == 2 ? 0.1 : 0.02;
            uint32_t nMove = 0;
            uint32_t nSeed = 12345;
            const auto Random = [&] {
                nSeed = nSeed * 1103515245u + 12345u;
                return static_cast<double>((nSeed >> 8) & 0xFFFF) / 65536.0;
            };
            const FIGURES s = RunFor(arg_rDeck, 0.0f, 4.0, fPeriod, [&] {
                // There and back in 1.5 s.
                const double fPhase = std::fmod(nMove++ * fPeriod, 1.5) / 1.5;
                const double fSweep = fPhase < 0.5 ? 2.0 * fPhase : 2.0 - 2.0 * fPhase;
                if (nKind == 0)
                    arg_rDeck._OnLimit1(Fraction(fFirst + 0.22 * fLoop * fSweep));
                else if (nKind == 1)
                    arg_rDeck._OnLimit2(Fraction(fFirst + fLoop * (0.85 + 0.22 * fSweep)));
                else
                {
                    const double fStart = Random(), fEnd = Random();
                    arg_rDeck._OnLimit1(Fraction(fFirst + 0.22 * fLoop * fStart));
                    arg_rDeck._OnLimit2(Fraction(fFirst + fLoop * (0.85 + 0.22 * fEnd)));
                }
            });
            Print(szName, s);
            nFailures += (s.nMissed + s.nDropped + s.nSilent) ? 1 : 0;
        }
    }
    arg_rDeck._OnStop();
    arg_rDeck._OnLimit1(0.0f);
    arg_rDeck._OnLimit2(1.0f);
    arg_rDeck.GetDeckState().switchLoop.SetValue(0);
    return nFailures;
}

}   // namespace

int main(int arg_nArgs, char** arg_ppszArgs)
{
    std::wstring sRoot = OZTestFolder::BuildFolder() + L"..\\";
    if (arg_nArgs > 1)
    {
        const std::string sGiven = arg_ppszArgs[1];
        sRoot.assign(sGiven.begin(), sGiven.end());
        if (!sRoot.empty() && sRoot.back() != L'\\')
            sRoot += L'\\';
    }
    g_pszRows = std::getenv("NORVANE_TAPEDECK_ROWS");
    DeviceTest::OZDeviceHarness harness;
    OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId, sRoot + L"skins\\default\\devices\\tapedeck.xml");
    OZTestFolder folder(L"bench-tapedeck");
    const std::wstring sWav = folder.Path(L"seventy.wav");
    WriteFloatWav(sWav, 70 * kRate);

    std::printf("Process per block of %u frames at %u Hz (a block is %.0f ns), 60 s each, at the driver's pace\n",
                kFrames, kRate, 1e9 * kFrames / kRate);
    std::printf("%-32s %10s %10s %10s %10s %10s %10s\n", "", "p50 ns", "p99 ns", "max ns", "missed", "dropped",
                "silent");
    int nFailures = 0;
    {
        const OZTapeDeck::OZState state(sWav);
        auto piDeck = Make(harness, state);
        if (!piDeck || !WaitLoad(*piDeck.PObject()))
        {
            std::printf("the deck did not load %ls (is the skin at %ls?)\n", sWav.c_str(), sRoot.c_str());
            return 1;
        }
        const FIGURES sPlay = Row("playing a float WAV", [&] {
            Settle(*piDeck.PObject());   // the disk reads ahead
            piDeck->GetDeckState().switchPlay.SetValue(1);
            return Run(*piDeck.PObject(), 0.0f, [] {});
        });
        piDeck->_OnStop();

        // A loop whose limits are dragged while it plays: every 100 ms one limit moves, the second
        // between 0.3 s and 10 s ahead of the head (sometimes reached: the loop comes round), the
        // first up to 3 s behind it.
        piDeck->GetDeckState().switchLoop.SetValue(1);
        const FIGURES sLimits = Row("a loop, limits moved", [&] {
            Settle(*piDeck.PObject());
            piDeck->GetDeckState().switchPlay.SetValue(1);
            uint32_t nMove = 0;
            return Run(*piDeck.PObject(), 0.0f, [&] {
                static const double afAhead[] = {2.0, 0.3, 5.0, 0.8, 1.2, 10.0};
                static const double afBehind[] = {1.0, 0.5, 3.0, 0.0};
                const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
                const double fLength = static_cast<double>(sHead.nLength);
                const double fHead = static_cast<double>(sHead.nPosition);
                if (nMove % 2 == 0)
                    piDeck->_OnLimit2(static_cast<float>((fHead + afAhead[(nMove / 2) % 6] * kRate) / fLength));
                else
                    piDeck->_OnLimit1(
                        static_cast<float>(std::max(0.0, fHead - afBehind[(nMove / 2) % 4] * kRate) / fLength));
                ++nMove;
            });
        });
        piDeck->_OnStop();

        // A loop whose end limit is dragged behind the head every 200 ms (the loop goes on at once
        // from the first limit, at 1 s), and 5 s ahead of it 100 ms later.
        piDeck->_OnLimit1(static_cast<float>(kRate) / (70.0f * kRate));
        piDeck->_OnLimit2(1.0f);
        piDeck->_SetPosition(kRate);
        const FIGURES sBehind = Row("a loop, end dragged behind", [&] {
            Settle(*piDeck.PObject());
            piDeck->GetDeckState().switchPlay.SetValue(1);
            uint32_t nDrag = 0;
            return Run(*piDeck.PObject(), 0.0f, [&] {
                const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
                const double fLength = static_cast<double>(sHead.nLength);
                const double fHead = static_cast<double>(sHead.nPosition);
                const double fStart = static_cast<double>(sHead.nStart);
                if (nDrag++ % 2 == 0)
                    piDeck->_OnLimit2(
                        static_cast<float>((fHead - std::min(0.05 * kRate, (fHead - fStart) / 2)) / fLength));
                else
                    piDeck->_OnLimit2(static_cast<float>((fHead + 5.0 * kRate) / fLength));
            });
        });
        piDeck->_OnStop();

        // A loop whose first limit is dragged just past the head every 200 ms (the head goes there
        // once the disk has read it), and back to 1 s 100 ms later.
        piDeck->_OnLimit1(static_cast<float>(kRate) / (70.0f * kRate));
        piDeck->_OnLimit2(1.0f);
        piDeck->_SetPosition(kRate);
        Row("a loop, start dragged ahead", [&] {
            Settle(*piDeck.PObject());
            piDeck->GetDeckState().switchPlay.SetValue(1);
            uint32_t nAhead = 0;
            return Run(*piDeck.PObject(), 0.0f, [&] {
                const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
                const double fLength = static_cast<double>(sHead.nLength);
                const double fTo = static_cast<double>(sHead.nPosition) + 0.05 * kRate;
                if (nAhead++ % 2 == 0)
                {
                    // The head stays clear of the file's end: a loop coming round while its first
                    // limit moves is another case.
                    if (fTo < fLength - 10.0 * kRate)
                        piDeck->_OnLimit1(static_cast<float>(fTo / fLength));
                }
                else
                    piDeck->_OnLimit1(static_cast<float>(kRate / fLength));
            });
        });
        piDeck->_OnStop();
        nFailures += DragCases(*piDeck.PObject(), "48k");
        piDeck->_OnLimit1(0.0f);
        piDeck->GetDeckState().switchLoop.SetValue(0);
        piDeck->_OnLimit1(0.0f);
        piDeck->_OnLimit2(1.0f);
        const FIGURES sDub = Row("overdubbing a float WAV", [&] {
            piDeck->GetDeckState().switchOverdub.SetValue(1);
            piDeck->GetDeckState().switchRec.GetControl()->SetValue(1);
            Settle(*piDeck.PObject());
            piDeck->GetDeckState().switchPlay.SetValue(1);
            return Run(*piDeck.PObject(), 0.125f, [] {});
        });
        piDeck->_OnStop();
        nFailures += (sPlay.nMissed + sPlay.nDropped + sPlay.nSilent + sDub.nMissed + sDub.nDropped) ? 1 : 0;
        nFailures += sLimits.nSilent ? 1 : 0;
        nFailures += (sBehind.nSilent + sBehind.nMissed) ? 1 : 0;
    }
    {
        // A 44.1 kHz file at the engine's 48 kHz: the disk thread converts it.
        const std::wstring sWav441 = folder.Path(L"seventy441.wav");
        WriteFloatWav(sWav441, 70 * 44100, 44100);
        const OZTapeDeck::OZState state(sWav441);
        auto piDeck = Make(harness, state);
        if (!piDeck || !WaitLoad(*piDeck.PObject()))
            return 1;
        const FIGURES sPlay = Row("playing a 44.1 kHz WAV at 48 kHz", [&] {
            Settle(*piDeck.PObject());
            piDeck->GetDeckState().switchPlay.SetValue(1);
            return Run(*piDeck.PObject(), 0.0f, [] {});
        });
        piDeck->_OnStop();
        nFailures += (sPlay.nMissed + sPlay.nDropped + sPlay.nSilent) ? 1 : 0;
        nFailures += DragCases(*piDeck.PObject(), "44.1k");
    }
    if (!g_pszRows)
    {
        const std::wstring sWav441 = folder.Path(L"seventy441.wav");
        // What the disk thread spends on a second of audio: the file's reads, and the conversion.
        std::printf("\nthe disk thread's reads, 60 s of audio in chunks of %u frames\n%-32s %10s\n",
                    static_cast<unsigned>(OZDeckDisk::kChunkFrames), "", "ms per s");
        for (const wchar_t* pszFile : {sWav.c_str(), sWav441.c_str()})
        {
            OZAutoInterface<WINAL::IAudioFile> piFile = WINAL::AudioFileOpen(pszFile, nullptr);
            if (!piFile.IsValid())
                return 1;
            OZDeckConverter converter;
            converter.Prepare(piFile.PObject(), kRate, OZDeckDisk::kTailFrames);
            OZDeckDisk::RangeSync(*piFile.PObject(), 0, piFile->TimeGet(3).nSamples);
            std::vector<float> vfLeft(OZDeckDisk::kChunkFrames), vfRight(OZDeckDisk::kChunkFrames);
            WINAL::OZAudioBlocks vBlocks;
            WINAL::OZAudioBlocksResize(vBlocks, 2, OZDeckDisk::kChunkFrames);
            const double f0 = OZBench::Now();
            for (uint64_t nAt = 0; nAt < 60ull * kRate; nAt += OZDeckDisk::kChunkFrames)
            {
                if (converter.Converts())
                    converter.Read(OZDeckConverter::kStream, nAt, OZDeckDisk::kChunkFrames, vfLeft.data(),
                                   vfRight.data());
                else
                {
                    // As the disk thread reads a file at the engine's rate.
                    piFile->PositionSet(nAt);
                    piFile->Read(vBlocks, OZDeckDisk::kChunkFrames);
                }
            }
            const double fSeconds = OZBench::Now() - f0;
            std::printf("%-32s %10.2f\n", converter.Converts() ? "44.1 kHz file, converted" : "48 kHz file, as it is",
                        fSeconds * 1000.0 / 60.0);
        }

        // The frames after the range end, read again for every move of the end limit: a file at
        // another rate converts them from the file's frames after the end, read once.
        const std::wstring sWav96 = folder.Path(L"forty96.wav");
        WriteFloatWav(sWav96, 40 * 96000, 96000);
        std::printf("\nthe frames after a range end (%u), read for each move of the end limit\n%-32s %10s %10s %10s\n",
                    static_cast<unsigned>(OZDeckDisk::kTailFrames), "", "ms each", "ms per s", "x read");
        for (const wchar_t* pszFile : {sWav441.c_str(), sWav96.c_str()})
        {
            OZAutoInterface<WINAL::IAudioFile> piFile = WINAL::AudioFileOpen(pszFile, nullptr);
            if (!piFile.IsValid())
                return 1;
            OZCountingFile counting(*piFile.PObject());
            OZDeckConverter converter;
            converter.Prepare(&counting, kRate, OZDeckDisk::kTailFrames);
            const uint64_t nEnd = 10ull * kRate;
            OZDeckDisk::RangeSync(counting, 0, converter.FileFrameOf(nEnd));
            std::vector<float> vfLeft(OZDeckDisk::kTailFrames), vfRight(OZDeckDisk::kTailFrames);
            constexpr int kReads = 50;
            const double f0 = OZBench::Now();
            for (int i = 0; i < kReads; ++i)
                converter.Read(OZDeckConverter::kOneOff, nEnd, OZDeckDisk::kTailFrames, vfLeft.data(), vfRight.data());
            const double fEach = (OZBench::Now() - f0) * 1000.0 / kReads;
            // The file frames each tail read, against the file frames the tail lasts.
            const double fRead = static_cast<double>(counting.nFramesRead) / kReads /
                                 (static_cast<double>(OZDeckDisk::kTailFrames) * piFile->SampleRateGet() / kRate);
            std::printf("%-32s %10.2f %10.2f %10.1f\n",
                        piFile->SampleRateGet() == 96000 ? "96 kHz file, converted" : "44.1 kHz file, converted", fEach,
                        fEach * kRate / OZDeckDisk::kTailFrames, fRead);
        }
    }
    if (!g_pszRows)
    {
        // The memory of 256 decks whose files are missing, and of 256 new decks, as the process
        // sees it (their panels included).
        const auto Private = [] {
            PROCESS_MEMORY_COUNTERS sCounters{};
            sCounters.cb = sizeof(sCounters);
            GetProcessMemoryInfo(GetCurrentProcess(), &sCounters, sizeof(sCounters));
            return static_cast<double>(sCounters.PagefileUsage) / (1024.0 * 1024.0);
        };
        std::printf("\nmemory of 256 empty decks\n%-32s %10s %10s\n", "", "MB", "rings MB");
        const OZTapeDeck::OZState missing(folder.Path(L"missing.wav"));
        const OZTapeDeck::OZState fresh;
        const struct
        {
            const char* pszName;
            const OZTapeDeck::OZState* pState;
        } aEmpty[] = {{"files missing", &missing}, {"new, nothing recorded", &fresh}};
        for (const auto& e : aEmpty)
        {
            OZLoadReport::Begin();
            std::vector<OZAutoInterface<OZTapeDeck>> vDecks;
            const double fBefore = Private();
            size_t nRings = 0;
            for (int i = 0; i < 256; ++i)
            {
                vDecks.push_back(Make(harness, *e.pState));
                nRings += vDecks.back() ? vDecks.back()->StreamingBytes() : 0;
            }
            std::printf("%-32s %10.1f %10.1f\n", e.pszName, Private() - fBefore,
                        static_cast<double>(nRings) / (1024.0 * 1024.0));
            nFailures += nRings ? 1 : 0;
            vDecks.clear();
            DeviceTest::OZDeviceHarness::ReleasePass();
            OZLoadReport::End();
        }
    }
    if (Wanted("recording"))
    {
        const OZTapeDeck::OZState state;
        auto piDeck = Make(harness, state);
        piDeck->GetDeckState().switchRec.GetControl()->SetValue(1);
        piDeck->GetDeckState().switchPlay.SetValue(1);
        const FIGURES sRec = Run(*piDeck.PObject(), 0.25f, [] {});
        Print("recording", sRec);
        piDeck->_OnStop();
        nFailures += (sRec.nMissed + sRec.nDropped) ? 1 : 0;

        // The 60 s just recorded, exported as the export dialog's worker does.
        piDeck->DrainToFile();
        std::printf("\nexport of the 60 s recording\n%-32s %10s %10s\n", "", "seconds", "x real time");
        // At the take's own rate, and converted to 44.1 kHz.
        const struct
        {
            const wchar_t* pszExtension;
            uint32_t nRate;
        } aExports[] = {{L"wav", kRate}, {L"ogg", kRate}, {L"flac", kRate}, {L"wav", 44100}, {L"flac", 44100}};
        for (const auto& e : aExports)
        {
            WINAL::EXPORTOPTIONS sOptions;
            sOptions.nSampleRate = e.nRate;
            sOptions.fQuality = 0.5f;
            OZExportWait wait;
            const double f0 = OZBench::Now();
            piDeck->GetDeckState().File().SaveAs(folder.Path((std::wstring(L"export.") + e.pszExtension).c_str()),
                                                 sOptions, &wait);
            const double fSeconds = OZBench::Now() - f0;
            const std::wstring sName =
                e.pszExtension + (e.nRate == kRate ? std::wstring() : L" at " + std::to_wstring(e.nRate) + L" Hz");
            std::printf("%-32ls %10.2f %10.1f%s\n", sName.c_str(), fSeconds, 60.0 / fSeconds,
                        wait.nState == 6 ? "" : "   (FAILED)");
            nFailures += wait.nState == 6 ? 0 : 1;
        }
    }
    std::fflush(stdout);
    return nFailures ? 1 : 0;
}
