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

}   // namespace ModalTest
