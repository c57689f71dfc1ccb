#pragma once
// Value bindings: a persisted device parameter bound by name to a skin control of the device panel.
// A binding holds the control's name (also the value's XML attribute), the value the control gets
// when the panel comes up, its default and its MIDI-learn link. It resolves the control lazily in
// its owner registry, hands it default and value once, enters it in the MIDI-learn table, and from
// then on the control holds the live value, which Save writes back with the control's link. Every
// later change of that value touches the undo history, so the project counts as modified.
//
//     OZVCBtnSwitch  an on/off button switch, int 0/1, written "true"/"false"
//     OZVCWheel      a rotary knob, float 0..1, written with six decimals (0.500000)
//     OZVCTrack      a track bar, float 0..1, written with six decimals
//
// Reading from XML: a missing attribute, text that is not a number, and a number that is not finite
// give the default; knob and track values are kept within 0..1; a switch is on for "true" in any
// case and for "1".
// A binding whose control the skin lacks keeps working on its stored value (reads, saves and loads
// use it) and logs the missing name once.
//
// Threads: resolution, Save and Load run on the UI thread. GetValue may be called from the audio
// thread: it never looks anything up, it reads the control resolved earlier (or the stored value).
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlElement.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/bindings/OZVProtoControl.h"
#include "rack/midi/OZMIDI.h"

#include <cstdint>
#include <string>

// What the template needs of each control kind and value type.
namespace OZVBinding {

inline void GiveDefault(OZButtonSwitch* arg_pControl, int arg_nDefault)
{
    arg_pControl->SetDefault(arg_nDefault);
}
void GiveDefault(OZWheel* arg_pControl, float arg_fDefault);
void GiveDefault(OZTrackBar* arg_pControl, float arg_fDefault);

inline void SetControl(OZButtonSwitch* arg_pControl, int arg_nValue)
{
    arg_pControl->SetValue(arg_nValue);
}
inline void SetControl(OZWheel* arg_pControl, float arg_fValue)
{
    arg_pControl->SetValue(arg_fValue, 0);
}
inline void SetControl(OZTrackBar* arg_pControl, float arg_fValue)
{
    arg_pControl->SetValue(arg_fValue, 0);
}

// The value under the name, or the default (see the reading rules above).
int ReadValue(const OZXmlElement& arg_rElement, const char* arg_pszName, int arg_nDefault);
float ReadValue(const OZXmlElement& arg_rElement, const char* arg_pszName, float arg_fDefault);
void WriteValue(OZXmlElement& arg_rElement, const char* arg_pszName, int arg_nValue);
void WriteValue(OZXmlElement& arg_rElement, const char* arg_pszName, float arg_fValue);

// The link read from name + "midi"; the empty link without an element.
OZMIDI::LINK ReadLink(const OZXmlElement& arg_rElement, const std::string& arg_sName);
// Writes the link under name + "midi" as "device channel controller 0"; nothing for an empty link.
void WriteLink(OZXmlElement& arg_rElement, const std::string& arg_sName, const OZMIDI::LINK& arg_rLink);

// Logs once that a bound control is missing from its skin.
void LogMissing(const std::string& arg_sName);

}   // namespace OZVBinding

template <class Control, class Value> class OZVControl : public OZVProtoControl
{
public:
    /** A binding with its value, default and link; with a list it appends itself there. */
    OZVControl(const std::string& arg_sName, Value arg_tValue, Value arg_tDefault, const OZMIDI::LINK& arg_rLink,
               LIST* arg_pvList)
        : _link(OZMIDI::Checked(arg_rLink)), _sName(arg_sName), _tValue(arg_tValue), _tDefault(arg_tDefault)
    {
        if (arg_pvList)
            arg_pvList->push_back(this);
    }
    /** Read from a device element: the value under the name, the link under name + "midi". */
    OZVControl(const std::string& arg_sName, const OZXmlElement& arg_rElement, Value arg_tDefault, LIST* arg_pvList)
        : OZVControl(arg_sName, OZVBinding::ReadValue(arg_rElement, arg_sName.c_str(), arg_tDefault), arg_tDefault,
                     OZVBinding::ReadLink(arg_rElement, arg_sName), arg_pvList)
    {
    }
    /** A copy takes the source's live value (its control's, once resolved), name, default and link,
        but no registry and no control: it resolves in the device that adopts it. */
    OZVControl(const OZVControl& arg_rOther, LIST* arg_pvList)
        : OZVProtoControl(arg_rOther),
          _link(arg_rOther.GetLink()),
          _sName(arg_rOther._sName),
          _tValue(arg_rOther.GetValue()),
          _tDefault(arg_rOther._tDefault)
    {
        if (arg_pvList)
            arg_pvList->push_back(this);
    }
    OZVControl(const OZVControl& arg_rOther) : OZVControl(arg_rOther, nullptr) {}
    OZVControl& operator=(const OZVControl&) = delete;

    /** [UI thread] The bound control, resolved on first use: looked up by name in the registry,
        given its default and the value, and entered in the MIDI-learn table under the link (other
        links kept). Null without a registry, or when the skin lacks the control (logged once). */
    Control* GetControl()
    {
        if (_pControl || _bMissing || !_pContext)
            return _pControl;
        Control* pControl = _pContext->GetControl<Control>(_sName);
        if (!pControl)
        {
            _bMissing = 1;
            OZVBinding::LogMissing(_sName);
            return nullptr;
        }
        _pControl = pControl;
        OZVBinding::GiveDefault(pControl, _tDefault);
        OZVBinding::SetControl(pControl, _tValue);
        OZMIDI::SetLink(pControl, _link, 1);
        // From now on every change of the value is one that a save writes.
        pControl->Listen(Actions::Toucher(), 0, 0);
        return pControl;
    }

    /** [any thread] The live value: the resolved control's, else the stored one. Looks nothing up. */
    Value GetValue() const { return _pControl ? static_cast<Value>(_pControl->GetValue()) : _tValue; }
    /** The link: the control's in the MIDI-learn table once resolved, else the stored one. */
    OZMIDI::LINK GetLink() const { return _pControl ? OZMIDI::GetLink(_pControl) : _link; }
    const std::string& GetName() const { return _sName; }
    Value GetDefault() const { return _tDefault; }
    /** 1 once the control was found. */
    uint32_t IsResolved() const { return _pControl ? 1 : 0; }

    void Save(OZXmlElement& arg_rElement) override
    {
        GetControl();
        OZVBinding::WriteValue(arg_rElement, _sName.c_str(), GetValue());
        OZVBinding::WriteLink(arg_rElement, _sName, GetLink());
    }

    void Load(const OZXmlElement& arg_rElement) override
    {
        Control* pControl = GetControl();
        const Value tValue = OZVBinding::ReadValue(arg_rElement, _sName.c_str(), GetValue());
        if (pControl)
            OZVBinding::SetControl(pControl, tValue);
        else
            _tValue = tValue;
        const OZMIDI::LINK link = OZVBinding::ReadLink(arg_rElement, _sName);
        if (pControl)
            OZMIDI::SetLink(pControl, link, 1);
        else if (link.IsLinked())
            _link = link;
    }

protected:
    OZMIDI::LINK _link;
    std::string _sName;
    Control* _pControl = nullptr;   // not counted: the control lives in the panel of the binding's device
    Value _tValue;
    Value _tDefault;
    uint32_t _bMissing = 0;   // looked up once and not found
};

class OZVCBtnSwitch : public OZVControl<OZButtonSwitch, int>
{
public:
    using OZVControl<OZButtonSwitch, int>::OZVControl;
    OZVCBtnSwitch(const OZVCBtnSwitch& arg_rOther, LIST* arg_pvList) : OZVControl(arg_rOther, arg_pvList) {}
    OZVCBtnSwitch(const OZVCBtnSwitch& arg_rOther) : OZVControl(arg_rOther, nullptr) {}

    using OZVControl<OZButtonSwitch, int>::GetControl;
    /** As GetControl; on the call that resolves the switch, the listener (when given) joins its value
        listeners and hears the current value once. A listener given later is ignored. */
    OZButtonSwitch* GetControl(const OZAutoInterface<IEvent>& arg_piListener);
    /** Sets the resolved switch (the stored value without one). */
    void SetValue(int arg_nValue);
    /** Puts the switch back to its default. */
    void Reapply();
};

class OZVCWheel : public OZVControl<OZWheel, float>
{
public:
    using OZVControl<OZWheel, float>::OZVControl;
    OZVCWheel(const OZVCWheel& arg_rOther, LIST* arg_pvList) : OZVControl(arg_rOther, arg_pvList) {}
    OZVCWheel(const OZVCWheel& arg_rOther) : OZVControl(arg_rOther, nullptr) {}
};

class OZVCTrack : public OZVControl<OZTrackBar, float>
{
public:
    using OZVControl<OZTrackBar, float>::OZVControl;
    OZVCTrack(const OZVCTrack& arg_rOther, LIST* arg_pvList) : OZVControl(arg_rOther, arg_pvList) {}
    OZVCTrack(const OZVCTrack& arg_rOther) : OZVControl(arg_rOther, nullptr) {}
};
