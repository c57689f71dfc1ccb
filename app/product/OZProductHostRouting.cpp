// The new project's rack inside a VST 2 host: routed to the host's first input and output pair. The
// modules' own default is no pair, which stand-alone keeps; an effect that starts silent would cut
// the host's track the moment it is inserted.
#include "app/product/OZProduct.h"
#include "gui/controls/OZComboBox.h"
#include "rack/OZRack.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

void OZProduct::_RouteNewRackToHost(OZRack* arg_pRack)
{
    if (!arg_pRack || !_engine.IsHosted())
        return;
    const OZChannelNameLists sNames = _engine.AL().ChannelNamesGet();
    // The pair is a plain word the audio thread reads; the combo box shows the choice (choosing
    // its entry stores the same value again).
    if (OZInput* pInput = arg_pRack->GetInput(); pInput && sNames.vsInputs.size() >= 2)
    {
        pInput->GetInputState().nInPair.store(0);
        if (OZComboBox* pCombo = pInput->GetControl<OZComboBox>("combo_inputs"))
            pCombo->SelectById(0);
    }
    if (OZOutput* pOutput = arg_pRack->GetOutput(); pOutput && sNames.vsOutputs.size() >= 2)
    {
        pOutput->GetOutputState().nOutPair.store(0);
        if (OZComboBox* pCombo = pOutput->GetControl<OZComboBox>("combo_outputs"))
            pCombo->SelectById(0);
    }
}
