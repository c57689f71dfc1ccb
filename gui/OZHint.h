#pragma once
// The tooltip of an OS window and the registry of hint laws.
//
// A hint law turns a value control's value into the text its hint shows ("-6.0 dB" rather than
// "0.42"). Laws are registered by name; value controls name theirs in the skin key "hintLaw", and
// the product and the devices fill the registry. UI thread only.
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <string>
#include <unordered_map>

class OZControl;

class OZHint
{
public:
    class OZLaw : public OZInterface
    {
    public:
        ~OZLaw() override = default;
        // The hint text for the control at this value (as a rule 0..1).
        virtual OZStrW ToText(OZControl* arg_pControl, float arg_fValue) = 0;
    };

    // The registry entry of the name, made empty when missing; assigning to it replaces the law
    // (the old one is released).
    static OZAutoInterface<OZLaw>& LawEntry(const std::string& arg_sName);
    // A counted copy of the law registered under the name; empty when none is (no entry is made).
    static OZAutoInterface<OZLaw> LawFind(const std::string& arg_sName);

    static std::unordered_map<std::string, OZAutoInterface<OZLaw>> _sLaws;
};
