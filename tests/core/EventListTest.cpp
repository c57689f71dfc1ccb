/*
 * Checks how an event list calls, keeps and releases its listeners, and how the method adapters
 * forward a firing to a member function. Recording listeners append a letter per call to a shared
 * string, so one comparison shows who was called and in which order. Reference counts are read
 * directly, and many tests drop their own references so that the list alone keeps a listener
 * alive. The cases that change the list from inside a call depend on the firing correcting its
 * position as entries go.
 */
#include "core/objects/OZEventList.h"
#include "core/objects/OZMethod.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A listener that records its calls into a shared trace and may run an action while firing.
class OZRecorder : public IEvent
{
public:
    // The trace and the flag are borrowed and must outlive the listener, whose destructor still
    // writes the flag. Without a flag, destruction goes unrecorded.
    OZRecorder(std::string* arg_psTrace, char arg_cName, bool* arg_pbDestroyed = nullptr)
        : _psTrace(arg_psTrace), _cName(arg_cName), _pbDestroyed(arg_pbDestroyed)
    {
    }
    ~OZRecorder() override
    {
        if (_pbDestroyed)
            *_pbDestroyed = true;
    }
    void Fire(uint64_t arg_nUser) override
    {
        *_psTrace += _cName;
        nLastUser = arg_nUser;
        if (fAction)
            fAction();
        // Touch the object after the action: a listener freed by its own removal would crash here.
        *_psTrace += _pbDestroyed && *_pbDestroyed ? '!' : '\0';
        // The zero character means the listener is still alive and is taken off again, so a normal
        // call leaves just its letter. A '!' would stay and make the trace comparison fail.
        if (_psTrace->back() == '\0')
            _psTrace->pop_back();
    }

    uint64_t nLastUser = 0;
    std::function<void()> fAction;

private:
    std::string* _psTrace;
    char _cName;
    bool* _pbDestroyed;
};

// Makes a listener owned only by the returned smart pointer.
OZAutoInterface<OZRecorder> MakeRecorder(std::string* arg_psTrace, char arg_cName, bool* arg_pbDestroyed = nullptr)
{
    // The new object starts with one reference and the smart pointer adds its own. Releasing the
    // first leaves a count of 1.
    OZRecorder* p = new OZRecorder(arg_psTrace, arg_cName, arg_pbDestroyed);
    OZAutoInterface<OZRecorder> pi(p);
    p->Release();
    return pi;
}

uint32_t CountOf(IInterface* arg_p)
{
    // Release returns the count that remains, so the pair reads it without changing it: 2 goes to
    // 3 and back to 2.
    arg_p->AddRef();
    return arg_p->Release();
}

class OZIntListener : public IEventValue1<int>
{
public:
    using IEventValue1<int>::Fire;
    // This overload would hide the inherited Fire without the using declaration above.
    void Fire(int arg_nValue, uint64_t) override { nValue = arg_nValue; }
    // -1 marks a listener that has not received a value yet.
    int nValue = -1;
};

TEST(EventList, AddKeepsOneEntryWithTheFirstUserValue)
{
    std::string sTrace;
    OZAutoInterface<OZRecorder> piA = MakeRecorder(&sTrace, 'a');
    OZEventList list;
    list.Add(piA, 7);
    list.Add(piA, 9);
    list.Add(OZAutoInterface<IEvent>(), 3);   // an empty listener is ignored
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetEntry(0).nUserValue, 7u);
    EXPECT_EQ(CountOf(piA.PObject()), 2u);   // the list holds one reference

    std::string sOther;
    OZAutoInterface<OZRecorder> piAbsent = MakeRecorder(&sOther, 'x');
    // Removing a listener that was never added, or a null one, must leave the entries alone.
    list.Remove(piAbsent);
    list.Remove(static_cast<IEvent*>(nullptr));
    EXPECT_EQ(list.GetCount(), 1u);

    list.Fire();
    EXPECT_EQ(sTrace, "a");
    EXPECT_EQ(piA->nLastUser, 7u);

    list.Remove(piA);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(CountOf(piA.PObject()), 1u);
}

TEST(EventList, IndexIsMinusOneOutsideFiring)
{
    OZEventList list;
    EXPECT_EQ(list.GetIndex(), -1);
    list.Fire();
    EXPECT_EQ(list.GetIndex(), -1);

    std::string sTrace;
    OZAutoInterface<OZRecorder> piA = MakeRecorder(&sTrace, 'a');
    OZAutoInterface<OZRecorder> piB = MakeRecorder(&sTrace, 'b');
    std::string sIndices;
    piA->fAction = [&] { sIndices += std::to_string(list.GetIndex()); };
    piB->fAction = [&] { sIndices += std::to_string(list.GetIndex()); };
    list.Add(piA);
    list.Add(piB);
    // The recorders take no value, yet a firing with one still reaches them through their plain
    // Fire.
    list.Fire<int>(5);
    EXPECT_EQ(sIndices, "01");
    EXPECT_EQ(list.GetIndex(), -1);
}

// Changes made by a listener while the list fires: what is called, in which order, and that a
// listener whose only reference was the list's survives its own call.
TEST(EventList, ChangesDuringFiring)
{
    struct CASE
    {
        const char* pszName;
        // Letters in the expected trace follow the index: a, b and c are listeners 0 to 2, d is
        // the appended one.
        int nActor;          // the listener (0..2) that acts during its call
        const char* pszDo;   // "remove-self", "remove-0", "remove-2", "append", "clear", "assign-empty"
        const char* pszTrace;
        size_t nCountAfter;
    };
    // In the second row b, at index 1, removes a. That moves c from index 2 to 1, so the firing
    // must step back by one or c would be skipped.
    const CASE aCases[] = {
        {"self-removal calls the next one", 1, "remove-self", "abc", 2},
        {"removing an earlier one skips nothing", 1, "remove-0", "abc", 2},
        {"removing a later one keeps it from being called", 1, "remove-2", "ab", 2},
        {"an appended listener is reached", 2, "append", "abcd", 4},
        {"clearing ends the firing", 0, "clear", "a", 0},
        {"taking an empty list's listeners ends the firing", 0, "assign-empty", "a", 0},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        std::string sTrace;
        bool abDestroyed[4] = {};
        // Declared after the trace and the flags, so it is destroyed before them and its listeners
        // can still write there.
        OZEventList list;
        OZRecorder* apListener[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            OZRecorder* p = new OZRecorder(&sTrace, static_cast<char>('a' + i), &abDestroyed[i]);
            // A plain pointer without a reference: it dangles once the list lets the listener go.
            apListener[i] = p;
            if (i < 3)
            {
                list.Add(OZAutoInterface<IEvent>(p), static_cast<uint64_t>(i));
                p->Release();   // the list holds the only reference
            }
        }
        // The fourth listener starts outside the list and is kept alive here, ready for the append
        // case.
        OZAutoInterface<IEvent> piExtra(apListener[3]);
        apListener[3]->Release();

        const std::string sDo = c.pszDo;
        // The closure is stored in the acting listener itself. If the list freed that listener
        // during the call, the running closure would be destroyed with it.
        apListener[c.nActor]->fAction = [&, sDo, c] {
            if (sDo == "remove-self")
                list.Remove(apListener[c.nActor]);
            else if (sDo == "remove-0")
                list.Remove(apListener[0]);
            else if (sDo == "remove-2")
                list.Remove(apListener[2]);
            else if (sDo == "append")
                list.Add(piExtra, 3);
            else if (sDo == "clear")
                list.Clear();
            else if (sDo == "assign-empty")
                list = OZEventList();
        };
        list.Fire();
        EXPECT_EQ(sTrace, c.pszTrace);
        EXPECT_EQ(list.GetCount(), c.nCountAfter);
        EXPECT_EQ(list.GetIndex(), -1);
        if (sDo == "remove-self")
        {
            EXPECT_TRUE(abDestroyed[c.nActor]);   // released after its call returned
        }
    }
}

TEST(EventList, NestedFiringKeepsItsOwnPosition)
{
    std::string sTrace;
    OZEventList list;
    OZAutoInterface<OZRecorder> piA = MakeRecorder(&sTrace, 'a');
    OZAutoInterface<OZRecorder> piB = MakeRecorder(&sTrace, 'b');
    OZAutoInterface<OZRecorder> piC = MakeRecorder(&sTrace, 'c');
    list.Add(piA);
    list.Add(piB);
    list.Add(piC);
    // Stops b from starting another firing when the nested one reaches it; otherwise the recursion
    // would not end.
    bool bNested = false;
    piB->fAction = [&] {
        if (bNested)
            return;
        bNested = true;
        sTrace += '(';
        list.Remove(piA);   // both firings step back
        list.Fire();
        sTrace += ')';
    };
    list.Fire();
    // The outer firing calls a, then b, which removes a. The nested firing runs over the remaining
    // b and c, giving "(bc)". The outer position has moved from 1 to 0 with b, so c comes next and
    // is called once more.
    EXPECT_EQ(sTrace, "ab(bc)c");
    EXPECT_EQ(list.GetIndex(), -1);
}

TEST(EventList, ValuedFiringReachesOnlyMatchingListeners)
{
    OZEventList list;
    // The creation reference is kept until the end of the test, so pInt stays valid for reading
    // the value.
    OZIntListener* pInt = new OZIntListener;
    list.Add(OZAutoInterface<IEvent>(pInt), 1);
    std::string sTrace;
    OZAutoInterface<OZRecorder> piPlain = MakeRecorder(&sTrace, 'p');
    list.Add(piPlain, 2);

    list.Fire<float>(2.5f);   // the int listener gets the plain Fire, which does nothing
    EXPECT_EQ(pInt->nValue, -1);
    EXPECT_EQ(sTrace, "p");
    EXPECT_EQ(piPlain->nLastUser, 2u);

    list.Fire<int>(42);
    EXPECT_EQ(pInt->nValue, 42);
    EXPECT_EQ(sTrace, "pp");
    pInt->Release();
}

class OZTarget
{
public:
    void OnPlain() { sCalls += "plain;"; }
    void OnUser(int arg_nUser) { sCalls += "user" + std::to_string(arg_nUser) + ";"; }
    void OnPointer(const char* arg_psz) { sCalls += std::string("ptr:") + arg_psz + ";"; }
    // Keeps the address rather than the text, so the test can tell a reference from a copy.
    void OnText(const OZStrW& arg_rsText) { pTextSeen = &arg_rsText; }
    void OnValueUser(int arg_nValue, int arg_nUser)
    {
        // The factor 100 keeps the arguments apart: value 4 with user value 3 gives 403, while
        // swapped ones would give 304.
        sCalls += "vu" + std::to_string(arg_nValue * 100 + arg_nUser) + ";";
    }
    void OnPair(int arg_n1, float arg_f2)
    {
        sCalls += "pair" + std::to_string(arg_n1 + static_cast<int>(arg_f2)) + ";";
    }
    void OnPairUser(int arg_n1, float arg_f2, bool arg_bUser)
    {
        sCalls += std::string("pu") + std::to_string(arg_n1 + static_cast<int>(arg_f2)) + (arg_bUser ? "T" : "F") + ";";
    }

    std::string sCalls;
    const OZStrW* pTextSeen = nullptr;
};

TEST(Delegates, CallTheirMembersWithArgumentsAndUserValues)
{
    OZTarget target;
    static const char s_szHello[] = "hello";

    OZEventList plain;
    OZMethod<OZTarget>::Connect(plain, &target, &OZTarget::OnPlain, 11);
    OZMethod<OZTarget, int>::Connect(plain, &target, &OZTarget::OnUser, 12);
    // The user value is an integer, so the pointer travels as one and arrives as a const char*
    // again. The static array keeps it valid.
    OZMethod<OZTarget, const char*>::Connect(plain, &target, &OZTarget::OnPointer,
                                             reinterpret_cast<uintptr_t>(s_szHello));
    plain.Fire();
    EXPECT_EQ(target.sCalls, "plain;user12;ptr:hello;");

    target.sCalls.clear();
    OZEventList text;
    OZMethodValue1<OZTarget, const OZStrW&>::Connect(text, &target, &OZTarget::OnText);
    const OZStrW sText = L"abc";
    // The value type is named explicitly to match the adapter's, reference included, since
    // listeners are matched by type.
    text.Fire<const OZStrW&>(sText);
    EXPECT_EQ(target.pTextSeen, &sText);   // passed by reference, not copied

    OZEventList values;
    OZMethodValue1UD<OZTarget, int, int>::Connect(values, &target, &OZTarget::OnValueUser, 3);
    values.Fire<int>(4);
    EXPECT_EQ(target.sCalls, "vu403;");

    target.sCalls.clear();
    OZEventList pairs;
    OZMethodValue2<OZTarget, int, float>::Connect(pairs, &target, &OZTarget::OnPair);
    // The user value 1 reaches the bool parameter as true, hence the 'T' in "pu3T".
    OZMethodValue2UD<OZTarget, int, float, bool>::Connect(pairs, &target, &OZTarget::OnPairUser, 1);
    pairs.Fire<int, float>(1, 2.0f);
    EXPECT_EQ(target.sCalls, "pair3;pu3T;");
}

TEST(Delegates, ConnectAddsOnceAndDisconnectRemoves)
{
    OZTarget target;
    OZTarget other;
    OZEventList list;
    OZAutoInterface<IEvent> piFirst = OZMethod<OZTarget>::Connect(list, &target, &OZTarget::OnPlain);
    EXPECT_TRUE(piFirst.IsValid());
    EXPECT_EQ(CountOf(piFirst.PObject()), 2u);   // the caller's copy and the list's

    // Connecting the same target and method again adds no entry and returns an empty pointer.
    OZAutoInterface<IEvent> piAgain = OZMethod<OZTarget>::Connect(list, &target, &OZTarget::OnPlain);
    EXPECT_FALSE(piAgain.IsValid());
    EXPECT_EQ(piAgain.IsOwned(), 1u);
    // Another target, or another template instance with the same target, is a new entry.
    EXPECT_TRUE(OZMethod<OZTarget>::Connect(list, &other, &OZTarget::OnPlain).IsValid());
    EXPECT_TRUE((OZMethod<OZTarget, int>::Connect(list, &target, &OZTarget::OnUser).IsValid()));
    EXPECT_EQ(list.GetCount(), 3u);

    // The entry is found by target and method, so a caller need not keep the pointer that Connect
    // returned.
    OZMethod<OZTarget>::Disconnect(list, &target, &OZTarget::OnPlain);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(CountOf(piFirst.PObject()), 1u);
    list.Fire();
    // No user value was given when connecting, so OnUser receives 0.
    EXPECT_EQ(target.sCalls, "user0;");
    EXPECT_EQ(other.sCalls, "plain;");
}

TEST(EventList, CopyHoldsItsOwnReferences)
{
    std::string sTrace;
    OZAutoInterface<OZRecorder> piA = MakeRecorder(&sTrace, 'a');
    OZEventList list;
    list.Add(piA, 5);
    {
        OZEventList copy(list);
        // Three holders: piA, the list and its copy. The assignment below adds a fourth.
        EXPECT_EQ(CountOf(piA.PObject()), 3u);
        OZEventList assigned;
        assigned = copy;
        EXPECT_EQ(CountOf(piA.PObject()), 4u);
        EXPECT_EQ(assigned.GetEntry(0).nUserValue, 5u);
    }
    // Both copies are gone with their scope, which leaves piA and the original list.
    EXPECT_EQ(CountOf(piA.PObject()), 2u);
}

}   // namespace
