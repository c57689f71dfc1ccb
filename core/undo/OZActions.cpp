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
    _sHistory.bTouched = 0;
    ReleaseAll(vpiEntries);
}

void Touch()
{
    _sHistory.bTouched = 1;
    FireListener();
}

void MarkSaved()
{
    _sHistory.nSaved = _sHistory.nIndex;
    _sHistory.bTouched = 0;
}

bool IsChanged()
{
    return _sHistory.nIndex != _sHistory.nSaved || _sHistory.bTouched;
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
