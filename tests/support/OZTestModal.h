#pragma once
// What the tests of modal loops share. A dialog's modal loop pumps the test's own thread until the
// dialog ends, so the test acts from inside it: thread timers run their actions in whichever loop
// pumps the thread. OZTestPhase is a shell's modal phase for the test: a layer of its own over the
// test's window, its begins and ends counted. Message boxes are answered by keys posted to the window
// they stand over.
//
//     ModalTest::OZTestPhase phase;
//     phase.pWindow = pWindow;
//     OZModalPhase::SetHost(&phase);
//     ModalTest::After(50, [&] { ModalTest::PostKey(pWindow->GetHwnd(), VK_RETURN); });
//     ModalTest::After(5000, [] { PostQuitMessage(1); });   // whatever goes wrong, the loop ends
//     OZMessageBox(...);
//     ModalTest::StopTimers();
//     OZModalPhase::SetHost(nullptr);
//
// UI thread: the test's own thread, which plays the UI thread.
#include "core/objects/OZInterface.h"
#include "gui/IRenderer.h"
#include "gui/OZForm.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZModalPhase.h"

#include <windows.h>

#include <functional>

namespace ModalTest {

// Runs the action once, that many milliseconds from now, inside whichever loop pumps this thread;
// answers the timer, for Cancel.
UINT_PTR After(UINT arg_nMs, const std::function<void()>& arg_fnAction);
// Drops one action that has not run yet.
void Cancel(UINT_PTR arg_nTimer);
// Drops every action that has not run yet.
void StopTimers();

// Posts a key's press and release to the window (the focused form inside it takes them).
void PostKey(HWND arg_hwnd, WPARAM arg_nKey);
// Posts a move, press and release of the left button to the window, in the middle of a control of a
// box that stands on a layer over the whole window.
void PostClick(HWND arg_hwnd, OZForm* arg_pBox, OZControl* arg_pControl);

// A frameless window at (40, 50), 640 x 480, shown on the screen: what the boxes run over.
OZAutoInterface<OZFormOS> NewOwnerWindow(const OZAutoInterface<IRenderer>& arg_piRenderer);

// The shell's modal phase over the window set: each begin lays a layer over the whole window, each
// end takes it away; both counted.
class OZTestPhase : public OZModalPhase::IHost
{
public:
    OZForm* ModalBegin() override;
    void ModalEnd() override;

    OZForm* pWindow = nullptr;
    OZAutoInterface<OZForm> piLayer;
    int nBegins = 0;
    int nEnds = 0;
};

// The shell's modal phase over an owner window of its own (NewOwnerWindow), set while the object
// lives, that answers each message box with Enter once it shows and notes the box's text; a loop
// still running 5 s after its box began is ended. The boxes read the default skin's form. What the
// boxes left posted is handled when it goes.
class OZAnsweringPhase : public OZTestPhase
{
public:
    explicit OZAnsweringPhase(const OZAutoInterface<IRenderer>& arg_piRenderer);
    ~OZAnsweringPhase() override;
    OZAnsweringPhase(const OZAnsweringPhase&) = delete;
    OZAnsweringPhase& operator=(const OZAnsweringPhase&) = delete;

    OZForm* ModalBegin() override;
    void ModalEnd() override;

    OZAutoInterface<OZFormOS> piWindow;
    // The text and title of the last box answered.
    OZStrW sText;
    OZStrW sTitle;

private:
    UINT_PTR _nGuard = 0;
};

}   // namespace ModalTest
