/*
 * Checks the reference counting of interface objects, the smart pointer over them, two small value
 * records and string equality. A new object starts with a count of one, which a test either
 * releases itself or gives up once a smart pointer has taken a reference of its own. The test
 * classes' destructors raise one shared counter, so tests that read it set it to zero first and
 * then see exactly when an object dies.
 */
#include "core/objects/OZAudioTime.h"
#include "core/objects/OZGeometry.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <gtest/gtest.h>

namespace {

int g_nDestroyed = 0;

// The virtual base leaves an object with several interfaces a single IInterface part. Without it,
// passing an OZBoth pointer to CountOf would be ambiguous.
class IFirst : public virtual IInterface
{
public:
    virtual int First() = 0;
};
class ISecond : public virtual IInterface
{
public:
    virtual int Second() = 0;
};
class OZBoth : public virtual OZInterface, public IFirst, public ISecond
{
public:
    ~OZBoth() override { ++g_nDestroyed; }
    int First() override { return 1; }
    int Second() override { return 2; }
};
class OZOther : public virtual OZInterface, public IFirst
{
public:
    ~OZOther() override { ++g_nDestroyed; }
    int First() override { return 3; }
};

// Release returns the count that is left, so a matched pair reads it and leaves it unchanged. The
// pointer must be non-null and its object still alive.
uint32_t CountOf(IInterface* arg_p)
{
    arg_p->AddRef();
    return arg_p->Release();
}

TEST(ObjectModel, NewObjectReleasedOnceIsDestroyed)
{
    g_nDestroyed = 0;
    OZBoth* p = new OZBoth;
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_nDestroyed, 1);
}

TEST(ObjectModel, OneCountAcrossInterfaces)
{
    g_nDestroyed = 0;
    OZBoth* p = new OZBoth;
    IFirst* pFirst = p;
    ISecond* pSecond = p;
    EXPECT_EQ(pFirst->AddRef(), 2u);
    EXPECT_EQ(pSecond->AddRef(), 3u);
    EXPECT_EQ(pFirst->Release(), 2u);
    EXPECT_EQ(pSecond->Release(), 1u);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_nDestroyed, 1);
}

TEST(ObjectModel, FactoryOwnershipLeavesTheSmartPointerTheOnlyOwner)
{
    g_nDestroyed = 0;
    {
        OZAutoInterface<IFirst> piFirst;
        {
            OZBoth* p = new OZBoth;
            piFirst = OZAutoInterface<IFirst>(p);
            // The smart pointer has raised the count to 2; this gives up the reference from new.
            // Without it the count would stay at 1 after the outer block and the object would
            // never be destroyed.
            p->Release();
        }
        EXPECT_EQ(CountOf(piFirst.PObject()), 1u);
        EXPECT_EQ(g_nDestroyed, 0);
    }
    EXPECT_EQ(g_nDestroyed, 1);
}

TEST(ObjectModel, SmartPointerRules)
{
    g_nDestroyed = 0;
    OZBoth* p = new OZBoth;

    OZAutoInterface<IFirst> piEmpty;
    EXPECT_EQ(piEmpty.PObject(), nullptr);
    EXPECT_EQ(piEmpty.IsOwned(), 1u);
    EXPECT_FALSE(piEmpty.IsValid());

    {   // owned flag 0: copies and destruction never touch the count
        OZAutoInterface<IFirst> piObserver(p, 0);
        OZAutoInterface<IFirst> piCopy(piObserver);
        OZAutoInterface<IFirst> piAssigned;
        // The target starts with flag 1 and must take over flag 0 with the pointer, or its
        // destructor would release a reference that it never added.
        piAssigned = piCopy;
        EXPECT_EQ(CountOf(p), 1u);
        EXPECT_EQ(piAssigned.IsOwned(), 0u);
    }
    EXPECT_EQ(CountOf(p), 1u);

    {   // self-assignment keeps the count
        OZAutoInterface<IFirst> piOwner(p);
        EXPECT_EQ(CountOf(p), 2u);
        OZAutoInterface<IFirst>& rSame = piOwner;
        piOwner = rSame;
        // One reference is p's own and one is piOwner's; a lost or doubled one would show as 1 or
        // 3.
        EXPECT_EQ(CountOf(p), 2u);
        OZAutoInterface<IFirst> piCopy = OZAutoInterface<IFirst>::CopyOf(piOwner);
        EXPECT_EQ(CountOf(p), 3u);
    }
    EXPECT_EQ(CountOf(p), 1u);

    {   // typed casts: same object gives a new reference, another class gives {null, 1}
        // Neither interface derives from the other, so the object's real class decides whether the
        // cast succeeds.
        OZAutoInterface<ISecond> piSecond = OZAutoInterface<ISecond>::Cast(static_cast<IFirst*>(p));
        ASSERT_TRUE(piSecond.IsValid());
        EXPECT_EQ(piSecond->Second(), 2);
        EXPECT_EQ(CountOf(p), 2u);

        OZOther* pOther = new OZOther;
        OZAutoInterface<ISecond> piNone = OZAutoInterface<ISecond>::Cast(static_cast<IFirst*>(pOther));
        EXPECT_FALSE(piNone.IsValid());
        EXPECT_EQ(piNone.IsOwned(), 1u);
        EXPECT_EQ(CountOf(pOther), 1u);
        pOther->Release();
    }
    EXPECT_EQ(p->Release(), 0u);
    // pOther went inside the last block, p just now.
    EXPECT_EQ(g_nDestroyed, 2);
}

// A node of a singly linked list owning its successor.
class OZNode : public virtual OZInterface
{
public:
    explicit OZNode(int arg_nValue) : nValue(arg_nValue) {}
    ~OZNode() override { ++g_nDestroyed; }
    int nValue;
    OZAutoInterface<OZNode> piNext;
};

TEST(ObjectModel, MoveAssignmentFromInsideTheOldObject)
{
    g_nDestroyed = 0;
    OZAutoInterface<OZNode> piHead(new OZNode(1), 1);
    piHead->Release();   // the smart pointer is the only owner
    piHead->piNext = OZAutoInterface<OZNode>(new OZNode(2), 1);
    piHead->piNext->Release();
    piHead->piNext->piNext = OZAutoInterface<OZNode>(new OZNode(3), 1);
    piHead->piNext->piNext->Release();

    // Walking the list by moving each successor into the pointer that owns its predecessor.
    int nWalked = 0;
    // The source of each move lies inside the node that p owns. The successor has to be taken out
    // before the old node is released, because destroying node 1 first would take nodes 2 and 3
    // with it. The last step moves an empty successor in, which destroys node 3 and ends the loop.
    for (OZAutoInterface<OZNode> p = std::move(piHead); p.IsValid(); p = std::move(p->piNext))
    {
        ASSERT_EQ(g_nDestroyed, nWalked);   // only the nodes already passed are gone
        EXPECT_EQ(p->nValue, ++nWalked);
        EXPECT_EQ(CountOf(p.PObject()), 1u);
    }
    EXPECT_EQ(nWalked, 3);
    EXPECT_EQ(g_nDestroyed, 3);
}

TEST(ObjectModel, VectorClearAndShrinkRelease)
{
    g_nDestroyed = 0;
    OZVector<OZAutoInterface<IFirst>> vpi;
    for (int i = 0; i < 3; ++i)
    {
        OZBoth* p = new OZBoth;
        vpi.push_back(OZAutoInterface<IFirst>(p));
        p->Release();
    }
    // Drops the last two elements, each the only owner of its object.
    vpi.resize(1);
    EXPECT_EQ(g_nDestroyed, 2);
    vpi.clear();
    EXPECT_EQ(g_nDestroyed, 3);
}

TEST(ValueRecords, RectEdgesAndAudioTime)
{
    OZRect r(10, 20, 300, 40);
    // Edges are inclusive: 10 + 300 - 1 = 309, and 20 + 40 - 1 = 59 for the bottom.
    EXPECT_EQ(r.GetRight(), 309);
    EXPECT_EQ(r.GetBottom(), 59);

    struct
    {
        uint64_t nSamples;
        uint32_t nRate;
        uint64_t nMs;
        uint32_t nSec;
        uint32_t nMin;
    } aCases[] = {
        {2712150, 44100, 61500, 1, 1},
        {2712150, 0, 0, 0, 0},
        {0, 48000, 0, 0, 0},
        {48000ull * 3600, 48000, 3600000, 0, 60},
    };
    for (const auto& c : aCases)
    {
        // 2712150 samples at 44100 are 61.5 seconds: 61500 ms in total, shown as 1 minute and 1
        // second. A rate of 0 gives zeros, and minutes do not wrap at an hour but read 60.
        OZAudioTime t(c.nSamples, c.nRate);
        EXPECT_EQ(t.nMilliseconds, c.nMs) << c.nSamples;
        EXPECT_EQ(t.nSeconds, c.nSec) << c.nSamples;
        EXPECT_EQ(t.nMinutes, c.nMin) << c.nSamples;
    }
}

TEST(Strings, EqualsComparesLengthAndCharacters)
{
    OZStrW s(L"abc");
    EXPECT_TRUE(s.Equals(L"abc"));
    // A shorter and a longer text sharing the same beginning must both differ.
    EXPECT_FALSE(s.Equals(L"ab"));
    EXPECT_FALSE(s.Equals(L"abcd"));
    EXPECT_TRUE(OZStrW().Equals(L""));
}

}   // namespace
