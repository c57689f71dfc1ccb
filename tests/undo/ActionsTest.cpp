#include "core/undo/OZActions.h"
#include "core/objects/OZMethod.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

// An edit of a shared value: Redo adds its step, Undo takes it away. A hook may run inside Redo.
class OZActStep : public Actions::IAction
{
public:
    OZActStep(int* arg_pnValue, int arg_nStep, int* arg_pnDestroyed, const wchar_t* arg_pszName = L"")
        : _pnValue(arg_pnValue), _nStep(arg_nStep), _pnDestroyed(arg_pnDestroyed), _sName(arg_pszName)
    {
    }
    ~OZActStep() override { ++*_pnDestroyed; }
    void Undo() override { *_pnValue -= _nStep; }
    void Redo() override
    {
        *_pnValue += _nStep;
        if (_fOnRedo)
            _fOnRedo();
    }
    const OZStrW& GetName() override { return _sName; }

    std::function<void()> _fOnRedo;

private:
    int* _pnValue;
    int _nStep;
    int* _pnDestroyed;
    OZStrW _sName;
};

class ActionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Actions::Clear();
        Actions::_sListener = OZMethod<ActionsTest, void>::Create(this, &ActionsTest::_OnChanged);
    }
    void TearDown() override
    {
        Actions::Clear();
        Actions::_sListener = OZAutoInterface<IEvent>();
    }

    // Constructs, performs and hands back (as a plain pointer the history keeps alive) one edit,
    // the way the program's edits are made.
    OZActStep* Edit(int arg_nStep, const wchar_t* arg_pszName = L"")
    {
        auto* pAction = new OZActStep(&_nValue, arg_nStep, &_nDestroyed, arg_pszName);
        Actions::Do(pAction);
        pAction->Release();
        return pAction;
    }
    void _OnChanged()
    {
        ++_nFired;
        _vnIndexSeen.push_back(Actions::_sHistory.nIndex);
    }

    int _nValue = 0;
    int _nDestroyed = 0;
    int _nFired = 0;
    OZVector<int32_t> _vnIndexSeen;
};

TEST_F(ActionsTest, RecordingDropsTheUndoneTail)
{
    Edit(1);
    Edit(10);
    Edit(100);
    EXPECT_EQ(Actions::_sHistory.nIndex, 2);
    EXPECT_EQ(_nValue, 111);

    Actions::Undo();
    Actions::Undo();
    EXPECT_EQ(Actions::_sHistory.nIndex, 0);
    EXPECT_EQ(_nValue, 1);
    EXPECT_EQ(_nDestroyed, 0);

    Edit(1000);
    EXPECT_EQ(_nDestroyed, 2);   // the entries at 1 and 2 were released
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 2u);
    EXPECT_EQ(Actions::_sHistory.nIndex, 1);
    EXPECT_EQ(_nValue, 1001);

    Actions::Clear();
    EXPECT_EQ(_nDestroyed, 4);
    EXPECT_TRUE(Actions::_sHistory.vpiEntries.empty());
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    Actions::Clear();   // clearing an empty history keeps it empty
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
}

TEST_F(ActionsTest, UndoRedoRoundTripTellsTheListenerEveryStep)
{
    Edit(1, L"one");
    Edit(10, L"ten");
    EXPECT_EQ(Actions::GetCurrentName(), OZStrW(L"ten"));

    Actions::Undo();
    EXPECT_EQ(_nValue, 1);
    EXPECT_EQ(Actions::GetCurrentName(), OZStrW(L"one"));
    Actions::Undo();
    EXPECT_EQ(_nValue, 0);
    EXPECT_EQ(Actions::GetCurrentName(), OZStrW());
    Actions::Undo();   // nothing left to undo
    EXPECT_EQ(_nValue, 0);

    Actions::Redo();
    Actions::Redo();
    EXPECT_EQ(_nValue, 11);
    EXPECT_EQ(Actions::_sHistory.nIndex, 1);
    Actions::Redo();   // at the last entry: nothing
    EXPECT_EQ(_nValue, 11);

    // Two edits, two undos, two redos; the listener sees the index after each step, so the title
    // can follow the history back to "unmodified" (-1).
    EXPECT_EQ(_vnIndexSeen, (OZVector<int32_t>{0, 1, 0, -1, 0, 1}));
    EXPECT_EQ(Actions::_sHistory.bExecuting, 0u);
}

TEST_F(ActionsTest, ActionMadeInsideAnotherIsPartOfIt)
{
    auto* pOuter = new OZActStep(&_nValue, 1, &_nDestroyed);
    pOuter->_fOnRedo = [this] {
        EXPECT_EQ(Actions::_sHistory.bExecuting, 1u);
        Edit(10);                                       // recorded nowhere, performed with the outer one
        EXPECT_EQ(Actions::_sHistory.bExecuting, 1u);   // the inner Do restored, not cleared
    };
    Actions::Do(pOuter);
    pOuter->Release();

    EXPECT_EQ(_nValue, 11);
    EXPECT_EQ(_nFired, 1);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
    EXPECT_EQ(Actions::_sHistory.nIndex, 0);
    EXPECT_EQ(Actions::_sHistory.bExecuting, 0u);
    EXPECT_EQ(_nDestroyed, 1);   // the inner action had no reference but its creator's
}

TEST_F(ActionsTest, ActionDestroyedWhileListedLeavesTheHistory)
{
    OZActStep* pFirst = Edit(1);
    OZActStep* pSecond = Edit(2);
    OZActStep* pThird = Edit(3);
    (void)pSecond;
    pFirst->Release();   // takes the history's own reference: the action dies while listed
    EXPECT_EQ(_nDestroyed, 1);
    ASSERT_EQ(Actions::_sHistory.vpiEntries.size(), 2u);
    EXPECT_EQ(Actions::_sHistory.nIndex, 1);
    EXPECT_EQ(Actions::_sHistory.vpiEntries[1], pThird);   // still the same action

    // Dying after the current position leaves the index alone.
    Actions::Undo();
    Actions::Undo();
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    pThird->Release();
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
}

// One user action is one undo step: what a step records is one entry, undone whole (its last action
// first) and redone whole; a step of one action leaves it as it is; nested steps join into the
// outermost; an undo inside a step leaves the entries apart; a save's position inside a joined run
// is one no index reaches any more.
TEST_F(ActionsTest, AStepsActionsAreOneEntryUndoneAndRedoneWhole)
{
    std::string sOrder;
    const auto Traced = [&](int arg_nStep, const wchar_t* arg_pszName) {
        OZActStep* pAction = Edit(arg_nStep, arg_pszName);
        pAction->_fOnRedo = [&sOrder, arg_nStep] { sOrder += "+" + std::to_string(arg_nStep); };
        return pAction;
    };
    Edit(1, L"one");
    {
        const Actions::OZStep step(L"paste");
        Traced(10, L"ten");
        {
            const Actions::OZStep inner;
            Traced(100, L"hundred");
        }
        Traced(1000, L"thousand");
    }
    EXPECT_EQ(_nValue, 1111);
    ASSERT_EQ(Actions::_sHistory.vpiEntries.size(), 2u);
    EXPECT_EQ(Actions::_sHistory.nIndex, 1);
    EXPECT_EQ(Actions::GetCurrentName(), OZStrW(L"paste"));
    Actions::Undo();
    EXPECT_EQ(_nValue, 1);
    EXPECT_EQ(Actions::_sHistory.nIndex, 0);
    sOrder.clear();
    Actions::Redo();
    EXPECT_EQ(_nValue, 1111);
    EXPECT_EQ(sOrder, "+10+100+1000");

    // One action in a step stays what it is; an unnamed step is named by its first action.
    {
        const Actions::OZStep step;
        Edit(5, L"five");
    }
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 3u);
    {
        const Actions::OZStep step;
        Edit(20, L"twenty");
        Edit(30, L"thirty");
    }
    EXPECT_EQ(Actions::GetCurrentName(), OZStrW(L"twenty"));
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 4u);

    // An undo inside a step: the step joins nothing.
    {
        const Actions::OZStep step;
        Edit(200);
        Actions::Undo();
        Edit(300);
    }
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 5u);
    EXPECT_EQ(_nValue, 1111 + 5 + 50 + 300);

    // The entries a step joins were released once, as one.
    const int nDestroyed = _nDestroyed;
    Actions::Clear();
    EXPECT_EQ(_nDestroyed - nDestroyed, 1 + 3 + 1 + 2 + 1);
    EXPECT_EQ(Actions::_sHistory.nSteps, 0u);

    // A save made halfway through a step: its content is out of every index's reach afterwards.
    {
        const Actions::OZStep step;
        Edit(1);
        Actions::MarkSaved(Actions::TouchCount());
        Edit(2);
    }
    EXPECT_EQ(Actions::_sHistory.nSaved, Actions::HISTORY::kSavedGone);
    EXPECT_TRUE(Actions::IsChanged());
    Actions::Undo();
    EXPECT_TRUE(Actions::IsChanged());
}

// The mark counts what a save writes on every thread: a touch made on another thread counts at once
// (the listener hears of it when it is refreshed on the UI thread), a touch made while a save writes
// is still a change after it, a part that runs keeps the project changed while it runs (a save
// included), and a change an action owns is no touch.
TEST_F(ActionsTest, TheMarkCountsTouchesOfEveryThreadAndThoseASaveDidNotWrite)
{
    EXPECT_FALSE(Actions::IsChanged());
    std::thread([] { Actions::TouchAnyThread(); }).join();
    EXPECT_TRUE(Actions::IsChanged());
    EXPECT_EQ(_nFired, 0);
    Actions::Refresh();
    EXPECT_EQ(_nFired, 1);

    // A save: the count at its start is what it wrote.
    uint32_t nAtStart = Actions::TouchCount();
    std::thread([] { Actions::TouchAnyThread(); }).join();   // while it writes
    Actions::MarkSaved(nAtStart);
    EXPECT_TRUE(Actions::IsChanged());
    nAtStart = Actions::TouchCount();
    Actions::MarkSaved(nAtStart);
    EXPECT_FALSE(Actions::IsChanged());

    // Running: changed from the start to the stop, across a save.
    Actions::RunStart();
    EXPECT_TRUE(Actions::IsChanged());
    Actions::MarkSaved(Actions::TouchCount());
    EXPECT_TRUE(Actions::IsChanged());
    Actions::RunStop();
    EXPECT_FALSE(Actions::IsChanged());
    EXPECT_EQ(_nFired, 3);   // start and stop told the listener

    // An action's own changes: no touch; a touch outside it counts again.
    {
        const Actions::OZOwnChanges own;
        Actions::Touch();
    }
    EXPECT_FALSE(Actions::IsChanged());
    Actions::Touch();
    EXPECT_TRUE(Actions::IsChanged());
    // A clear forgets the touches, whatever thread made them.
    Actions::Clear();
    EXPECT_FALSE(Actions::IsChanged());
}

TEST(Unique, RegistryFindsByIdAndRemovesByObject)
{
    EXPECT_EQ(Actions::OZUnique::Find(L"{rack}"), nullptr);
    auto* pOld = new Actions::OZUnique(L"{rack}");
    EXPECT_EQ(Actions::OZUnique::Find(L"{rack}"), pOld);
    EXPECT_EQ(pOld->GetUniqueId(), OZStrW(L"{rack}"));

    // A rebuilt rack takes the identifier over; the old one dying later leaves the new entry.
    auto* pNew = new Actions::OZUnique(L"{rack}");
    EXPECT_EQ(Actions::OZUnique::Find(L"{rack}"), pNew);
    delete pOld;
    EXPECT_EQ(Actions::OZUnique::Find(L"{rack}"), pNew);
    delete pNew;
    EXPECT_EQ(Actions::OZUnique::Find(L"{rack}"), nullptr);
}

}   // namespace
