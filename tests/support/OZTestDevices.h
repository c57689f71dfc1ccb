#pragma once
// Devices as the tests make and read them: states from "device" elements given as text, devices made
// by the factory into the headless harness, and the attributes an element carries.
#include "core/xml/OZXmlDocument.h"
#include "rack/device/IDevice.h"
#include "support/OZDeviceHarness.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DeviceTest {

using StatePtr = std::unique_ptr<IDevice::IState>;
using ATTRIBUTES = std::vector<std::pair<std::string, std::string>>;

// The state of a "device" element given as text (null for an unknown type).
inline StatePtr StateOf(const std::string& arg_sXml)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse(arg_sXml)) << arg_sXml;
    return StatePtr(IDevice::CreateState(doc.GetRoot()));
}

// A device made by the factory from the state, its panel in the parent (the harness's by default);
// null when the factory made none or one of another class.
template <class D>
OZAutoInterface<D> Make(OZDeviceHarness& arg_rHarness, const IDevice::IState& arg_rState,
                        OZControl* arg_pParent = nullptr)
{
    IDevice* piDevice = IDevice::Create(&arg_rHarness.Engine(), &arg_rState,
                                        arg_pParent ? arg_pParent : arg_rHarness.Parent(), nullptr);
    OZAutoInterface<D> piTyped(dynamic_cast<D*>(piDevice));
    if (piDevice)
        piDevice->Release();
    return piTyped;
}

// The attributes of an element, in their written order (none for an invalid element).
inline ATTRIBUTES AttributesOf(const OZXmlElement& arg_rElement)
{
    ATTRIBUTES vAttributes;
    if (!arg_rElement.IsValid())
        return vAttributes;
    for (const TiXmlAttribute* p = arg_rElement.PElement()->FirstAttribute(); p; p = p->Next())
        vAttributes.emplace_back(p->Name(), p->Value());
    return vAttributes;
}

}   // namespace DeviceTest
