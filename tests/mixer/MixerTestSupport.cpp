/*
 * Runs a mixer's channels on a device harness without building the mixer's form, and holds the
 * racks itself instead of leaving them to a rack list. A test attaches racks, sets constant
 * inputs, calls Buffer to process one block on its own thread, and then reads the outputs or the
 * racks' input blocks. LiveEdits is a table of random changes to one channel, drawn by weight
 * through PickEdit. Racks point at channels, so they must be detached before the mixer goes.
 */
#include "MixerTestSupport.h"

#include "audio/OZAudioEngine.h"

#include <algorithm>

namespace MixerTest {

OZMixerFixture::OZMixerFixture(uint32_t arg_nInputs, uint32_t arg_nOutputs)
    : _harness(arg_nInputs, arg_nOutputs), _vpiRacks(OZMixer::kChannels)
{
    Actions::Clear();
    OZControl* pStrips = new OZControl(_harness.Parent());
    pStrips->Release();   // the parent holds it
    // Leaves a width of 64 for each of the 32 strips, 2048 in all.
    pStrips->SetBounds(0, 0, 64 * 32, 320);
    _pStrips = pStrips;
    _pMixer.reset(new OZMixer(nullptr, &_harness.Engine(), OZAutoInterface<IEvent>()));
    OZXmlDocument doc = OZXmlDocument::New(DeviceTest::DataPath(L"mixer\\mixer.xml"));
    _pMixer->BuildChannels(doc.GetRoot().FirstChild("channelstyle"), _pStrips);
    // Blocks have the largest size the layer allows, so a buffer of any length up to kMaxBlockSize
    // fits without allocating again.
    _vInputs = DeviceTest::Silence(arg_nInputs, WINAL::kMaxBlockSize);
    _vOutputs = DeviceTest::Silence(arg_nOutputs, WINAL::kMaxBlockSize);
}

OZMixerFixture::~OZMixerFixture()
{
    // The order matters: the audio thread stops before its hook is emptied, the racks leave their
    // channels next, and the mixer that owns those channels is destroyed last, after the history
    // and the deferred releases.
    _harness.Layer().StopThread();
    _harness.Hook().fnProcess = nullptr;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        Detach(i);
    Actions::Clear();
    DeviceTest::OZDeviceHarness::ReleasePass();
    _pMixer.reset();
}

OZRack* OZMixerFixture::Attach(uint32_t arg_nChannel, const RACKSPEC& arg_rsSpec)
{
    // A channel has at most one rack here, so attaching to an occupied channel replaces the old
    // one.
    Detach(arg_nChannel);
    const OZRackStates states(arg_rsSpec);
    OZChannel& rChannel = Channel(arg_nChannel);
    // The counter only goes up, so a replacement rack never reuses the identifier of the one
    // before it.
    const OZStrW sId = L"{mixer-rack-" + std::to_wstring(++_nRacksMade) + L"}";
    OZRack* pRack = new OZRack(nullptr, &_harness.Engine(), OZRack::HOOKS(), &rChannel, &states.Get(), sId);
    _vpiRacks[arg_nChannel] = OZAutoInterface<OZRack>(pRack);
    pRack->Release();
    // The channel is told last, when the rack is fully built and _vpiRacks already holds it.
    rChannel._OnRackAttached(pRack);
    return pRack;
}

void OZMixerFixture::Detach(uint32_t arg_nChannel)
{
    OZAutoInterface<OZRack>& rpiRack = _vpiRacks[arg_nChannel];
    // An empty channel is left alone, which lets the destructor call this for all 32 without
    // asking.
    if (!rpiRack)
        return;
    rpiRack->_DetachChannel();
    WINAL::IWinAL& rLayer = _harness.Engine().AL();
    // The empty lock pair is a barrier: it returns only once a current holder of the layer's lock
    // has let go, so work done under that lock has finished before the rack's reference is
    // dropped.
    rLayer.Lock();
    rLayer.Unlock();
    rpiRack = nullptr;
    DeviceTest::OZDeviceHarness::ReleasePass();
}

void OZMixerFixture::Buffer(uint32_t arg_nFrames)
{
    // Whole blocks are zeroed, not just arg_nFrames, so nothing from the previous buffer can pass
    // for new output.
    for (WINAL::OZAudioBlock& rBlock : _vOutputs)
        std::fill(rBlock.Samples(), rBlock.Samples() + rBlock.Frames(), 0.0f);
    _pMixer->Process(_vInputs, _vOutputs, DeviceTest::Time(arg_nFrames));
}

void OZMixerFixture::SetInput(uint32_t arg_nBlock, float arg_fValue)
{
    // The value stays in the block for later buffers until it is set again.
    WINAL::OZAudioBlock& rBlock = _vInputs[arg_nBlock];
    std::fill(rBlock.Samples(), rBlock.Samples() + rBlock.Frames(), arg_fValue);
}

bool OZMixerFixture::OutputIs(uint32_t arg_nBlock, float arg_fValue, uint32_t arg_nFrames) const
{
    const float* pfSamples = _vOutputs[arg_nBlock].Samples();
    // The comparison is exact, so expected values must come out of the float arithmetic without
    // rounding differences. With zero frames the answer is true.
    return std::all_of(pfSamples, pfSamples + arg_nFrames, [arg_fValue](float f) { return f == arg_fValue; });
}

bool OZMixerFixture::WorkingPairsSilent(uint32_t arg_nFrames)
{
    for (const OZAutoInterface<OZRack>& rpiRack : _vpiRacks)
    {
        // Channels without a rack have no blocks to look at and count as silent.
        if (!rpiRack)
            continue;
        for (const WINAL::OZAudioBlock& rBlock : rpiRack->GetInput()->GetBlocks())
        {
            if (!std::all_of(rBlock.Samples(), rBlock.Samples() + arg_nFrames, [](float f) { return f == 0.0f; }))
                return false;
        }
    }
    return true;
}

RACKSPEC SixDevices(uint32_t arg_nChannel)
{
    // The pair repeats every four channels: 0 to 3 give 0, 2, 4 and 6, and channel 5 gives 2
    // again.
    const uint32_t nPair = (arg_nChannel % 4) * 2;
    return RACKSPEC{nPair, nPair, std::vector<float>(6, 1.0f)};
}

namespace {

// A device between the rack's modules, or null when it has none.
IDevice* MiddleDevice(OZRack& arg_rRack, std::mt19937& arg_rRandom)
{
    const size_t nCount = arg_rRack.GetDevices().Size();
    // With 8 devices the index runs from 1 to 6, so the first and last are never picked. The size
    // check also keeps the modulo from dividing by zero at size 2.
    return nCount > 2 ? arg_rRack.GetDevices()[1 + arg_rRandom() % (nCount - 2)] : nullptr;
}

// The target of one of the channel's sends, or kChannels when it has none.
uint32_t SentTo(const OZChannel& arg_rChannel, std::mt19937& arg_rRandom)
{
    const OZVector<OZChannel::SEND>& rvSends = arg_rChannel.GetSends();
    // kChannels is one past the last valid index, so callers test for a real target with a simple
    // less-than.
    return rvSends.empty() ? OZMixer::kChannels : rvSends[arg_rRandom() % rvSends.size()].nTarget;
}

float Fraction(std::mt19937& arg_rRandom)
{
    return static_cast<float>(arg_rRandom() % 1000) / 1000.0f;
}

}   // namespace

const std::vector<EDIT>& LiveEdits()
{
    using RANDOM = std::mt19937;
    static const OZTestDevice::OZState s_device;
    static const std::vector<EDIT> s_vEdits = {
        {"device insert", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             OZRack* pRack = rChannel.GetRack();
             if (!pRack)
                 return false;
             const uint32_t nAt = static_cast<uint32_t>(rRandom() % (pRack->GetDevices().Size() + 1));
             // About one add in four asks for kLast instead of a position; nAt itself may be
             // anything from 0 to the device count.
             return pRack->DeviceAdd(&s_device, rRandom() % 4 ? nAt : OZRack::kLast) != nullptr;
         }},
        {"device move", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             OZRack* pRack = rChannel.GetRack();
             IDevice* piDevice = pRack ? MiddleDevice(*pRack, rRandom) : nullptr;
             if (!piDevice)
                 return false;
             pRack->_DeviceInsert(piDevice, static_cast<uint32_t>(rRandom() % (pRack->GetDevices().Size() + 1)));
             return true;
         }},
        {"device delete", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             OZRack* pRack = rChannel.GetRack();
             IDevice* piDevice = pRack ? MiddleDevice(*pRack, rRandom) : nullptr;
             if (!piDevice)
                 return false;
             pRack->DeviceDelete(piDevice);
             return true;
         }},
        {"send add", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             const uint32_t nTarget = rRandom() % OZMixer::kChannels;
             // Adds only while the vector has spare capacity and no send to the target exists,
             // since otherwise this would be a change and not an add.
             return rChannel.GetSends().size() < rChannel.GetSends().capacity() && rChannel.GetSend(nTarget) == 0.0f &&
                    rChannel.SetSend(nTarget, 0.25f) != 0;
         }},
        {"send change", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             const uint32_t nTarget = SentTo(rChannel, rRandom);
             // The added 0.001 keeps the level between 0.001 and 1.0; a level of zero would remove
             // the send, as the next edit does.
             return nTarget < OZMixer::kChannels && rChannel.SetSend(nTarget, Fraction(rRandom) + 0.001f) != 0;
         }},
        {"send remove", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             const uint32_t nTarget = SentTo(rChannel, rRandom);
             return nTarget < OZMixer::kChannels && rChannel.SetSend(nTarget, 0.0f) != 0;
         }},
        {"mute", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             rChannel.SetMute(static_cast<int>(rRandom() % 2));
             return true;
         }},
        {"solo", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             // Solo goes through the strip's switch, while mute, fx and volume call the channel
             // directly.
             rChannel.GetState().switchSolo.GetControl()->SetValue(static_cast<int>(rRandom() % 2));
             return true;
         }},
        {"fx", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             rChannel.SetFx(static_cast<int>(rRandom() % 2));
             return true;
         }},
        {"volume", 4,
         [](OZMixerFixture&, OZChannel& rChannel, RANDOM& rRandom) {
             rChannel.SetVolume(Fraction(rRandom));
             return true;
         }},
        // A new rack builds six panels: picked less often than the rest.
        {"rack attach", 1,
         [](OZMixerFixture& rFixture, OZChannel& rChannel, RANDOM&) {
             return rFixture.Attach(rChannel.GetIndex(), SixDevices(rChannel.GetIndex())) != nullptr;
         }},
    };
    return s_vEdits;
}

size_t PickEdit(std::mt19937& arg_rRandom)
{
    // The weights add up to 41, so a rack attach comes about once in 41 draws.
    return PickWeighted(LiveEdits(), arg_rRandom);
}

}   // namespace MixerTest
