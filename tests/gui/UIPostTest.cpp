// Posts to the UI thread that go before their message is handled: a post destroyed or closed with a
// request queued, one whose thread has ended, and the other posts' work around a close.
#include "gui/OZUIPost.h"
#include "support/OZQueuedMessages.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// A counted object that notes, in one shared order, each time its work ran.
class OZWorkProbe : public OZInterface
{
public:
    OZWorkProbe(std::vector<int>* arg_pvnOrder, int arg_nName) : pvnOrder(arg_pvnOrder), nName(arg_nName) {}
    static void Work(IInterface* arg_piObject)
    {
        auto* pProbe = dynamic_cast<OZWorkProbe*>(arg_piObject);
        pProbe->pvnOrder->push_back(pProbe->nName);
    }
    uint32_t Count()
    {
        AddRef();
        return Release();
    }
    std::vector<int>* pvnOrder;
    int nName;
};

OZAutoInterface<OZWorkProbe> NewProbe(std::vector<int>* arg_pvnOrder, int arg_nName)
{
    auto* pProbe = new OZWorkProbe(arg_pvnOrder, arg_nName);
    OZAutoInterface<OZWorkProbe> piProbe(pProbe);
    pProbe->Release();
    return piProbe;
}

// Requests from another thread, as the MIDI or audio thread does, and waits for it.
void RequestFromAnotherThread(OZUIPost& arg_rPost, IInterface* arg_piObject)
{
    std::thread([&] { arg_rPost.Request(arg_piObject); }).join();
}

// The owner goes outright (not by its count, as the product deletes its MIDI hub) while a request
// from another thread waits: its work never runs, its reference is given back, and nothing queued
// still names the post. The post's memory is kept, so that a message left behind is seen, not
// guessed from a crash.
TEST(UIPost, APostDestroyedWithARequestQueuedRunsNothingAndLeavesNothingQueued)
{
    OZTestPump::PumpPending();
    std::vector<int> vnOrder;
    OZAutoInterface<OZWorkProbe> piProbe = NewProbe(&vnOrder, 1);
    alignas(OZUIPost) unsigned char abPost[sizeof(OZUIPost)];
    for (int nRound = 0; nRound < 50; ++nRound)
    {
        auto* pPost = new (abPost) OZUIPost(&OZWorkProbe::Work);
        RequestFromAnotherThread(*pPost, piProbe.PObject());
        ASSERT_TRUE(pPost->IsPending());
        ASSERT_EQ(piProbe->Count(), 2u);
        pPost->~OZUIPost();
        EXPECT_EQ(piProbe->Count(), 1u) << nRound;
        EXPECT_EQ(OZQueuedMessages::Naming(abPost, sizeof(abPost)), 0u) << nRound;
        if (HasFailure())
            break;   // a message left behind would reach the next round's post
        OZTestPump::PumpPending();
        EXPECT_TRUE(vnOrder.empty()) << nRound;
    }
}

// A close takes back its own request only: the others' work neither runs inside the close (where the
// closing owner may be half gone) nor is lost, and runs afterwards in the order it was asked for.
TEST(UIPost, ACloseTakesBackItsOwnRequestAndLeavesTheOthersQueuedInOrder)
{
    OZTestPump::PumpPending();
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        std::vector<int> vnOrder;
        std::vector<OZAutoInterface<OZWorkProbe>> vpiProbes;
        std::vector<std::unique_ptr<OZUIPost>> vpPosts;
        for (int i = 0; i < 5; ++i)
        {
            vpiProbes.push_back(NewProbe(&vnOrder, i));
            vpPosts.push_back(std::make_unique<OZUIPost>(&OZWorkProbe::Work));
            RequestFromAnotherThread(*vpPosts.back(), vpiProbes.back().PObject());
        }
        vpPosts[2]->Close();
        EXPECT_TRUE(vnOrder.empty()) << "no work runs inside a close";
        EXPECT_EQ(vpiProbes[2]->Count(), 1u);
        EXPECT_FALSE(vpPosts[2]->Request(vpiProbes[2].PObject())) << "a closed post takes no request";
        vpPosts[3].reset();   // destroyed: closed likewise
        OZTestPump::PumpPending();
        EXPECT_EQ(vnOrder, (std::vector<int>{0, 1, 4})) << nRound;
        for (const auto& piProbe : vpiProbes)
            EXPECT_EQ(piProbe->Count(), 1u);
    }
}

// A post whose thread ended with a request queued (no loop will deliver it): closing it from another
// thread, or destroying it there, gives the queued reference back.
TEST(UIPost, APostWhoseThreadEndedGivesTheQueuedReferenceBackWhenClosedElsewhere)
{
    std::vector<int> vnOrder;
    OZAutoInterface<OZWorkProbe> piProbe = NewProbe(&vnOrder, 1);
    for (int nRound = 0; nRound < 10; ++nRound)
    {
        for (bool bDestroy : {false, true})
        {
            std::unique_ptr<OZUIPost> pPost;
            std::thread([&] {
                pPost = std::make_unique<OZUIPost>(&OZWorkProbe::Work);
                pPost->Request(piProbe.PObject());
            }).join();
            ASSERT_EQ(piProbe->Count(), 2u);
            if (bDestroy)
            {
                pPost.reset();
            }
            else
            {
                pPost->Close();
                EXPECT_FALSE(pPost->Request(piProbe.PObject()));
            }
            EXPECT_EQ(piProbe->Count(), 1u) << nRound << " " << bDestroy;
        }
    }
    EXPECT_TRUE(vnOrder.empty());
}

}   // namespace
