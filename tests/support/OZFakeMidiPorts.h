#pragma once
// The system's MIDI ports as a test sets them up (this machine has none): while an OZFakeMidiPorts
// lives, the system's MIDI port functions answer from the PORTS it was given. Names go by port index
// (an empty name is a port whose capabilities cannot be read); vCalls notes what the code under test
// did with them ("open in 1", "start in 1", "stop in 1", "close in 1", "open out 0", "close out 0").
// Handles are 0x1000 + port for inputs and 0x2000 + port for outputs. One at a time; the test's
// thread only.
//
//     OZFakeMidiPorts::PORTS ports{{L"Keys", L"Pads"}, {L"Synth"}, {}};
//     OZFakeMidiPorts system(ports);
#include "support/OZTestImportPatch.h"

#include <memory>
#include <string>
#include <vector>

class OZFakeMidiPorts
{
public:
    struct PORTS
    {
        std::vector<std::wstring> vInputs;
        std::vector<std::wstring> vOutputs;
        std::vector<std::string> vCalls;
    };

    explicit OZFakeMidiPorts(PORTS& arg_rPorts);
    ~OZFakeMidiPorts();
    OZFakeMidiPorts(const OZFakeMidiPorts&) = delete;
    OZFakeMidiPorts& operator=(const OZFakeMidiPorts&) = delete;

private:
    std::vector<std::unique_ptr<OZTestImportPatch>> _vpPatches;
};
