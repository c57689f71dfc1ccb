#pragma once
// The about box: a small modal skinned form over the main window telling the program's version,
// that it is the 64-bit build and which SSE generations the processor offers. Its owner keeps one
// for its whole life; the box registers the named handler "about", so any skin control or menu
// entry naming it opens the box. Each showing builds the form anew and releases it afterwards.
//
// UI thread only.
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"
#include "gui/controls/OZModalPhase.h"

#include <cstdint>
#include <string>

class IEvent;
class OZFormGL;
class OZVersion;

class OZAbout
{
public:
    // The skin file number of the about form.
    enum : uint32_t
    {
        kFileAbout = 6,
    };

    // The owner's modal phase brackets every showing (not counted: the owner outlives the box);
    // null takes the program's current modal phase. Registers Show as "about".
    explicit OZAbout(OZModalPhase::IHost* arg_piProduct);
    // Takes "about" back out of the registry while it is still this box's: nothing may reach a
    // box that is gone, and a later owner registers its own.
    ~OZAbout();
    OZAbout(const OZAbout&) = delete;
    OZAbout& operator=(const OZAbout&) = delete;

    // Runs the box modally over the owner's backdrop and returns when it is closed.
    void Show();

    // Builds the form from the skin file registered under kFileAbout and fills it; hidden, owned by
    // the caller.
    OZFormGL* _CreateForm();
    // Writes the information text into the label "lbl_about_info" (nothing without one).
    void _FillInfo();
    // The information text: the localised "about_version", a blank, the version, " [64-bit", the
    // SSE generations of the feature mask, "]" and a line feed.
    static OZStrW _InfoText(const OZVersion& arg_rVersion, uint32_t arg_nCpuFeatures);

private:
    // Stores a method of this box under the name in the program-wide registry, replacing what the
    // name held; an empty name or method registers nothing.
    void _RegisterHandler(const std::string& arg_sName, void (OZAbout::*arg_pMethod)());

    OZModalPhase::IHost* _piProduct;
    std::string _sHandlerName;
    OZAutoInterface<IEvent> _piHandler;
};
