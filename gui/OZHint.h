#pragma once
// The tooltip of an OS window and the registry of hint laws.
//
// One hint form per OS window (held by the window, a child form of it). Controls ask for a hint
// through their form chain; the request ends here. The hint shows its text after 500 ms, or at
// once, next to the cursor or a given point, kept inside the window. It is disabled, so clicks
// pass through to what lies below it.
//
// A hint law turns a value control's value into the text its hint shows ("-6.0 dB" rather than
// "0.42"). Laws are registered by name; value controls name theirs in the skin key "hintLaw", and
// the product and the devices fill the registry. UI thread only.
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"
#include "core/threads/OZTimer.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZLabel.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class OZControl;
class OZXmlElement;

class OZHint : public OZFormGL, public OZTimer::IOnTimer
{
public:
    class OZLaw : public OZInterface
    {
    public:
        ~OZLaw() override = default;
        // The hint text for the control at this value (as a rule 0..1).
        virtual OZStrW ToText(OZControl* arg_pControl, float arg_fValue) = 0;
    };

    // Placement modes: where the hint lies relative to its point.
    enum : uint32_t
    {
        kRightAbove = 0,
        kRightBelow = 1,
        kCentredAbove = 2,
        kCentredBelow = 3,
    };
    // The request point that stands for the cursor.
    static const OZPoint kAtCursor;

    // A hidden, disabled child form of the OS window.
    explicit OZHint(OZForm* arg_pWindow);
    ~OZHint() override;

    // Keeps the text, mode and point (the cursor without one); shows at once with the immediate
    // flag, else after the delay. A request while one is pending keeps the running delay. An empty
    // text hides the hint. Nothing shows while the window is disabled (a system dialog is open).
    void Request(const OZStrW& arg_sText, uint32_t arg_nMode, uint32_t arg_bImmediate, const OZPoint* arg_pPoint);
    // Stops the delay and hides the hint.
    void Cancel();
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    // The keys of the hint style ("hints" named "global"): background, paragraph, maximum width,
    // show style and shadow.
    void ReadStyle(const OZXmlElement& arg_rStyle);
    void SetMaxWidth(int32_t arg_nWidth);
    int32_t GetMaxWidth() const { return _nMaxWidth; }
    OZLabel& GetLabel() { return _label; }
    const OZTimer& GetTimer() const { return _timer; }

    // The top-left of a hint of that size for the point and mode, kept inside the parent's area.
    static OZPoint Placement(uint32_t arg_nMode, const OZPoint& arg_rPoint, const OZSize& arg_rHint,
                             const OZSize& arg_rParent);

    // The registry entry of the name, made empty when missing; assigning to it replaces the law
    // (the old one is released).
    static OZAutoInterface<OZLaw>& LawEntry(const std::string& arg_sName);
    // A counted copy of the law registered under the name; empty when none is (no entry is made).
    static OZAutoInterface<OZLaw> LawFind(const std::string& arg_sName);

    static std::unordered_map<std::string, OZAutoInterface<OZLaw>> _sLaws;

protected:
    // Sizes the hint to its text measured at the maximum width, plus the label's margins.
    void _Measure();
    void _Show();

    OZLabel _label;
    int32_t _nMaxWidth = 0;
    OZStrW _sRequested;
    OZTimer _timer;
    OZPoint _ptRequest;
    uint32_t _nMode = kRightBelow;
};
