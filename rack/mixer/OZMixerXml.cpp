// The project's "mixer" element: save, check and load.
#include "app/OZApplicationAsset.h"
#include "core/log/OZLog.h"
#include "core/xml/OZXmlElement.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

OZXmlElement LastChild(const OZXmlElement& arg_rParent)
{
    // Stays an invalid element when the parent has no children, so a caller can test the result
    // with IsValid.
    OZXmlElement last;
    for (OZXmlElement child = arg_rParent.FirstChild(); child.IsValid(); child = child.NextSibling())
        last = child;
    return last;
}

// The whole text as a decimal integer; false for anything else (blanks, trailing text, overflow).
bool ParseInt(const std::string& arg_sText, long& arg_rnValue)
{
    // strtol reads nothing from an empty text yet leaves pEnd on its terminator, which would pass
    // the test below as the number 0.
    if (arg_sText.empty())
        return false;
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    arg_rnValue = std::strtol(arg_sText.c_str(), &pEnd, 10);
    return errno == 0 && pEnd && *pEnd == 0;
}

// The whole text as a finite number; false for anything else.
bool ParseNumber(const std::string& arg_sText, double& arg_rfValue)
{
    if (arg_sText.empty())
        return false;
    char* pEnd = nullptr;
    arg_rfValue = std::strtod(arg_sText.c_str(), &pEnd);
    // strtod also accepts "inf" and "nan" and turns an overflow such as "1e999" into infinity;
    // isfinite refuses all three.
    return pEnd && *pEnd == 0 && std::isfinite(arg_rfValue);
}

// Whether the sends (per channel, its targets) lead from some channel back to itself.
bool HasCycle(const OZVector<OZVector<uint32_t>>& arg_rvvTargets)
{
    // Depth-first, iterative: 0 unseen, 1 on the current path, 2 done.
    const size_t nCount = arg_rvvTargets.size();
    // Every target must be below the number of channels, as it indexes vnState directly. Check
    // ensures this by recording only targets from 0 to 31.
    OZVector<uint8_t> vnState(nCount, 0);
    OZVector<std::pair<uint32_t, size_t>> vStack;
    for (uint32_t nStart = 0; nStart < nCount; ++nStart)
    {
        if (vnState[nStart])
            continue;
        vnState[nStart] = 1;
        vStack.emplace_back(nStart, 0);
        while (!vStack.empty())
        {
            // The emplace_back further down may move the stack's storage, so rTop must not be used
            // after it.
            auto& rTop = vStack.back();
            const OZVector<uint32_t>& rvTargets = arg_rvvTargets[rTop.first];
            if (rTop.second == rvTargets.size())
            {
                vnState[rTop.first] = 2;
                vStack.pop_back();
                continue;
            }
            // The position moves on before the target is entered, so that the search resumes with
            // the next target when it comes back to this channel.
            const uint32_t nNext = rvTargets[rTop.second++];
            // A target on the current path closes a loop: with 0 to 1, 1 to 2 and 2 to 0, channel
            // 0 is still in state 1 when 2 is read. A channel in state 2 is no loop: 0 to 1 to 3
            // and 0 to 2 to 3 merely meet.
            if (vnState[nNext] == 1)
                return true;
            if (vnState[nNext] == 0)
            {
                vnState[nNext] = 1;
                vStack.emplace_back(nNext, 0);
            }
        }
    }
    return false;
}

}   // namespace

void OZMixer::SaveXml(OZXmlElement& arg_rElement)
{
    {
        // A new asset's root carries "app" and "ver"; the element is written in the project's document.
        OZApplication::ASSET mixer = OZApplication::ASSET::New("mixer", OZStrW());
        arg_rElement.AppendChild(mixer.Root());
    }
    // The mixer element was appended last, so it is fetched back as the last child and filled
    // there.
    OZXmlElement element = LastChild(arg_rElement);
    element.SetAttrInt("active", _pActive ? static_cast<int32_t>(_pActive->GetIndex()) : -1);
    // Channels are written in index order, because Check and Load number them by their position in
    // the element.
    for (OZChannel* pChannel : _vpChannels)
        pChannel->SavePreset(element);
}

bool OZMixer::Check(const OZXmlElement& arg_rProject, OZStrW* arg_psReason)
{
    OZStrW sReason;
    const OZXmlElement mixer = arg_rProject.IsValid() ? arg_rProject.FirstChild("mixer") : OZXmlElement();
    OZVector<OZVector<uint32_t>> vvTargets(kChannels);
    uint32_t nChannel = 0;
    // A project without a mixer element gives no channels and passes. The loop ends at the first
    // channel with a reason, so the earliest fault is the one reported.
    for (OZXmlElement channel = mixer.IsValid() ? mixer.FirstChild("channel") : OZXmlElement();
         channel.IsValid() && sReason.empty(); channel = channel.NextSibling("channel"), ++nChannel)
    {
        if (nChannel >= kChannels)
        {
            sReason = L"more than 32 channels";
            break;
        }
        const std::wstring sWhere = L"channel " + std::to_wstring(nChannel) + L": ";
        for (OZXmlElement send = channel.FirstChild("send"); send.IsValid(); send = send.NextSibling("send"))
        {
            // A send without an index counts as target 0, which in channel 0 is refused as a send
            // to itself.
            long nTarget = 0;
            const std::string sIndex = send.GetAttrStr("index");
            if (!sIndex.empty() && !ParseInt(sIndex, nTarget))
                sReason = sWhere + L"a send index that is not a number";
            else if (nTarget < 0 || nTarget >= static_cast<long>(kChannels))
                sReason = sWhere + L"a send index outside 0-31";
            else if (static_cast<uint32_t>(nTarget) == nChannel)
                sReason = sWhere + L"a send to itself";
            else
            {
                OZVector<uint32_t>& rvTargets = vvTargets[nChannel];
                for (uint32_t nKnown : rvTargets)
                {
                    if (nKnown == static_cast<uint32_t>(nTarget))
                        sReason = sWhere + L"two sends to one channel";
                }
                rvTargets.push_back(static_cast<uint32_t>(nTarget));
            }
            double fMix = 0.0;
            const std::string sMix = send.GetAttrStr("mix");
            // A missing mix is accepted; the range test runs only on text that is there.
            if (sReason.empty() && !sMix.empty() && (!ParseNumber(sMix, fMix) || fMix < 0.0 || fMix > 1.0))
                sReason = sWhere + L"a send mix that is not a number from 0 to 1";
            if (!sReason.empty())
                break;
        }
        if (sReason.empty())
            sReason = _CheckRack(channel);
        // The send reasons carry the channel already, those of _CheckRack do not; the comparison
        // keeps "channel 3: " from appearing twice.
        if (!sReason.empty() && sReason.compare(0, sWhere.size(), sWhere) != 0)
            sReason = sWhere + sReason;
    }
    // Loops can be judged only once all channels are read, since a send may name a later channel.
    if (sReason.empty() && HasCycle(vvTargets))
        sReason = L"sends that lead back to their channel";
    if (arg_psReason)
        *arg_psReason = sReason;
    return sReason.empty();
}

int OZMixer::Load(const OZXmlElement& arg_rProject)
{
    OZStrW sReason;
    // The whole element is checked before the first channel is touched, so a refused project
    // leaves the mixer as it was.
    if (!Check(arg_rProject, &sReason))
    {
        OZLog::Write(0, L"arg_rProject -> Invalid Mixer XML: " + sReason, L"OZMixer::Load", __LINE__, OZLog::kError);
        return 0;
    }
    const OZXmlElement mixer = arg_rProject.IsValid() ? arg_rProject.FirstChild("mixer") : OZXmlElement();
    if (!mixer.IsValid())
        return 1;
    // Each rack joins with the mixer as the load has it so far (a channel soloed further on is not
    // read yet): the audio thread hears the racks once every channel is.
    const OZLoadHold hold(this);
    uint32_t nChannel = 0;
    for (OZXmlElement channel = mixer.FirstChild("channel"); channel.IsValid() && nChannel < GetChannelCount();
         channel = channel.NextSibling("channel"), ++nChannel)
        _vpChannels[nChannel]->LoadXml(channel);
    // A missing or negative index becomes a huge unsigned number (-1 gives 4294967295), so the one
    // comparison below rules it out and no channel is selected here.
    const uint32_t nActive = static_cast<uint32_t>(mixer.GetAttrIntExact("active", -1));
    if (nActive < GetChannelCount())
        SelectChannel(_vpChannels[nActive], 1);
    return 1;
}
