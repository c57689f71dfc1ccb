// The tape deck held to a model of what it must play (DeckModel.h): the real deck, with its disk
// thread, plays a file whose samples tell their frame, block after block, while random hands move
// the limits (dragged, jumped, across the head and back between two blocks, both at once), seek,
// loop, play, stop, record, overdub and change the engine's rate; every output frame is compared
// with the model's, a converted one within a small tolerance. The faults found from outside and by
// the random runs have a case each in a table.
//
// The pace. A driver calls the deck once a block and gives the disk thread the time between two
// calls; here that time is a budget of file frames the disk may read between two blocks (128
// blocks' worth: a disk 128 times faster than the audio; half of that already misses frames when
// the hands move every few milliseconds, each move reading the range's first frames and the frames
// after its end again), handed out before each block, and the test waits until the disk has spent it or has
// nothing left to do. So the disk gets neither more nor less than its budget however busy the
// machine is, and a failure replays by its seed. A disk slowed past the budget on purpose may only
// play silence where the model has frames, and must count every such frame.
//
// A run starts from fixed seeds, so that every run holds the deck to the same hands;
// NORVANE_DECK_FRESH=1 starts from the clock's count instead, for hands never tried;
// NORVANE_DECK_SEED=<file rate>:<seed> replays one sequence, with its events printed;
// NORVANE_DECK_SEQUENCES=<count> runs that many sequences a rate instead (from that seed on, when
// both are given: a run's decks are used again sequence after sequence).
#include "DeckModel.h"
#include "TapeDeckTestSupport.h"

#include "devices/tapedeck/OZDeckConverter.h"
#include "support/OZTestAudioFiles.h"
#include "support/OZTestLayer.h"
#include "support/OZTestModal.h"
#include "support/OZTestPointerStandIn.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

using namespace TapeDeckTest;
using FRAME = OZDeckModel::FRAME;

namespace {

// The test files: six seconds, longer than the ring reads ahead. Frame i holds 0.25 + (i mod 65536)
// / 131072 on the left and 0.25 + (i / 65536) / 64 on the right: no frame is silent, and each tells
// where it lies.
constexpr double kFileSeconds = 6.0;
// Decks played side by side, each with its own engine and disk thread.
constexpr uint32_t kDecks = 4;
// The disk's budget: file frames it may read per frame of a block.
constexpr int64_t kBudgetPerFrame = 128;
// A converted frame within this of the whole file's conversion counts as the same.
constexpr float kTolerance = 2e-5f;
// Sequences per run and rate.
constexpr uint32_t kSequences = 500;

float LeftOf(uint64_t arg_nFrame)
{
    return 0.25f + static_cast<float>(arg_nFrame % 65536) / 131072.0f;
}
float RightOf(uint64_t arg_nFrame)
{
    return 0.25f + static_cast<float>(arg_nFrame / 65536) / 64.0f;
}

std::vector<FRAME> TestFrames(uint32_t arg_nRate)
{
    std::vector<FRAME> v(static_cast<size_t>(kFileSeconds * arg_nRate));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = {LeftOf(i), RightOf(i)};
    return v;
}

// The whole file converted by the deck's converter in one go.
std::vector<FRAME> Convert(const std::vector<FRAME>& arg_rvFile, uint32_t arg_nFileRate, uint32_t arg_nEngineRate)
{
    std::vector<float> vfLeft(arg_rvFile.size()), vfRight(arg_rvFile.size());
    for (size_t i = 0; i < arg_rvFile.size(); ++i)
    {
        vfLeft[i] = arg_rvFile[i].fLeft;
        vfRight[i] = arg_rvFile[i].fRight;
    }
    OZTest::OZMemoryFile file(std::move(vfLeft), std::move(vfRight), arg_nFileRate);
    OZDeckConverter converter;
    constexpr uint32_t kPiece = 4096;
    converter.Prepare(&file, arg_nEngineRate, kPiece);
    const uint64_t nFrames = converter.DeckFramesOf(arg_rvFile.size());
    std::vector<FRAME> vOut(nFrames);
    std::vector<float> vfL(kPiece), vfR(kPiece);
    for (uint64_t nAt = 0; nAt < nFrames; nAt += kPiece)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kPiece, nFrames - nAt));
        converter.Read(OZDeckConverter::kStream, nAt, n, vfL.data(), vfR.data());
        for (uint32_t i = 0; i < n; ++i)
            vOut[nAt + i] = {vfL[i], vfR[i]};
    }
    return vOut;
}

// The whole file converted, worked out once for each file content and rate.
std::vector<FRAME> ConvertKept(const std::vector<FRAME>& arg_rvFile, uint32_t arg_nFileRate, uint32_t arg_nEngineRate)
{
    uint64_t nHash = 14695981039346656037ull ^ arg_nFileRate ^ (static_cast<uint64_t>(arg_nEngineRate) << 32);
    for (const FRAME& r : arg_rvFile)
    {
        uint32_t an[2];
        std::memcpy(an, &r, sizeof(an));
        nHash = (nHash ^ an[0]) * 1099511628211ull;
        nHash = (nHash ^ an[1]) * 1099511628211ull;
    }
    static std::vector<std::pair<uint64_t, std::vector<FRAME>>> s_vKept;
    for (const auto& [nKey, vOut] : s_vKept)
    {
        if (nKey == nHash)
            return vOut;
    }
    std::vector<FRAME> vOut = Convert(arg_rvFile, arg_nFileRate, arg_nEngineRate);
    if (s_vKept.size() >= 8)
        s_vKept.erase(s_vKept.begin() + 4);
    s_vKept.emplace_back(nHash, vOut);
    return vOut;
}

// One deck played by one sequence of hands at a time: its engine, its file on a budget, its model.
class OZSlot
{
public:
    OZSlot(DeviceTest::OZDeviceHarness& arg_rHarness, const OZStrW& arg_sPath, uint32_t arg_nFileRate)
        : _rHarness(arg_rHarness), _sPath(arg_sPath), _nFileRate(arg_nFileRate), _engine(&_hook, nullptr)
    {
        const OZTestLayer::OZChannels channels(2, 2);
        _engine.Switch(WINAL::DRIVER(L"Test One", OZTestLayer::kType), 48000, 256);
        const OZTapeDeck::OZState state(_sPath);
        IDevice* piDevice = IDevice::Create(&_engine, &state, _rHarness.Parent(), nullptr);
        _piDeck = OZAutoInterface<OZTapeDeck>(dynamic_cast<OZTapeDeck*>(piDevice));
        if (piDevice)
            piDevice->Release();
        if (_piDeck && WaitLoad(*_piDeck.PObject()))
            _piLoaded = _piDeck->GetDeckState().piFile;
    }
    ~OZSlot()
    {
        if (_piBudget)
            _piBudget->SetOpen(true);
        _piDeck = nullptr;
        DeviceTest::OZDeviceHarness::ReleasePass();
    }

    bool IsValid() const { return _piLoaded.IsValid(); }
    OZTapeDeck& Deck() { return *_piDeck.PObject(); }
    OZDeckModel& Model() { return *_pModel; }
    OZTest::OZBudgetFile& Budget() { return *_piBudget.PObject(); }
    OZTestLayer& Layer() { return dynamic_cast<OZTestLayer&>(_engine.AL()); }

    /** The deck as a fresh load leaves it, at the engine's 48 kHz, on the file as the test wrote it,
        its disk thread started over on a new budget; and a model of it. */
    bool Begin()
    {
        OZTapeDeck& rDeck = Deck();
        if (_piBudget)
            _piBudget->SetOpen(true);
        if (Layer().SampleRate() != 48000)
            Layer().RateChanged(48000);
        if (_bWritten)
        {
            // A take changed the file: load it again.
            rDeck._OpenDialog(_sPath);
            if (!WaitLoad(rDeck))
                return false;
            _piLoaded = rDeck.GetDeckState().piFile;
            _bWritten = false;
        }
        // The new disk thread reads nothing before the first block's budget: every sequence starts
        // from the same place.
        auto* pBudget = new OZTest::OZBudgetFile(_piLoaded);
        OZAutoInterface<OZTest::OZBudgetFile> piOld = _piBudget;
        _piBudget = OZAutoInterface<OZTest::OZBudgetFile>(pBudget);
        pBudget->Release();
        rDeck.GetDeckState().switchLoop.SetValue(0);
        rDeck.GetDeckState().switchOverdub.SetValue(0);
        if (!rDeck._SwapFile(OZAutoInterface<WINAL::IAudioFile>(_piBudget)))
            return false;
        piOld = nullptr;
        rDeck._ShowFileInfo();
        WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, 0);
        rDeck.Process(vNone, DeviceTest::Time(0));
        _pModel = std::make_unique<OZDeckModel>(TestFrames(_nFileRate), _nFileRate, 48000, &ConvertKept);
        return true;
    }
    void NoteWritten() { _bWritten = true; }

private:
    DeviceTest::OZDeviceHarness& _rHarness;
    OZStrW _sPath;
    uint32_t _nFileRate;
    DeviceTest::OZHarnessHook _hook;
    OZAudioEngine _engine;
    OZAutoInterface<OZTapeDeck> _piDeck;
    OZAutoInterface<WINAL::IAudioFile> _piLoaded;
    OZAutoInterface<OZTest::OZBudgetFile> _piBudget;
    std::unique_ptr<OZDeckModel> _pModel;
    bool _bWritten = false;
};

// Waits (at most 60 s) until the condition holds; answers whether it did. It gives the processor
// up a few times, then sleeps between looks: a disk thread converting its budget on a machine of
// two cores must not share them with a thread that only looks.
bool WaitUntil(const std::function<bool()>& arg_fnDone)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32_t nLooks = 0; !arg_fnDone(); ++nLooks)
    {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        if (nLooks < 16)
            SwitchToThread();
        else
            Sleep(1);
    }
    return true;
}

// What a hand does between two blocks, for a sequence's record.
struct EVENT
{
    uint32_t nBlock;
    std::string sText;
};

// One sequence: its hands (random, from its seed, or a script), the blocks it plays and what it
// found.
class OZSequence
{
public:
    // A scripted hand: called between two blocks with the block's number.
    using SCRIPT = std::function<void(OZSequence&, uint32_t)>;

    OZSequence(OZSlot& arg_rSlot, uint64_t arg_nSeed, bool arg_bSlow) : _rSlot(arg_rSlot), _nSeed(arg_nSeed)
    {
        _rng.seed(arg_nSeed);
        static const uint32_t anBlocks[] = {256, 256, 441, 512, 1024};
        _nBlock = anBlocks[_Below(5)];
        _nBlocks = static_cast<uint32_t>(1.2 * 48000 / _nBlock);
        // How often the hands move: every 1 to 100 ms.
        _fEveryMs = std::exp(std::log(1.0) + _Real() * (std::log(100.0) - std::log(1.0)));
        _bSlow = arg_bSlow;
        _bCountedSilence = arg_bSlow;
    }
    OZSequence(OZSlot& arg_rSlot, uint32_t arg_nBlock, uint32_t arg_nBlocks, SCRIPT arg_fnScript)
        : _rSlot(arg_rSlot), _nSeed(0), _fnScript(std::move(arg_fnScript))
    {
        _nBlock = arg_nBlock;
        _nBlocks = arg_nBlocks;
    }

    bool Done() const { return _nAt >= _nBlocks || !_sFailure.empty(); }
    const std::string& Failure() const { return _sFailure; }
    uint64_t Seed() const { return _nSeed; }
    uint32_t BlockFrames() const { return _nBlock; }
    uint64_t SilentFrames() const { return _nSilent; }
    uint64_t MissedFrames() const { return _rSlot.Deck().GetDisk().nMissed.load() - _nMissed0; }
    bool bVerbose = false;
    /** Silence where the model has frames passes from now on when the deck counts it (a disk held
        past what the head needs); a wrong frame never does. */
    void CountSilence() { _bCountedSilence = true; }

    void Begin() { _nMissed0 = _rSlot.Deck().GetDisk().nMissed.load(); }

    /** The hands' moves before the next block. */
    void Hands()
    {
        if (_fnScript)
        {
            _fnScript(*this, _nAt);
            return;
        }
        // A rate change is a driver's restart: nothing else happens between those two blocks.
        if (_Below(1000) < 5)
        {
            Rate(_rSlot.Model().EngineRate() == 48000 ? 44100 : 48000);
            return;
        }
        const double fExpected = _nBlock * 1000.0 / 48000.0 / _fEveryMs;
        std::poisson_distribution<int> poisson(fExpected);
        const int nMoves = std::min(poisson(_rng), 8);
        for (int i = 0; i < nMoves; ++i)
            _RandomMove();
    }

    /** Hands out the disk's budget for the next block. */
    void Budget()
    {
        if (_nHeld)
        {
            --_nHeld;
            return;
        }
        if (_bSlow)
        {
            // A disk slowed past its budget: it reads a quarter of what the audio plays, now and
            // then nothing for a while.
            if (_nStall)
                --_nStall;
            else if (_Below(100) < 3)
                _nStall = 10 + _Below(40);
            else
                _rSlot.Budget().Give(_nBlock / 4);
            return;
        }
        static const int64_t s_nPerFrame =
            std::getenv("NORVANE_DECK_BUDGET") ? std::atoll(std::getenv("NORVANE_DECK_BUDGET")) : kBudgetPerFrame;
        _rSlot.Budget().Give(s_nPerFrame * _nBlock);
    }

    /** Whether the disk has spent its budget or has nothing to do. */
    bool Settled() { return _rSlot.Budget().IsWaiting() || _rSlot.Deck().GetDisk().IsSettled(); }

    /** The next block, on the deck and on the model, compared. */
    void Block()
    {
        OZTapeDeck& rDeck = _rSlot.Deck();
        OZDeckModel& rModel = _rSlot.Model();
        std::vector<FRAME> vIn(_nBlock), vOut;
        std::vector<uint64_t> vFrom;
        for (uint32_t i = 0; i < _nBlock; ++i)
        {
            // The input a take records: its own counts, below zero.
            const uint64_t n = (_nInput++ % 65536) + 1;
            vIn[i] = {-static_cast<float>(n) / 262144.0f, -static_cast<float>(n) / 524288.0f};
        }
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, _nBlock);
        for (uint32_t i = 0; i < _nBlock; ++i)
        {
            vBlocks[0].Samples()[i] = vIn[i].fLeft;
            vBlocks[1].Samples()[i] = vIn[i].fRight;
        }
        const bool bRecording = rModel.Playing() && rModel.Recording();
        const std::string sBefore = rModel.Describe();
        rDeck.Process(vBlocks, DeviceTest::Time(_nBlock));
        rModel.Block(vIn, vOut, vFrom);
        if (bRecording)
            _rSlot.NoteWritten();
        const bool bConverted = rModel.Converted();
        for (uint32_t i = 0; i < _nBlock && _sFailure.empty(); ++i)
        {
            const float afGot[2] = {vBlocks[0].Samples()[i], vBlocks[1].Samples()[i]};
            const float afWant[2] = {vOut[i].fLeft, vOut[i].fRight};
            const float afIn[2] = {vIn[i].fLeft, vIn[i].fRight};
            bool bSame = true, bSilent = true, bNothingWanted = true;
            for (int c = 0; c < 2; ++c)
            {
                bSame = bSame &&
                        (bConverted && vFrom[i] != OZDeckModel::kSilence ? std::fabs(afGot[c] - afWant[c]) <= kTolerance
                                                                         : afGot[c] == afWant[c]);
                bSilent = bSilent && afGot[c] == afIn[c];
                bNothingWanted = bNothingWanted && afWant[c] == afIn[c];
            }
            if (bSame)
                continue;
            if (_bCountedSilence && bSilent && !bNothingWanted)
            {
                ++_nSilent;
                continue;
            }
            std::ostringstream s;
            s << "block " << _nAt << " (" << _nBlock << " frames), frame " << i << ": played " << afGot[0] - afIn[0]
              << " / " << afGot[1] - afIn[1] << " (" << _FrameOf(afGot[0] - afIn[0], afGot[1] - afIn[1])
              << "), the model has ";
            if (vFrom[i] == OZDeckModel::kSilence)
                s << "silence";
            else
                s << "frame " << vFrom[i] << " (" << afWant[0] - afIn[0] << " / " << afWant[1] - afIn[1] << ")";
            s << "; before the block: " << sBefore << "; missed so far " << MissedFrames();
            _sFailure = s.str();
        }
        ++_nAt;
    }

    /** Where the deck's file first differs from the model's (its disk stopped for it); "" when it
        does not. */
    std::string FileDifference()
    {
        OZTapeDeck& rDeck = _rSlot.Deck();
        _rSlot.Budget().SetOpen(true);
        rDeck.DrainToFile();
        rDeck.GetDisk().Stop();
        rDeck.GetDisk().ReleaseRange();
        WINAL::IAudioFile& rFile = rDeck.GetDeckState().File();
        const std::vector<FRAME>& rvModel = _rSlot.Model().File();
        const uint64_t nLength = rFile.TimeGet(3).nSamples;
        OZDeckDisk::RangeSync(rFile, 0, nLength);
        rFile.PositionSet(0);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, static_cast<uint32_t>(nLength));
        rFile.Read(vBlocks, static_cast<uint32_t>(nLength));
        for (uint64_t i = 0; i < std::max<uint64_t>(nLength, rvModel.size()); ++i)
        {
            const float fLeft = i < nLength ? vBlocks[0].Samples()[i] : 0.0f;
            const FRAME sModel = i < rvModel.size() ? rvModel[i] : FRAME();
            if (fLeft != sModel.fLeft)
            {
                std::string s = "the file differs from frame " + std::to_string(i) + " (lengths " +
                                std::to_string(nLength) + " and " + std::to_string(rvModel.size()) + "):";
                for (uint64_t j = i > 3 ? i - 3 : 0; j < i + 4 && j < nLength && j < rvModel.size(); ++j)
                    s += " " + std::to_string(vBlocks[0].Samples()[j]) + "/" + std::to_string(rvModel[j].fLeft);
                return s;
            }
        }
        return std::string();
    }

    /** The events so far, a line each. */
    std::string Events() const
    {
        std::string s;
        for (const EVENT& e : _vEvents)
            s += "  before block " + std::to_string(e.nBlock) + ": " + e.sText + "\n";
        return s;
    }

    // ---- the hands, on the deck and on the model ----
    void Limit1(uint64_t arg_nFrame)
    {
        OZTapeDeck& rDeck = _rSlot.Deck();
        rDeck._OnLimit1(_Fraction(arg_nFrame));
        _rSlot.Model().Limit1(rDeck.GetPositionBar()->GetLimit1());
        _Note("first limit to " + std::to_string(arg_nFrame));
    }
    void Limit2(uint64_t arg_nFrame)
    {
        OZTapeDeck& rDeck = _rSlot.Deck();
        rDeck._OnLimit2(_Fraction(arg_nFrame));
        _rSlot.Model().Limit2(rDeck.GetPositionBar()->GetLimit2());
        _Note("end limit to " + std::to_string(arg_nFrame));
    }
    void Seek(uint64_t arg_nFrame)
    {
        _rSlot.Deck()._SetPosition(arg_nFrame);
        _rSlot.Model().Seek(arg_nFrame);
        _Note("seek to " + std::to_string(arg_nFrame));
    }
    // A click on the position bar: the bar keeps the value within its limits and tells the deck.
    void SeekBar(uint64_t arg_nFrame)
    {
        OZTapeDeck::OZTrackBarEx* pBar = _rSlot.Deck().GetPositionBar();
        const float fWas = pBar->GetValue();
        // The bar keeps the value within its limits; a click where the handle stands tells nobody.
        const float fValue = std::clamp(_Fraction(arg_nFrame), pBar->GetLimit1(), pBar->GetLimit2());
        pBar->SetValue(_Fraction(arg_nFrame), 0);
        if (fValue != fWas)
            _rSlot.Model().SeekTo(fValue);
        _Note("bar clicked at " + std::to_string(arg_nFrame));
    }
    void Play(bool arg_bOn)
    {
        _rSlot.Deck()._OnPlay(arg_bOn ? 1 : 0);
        _rSlot.Model().Play(arg_bOn);
        _Note(arg_bOn ? "play" : "play off");
    }
    void Stop()
    {
        _rSlot.Deck()._OnStop();
        _rSlot.Model().Stop();
        _Note("stop");
    }
    void Loop(bool arg_bOn)
    {
        _rSlot.Deck().GetDeckState().switchLoop.SetValue(arg_bOn ? 1 : 0);
        _rSlot.Model().Loop(arg_bOn);
        _Note(arg_bOn ? "loop" : "loop off");
    }
    void Overdub(bool arg_bOn)
    {
        _rSlot.Deck().GetDeckState().switchOverdub.SetValue(arg_bOn ? 1 : 0);
        _rSlot.Model().Overdub(arg_bOn);
        _Note(arg_bOn ? "overdub" : "overdub off");
    }
    void Record(bool arg_bOn)
    {
        _rSlot.Deck()._OnRecord(arg_bOn ? 1 : 0);
        _rSlot.Model().Record(arg_bOn);
        _Note(arg_bOn ? "rec" : "rec off");
    }
    /** The deck's file loaded again, as a load swaps it in; the UI waits for the disk meanwhile. */
    void Reload()
    {
        OZTapeDeck& rDeck = _rSlot.Deck();
        const OZAutoInterface<WINAL::IAudioFile> piFile = rDeck.GetDeckState().piFile;
        _rSlot.Budget().SetOpen(true);
        if (!rDeck._SwapFile(piFile) && _sFailure.empty())
            _sFailure = "the file did not load again";
        rDeck._ShowFileInfo();
        if (!WaitUntil([this] { return _rSlot.Deck().GetDisk().IsSettled(); }) && _sFailure.empty())
            _sFailure = "the disk did not settle within 60 s after the load";
        _rSlot.Budget().SetOpen(false);
        _rSlot.Model().Reload();
        _Note("the file loaded again");
    }
    /** The hands a run printed, a line a block ("<block>: <event>; <event>..."), as they act before
        this block. */
    void Replay(const char* arg_pszEvents)
    {
        const std::string sAt = std::to_string(_nAt) + ": ";
        std::istringstream lines(arg_pszEvents);
        std::string sLine;
        while (std::getline(lines, sLine))
        {
            if (sLine.rfind(sAt, 0) != 0)
                continue;
            std::istringstream events(sLine.substr(sAt.size()));
            std::string s;
            while (std::getline(events, s, ';'))
            {
                s.erase(0, s.find_first_not_of(' '));
                const auto Is = [&s](const char* arg_pszPrefix) { return s.rfind(arg_pszPrefix, 0) == 0; };
                const uint64_t n =
                    std::strtoull(s.c_str() + s.find_first_of("0123456789") % (s.size() + 1), nullptr, 10);
                if (Is("first limit to "))
                    Limit1(n);
                else if (Is("end limit to "))
                    Limit2(n);
                else if (Is("seek to "))
                    Seek(n);
                else if (Is("bar clicked at "))
                    SeekBar(n);
                else if (Is("engine at "))
                    Rate(static_cast<uint32_t>(n));
                else if (s == "play" || s == "play off")
                    Play(s == "play");
                else if (s == "loop" || s == "loop off")
                    Loop(s == "loop");
                else if (s == "rec" || s == "rec off")
                    Record(s == "rec");
                else if (s == "overdub" || s == "overdub off")
                    Overdub(s == "overdub");
                else if (s == "stop")
                    Stop();
                else if (_sFailure.empty())
                    _sFailure = "no such hand: " + s;
            }
        }
    }
    /** The disk is given nothing for that many blocks, this one included (a disk held up elsewhere). */
    void Hold(uint32_t arg_nBlocks)
    {
        _nHeld = arg_nBlocks;
        _Note("the disk held for " + std::to_string(arg_nBlocks) + " blocks");
    }
    void Rate(uint32_t arg_nRate)
    {
        // The UI waits for the disk meanwhile, as long as it takes. The disk thread the rate change
        // starts anew reads on its own: it is given all it asks for until it has nothing left to
        // do, or how much it read before the budget closed would depend on the machine's pace.
        _rSlot.Budget().SetOpen(true);
        _rSlot.Layer().RateChanged(arg_nRate);
        if (!WaitUntil([this] { return _rSlot.Deck().GetDisk().IsSettled(); }) && _sFailure.empty())
            _sFailure = "the disk did not settle within 60 s after the rate change";
        _rSlot.Budget().SetOpen(false);
        _rSlot.Model().Rate(arg_nRate);
        _Note("engine at " + std::to_string(arg_nRate) + " Hz");
    }

private:
    uint32_t _Below(uint32_t arg_n) { return static_cast<uint32_t>(_rng() % arg_n); }
    double _Real() { return static_cast<double>(_rng() >> 11) / 9007199254740992.0; }
    float _Fraction(uint64_t arg_nFrame) const
    {
        const uint64_t nLength = _rSlot.Deck().GetPlayHead().Get().nLength;
        return nLength ? static_cast<float>(arg_nFrame) / static_cast<float>(nLength) : 0.0f;
    }
    void _Note(const std::string& arg_sText)
    {
        _vEvents.push_back({_nAt, arg_sText});
        if (bVerbose)
            std::printf("  before block %u: %s\n", _nAt, arg_sText.c_str());
    }
    // Where a played frame lies in the test file (at its own rate), from its value.
    static std::string _FrameOf(float arg_fLeft, float arg_fRight)
    {
        if (arg_fLeft == 0.0f && arg_fRight == 0.0f)
            return "silence";
        const double fLow = std::round((arg_fLeft - 0.25) * 131072.0);
        const double fHigh = std::round((arg_fRight - 0.25) * 64.0);
        return "like file frame " + std::to_string(static_cast<int64_t>(fHigh * 65536.0 + fLow));
    }
    // A frame a hand aims at: near the head, near where the limits stand, or anywhere.
    uint64_t _Target()
    {
        const OZDeckModel& rModel = _rSlot.Model();
        const int64_t nLength = static_cast<int64_t>(rModel.Length());
        const uint32_t nKind = _Below(10);
        int64_t n;
        if (nKind < 4)
            n = static_cast<int64_t>(rModel.Position()) + static_cast<int64_t>(_Below(6 * _nBlock)) - 3 * _nBlock;
        else if (nKind < 7)
            n = static_cast<int64_t>(_Below(2) ? rModel.Start() : rModel.End()) +
                static_cast<int64_t>(_Below(static_cast<uint32_t>(nLength / 25 + 1))) - nLength / 50;
        else
            n = static_cast<int64_t>(_Below(static_cast<uint32_t>(nLength + 1)));
        return static_cast<uint64_t>(std::clamp<int64_t>(n, 0, nLength));
    }
    void _RandomMove()
    {
        OZDeckModel& rModel = _rSlot.Model();
        const uint32_t nKind = _Below(100);
        if (nKind < 16)
            Limit1(_Target());
        else if (nKind < 32)
            Limit2(_Target());
        else if (nKind < 42)
        {
            // Both limits in one step, either first.
            const uint64_t nA = _Target(), nB = _Target();
            if (_Below(2))
            {
                Limit1(std::min(nA, nB));
                Limit2(std::max(nA, nB));
            }
            else
            {
                Limit2(std::max(nA, nB));
                Limit1(std::min(nA, nB));
            }
        }
        else if (nKind < 50)
        {
            // A limit dragged across the head and back before the next block.
            const uint64_t nHead = rModel.Position();
            const uint64_t nAcross = 1 + _Below(3 * _nBlock);
            if (_Below(2))
            {
                const uint64_t nWas = rModel.Start();
                Limit1(std::min(nHead + nAcross, rModel.Length()));
                Limit1(nWas);
            }
            else
            {
                const uint64_t nWas = rModel.End();
                Limit2(nHead > nAcross ? nHead - nAcross : 0);
                Limit2(nWas);
            }
        }
        else if (nKind < 60)
            Seek(_Target());
        else if (nKind < 64)
            SeekBar(_Target());
        else if (nKind < 70)
            Loop(!_rSlot.Deck().GetDeckState().switchLoop.GetValue());
        else if (nKind < 80)
            Play(_Below(4) != 0);
        else if (nKind < 83)
            Stop();
        else if (nKind < 92)
            Record(_rSlot.Deck().GetDeckState().switchRec.GetValue() <= 0);
        else
            Overdub(_rSlot.Deck().GetDeckState().switchOverdub.GetValue() <= 0);
    }

    OZSlot& _rSlot;
    uint64_t _nSeed;
    SCRIPT _fnScript;
    std::mt19937_64 _rng;
    uint32_t _nBlock = 256;
    uint32_t _nBlocks = 0;
    double _fEveryMs = 20.0;
    bool _bSlow = false;
    bool _bCountedSilence = false;
    uint32_t _nStall = 0;
    uint32_t _nHeld = 0;
    uint32_t _nAt = 0;
    uint64_t _nInput = 0;
    uint64_t _nSilent = 0;
    uint64_t _nMissed0 = 0;
    std::string _sFailure;
    std::vector<EVENT> _vEvents;
};

// Waits (at most 60 s) until every sequence's disk has spent its budget or has nothing to do.
bool Settle(std::vector<OZSequence*>& arg_rvpSequences)
{
    for (OZSequence* p : arg_rvpSequences)
    {
        if (!WaitUntil([p] { return p->Settled(); }))
            return false;
    }
    return true;
}

// Plays the sequences side by side to their ends; false when a disk did not settle.
bool Play(std::vector<OZSequence*> arg_vpSequences)
{
    for (OZSequence* p : arg_vpSequences)
        p->Begin();
    std::vector<OZSequence*> vpRunning = arg_vpSequences;
    while (!vpRunning.empty())
    {
        for (OZSequence* p : vpRunning)
        {
            p->Hands();
            p->Budget();
        }
        if (!Settle(vpRunning))
            return false;
        for (OZSequence* p : vpRunning)
            p->Block();
        // What the blocks posted to the UI thread, handled once for all the decks.
        DeviceTest::OZDeviceHarness::ReleasePass();
        vpRunning.erase(std::remove_if(vpRunning.begin(), vpRunning.end(), [](OZSequence* p) { return p->Done(); }),
                        vpRunning.end());
    }
    return true;
}

struct TapeDeckModel : public OZFixture
{
    OZStrW TestFile(uint32_t arg_nRate)
    {
        const OZStrW sPath = folder.Path(L"frames" + std::to_wstring(arg_nRate) + L".wav");
        const std::vector<FRAME> vFrames = TestFrames(arg_nRate);
        WriteWavFloat(sPath, static_cast<uint32_t>(vFrames.size()), 2, arg_nRate,
                      [&](uint32_t i, uint32_t c) { return c == 0 ? vFrames[i].fLeft : vFrames[i].fRight; });
        return sPath;
    }

    // Runs that many random sequences on decks playing the file at that rate, a few side by side.
    // The sequences' seeds follow on from the first given, or from the clock's count when
    // NORVANE_DECK_FRESH is set. NORVANE_DECK_PART=<k>/<n> runs the k-th of n equal parts of them
    // (from 1), each sequence with the seed the whole run gives it: the parts run side by side.
    void RunRandom(uint32_t arg_nFileRate, uint32_t arg_nCount, bool arg_bSlow, uint64_t arg_nFirstSeed)
    {
        const OZStrW sPath = TestFile(arg_nFileRate);
        uint64_t nSeed = std::getenv("NORVANE_DECK_FRESH")
                             ? static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                             : arg_nFirstSeed;
        uint32_t nCount = arg_nCount;
        if (const char* pszCount = std::getenv("NORVANE_DECK_SEQUENCES"))
            nCount = static_cast<uint32_t>(std::strtoul(pszCount, nullptr, 10));
        bool bOne = false;
        if (const char* pszSeed = std::getenv("NORVANE_DECK_SEED"))
        {
            // <file rate>:<seed>: that sequence alone, told step by step.
            unsigned long long nRate = 0, nGiven = 0;
            if (std::sscanf(pszSeed, "%llu:%llu", &nRate, &nGiven) != 2 || nRate != arg_nFileRate)
                GTEST_SKIP() << "NORVANE_DECK_SEED names another file rate";
            nSeed = nGiven;
            // With a count, that many from it on, side by side as a run plays them.
            if (!std::getenv("NORVANE_DECK_SEQUENCES"))
                nCount = 1;
            bOne = nCount == 1;
        }
        uint32_t nBegin = 0;
        uint32_t nEnd = nCount;
        unsigned nPart = 0, nParts = 0;
        if (const char* pszPart = std::getenv("NORVANE_DECK_PART");
            pszPart && !bOne && std::sscanf(pszPart, "%u/%u", &nPart, &nParts) == 2 && nPart >= 1 && nPart <= nParts)
        {
            nBegin = static_cast<uint32_t>(uint64_t(nCount) * (nPart - 1) / nParts);
            nEnd = static_cast<uint32_t>(uint64_t(nCount) * nPart / nParts);
        }
        std::printf("[   seed   ] %u Hz file%s: sequences from seed %llu on (NORVANE_DECK_SEED=%u:<seed> replays "
                    "one)\n",
                    arg_nFileRate, arg_bSlow ? ", the disk slowed" : "",
                    static_cast<unsigned long long>(nSeed + nBegin), arg_nFileRate);
        std::fflush(stdout);
        std::vector<std::unique_ptr<OZSlot>> vpSlots;
        for (uint32_t i = 0; i < std::min(kDecks, nEnd - nBegin); ++i)
        {
            vpSlots.push_back(std::make_unique<OZSlot>(harness, sPath, arg_nFileRate));
            ASSERT_TRUE(vpSlots.back()->IsValid());
        }
        uint32_t nFailed = 0;
        uint64_t nSilent = 0, nMissed = 0;
        for (uint32_t nFirst = nBegin; nFirst < nEnd; nFirst += static_cast<uint32_t>(vpSlots.size()))
        {
            std::vector<std::unique_ptr<OZSequence>> vpSequences;
            std::vector<OZSequence*> vp;
            for (uint32_t i = 0; i < vpSlots.size() && nFirst + i < nEnd; ++i)
            {
                ASSERT_TRUE(vpSlots[i]->Begin());
                vpSequences.push_back(std::make_unique<OZSequence>(*vpSlots[i], nSeed + nFirst + i, arg_bSlow));
                vpSequences.back()->bVerbose = bOne;
                vp.push_back(vpSequences.back().get());
            }
            ASSERT_TRUE(Play(vp)) << "a disk did not settle within 60 s";
            for (OZSequence* p : vp)
            {
                nSilent += p->SilentFrames();
                nMissed += p->MissedFrames();
                if (arg_bSlow && p->Failure().empty())
                {
                    EXPECT_EQ(p->MissedFrames(), p->SilentFrames())
                        << "seed " << p->Seed() << ": frames played as silence against frames counted";
                }
                if (p->Failure().empty())
                {
                    if (!arg_bSlow)
                    {
                        EXPECT_EQ(p->MissedFrames(), 0u) << "seed " << p->Seed();
                    }
                    continue;
                }
                ++nFailed;
                ADD_FAILURE() << "NORVANE_DECK_SEED=" << arg_nFileRate << ":" << p->Seed() << ": " << p->Failure()
                              << "\n"
                              << p->FileDifference() << "\nits events:\n"
                              << p->Events();
            }
        }
        std::printf("[   seed   ] %u sequences, %u failed; %llu frames played as silence, %llu counted\n",
                    nEnd - nBegin, nFailed, static_cast<unsigned long long>(nSilent),
                    static_cast<unsigned long long>(nMissed));
    }
};

}   // namespace

// The random runs take minutes: the suite runs them apart from the program's other tests
// (TapeDeckModelRandom.*), from the same first seeds every time. They open no window and read the
// pointer only through a stand-in of their own, so they run beside the programs that share the
// display's pointer.
struct TapeDeckModelRandom : public TapeDeckModel
{
    TapeDeckModelRandom() { pointer.bPutMoves = true; }
    OZTestPointerStandIn pointer;
};

TEST_F(TapeDeckModelRandom, EveryFramePlayedAtTheEnginesRateIsTheModelsUnderRandomHands)
{
    RunRandom(48000, kSequences, false, 4951334380100ull);
}

TEST_F(TapeDeckModelRandom, EveryFramePlayedConvertedIsTheModelsUnderRandomHands)
{
    RunRandom(44100, kSequences, false, 4952176855100ull);
}

TEST_F(TapeDeckModelRandom, ADiskSlowedPastItsBudgetPlaysOnlyCountedSilenceWhereTheModelHasFrames)
{
    RunRandom(48000, 40, true, 4337393246200ull);
    RunRandom(44100, 40, true, 4506484199300ull);
}

// The hands of a converted run (seed 15872348219803) up to where it played silence: the first limit
// moved, then moved again while the disk read ahead, and the loop came round to it.
constexpr const char* kFirstLimitMovedWhileReading = R"(0: end limit to 0; first limit to 286005; stop
1: overdub; play
2: seek to 0; loop; overdub off; first limit to 373; first limit to 0; rec; play off; seek to 100423
3: first limit to 319; first limit to 0; overdub; end limit to 125184; first limit to 108512; end limit to 0; end limit to 1359; first limit to 106
4: end limit to 0
5: overdub off; seek to 0; end limit to 195108; first limit to 144580; end limit to 50; end limit to 106
7: end limit to 144607; first limit to 138944
8: end limit to 143997
11: overdub; rec; first limit to 147211
13: first limit to 143978; end limit to 142534; first limit to 133319; first limit to 97067; end limit to 239628
14: overdub off; first limit to 94691
15: seek to 14104; seek to 55068; end limit to 236469; end limit to 143389; end limit to 239628; rec
16: end limit to 94671; end limit to 239628; end limit to 95178; first limit to 94658; overdub; play; bar clicked at 284459
17: overdub off; end limit to 94595; seek to 91481; play
20: play off; first limit to 94212; end limit to 95319
21: end limit to 94583; end limit to 95319; overdub
23: end limit to 94461; end limit to 95319; first limit to 94001; end limit to 95098
24: loop off; seek to 90621; play off; first limit to 95270; end limit to 178316; play; seek to 90176
25: loop; rec
26: rec; first limit to 168704; overdub off; first limit to 95753
27: rec; end limit to 93049; end limit to 209103; first limit to 92309
28: end limit to 95626; bar clicked at 207371; first limit to 93627; end limit to 97669
31: rec; play; first limit to 98752; end limit to 109664; play; play
32: loop off; first limit to 98030
33: rec
34: overdub
35: bar clicked at 56251; play
36: first limit to 98253; first limit to 98688; rec; first limit to 98018
37: end limit to 205383; first limit to 85813; first limit to 98367; first limit to 97001; end limit to 97742; loop
38: first limit to 96533
)";

// The hands of a run (seed 48878695801531) up to where it played silence: a short range read by the
// disk, then the first limit moved far back with the head at the end, and the loop came round.
constexpr const char* kShortRangeThenFarBack = R"(0: end limit to 4244; first limit to 0; loop; loop off
1: first limit to 164; end limit to 20175; seek to 9127; bar clicked at 89916; first limit to 295; first limit to 0; end limit to 0
2: play; bar clicked at 186982; overdub
3: overdub off
4: end limit to 0; first limit to 0; first limit to 3; first limit to 0; first limit to 176156; first limit to 243722; overdub
5: play off; first limit to 166; end limit to 67998; end limit to 4992; first limit to 2390; play; first limit to 2815
6: play off; rec; seek to 2990; first limit to 2650; end limit to 2651
7: loop; seek to 2755; rec off; first limit to 2721
8: stop; end limit to 3024; first limit to 2405; bar clicked at 3776
9: first limit to 5166; end limit to 11170
10: rec; first limit to 2267; end limit to 16730; first limit to 85242
11: overdub off; end limit to 233647; first limit to 15982
12: seek to 225985; play; rec off; rec; rec off; play off
13: bar clicked at 236509; end limit to 226496
14: seek to 283113
15: first limit to 226877; first limit to 15982; first limit to 20087; end limit to 44776; rec; loop off; bar clicked at 226928; first limit to 72360; first limit to 226564; first limit to 15982; first limit to 278529
16: overdub; play; first limit to 44852; first limit to 44776; rec off
17: seek to 46386; first limit to 45125; first limit to 44776; end limit to 44211; end limit to 44776
18: loop; end limit to 45481; overdub off; first limit to 45232; first limit to 44776; first limit to 43024; stop
19: rec; first limit to 42451; end limit to 42702; first limit to 43021; end limit to 42447; end limit to 45481; stop
20: seek to 42742; end limit to 179710; bar clicked at 217384
21: play off; overdub; seek to 180923
22: play; first limit to 200583; first limit to 180384; overdub off; first limit to 256418; first limit to 86261
23: first limit to 178313; end limit to 89180; first limit to 86056; end limit to 87840; first limit to 86807; overdub; overdub off
24: first limit to 87051; overdub
25: engine at 44100 Hz
26: end limit to 80296; first limit to 80228; rec; rec; end limit to 122031; first limit to 80707; first limit to 80825; seek to 79533
27: first limit to 81520; first limit to 80825; loop off; seek to 83006; rec; first limit to 81008
29: end limit to 126221; seek to 14121; overdub off; first limit to 82534
30: loop; rec; seek to 82359; first limit to 82735; first limit to 82534; rec; end limit to 78116; overdub; play
31: seek to 81955; rec
32: play; play
33: rec; loop off
34: first limit to 82270; end limit to 136245; overdub off
35: end limit to 79542; first limit to 82139; first limit to 80731; end limit to 136028
36: end limit to 130775; first limit to 82520; end limit to 162624; first limit to 83965
37: first limit to 84690; first limit to 83965; overdub; first limit to 84766; loop
38: first limit to 124908; overdub off
39: seek to 19321; overdub
40: stop; end limit to 158483; first limit to 163893; end limit to 127721; first limit to 124035; end limit to 124644; end limit to 162790; first limit to 159103; end limit to 120124
41: first limit to 184289; seek to 154290
42: play off; first limit to 158461
43: end limit to 156377; first limit to 22009; end limit to 159039
44: first limit to 154841; stop; play; bar clicked at 19553
)";

// The hands of a converted run (seed 60118213463394) up to where it played silence past a range end:
// the limits moved every block, each move reading the frames after the end again.
constexpr const char* kEndMovedEveryBlock =
    R"(1: first limit to 479; end limit to 202386; end limit to 0; end limit to 288000; end limit to 0; end limit to 288000; play off
2: end limit to 0; end limit to 288000; bar clicked at 1115; end limit to 170; end limit to 288000; end limit to 234; seek to 478; end limit to 0; end limit to 288000; end limit to 0
3: seek to 0; rec; end limit to 1015; end limit to 0
4: end limit to 0; loop; first limit to 843; end limit to 1206; end limit to 166; seek to 0; seek to 0; first limit to 619; first limit to 478
5: first limit to 1072; end limit to 83034; overdub; play; play off; end limit to 0; first limit to 101019; end limit to 221985
6: bar clicked at 962; end limit to 419; rec; overdub off; play; overdub
7: first limit to 287539; first limit to 0; rec; first limit to 0; end limit to 0; end limit to 478; play; play; end limit to 219448
8: first limit to 222977; play; seek to 669
9: first limit to 124861; loop off; end limit to 218967; overdub off; play
10: rec; end limit to 214116; end limit to 218252; end limit to 218967; seek to 208992; end limit to 167580
11: end limit to 167420; end limit to 167580; first limit to 168009; end limit to 167190; end limit to 167580; stop; overdub; rec
12: first limit to 9192; play off; play; rec; seek to 145888; loop
14: first limit to 103977; end limit to 166114; first limit to 153182; play off
15: first limit to 153181; first limit to 166533; end limit to 152827; end limit to 166114; seek to 153321
16: seek to 162891; end limit to 165553; overdub off; overdub
17: rec; first limit to 160446; end limit to 164402; first limit to 164308; end limit to 168180; stop
18: end limit to 164255; end limit to 168180; end limit to 166355; first limit to 164941; first limit to 164308; seek to 19209; first limit to 162360
19: seek to 163598
20: overdub off; loop off; overdub; end limit to 163493; end limit to 243075; first limit to 195486; overdub off
21: rec
22: end limit to 194031; first limit to 75437; end limit to 193224; first limit to 195781; first limit to 196055
23: end limit to 193896; overdub; first limit to 193861
24: play; rec
25: bar clicked at 193136; first limit to 194023; end limit to 193290; end limit to 193896; rec
26: rec; end limit to 193426; first limit to 148516; end limit to 4235
27: first limit to 148045; rec; first limit to 183957; play
28: first limit to 148977; first limit to 148516; loop; rec
29: first limit to 151820; end limit to 148745; seek to 148922; end limit to 149120; seek to 148115
30: first limit to 147009; first limit to 149204; first limit to 143791; end limit to 150656; end limit to 148339; overdub off
31: rec; loop off; end limit to 148381
32: seek to 145404; first limit to 145404; end limit to 199894; first limit to 148566; end limit to 148460; first limit to 148445; end limit to 144916; end limit to 147288
33: loop; first limit to 151865; rec; seek to 148581; play
34: end limit to 153495
35: overdub
36: end limit to 148327
37: end limit to 148022; end limit to 148445; seek to 156508; rec
38: play; first limit to 112628; end limit to 146787
39: first limit to 112429; end limit to 149259; end limit to 112018; end limit to 146787; loop off; first limit to 112593; end limit to 165227; seek to 112711
40: end limit to 106954; first limit to 112859; first limit to 112593; bar clicked at 169900; bar clicked at 111997; first limit to 112832
41: end limit to 111562; play
42: end limit to 112631; first limit to 113429; first limit to 17859; seek to 216891; end limit to 112284; stop; play off; end limit to 116092
43: play; first limit to 157503; bar clicked at 17169; rec; rec
44: first limit to 115391; first limit to 116280; seek to 115587; rec; first limit to 284116
45: end limit to 116009; overdub off; first limit to 116023; rec; end limit to 115424; seek to 116580
46: first limit to 189295; end limit to 116321; first limit to 211987
47: play; first limit to 116576; first limit to 116321
48: bar clicked at 95452; overdub; first limit to 116519; end limit to 24570; loop; first limit to 113000; end limit to 116827; seek to 110951; end limit to 272891
49: loop off; first limit to 112297; play
50: end limit to 112716; seek to 111309
51: first limit to 118320; loop; overdub off; seek to 187835; seek to 109178
52: seek to 112329; bar clicked at 229294; end limit to 112411; end limit to 112716; overdub; play; play; play; end limit to 148721
53: loop off; first limit to 112740
54: first limit to 113697; end limit to 77123; first limit to 71226; first limit to 112616; seek to 112269; end limit to 116731; play; end limit to 112832
55: rec; first limit to 192455; end limit to 108273; end limit to 115978; first limit to 112193; end limit to 112541; end limit to 112686; overdub off; overdub
56: overdub off; first limit to 112210; overdub; seek to 113765; end limit to 112008; end limit to 112686; end limit to 112228; end limit to 112686
57: overdub off
58: overdub
59: end limit to 219833; rec; first limit to 99370; end limit to 108131
60: first limit to 108760; end limit to 107754; loop; loop off; first limit to 108102; seek to 101559
61: end limit to 108752; loop
62: seek to 107328; end limit to 107748; rec; first limit to 107865; end limit to 108630; seek to 111047; first limit to 108673; end limit to 111168
63: end limit to 113051; first limit to 48841
64: bar clicked at 108288; first limit to 70111; overdub off
65: end limit to 147058; first limit to 108430; end limit to 115462; first limit to 108018; loop off; rec; first limit to 5919; end limit to 85950; end limit to 109798; first limit to 70819
66: end limit to 107545; seek to 108682; end limit to 108151; end limit to 35846
67: end limit to 72019; first limit to 45231; end limit to 92907; first limit to 44182; end limit to 70428; end limit to 70819; rec; seek to 71548
68: stop; play off; end limit to 80118; rec; loop; end limit to 65332; first limit to 71059; first limit to 44182
69: play; first limit to 43817; end limit to 44630; end limit to 248579; first limit to 43879
70: rec; end limit to 48840; loop off
71: seek to 45886; rec; first limit to 44905; first limit to 43879
72: end limit to 46429; first limit to 46260; overdub; end limit to 212995; first limit to 49166; overdub off
73: play; first limit to 49142; first limit to 48820; rec; first limit to 47510; bar clicked at 226567; first limit to 48542; end limit to 49512; play
74: end limit to 49155; end limit to 49512; loop; seek to 46485; first limit to 49018
75: play; loop off; play; loop; overdub; first limit to 49580; bar clicked at 269699; seek to 116285
76: first limit to 48779; end limit to 52038; end limit to 285534
77: overdub off; end limit to 87953; first limit to 45347; loop off; play; first limit to 48565; end limit to 59523; first limit to 50406; end limit to 286097; first limit to 50318
78: end limit to 127858; end limit to 72018; first limit to 50792; first limit to 268760; end limit to 49931; end limit to 286097
79: first limit to 72386; first limit to 72018; first limit to 72154; first limit to 72018
80: play; play; end limit to 280138
81: play; seek to 260393
82: bar clicked at 113418; seek to 265293; loop; overdub; end limit to 260393; loop off
83: play off; end limit to 260669
84: first limit to 260565; seek to 260402; rec; bar clicked at 71388; first limit to 70118; end limit to 260960; first limit to 257682; end limit to 259956; first limit to 260431; first limit to 72018
85: end limit to 260116; first limit to 259948; overdub off; rec; first limit to 260264; first limit to 72018; end limit to 259881; end limit to 259956; seek to 168409
86: loop; first limit to 168425; first limit to 72018; first limit to 139626
87: loop off; first limit to 169106; end limit to 168262; end limit to 259956; first limit to 168504; first limit to 139626; first limit to 128105; seek to 135073
88: end limit to 134737; first limit to 34621; rec
89: stop; seek to 31199
90: end limit to 35388; first limit to 34503; bar clicked at 135887; end limit to 138891
91: first limit to 31467; end limit to 35156; bar clicked at 36072; first limit to 34652; play
92: rec; end limit to 57655; overdub; end limit to 31602; first limit to 104755; rec; seek to 35245; end limit to 36822; first limit to 35601
93: first limit to 36177; first limit to 35601; end limit to 39723; rec; first limit to 35669; first limit to 35601; end limit to 34997; end limit to 36822
94: play; rec; end limit to 40432; bar clicked at 166926; first limit to 35790; first limit to 35601
95: end limit to 39884; end limit to 40432; first limit to 40490; end limit to 40826; first limit to 176011; end limit to 255640
96: loop
97: bar clicked at 243724
98: first limit to 243879; first limit to 40826
99: loop off; rec; first limit to 42126; end limit to 84467; play; play; rec
100: first limit to 87767; end limit to 64952
101: play; play; rec; seek to 84551; end limit to 287708; first limit to 84868; play off
102: first limit to 85180; first limit to 79860; first limit to 85501; end limit to 84404; end limit to 287708; overdub off; end limit to 84314
103: end limit to 86154; overdub; bar clicked at 88984; loop; end limit to 84790; first limit to 85631; play
104: first limit to 85796; end limit to 85642; first limit to 82306; end limit to 88594; first limit to 85313
105: bar clicked at 93955; first limit to 85076; end limit to 89116; rec; play off
106: first limit to 84433; end limit to 140954; overdub off; end limit to 90305; first limit to 84517; end limit to 91959; end limit to 88692
107: play; seek to 88988
)";

// The hands of a run (seed 1335196250516) up to where it played silence: the end moved just past
// the head, the disk read on from it to the first limit, a take started there and the end moved
// out; the overdub that followed reached the old end.
constexpr const char* kTakeAfterReadOnToStart = R"(1: first limit to 0; play; end limit to 134258
2: end limit to 0; rec
3: end limit to 958
4: rec off
5: end limit to 674; end limit to 957; first limit to 1506
6: rec; seek to 0
7: play off; seek to 22869; loop
8: play; first limit to 91359; first limit to 629
9: first limit to 3436; overdub; rec off
10: first limit to 1232
11: end limit to 107810; first limit to 0; overdub off
13: bar clicked at 0; stop; first limit to 105007; first limit to 2219; first limit to 158220
14: end limit to 170458; first limit to 107738; first limit to 53433
15: seek to 107241; play
16: overdub; first limit to 130310; end limit to 216513
18: seek to 129824; seek to 132011
19: end limit to 94926
20: end limit to 125582; first limit to 56103
21: first limit to 56809; first limit to 56103; first limit to 55891; first limit to 56843; first limit to 56103
22: rec; rec off
23: seek to 59960
24: loop off; play; first limit to 217411
25: overdub off
26: rec; end limit to 81548
27: end limit to 130609; first limit to 130266; first limit to 249983; end limit to 130088
29: end limit to 132177; first limit to 131358; play; loop; play
30: bar clicked at 23865
31: first limit to 130578; play off; loop off
32: play off
33: rec off; first limit to 130503
34: stop; first limit to 131462; first limit to 130503
36: end limit to 134507
38: first limit to 130873; first limit to 130503; play; loop; first limit to 131251; first limit to 130503
39: rec
41: end limit to 140155; first limit to 133289; loop off; first limit to 131717; first limit to 130503
42: loop; seek to 126110; rec off
43: loop off; first limit to 5005; end limit to 195554
45: end limit to 191805; end limit to 195299
47: first limit to 782; end limit to 192391; play off; first limit to 263382; overdub
48: rec; rec off
51: end limit to 192764; first limit to 128430; end limit to 191839; end limit to 191797
53: first limit to 35615; end limit to 191641
54: seek to 192137
55: end limit to 194952; loop; first limit to 191544
56: overdub off; bar clicked at 191167; end limit to 191152; end limit to 194952; first limit to 192227; first limit to 191544
57: play off; play off; play off
58: rec; first limit to 192029
59: play; play; seek to 191627; play off
60: end limit to 191976; rec off; first limit to 192663; first limit to 192029
61: end limit to 192443; overdub; first limit to 192383; bar clicked at 190250
62: end limit to 196014; first limit to 192340
64: end limit to 192268; end limit to 196014
65: end limit to 191964; end limit to 196014; rec; first limit to 198059
66: end limit to 182560; loop off
67: rec off
69: loop; first limit to 196671
70: play; overdub off; first limit to 196323; first limit to 196014
71: first limit to 195720
72: end limit to 103755; first limit to 88600; seek to 196201; rec
74: seek to 106032
75: seek to 106373; seek to 91039
76: play off; first limit to 91524; first limit to 88600; first limit to 91426; end limit to 245423; loop off
77: first limit to 91411; end limit to 200948; rec off
79: loop
80: play
81: seek to 278314
82: rec; play; first limit to 202131; overdub; loop off
83: end limit to 91116
84: rec off
85: rec; bar clicked at 200692; seek to 206285
86: end limit to 200278; end limit to 200948; end limit to 201352; stop
87: stop; bar clicked at 217960
88: first limit to 201062; end limit to 200654; end limit to 201352; overdub off; rec; rec off
89: end limit to 197044
90: first limit to 204181
91: play; end limit to 201807; first limit to 376
92: play
93: end limit to 201840; first limit to 113590; first limit to 201584; first limit to 376; loop
94: first limit to 202188; end limit to 247132; first limit to 201690; first limit to 376; rec
95: overdub
)";

// The hands of a run (seed 2440274695869) up to where it played silence: a take ended by "rec off"
// at the range end with "loop" on, the disk still to write the take's last block, which lies
// over the range's first frames read apart, though not over the first of them.
constexpr const char* kTakeEndedBeforeItsLastWrite =
    R"(0: play; end limit to 0; first limit to 1653; end limit to 224063; first limit to 0
1: end limit to 3754; first limit to 2244
2: play; end limit to 5060; first limit to 445
4: rec; first limit to 28511; end limit to 86547
5: stop; play
6: end limit to 146814; first limit to 9553; first limit to 85228; end limit to 101429; rec; end limit to 9829; first limit to 5466; rec off; overdub
7: overdub off; loop
8: first limit to 4180; end limit to 5762; end limit to 85228; end limit to 9662
9: overdub
10: loop off
11: play; seek to 12464
12: first limit to 7262
14: end limit to 9636; end limit to 9662; end limit to 7091; end limit to 9662
15: first limit to 4427; play; rec
16: first limit to 13471
17: seek to 12467; overdub off; loop
18: end limit to 12277
19: seek to 248292; end limit to 11766; end limit to 11708; end limit to 12734; end limit to 11798; rec off
)";

// The hands of a run (seed 11773390201649) up to where it played silence: with the engine at 44.1 kHz,
// the first limit moved to a short range's end, whose first frames run on far past it, then far back
// with a seek far from both.
constexpr const char* kStartReadPastShortRange = R"(0: seek to 60711
1: first limit to 60812; first limit to 0; end limit to 61085; first limit to 3692; end limit to 284779
2: seek to 282279; loop
3: overdub; overdub off; seek to 282643; end limit to 172967; first limit to 1130; overdub
4: end limit to 172402; stop; first limit to 173303; first limit to 1130
6: end limit to 206612; first limit to 620
7: first limit to 279737
8: loop off; play
9: seek to 193562; first limit to 207716
10: rec; first limit to 207072; first limit to 206612; loop; end limit to 207116; first limit to 206640
11: seek to 206690
13: first limit to 204157; end limit to 206022; first limit to 206899; first limit to 206639
14: seek to 172275; first limit to 201183; first limit to 206417
15: first limit to 205558
16: end limit to 205681; end limit to 205424; end limit to 206022
17: loop off; loop; end limit to 205756; play
18: overdub off; play
19: overdub; play; play off; first limit to 206898; end limit to 264396
20: bar clicked at 207001; first limit to 206586; first limit to 206534
21: first limit to 206855; end limit to 206890
22: rec off
23: stop; bar clicked at 207286; rec; first limit to 202282
24: seek to 198729; end limit to 206835
25: end limit to 238746; first limit to 60375
26: bar clicked at 201646; first limit to 202787
27: first limit to 42606; end limit to 203902; first limit to 202798; first limit to 202787
28: end limit to 202289; first limit to 201855
29: play; first limit to 36166; end limit to 204654; first limit to 196340; end limit to 204275; stop
30: play off
31: seek to 197034; seek to 193151
32: first limit to 197002; first limit to 196340; seek to 46623; end limit to 196014; end limit to 204275
33: end limit to 31125; first limit to 196349; first limit to 196340
34: end limit to 195932; first limit to 27180; first limit to 151388
35: seek to 255336; seek to 51686; end limit to 140290
36: overdub off
37: seek to 151948
38: first limit to 188488; end limit to 153084
39: bar clicked at 151362; end limit to 150923; end limit to 153084
40: seek to 49400; play
41: first limit to 151104; end limit to 27017
42: first limit to 32578; end limit to 147297; first limit to 151656; first limit to 151573; first limit to 151104; loop off; overdub
43: seek to 271646; end limit to 147637; first limit to 143678
44: overdub off; rec
45: end limit to 146645; rec off; play
46: seek to 145966; bar clicked at 147207; play; first limit to 147217
47: loop; bar clicked at 143247; loop off
49: end limit to 146432; bar clicked at 146292; end limit to 146181; end limit to 146645
50: end limit to 146337
51: engine at 44100 Hz
53: loop; stop; first limit to 134879; first limit to 134730
54: first limit to 134570; overdub
55: rec
56: first limit to 135251; play off; first limit to 132483; end limit to 134709
57: loop off; end limit to 134071
58: end limit to 134993; first limit to 232575; first limit to 134227; end limit to 171909
59: first limit to 136311; loop
61: end limit to 135631; end limit to 171909; overdub off; bar clicked at 10245
63: overdub; rec; first limit to 135435; end limit to 171346
64: rec; first limit to 136313; end limit to 139812; end limit to 242512; first limit to 136608; first limit to 135435
65: first limit to 114387; first limit to 136826; first limit to 135435; first limit to 241281
66: end limit to 241015; first limit to 241314; first limit to 241281; first limit to 180819; end limit to 241538; overdub off
67: first limit to 240824; first limit to 240877; end limit to 180042
68: first limit to 240691; end limit to 240484; end limit to 240877; end limit to 240163; end limit to 240877; overdub
69: bar clicked at 241253
70: play off; play
71: seek to 50538; end limit to 241427; first limit to 240389
72: end limit to 240522; seek to 239985
73: first limit to 240795; seek to 236934; end limit to 130019
74: bar clicked at 38347
75: play
77: first limit to 241236; first limit to 240522
78: play; seek to 1745
79: bar clicked at 144870
80: play; loop off; end limit to 240462; end limit to 240522
81: rec; play
82: bar clicked at 237992; loop; seek to 236842
83: first limit to 236986; loop off
84: first limit to 197959
85: first limit to 240776; first limit to 197959; end limit to 241268; first limit to 194815; first limit to 240911; first limit to 197959; end limit to 239031
86: rec
87: first limit to 192806; overdub off; first limit to 243352; first limit to 197718; end limit to 196027
88: end limit to 198211; rec; end limit to 200512; play; rec
89: seek to 193504
90: overdub
91: end limit to 198244
92: overdub off; rec
93: rec; play
94: loop; seek to 194295; end limit to 197348; end limit to 198244; rec
95: first limit to 99766; play; seek to 193447; loop off
96: overdub; end limit to 197648; seek to 194177
97: end limit to 194485; play off; first limit to 194342; first limit to 99766; first limit to 194712
98: bar clicked at 194647
99: first limit to 194696; overdub off; play
100: overdub; first limit to 195193; stop
102: stop; play; loop; seek to 193825
103: loop off; end limit to 192433; first limit to 190767; loop; first limit to 193865; end limit to 195181
104: play
105: seek to 195526; rec; first limit to 192144; end limit to 195455; end limit to 67980
106: seek to 192868; end limit to 4645; overdub off; play; play
107: loop off
108: rec
110: end limit to 192805; first limit to 231011; rec; play off
111: first limit to 195105; first limit to 192932; loop; seek to 192325
113: end limit to 177919
114: play; overdub; first limit to 193990
115: first limit to 182532
116: first limit to 183267
117: overdub off; bar clicked at 183802; seek to 183766
118: overdub; end limit to 190859
119: bar clicked at 183497; first limit to 186683
120: first limit to 37030; bar clicked at 63803
121: end limit to 63656; end limit to 190859; end limit to 63160; end limit to 186762; seek to 64408
)";

TEST_F(TapeDeckModel, TheFaultsFoundFromOutsideEachPlayAsTheModelSays)
{
    // Each case plays a script of hands on a deck with its disk on the budget, every block compared
    // with the model.
    using SEQ = OZSequence;
    constexpr uint64_t kSecond = 48000;
    struct CASE
    {
        const char* pszName;
        uint32_t nFileRate;
        uint32_t nBlock, nBlocks;
        OZSequence::SCRIPT fnScript;
        int nBoxes;   // messages the user gets
    };
    const CASE aCases[] = {
        {"1. a limit dragged across the playing head and back between two blocks is no seek", 48000, 256, 120,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 40)
             {
                 // The end 0.1 s behind the head and back.
                 const uint64_t nHead = 40 * 256;
                 q.Limit2(nHead - kSecond / 10);
                 q.Limit2(6 * kSecond);
             }
             if (b == 80)
             {
                 // The first limit 0.1 s past the head and back.
                 q.Limit1(80 * 256 + kSecond / 10);
                 q.Limit1(0);
             }
         },
         0},
        {"2. both limits in one step, the first to frames the loop holds, the end behind the head", 48000, 256, 300,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Limit2(3 * kSecond);
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 200)
             {
                 q.Limit1(kSecond);
                 q.Limit2(kSecond * 3 / 2);
             }
         },
         0},
        {"3. overdubbing while the end moves behind the head plays the earlier take", 48000, 256, 200,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Seek(kSecond);
                 q.Overdub(true);
                 q.Record(true);
             }
             if (b == 1)
                 q.Play(true);
             if (b % 20 == 10)
                 q.Limit2(kSecond + (b - 5) * 256);
         },
         0},
        {"4. every pass of a converted loop is the conversion of the whole file", 44100, 256, 300,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Limit1(kSecond);
                 q.Limit2(kSecond * 3 / 2);
                 q.Loop(true);
             }
             if (b == 1)
                 q.Play(true);
         },
         0},
        {"5. a converted file loses no block under seeks and drags", 44100, 256, 400,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Loop(true);
                 q.Play(true);
             }
             if (b % 10 == 5)
                 q.Seek((b * 7919 % 500) * 500);
             if (b % 4 == 2 && b > 200)
                 q.Limit2(4 * kSecond + b * 100);
         },
         0},
        {"6. an engine rate beyond the converter's reach stops the deck with a message; back within it, it plays", 188,
         256, 200,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 40)
                 q.Rate(96000);
             if (b == 60)
                 q.Play(true);
             if (b == 100)
                 q.Rate(48000);
             if (b == 120)
                 q.Play(true);
         },
         1},
        {"a take the disk writes late lands where it was recorded, though the first limit moved past it meanwhile",
         48000, 256, 30,
         [](SEQ& q, uint32_t b) {
             constexpr uint64_t kTake = 9 * kSecond / 2;
             if (b == 0)
                 q.Seek(kTake);
             if (b == 1)
             {
                 // The disk is still reading ahead for the seek when the take starts, and writes
                 // nothing until it has read.
                 q.Record(true);
                 q.Play(true);
                 q.Hold(6);
             }
             if (b == 3)
                 q.Limit1(kTake + 300);
             if (b == 8)
                 q.Stop();
             if (b == 9)
                 q.Limit1(0);
             if (b == 10)
                 q.Seek(kTake);
             if (b == 11)
                 q.Play(true);
         },
         0},
        {"a punch-out with play still on goes on playing the file straight after the take, however it started", 48000,
         256, 120,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(kSecond);
             if (b == 1)
                 q.Play(true);
             // Punched in while playing, out with play still on.
             if (b == 20)
                 q.Record(true);
             if (b == 40)
                 q.Record(false);
             // A take started from a stop, then out with play still on.
             if (b == 60)
                 q.Stop();
             if (b == 61)
                 q.Seek(3 * kSecond);
             if (b == 62)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 90)
                 q.Record(false);
         },
         0},
        {"an overdub past the range end adds the earlier take there, the range empty", 48000, 256, 60,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Limit2(2 * kSecond);
                 q.Limit1(2 * kSecond);
                 q.Seek(2 * kSecond);
             }
             if (b == 1)
             {
                 q.Overdub(true);
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 40)
                 q.Record(false);
         },
         0},
        {"a take that ends at the end limit it pushed on, loop on, goes on at the first limit, over the take or not",
         48000, 256, 100,
         [](SEQ& q, uint32_t b) {
             // A take from the first limit, which it records over.
             if (b == 0)
             {
                 q.Limit1(kSecond);
                 q.Limit2(kSecond + 3000);
                 q.Seek(kSecond);
                 q.Loop(true);
             }
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 21)
                 q.Record(false);
             // An overdub that starts inside the range's first frames and pushes the end on.
             if (b == 39)
                 q.Seek(kSecond + 3000);
             if (b == 40)
             {
                 q.Overdub(true);
                 q.Record(true);
             }
             if (b == 60)
                 q.Record(false);
             // A take far from the first limit.
             if (b == 69)
             {
                 q.Overdub(false);
                 q.Limit1(kSecond / 2);
                 q.Seek(kSecond + 5000);
             }
             if (b == 70)
                 q.Record(true);
             if (b == 90)
                 q.Record(false);
         },
         0},
        {"a punch-out with play still on just after a seek back into the take plays what the take recorded there",
         48000, 256, 80,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(2 * kSecond);
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 20)
                 q.Seek(2 * kSecond + 1000);
             if (b == 21)
                 q.Record(false);
             // The same with an overdub, sent back by "stop" with "play" and "rec" on again at once.
             if (b == 40)
             {
                 q.Limit1(3 * kSecond);
                 q.Seek(3 * kSecond);
                 q.Overdub(true);
             }
             if (b == 41)
                 q.Record(true);
             if (b == 60)
             {
                 q.Stop();
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 61)
                 q.Record(false);
         },
         0},
        {"a take after the file was loaded again during a take is a take of its own: a punch-out plays on straight "
         "after it",
         48000, 256, 60,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(4 * kSecond);
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             // Loaded again while the take runs, and a take at once, before the next block.
             if (b == 20)
             {
                 q.Reload();
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 40)
                 q.Record(false);
         },
         0},
        {"a first limit moved while the disk reads ahead has its first frames read next: a loop coming round to it "
         "at the next block plays them (a converted run's hands)",
         44100, 256, 39, [](SEQ& q, uint32_t) { q.Replay(kFirstLimitMovedWhileReading); }, 0},
        {"a take that ends in the block that reaches the end limit plays on past it what the file holds there, "
         "over the take or not",
         48000, 256, 60,
         [](SEQ& q, uint32_t b) {
             // A take up to just before the end limit, which it never pushes on: the block it ends
             // in plays past the end, loop off, while the disk has not yet written the take.
             if (b == 0)
             {
                 q.Seek(2 * kSecond);
                 q.Limit2(2 * kSecond + 4 * 256 + 100);
             }
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 5)
                 q.Record(false);
             // An overdub over the earlier take that ends just before an end limit.
             if (b == 20)
             {
                 q.Limit2(2 * kSecond + 356);
                 q.Seek(2 * kSecond - 256);
                 q.Overdub(true);
             }
             if (b == 21)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 23)
                 q.Record(false);
         },
         0},
        {"a seek onto frames nobody read, with both limits moved while the disk reads a chunk the seek made stale, "
         "plays at the next block: the disk reads for it before the frames after the end and the range's first",
         48000, 256, 60,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Limit2(11 * kSecond / 2);
                 q.Loop(true);
                 q.Play(true);
             }
             // The disk still fills the ring, a block's budget at a time.
             if (b == 2)
             {
                 q.Limit1(kSecond / 4);
                 q.Limit2(5 * kSecond);
                 q.Seek(9 * kSecond / 2);
             }
         },
         0},
        {"a punch-out with play still on after a seek back before the take plays on: what the disk read there "
         "lies under no write but the take's last few blocks, which lie behind the head",
         48000, 256, 60,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(2 * kSecond);
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 21)
                 q.Seek(kSecond);
             if (b == 24)
                 q.Record(false);
         },
         0},
        {"an overdub sent back by a seek onto what it recorded a moment ago adds that, though the loop read those "
         "frames ahead before the take wrote them",
         48000, 256, 40,
         [](SEQ& q, uint32_t b) {
             // Half a second's loop: the ring holds the range's next passes too.
             if (b == 0)
             {
                 q.Limit1(kSecond);
                 q.Limit2(3 * kSecond / 2);
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 9)
                 q.Seek(kSecond);
             if (b == 10)
             {
                 q.Overdub(true);
                 q.Record(true);
             }
             if (b == 14)
                 q.Seek(kSecond);
             if (b == 20)
                 q.Record(false);
         },
         0},
        {"a punch-out with play still on after three stretches of a take plays on from what the disk read ahead "
         "of the last: the first stretch, further on, lies beyond what it plays",
         48000, 256, 30,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Seek(kSecond);
                 q.Play(true);
             }
             if (b == 3)
                 q.Seek(4 * kSecond);
             if (b == 4)
                 q.Record(true);
             // Back onto frames nobody read, then ahead onto frames read after the first stretch
             // was written and before the second was.
             if (b == 6)
                 q.Seek(kSecond);
             if (b == 8)
                 q.Seek(2 * kSecond);
             if (b == 12)
                 q.Record(false);
         },
         0},
        {"a short loop read far ahead, then its end moved out and its first limit back in one step, plays on past "
         "the old end: the disk reads the new stream while the loop's many short chunks still fill the ring",
         44100, 256, 60,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.Limit1(2 * kSecond);
                 q.Limit2(2 * kSecond + 1237);
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 42)
             {
                 q.Limit2(2 * kSecond + 4000);
                 q.Limit1(kSecond / 2);
             }
         },
         0},
        {"reads past a short range's end read only what they convert: a first limit moved far back after them has its "
         "first frames read in time for the loop to come round to them (a run's hands, the engine at 44.1 kHz)",
         48000, 256, 45, [](SEQ& q, uint32_t) { q.Replay(kShortRangeThenFarBack); }, 0},
        {"the frames after a converted range end are read from the file once per move of the end, not twice: a "
         "block reaching the end the limits moved to plays them (a converted run's hands)",
         44100, 256, 108, [](SEQ& q, uint32_t) { q.Replay(kEndMovedEveryBlock); }, 0},
        {"an overdub goes on adding the earlier take where it records after the first limit moved past it: the disk "
         "reads on from the head, before the limit",
         48000, 256, 300,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(kSecond / 2);
             if (b == 1)
             {
                 q.Overdub(true);
                 q.Record(true);
                 q.Play(true);
             }
             // Past the head and all the disk read ahead so far; the take records on up to 3 s.
             if (b == 2)
                 q.Limit1(4 * kSecond);
         },
         0},
        {"an overdub sent back to the first limit over what it recorded, the disk held before it wrote that, plays "
         "counted silence there, never the frames as they were before the take",
         48000, 256, 20,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.CountSilence();
                 q.Limit1(kSecond);
                 q.Seek(kSecond);
             }
             if (b == 2)
             {
                 q.Overdub(true);
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 3)
             {
                 q.Hold(4);
                 q.Seek(kSecond);
             }
         },
         0},
        {"a take started while the disk had read on from the range end to its start goes on straight past that "
         "end: an overdub there adds what the file holds (a run's hands)",
         48000, 256, 96, [](SEQ& q, uint32_t) { q.Replay(kTakeAfterReadOnToStart); }, 0},
        {"a take that ends before the first limit, which moved past it while it ran, leaves the head at that limit: "
         "a first limit moved back later does not bring it back to where the take ended",
         48000, 256, 40,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
                 q.Seek(kSecond / 2);
             if (b == 1)
             {
                 q.Record(true);
                 q.Play(true);
             }
             if (b == 3)
                 q.Limit1(3 * kSecond);
             if (b == 10)
                 q.Play(false);
             if (b == 12)
                 q.Limit1(kSecond / 4);
             if (b == 14)
             {
                 q.Overdub(true);
                 q.Play(true);
             }
         },
         0},
        {"a take that ends at the range end with \"loop\" on plays the range's first frames at once, though the "
         "disk has not yet written the take's last block over some others of them (a run's hands)",
         48000, 1024, 20, [](SEQ& q, uint32_t) { q.Replay(kTakeEndedBeforeItsLastWrite); }, 0},
        {"the range's first frames read while the range was shorter than they are hold the file's frames past its "
         "end: a seek among them, the disk held, plays them or counted silence",
         48000, 256, 16,
         [](SEQ& q, uint32_t b) {
             if (b == 0)
             {
                 q.CountSilence();
                 q.Limit1(kSecond);
                 q.Limit2(kSecond + 2000);
                 q.Loop(true);
                 q.Seek(kSecond);
             }
             // The end moves out far past them: the frames after it are read there.
             if (b == 4)
                 q.Limit2(5 * kSecond);
             // The disk reads on from further on, and the ring holds nothing before it.
             if (b == 6)
                 q.Seek(kSecond + 100000);
             if (b == 8)
                 q.Play(true);
             if (b == 10)
             {
                 q.Hold(10);
                 q.Seek(kSecond + 6000);
             }
         },
         0},
        {"a seek onto frames the disk read straight on past an empty range plays on past them: the range set "
         "around the head after the read ends before them, and what the disk read on from its start is not the "
         "head's path",
         48000, 256, 12,
         [](SEQ& q, uint32_t b) {
             constexpr uint64_t kAt = 2 * kSecond;
             // An empty range: the disk reads straight on from it, a block's budget at a time.
             if (b == 0)
             {
                 q.Limit2(kAt);
                 q.Limit1(kAt);
                 q.Seek(kAt);
                 q.Loop(true);
             }
             // A range among the frames read, the head past the old end: the disk's stream goes on at the
             // new range's start after what it read straight on.
             if (b == 1)
             {
                 q.Limit2(kAt + 2000);
                 q.Limit1(kAt + 500);
             }
             // The end out far, and a seek just before the end of what was read straight on (a block's
             // budget from the empty range on).
             if (b == 2)
             {
                 q.Limit2(kAt + 40000);
                 q.Seek(kAt + kBudgetPerFrame * 256 - 100);
                 q.Play(true);
             }
         },
         0},
        {"the range's first frames read past a short converted range's end cost the file's frames they convert, not "
         "all those from the end on: a seek far away after the first limit moved there and on plays at the next block "
         "(a run's hands, the engine at 44.1 kHz)",
         48000, 256, 122, [](SEQ& q, uint32_t) { q.Replay(kStartReadPastShortRange); }, 0},
        {"a converted range of one frame, shorter than a frame of the file, plays that frame and those after it, and "
         "grown from there plays on from its first frame: the file's range holds no frame of its own, but its reads "
         "are the file's frames all the same",
         44100, 256, 60,
         [](SEQ& q, uint32_t b) {
             // Deck frames 116787 and 116788 lie on the same file frame.
             constexpr uint64_t kFrame = 116787;
             if (b == 0)
             {
                 q.Limit2(kFrame + 1);
                 q.Limit1(kFrame);
             }
             // Played, looping and not.
             if (b == 10)
                 q.Play(true);
             if (b == 12)
             {
                 q.Loop(true);
                 q.Play(true);
             }
             if (b == 20)
             {
                 q.Loop(false);
                 q.Play(false);
             }
             // The range grown out from its end: the head plays on from the frame after the one the
             // disk read so far.
             if (b == 30)
             {
                 q.Limit1(kFrame + 100);
                 q.Limit2(kFrame + kSecond / 10);
             }
             if (b == 31)
                 q.Play(true);
         },
         0},
    };
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        OZSlot slot(harness, TestFile(c.nFileRate), c.nFileRate);
        ASSERT_TRUE(slot.IsValid());
        ASSERT_TRUE(slot.Begin());
        const int nBoxes = answerer.nBegins;
        OZSequence sequence(slot, c.nBlock, c.nBlocks, c.fnScript);
        ASSERT_TRUE(Play({&sequence})) << "a disk did not settle within 60 s";
        EXPECT_EQ(sequence.Failure(), "") << "its events:\n" << sequence.Events();
        EXPECT_EQ(sequence.MissedFrames(), sequence.SilentFrames());
        EXPECT_EQ(answerer.nBegins - nBoxes, c.nBoxes);
        EXPECT_EQ(sequence.FileDifference(), "");
    }
}
