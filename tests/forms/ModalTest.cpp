// The nested modal loop: ended by Escape, by a dialog result and Close, by a quit message it did not
// post (which then ends the loops outside it too), and by a Close that comes from another thread.
#include "forms/FormTestSupport.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace FormTest;
using namespace ModalTest;

namespace {

// Stops every timer still pending and answers the quit code found in the queue (-1 for none).
int32_t Drain()
{
    StopTimers();
    int32_t nQuit = -1;
    MSG msg = {};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            nQuit = static_cast<int32_t>(msg.wParam);
    }
    return nQuit;
}

// A dialog that notes the thread its closes are decided on.
class OZDialog : public OZLogForm
{
public:
    OZDialog(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild,
             std::vector<std::string>* arg_pvsLog)
        : OZLogForm(arg_pParent, arg_sName, arg_bAsChild, arg_pvsLog)
    {
    }
    uint32_t CanClose() override
    {
        nCloseThread = GetCurrentThreadId();
        return 1;
    }
    DWORD nCloseThread = 0;
};

struct MODAL
{
    MODAL()
    {
        Drain();
        piLayer = NewTop(&vsLog);
        OZDialog* p = new OZDialog(nullptr, "dialog", 0, &vsLog);
        piDialog = OZAutoInterface<OZDialog>(p);
        p->Release();
        // Whatever goes wrong, the loops end.
        After(5000, [] { PostQuitMessage(99); });
    }
    ~MODAL() { Drain(); }
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piLayer;
    OZAutoInterface<OZDialog> piDialog;
};

TEST(Modal, LoopEndsWithTheResultOfWhatClosedIt)
{
    const struct
    {
        const char* pszName;
        std::function<void(OZDialog&)> fnClose;
        int32_t nExpected;
    } aCases[] = {
        {"escape", [](OZDialog& d) { d.KeyUp(OZKey(VK_ESCAPE, 0), OZModifiers()); }, 8},
        {"ok and close",
         [](OZDialog& d) {
             d.SetModalResult(OZForm::kResultOk);
             d.Close();
         },
         4},
        {"retry button", [](OZDialog&) { OZWinUIContext::Lookup("dlgRetry")->Fire(0); }, 16},
        {"hidden without close", [](OZDialog& d) { d.Show(0, 1); }, -1},
    };
    for (const auto& rCase : aCases)
    {
        MODAL modal;
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse("<form/>"));
        modal.piDialog->ReadSkin(doc.GetRoot(), nullptr);
        OZDialog* pDialog = modal.piDialog.PObject();
        After(20, [&] {
            EXPECT_EQ(pDialog->IsModal(), 1u);
            EXPECT_EQ(pDialog->IsVisible(), 1u);
            EXPECT_EQ(modal.piLayer->IsVisible(), 1u);
            rCase.fnClose(*pDialog);
            if (rCase.nExpected < 0)   // hiding alone does not end the loop: Close does
                After(20, [pDialog] { pDialog->Close(); });
        });
        const int32_t nResult = pDialog->ShowModal(modal.piLayer.PObject());
        EXPECT_EQ(nResult, rCase.nExpected < 0 ? 8 : rCase.nExpected) << rCase.pszName;
        EXPECT_EQ(pDialog->IsModal(), 0u);
        EXPECT_EQ(pDialog->IsVisible(), 0u);
        EXPECT_EQ(modal.piLayer->IsVisible(), 0u);
        EXPECT_EQ(pDialog->GetParentForm(), modal.piLayer.PObject());
        EXPECT_EQ(pDialog->IsChildForm(), 1u);
        EXPECT_EQ(Drain(), -1) << rCase.pszName << ": the form's own quit is used up";
    }
}

TEST(Modal, ForeignQuitEndsEveryLoopAndStaysForTheOuterOne)
{
    MODAL modal;
    OZDialog* pInner = new OZDialog(nullptr, "inner", 0, &modal.vsLog);
    OZAutoInterface<OZDialog> piInner(pInner);
    pInner->Release();
    int32_t nInner = 0;
    After(20, [&] {
        After(20, [] { PostQuitMessage(5); });   // the program ends while both dialogs run
        nInner = pInner->ShowModal(modal.piLayer.PObject());
    });
    const int32_t nOuter = modal.piDialog->ShowModal(modal.piLayer.PObject());
    EXPECT_EQ(nInner, 8);
    EXPECT_EQ(nOuter, 8);
    EXPECT_EQ(Drain(), 5);
}

TEST(Modal, CloseFromAnotherThreadRunsOnTheFormsThread)
{
    MODAL modal;
    std::thread worker;
    uint32_t nAnswer = 0;
    After(20, [&] { worker = std::thread([&] { nAnswer = modal.piDialog->Close(); }); });
    const int32_t nResult = modal.piDialog->ShowModal(modal.piLayer.PObject());
    if (worker.joinable())
        worker.join();
    EXPECT_EQ(nResult, 8);
    EXPECT_EQ(nAnswer, 1u);
    EXPECT_EQ(modal.piDialog->nCloseThread, GetCurrentThreadId());
    EXPECT_EQ(modal.piDialog->IsVisible(), 0u);
}

}   // namespace
