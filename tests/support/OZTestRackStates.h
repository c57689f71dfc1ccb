#pragma once
// The states a test makes a rack from: the input module on a driver pair, test devices of the given
// gains, the output module on a driver pair.
#include "core/text/OZStrW.h"
#include "core/xml/OZXmlDocument.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"
#include "support/OZTestDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OZTestRackStates
{
public:
    // What a rack is made of: the driver pairs of its modules (kNone: none) and the gains of the test
    // devices between them.
    struct SPEC
    {
        uint32_t nInPair = OZInput::kNone;
        uint32_t nOutPair = OZOutput::kNone;
        std::vector<float> vfGains;
    };

    explicit OZTestRackStates(const SPEC& arg_rsSpec)
    {
        _input.nInPair = arg_rsSpec.nInPair;
        _output.nOutPair = arg_rsSpec.nOutPair;
        _vpiStates.push_back(&_input);
        for (float fGain : arg_rsSpec.vfGains)
        {
            OZXmlDocument doc = OZXmlDocument::New();
            doc.Parse("<device type=\"testdevice\" power=\"true\" gain=\"" + std::to_string(fGain) + "\"/>");
            _vpDevices.emplace_back(new OZTestDevice::OZState(doc.GetRoot()));
            _vpiStates.push_back(_vpDevices.back().get());
        }
        _vpiStates.push_back(&_output);
    }
    OZTestRackStates(const OZTestRackStates&) = delete;
    OZTestRackStates& operator=(const OZTestRackStates&) = delete;

    // The states in rack order, pointing into this object.
    const OZVector<const IDevice::IState*>& Get() const { return _vpiStates; }

private:
    OZInput::OZState _input;
    OZOutput::OZState _output;
    std::vector<std::unique_ptr<OZTestDevice::OZState>> _vpDevices;
    OZVector<const IDevice::IState*> _vpiStates;
};
