// The paste, its undo and its redo of decks that hold long takes from the disk: what each holds the UI
// thread, and the disk their takes take.
//
// Eight decks in channel 0's rack, each holding a 10-minute 48 kHz 16-bit stereo WAV file from the disk
// (110 MiB), are copied and pasted into channel 1's rack; the paste is undone and redone, three times
// over. For the paste, each undo of it and each redo: the command's own call (what the window waits
// for before it answers again), the UI thread's work until every new deck plays (the load ends it
// takes over; after an undo, until the thread is idle again), the longest single hold of it among
// them, and the time until every new deck plays. The disk: the bytes in the program's temp folder
// (working copies, the project's folder) at the sequence's most, and as copies of a take per deck
// that holds one, at the most and once the clipboard and history are cleared.
//
// Runs headless on the device tests' harness and the rack-list tests' fixture.
#include "core/files/OZFileCloser.h"
#include "core/system/OZClipboard.h"
#include "core/system/OZSettingsStore.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "support/BatteryTestSupport.h"
#include "support/OZTestFolder.h"

#include "support/OZBench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace BatteryTest;

constexpr uint32_t kDecks = 8;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kFrames = 10 * 60 * kRate;
constexpr uint64_t kTakeBytes = 44 + 4ull * kFrames;
constexpr int kRounds = 3;

// A 16-bit stereo WAV file of kFrames frames, every take's samples its own.
bool WriteTake(const OZStrW& arg_sPath, uint32_t arg_nTake)
{
    HANDLE hFile =
        CreateFileW(arg_sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint8_t> vHeader(44);
    const auto Put = [&](size_t arg_nAt, uint32_t arg_nValue, size_t arg_nBytes) {
        for (size_t i = 0; i < arg_nBytes; ++i)
            vHeader[arg_nAt + i] = static_cast<uint8_t>(arg_nValue >> (8 * i));
    };
    std::copy_n("RIFF", 4, vHeader.begin());
    Put(4, static_cast<uint32_t>(kTakeBytes - 8), 4);
    std::copy_n("WAVEfmt ", 8, vHeader.begin() + 8);
    Put(16, 16, 4);
    Put(20, 1, 2);
    Put(22, 2, 2);
    Put(24, kRate, 4);
    Put(28, kRate * 4, 4);
    Put(32, 4, 2);
    Put(34, 16, 2);
    std::copy_n("data", 4, vHeader.begin() + 36);
    Put(40, 4 * kFrames, 4);
    DWORD nWritten = 0;
    bool bWritten = WriteFile(hFile, vHeader.data(), 44, &nWritten, nullptr) && nWritten == 44;
    std::vector<int16_t> vChunk(2 * 65536);
    for (uint32_t nAt = 0; bWritten && nAt < kFrames; nAt += 65536)
    {
        const uint32_t n = std::min<uint32_t>(65536, kFrames - nAt);
        for (uint32_t i = 0; i < n; ++i)
        {
            vChunk[2 * i] = static_cast<int16_t>((nAt + i) * (arg_nTake + 1));
            vChunk[2 * i + 1] = static_cast<int16_t>(-static_cast<int32_t>(vChunk[2 * i]));
        }
        bWritten = WriteFile(hFile, vChunk.data(), 4 * n, &nWritten, nullptr) && nWritten == 4 * n;
    }
    CloseHandle(hFile);
    return bWritten;
}

// Whether every deck in the racks ended its load and its end was taken over.
bool DecksDone(OZBatteryFixture& arg_rFixture)
{
    for (OZRack* pRack : arg_rFixture.Battery().GetRacks())
    {
        for (IDevice* piDevice : pRack->GetDevices().Devices())
        {
            if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
            {
                if (pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || pDeck->IsLoadPending())
                    return false;
            }
        }
    }
    return true;
}

// The decks in the racks, whatever they hold yet.
uint32_t DecksIn(OZBatteryFixture& arg_rFixture)
{
    uint32_t n = 0;
    for (OZRack* pRack : arg_rFixture.Battery().GetRacks())
    {
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            n += dynamic_cast<OZTapeDeck*>(piDevice) ? 1 : 0;
    }
    return n;
}

// The decks in the channel's rack that hold a file of kFrames.
uint32_t DecksPlaying(OZBatteryFixture& arg_rFixture, uint32_t arg_nChannel)
{
    uint32_t n = 0;
    const OZRack* pRack = arg_rFixture.Channel(arg_nChannel).GetRack();
    for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
    {
        auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice);
        n += pDeck && pDeck->GetDeckState().HasFile() && pDeck->GetPlayHead().Get().nLength == kFrames ? 1 : 0;
    }
    return n;
}

struct TIMES
{
    double fCommand = 0.0;   // the command's call
    double fUiWork = 0.0;    // the UI thread's work after it until every deck plays
    double fLongest = 0.0;   // the longest single hold among them
    double fAllPlay = 0.0;   // from the command until every deck plays
};

class OZPasteBench
{
public:
    OZPasteBench() : _f(2), _disk(L"bench-deckpaste")
    {
        OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId,
                                     OZTestFolder::Root() + L"skins\\default\\devices\\tapedeck.xml");
    }

    OZBatteryFixture& Fixture() { return _f; }
    const OZTestFolder& Disk() const { return _disk; }

    // Runs the command on this (the UI) thread and then the thread's work until every deck has taken
    // its load over, timing both; the disk's most is noted on the way.
    TIMES Timed(const std::function<void()>& arg_fnCommand)
    {
        TIMES sTimes;
        const double f0 = ::OZBench::Now();
        arg_fnCommand();
        sTimes.fCommand = ::OZBench::Now() - f0;
        for (;;)
        {
            const double fPass = ::OZBench::Now();
            OZBatteryFixture::Pass();
            const double fHeld = ::OZBench::Now() - fPass;
            sTimes.fUiWork += fHeld;
            sTimes.fLongest = std::max(sTimes.fLongest, fHeld);
            Note();
            if (DecksDone(_f))
                break;
            Sleep(1);
        }
        sTimes.fAllPlay = ::OZBench::Now() - f0;
        sTimes.fLongest = std::max(sTimes.fLongest, sTimes.fCommand);
        return sTimes;
    }
    // The bytes in the temp folder now, and the most so far as copies per deck.
    uint64_t Note()
    {
        const uint64_t nBytes = OZTestFolder::BytesUnder(_f.Harness().TempFolder().Path());
        const uint32_t nDecks = LiveDecks();
        _nMostBytes = std::max(_nMostBytes, nBytes);
        if (nDecks)
            _fMostCopies =
                std::max(_fMostCopies, static_cast<double>(nBytes) / (static_cast<double>(kTakeBytes) * nDecks));
        return nBytes;
    }
    uint32_t LiveDecks() { return DecksIn(_f); }
    uint64_t MostBytes() const { return _nMostBytes; }
    double MostCopies() const { return _fMostCopies; }

private:
    OZBatteryFixture _f;
    OZTestFolder _disk;
    uint64_t _nMostBytes = 0;
    double _fMostCopies = 0.0;
};

void Report(const char* arg_pszWhat, const std::vector<TIMES>& arg_rvTimes)
{
    const auto Range = [&](double TIMES::*arg_pfField, const std::string& arg_sName) {
        double fMin = 1e300, fMax = 0.0;
        for (const TIMES& rTimes : arg_rvTimes)
        {
            fMin = std::min(fMin, rTimes.*arg_pfField);
            fMax = std::max(fMax, rTimes.*arg_pfField);
        }
        ::OZBench::Report(
            (std::string(arg_pszWhat) + arg_sName + " (least of " + std::to_string(arg_rvTimes.size()) + ")").c_str(),
            fMin * 1e3, "ms");
        ::OZBench::Report("  most", fMax * 1e3, "ms");
    };
    Range(&TIMES::fCommand, ": the command");
    Range(&TIMES::fUiWork, ": UI work until every deck plays");
    Range(&TIMES::fLongest, ": longest single hold of the UI thread");
    Range(&TIMES::fAllPlay, ": until every deck plays");
}

}   // namespace

int main()
{
    OZPasteBench bench;
    OZBatteryFixture& f = bench.Fixture();
    std::printf("%u decks, each a %u-minute %u Hz 16-bit stereo WAV take from the disk (%.0f MiB)\n", kDecks,
                kFrames / kRate / 60, kRate, static_cast<double>(kTakeBytes) / 1048576.0);
    OZRack* pFrom = f.AddRack(0);
    OZRack* pTo = f.AddRack(1);
    for (uint32_t i = 0; i < kDecks; ++i)
    {
        const OZStrW sTake = bench.Disk().Path(L"Take " + std::to_wstring(i + 1) + L".wav");
        if (!WriteTake(sTake, i))
        {
            std::printf("cannot write the takes\n");
            return 1;
        }
        const OZTapeDeck::OZState state(sTake);
        pFrom->DeviceAdd(&state, OZRack::kLast);
    }
    bench.Timed([] {});
    if (DecksPlaying(f, 0) != kDecks)
    {
        std::printf("the takes did not load: %u of %u decks play\n", DecksPlaying(f, 0), kDecks);
        return 1;
    }
    Actions::Clear();
    const uint64_t nOriginals = bench.Note();

    // All eight selected and copied, as the rack list copies them.
    for (size_t i = 1; i + 1 < pFrom->GetDevices().Size(); ++i)
        pFrom->GetDevices()[i]->SetSelected(1);
    f.Battery().CopySelected();
    for (size_t i = 1; i + 1 < pFrom->GetDevices().Size(); ++i)
        pFrom->GetDevices()[i]->SetSelected(0);

    std::vector<TIMES> vPastes, vUndos, vRedos;
    int nExit = 0;
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        const int32_t nWas = Actions::_sHistory.nIndex;
        vPastes.push_back(bench.Timed([&] { pTo->Paste(); }));
        const int32_t nAdded = Actions::_sHistory.nIndex - nWas;
        if (DecksPlaying(f, 1) != kDecks)
        {
            std::printf("round %d: the paste plays %u of %u decks\n", nRound + 1, DecksPlaying(f, 1), kDecks);
            nExit = 1;
        }
        vUndos.push_back(bench.Timed([&] {
            for (int32_t i = 0; i < nAdded; ++i)
                Actions::Undo();
        }));
        vRedos.push_back(bench.Timed([&] {
            for (int32_t i = 0; i < nAdded; ++i)
                Actions::Redo();
        }));
        if (DecksPlaying(f, 1) != kDecks)
        {
            std::printf("round %d: the redo plays %u of %u decks\n", nRound + 1, DecksPlaying(f, 1), kDecks);
            nExit = 1;
        }
        // The next round pastes into an empty rack again: the decks go (their adds undone, for good).
        for (int32_t i = 0; i < nAdded; ++i)
            Actions::Undo();
        bench.Timed([] {});
    }
    Report("paste of 8 decks", vPastes);
    Report("undo of the paste", vUndos);
    Report("redo of their adds", vRedos);

    // Pasted once more, and nothing but the decks holding the takes.
    bench.Timed([&] { pTo->Paste(); });
    Clipboard::Set(nullptr);
    Actions::Clear();
    bench.Timed([] {});
    // The files of the decks that went are closed on the closer's worker, off the UI thread.
    OZFileCloser::Wait();
    const uint64_t nCleared = bench.Note();
    const uint32_t nLive = bench.LiveDecks();
    std::printf("disk: the takes themselves %.2f GiB; the 8 original decks alone %.2f GiB in the temp folder\n",
                kDecks * static_cast<double>(kTakeBytes) / 1073741824.0,
                static_cast<double>(nOriginals) / 1073741824.0);
    ::OZBench::Report("disk in the temp folder at the sequence's most",
                      static_cast<double>(bench.MostBytes()) / 1073741824.0, "GiB");
    ::OZBench::Report("  copies of a take per deck that holds one, at the most", bench.MostCopies(), "");
    ::OZBench::Report(
        ("  per deck once the clipboard and history are cleared (" + std::to_string(nLive) + " decks)").c_str(),
        nLive ? static_cast<double>(nCleared) / (static_cast<double>(kTakeBytes) * nLive) : 0.0, "");
    std::printf("load average: %s\n", ::OZBench::LoadAverage().c_str());
    f.Battery().Clear();
    OZBatteryFixture::Pass();
    return nExit;
}
