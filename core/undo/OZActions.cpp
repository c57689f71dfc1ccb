#include "core/undo/OZActions.h"

#include "core/system/OZStartupOrder.h"

#include <utility>

namespace Actions {

HISTORY _sHistory OZ_STARTUP(OZ_STARTUP_CORE);
OZAutoInterface<IEvent> _sListener OZ_STARTUP(OZ_STARTUP_CORE);
UNIQUES _sUniques OZ_STARTUP(OZ_STARTUP_CORE)(8);

namespace {

void ReleaseAll(OZVector<IAction*>& arg_rvpiActions)
{
    for (IAction* piAction : arg_rvpiActions)
        piAction->Release();
}

void FireListener()
{
    // A counted copy: the listener may replace itself.
    const OZAutoInterface<IEvent> piListener = _sListener;
    if (piListener.IsValid())
        piListener->Fire(0);
}

}   // namespace

IAction::IAction()
{
    if (_sHistory.bExecuting)
        return;
    AddRef();
    // The undone tail leaves the history before it is released, so the dying actions do not find
    // themselves listed and move the index again.
    OZVector<IAction*>& rvpiEntries = _sHistory.vpiEntries;
    const size_t nNew = static_cast<size_t>(_sHistory.nIndex + 1);
    OZVector<IAction*> vpiTail(rvpiEntries.begin() + static_cast<ptrdiff_t>(nNew), rvpiEntries.end());
    // The saved content had entries of the dropped tail performed: no index reaches it any more.
    if (_sHistory.nSaved >= static_cast<int32_t>(nNew))
        _sHistory.nSaved = HISTORY::kSavedGone;
    rvpiEntries.resize(nNew);
    rvpiEntries.push_back(this);
    _sHistory.nIndex = static_cast<int32_t>(nNew);
    ReleaseAll(vpiTail);
}

IAction::~IAction()
{
    OZVector<IAction*>& rvpiEntries = _sHistory.vpiEntries;
    for (size_t i = 0; i < rvpiEntries.size(); ++i)
    {
        if (rvpiEntries[i] != this)
            continue;
        rvpiEntries.erase(rvpiEntries.begin() + static_cast<ptrdiff_t>(i));
        if (_sHistory.nIndex >= static_cast<int32_t>(i))
            --_sHistory.nIndex;
        if (_sHistory.nSaved >= static_cast<int32_t>(i))
            --_sHistory.nSaved;
        if (_sHistory.nSteps && _sHistory.nStepFirst > static_cast<int32_t>(i))
            --_sHistory.nStepFirst;
        return;
    }
}

void Do(IAction* arg_piAction)
{
    if (!arg_piAction)
        return;
    const OZAutoInterface<IAction> piAction(arg_piAction);   // alive for the whole call
    const uint32_t bWasExecuting = _sHistory.bExecuting;
    _sHistory.bExecuting = 1;
    piAction->Redo();
    if (!bWasExecuting)
        FireListener();
    _sHistory.bExecuting = bWasExecuting;
}

void DoUndo(IAction* arg_piAction)
{
    if (!arg_piAction)
        return;
    const OZAutoInterface<IAction> piAction(arg_piAction);
    const uint32_t bWasExecuting = _sHistory.bExecuting;
    _sHistory.bExecuting = 1;
    piAction->Undo();
    _sHistory.bExecuting = bWasExecuting;
}

void Undo()
{
    ++_sHistory.nMoves;
    const int32_t nIndex = _sHistory.nIndex;
    if (nIndex < 0 || nIndex >= static_cast<int32_t>(_sHistory.vpiEntries.size()))
        return;
    const bool bOutermost = !_sHistory.bExecuting;
    DoUndo(_sHistory.vpiEntries[static_cast<size_t>(nIndex)]);
    _sHistory.nIndex = nIndex - 1;
    if (bOutermost)
        FireListener();
}

void Redo()
{
    ++_sHistory.nMoves;
    const size_t nNext = static_cast<size_t>(_sHistory.nIndex + 1);
    if (nNext >= _sHistory.vpiEntries.size())
        return;
    _sHistory.nIndex = static_cast<int32_t>(nNext);
    Do(_sHistory.vpiEntries[nNext]);
}

void Clear()
{
    // Detached first: the releases run destructors that must find nothing to remove.
    OZVector<IAction*> vpiEntries;
    vpiEntries.swap(_sHistory.vpiEntries);
    _sHistory.nIndex = -1;
    _sHistory.nSaved = -1;
    _sHistory.nTouchesSaved = _sHistory.nTouches.load(std::memory_order_acquire);
    ++_sHistory.nMoves;
    ReleaseAll(vpiEntries);
}

void Touch()
{
    if (_sHistory.nOwnChanges)
        return;
    _sHistory.nTouches.fetch_add(1, std::memory_order_acq_rel);
    FireListener();
}

void TouchAnyThread()
{
    _sHistory.nTouches.fetch_add(1, std::memory_order_acq_rel);
}

void Refresh()
{
    FireListener();
}

uint32_t TouchCount()
{
    return _sHistory.nTouches.load(std::memory_order_acquire);
}

void MarkSaved(uint32_t arg_nTouches)
{
    _sHistory.nSaved = _sHistory.nIndex;
    _sHistory.nTouchesSaved = arg_nTouches;
}

void RunStart()
{
    ++_sHistory.nRunning;
    FireListener();
}

void RunStop()
{
    if (_sHistory.nRunning)
        --_sHistory.nRunning;
    FireListener();
}

bool IsChanged()
{
    return _sHistory.nIndex != _sHistory.nSaved ||
           _sHistory.nTouches.load(std::memory_order_acquire) != _sHistory.nTouchesSaved || _sHistory.nRunning;
}

const OZAutoInterface<IEvent>& Toucher()
{
    class OZToucher : public IEvent
    {
    public:
        void Fire(uint64_t) override { Touch(); }
    };
    static const OZAutoInterface<IEvent> s_piToucher = [] {
        OZToucher* pToucher = new OZToucher;
        OZAutoInterface<IEvent> piToucher(pToucher);
        pToucher->Release();
        return piToucher;
    }();
    return s_piToucher;
}

OZStrW GetCurrentName()
{
    const int32_t nIndex = _sHistory.nIndex;
    if (nIndex < 0 || nIndex >= static_cast<int32_t>(_sHistory.vpiEntries.size()))
        return OZStrW();
    return _sHistory.vpiEntries[static_cast<size_t>(nIndex)]->GetName();
}

OZOwnChanges::OZOwnChanges()
{
    ++_sHistory.nOwnChanges;
}

OZOwnChanges::~OZOwnChanges()
{
    --_sHistory.nOwnChanges;
}

namespace {

// The actions of one step as one entry. It is made after they were recorded and performed, so it is
// put into the history in their place rather than recorded.
class OZActJoined : public IAction
{
public:
    OZActJoined(OZVector<IAction*>&& arg_rvpiActions, const OZStrW& arg_sName)
        : _vpiActions(std::move(arg_rvpiActions)), _sName(arg_sName)
    {
    }
    ~OZActJoined() override { ReleaseAll(_vpiActions); }
    void Undo() override
    {
        for (size_t i = _vpiActions.size(); i-- > 0;)
            _vpiActions[i]->Undo();
    }
    void Redo() override
    {
        for (IAction* piAction : _vpiActions)
            piAction->Redo();
    }
    const OZStrW& GetName() override { return _sName.empty() ? _vpiActions.front()->GetName() : _sName; }
    const OZVector<IAction*>& GetActions() const { return _vpiActions; }

private:
    OZVector<IAction*> _vpiActions;   // one reference each, none listed in the history
    OZStrW _sName;
};

}   // namespace

OZVector<IAction*> PartsOf(IAction* arg_piEntry)
{
    if (auto* pJoined = dynamic_cast<OZActJoined*>(arg_piEntry))
        return pJoined->GetActions();
    return OZVector<IAction*>{arg_piEntry};
}

OZStep::OZStep(const OZStrW& arg_sName) : _sName(arg_sName), _bOuter(_sHistory.nSteps == 0), _nMoves(_sHistory.nMoves)
{
    ++_sHistory.nSteps;
    if (_bOuter)
        _sHistory.nStepFirst = _sHistory.nIndex + 1;
}

OZStep::~OZStep()
{
    --_sHistory.nSteps;
    OZVector<IAction*>& rvpiEntries = _sHistory.vpiEntries;
    const int32_t nFirst = _sHistory.nStepFirst;
    const int32_t nLast = _sHistory.nIndex;
    // Only the outermost step joins, and only a run of two or more entries recorded one after the
    // other: an undo or redo meanwhile leaves them apart.
    if (!_bOuter || _sHistory.nMoves != _nMoves || nFirst < 0 || nLast <= nFirst ||
        nLast >= static_cast<int32_t>(rvpiEntries.size()))
        return;
    OZVector<IAction*> vpiActions(rvpiEntries.begin() + nFirst, rvpiEntries.begin() + nLast + 1);
    // Made while the flag is set, so that it records nothing itself.
    const uint32_t bWasExecuting = _sHistory.bExecuting;
    _sHistory.bExecuting = 1;
    IAction* piStep = new OZActJoined(std::move(vpiActions), _sName);
    _sHistory.bExecuting = bWasExecuting;
    // The entries' references pass to the step; the history takes the step's first one.
    rvpiEntries.erase(rvpiEntries.begin() + nFirst + 1, rvpiEntries.begin() + nLast + 1);
    rvpiEntries[static_cast<size_t>(nFirst)] = piStep;
    _sHistory.nIndex = nFirst;
    // A save made between the step's actions named content no index reaches any more.
    if (_sHistory.nSaved == nLast)
        _sHistory.nSaved = nFirst;
    else if (_sHistory.nSaved >= nFirst && _sHistory.nSaved < nLast)
        _sHistory.nSaved = HISTORY::kSavedGone;
}

OZUnique::OZUnique(const OZStrW& arg_sId) : _sUniqueId(arg_sId)
{
    _sUniques[_sUniqueId] = this;
}

OZUnique::~OZUnique()
{
    const auto it = _sUniques.find(_sUniqueId);
    if (it != _sUniques.end() && it->second == this)
        _sUniques.erase(it);
}

OZUnique* OZUnique::Find(const OZStrW& arg_sId)
{
    const auto it = _sUniques.find(arg_sId);
    return it == _sUniques.end() ? nullptr : it->second;
}

}   // namespace Actions
