#pragma once
// The program's one undo history. An edit is an action object: constructing it records it after
// the current entry (dropping the undone tail), Actions::Do performs it, Actions::Undo and
// Actions::Redo walk the history. Objects that actions must find again later (racks) register
// under a unique identifier as Actions::OZUnique. UI thread only: no locks.
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace Actions {

class IAction : public virtual OZInterface
{
public:
    // Reverts the action.
    virtual void Undo() = 0;
    // Performs the action: the first time (through Actions::Do) and every later time.
    virtual void Redo() = 0;
    // The action's display name.
    virtual const OZStrW& GetName() = 0;

protected:
    // Records the action as the entry after the current one, unless an action is being performed
    // (then it is part of that action and not recorded). The history holds one reference.
    IAction();
    // An action destroyed while still listed leaves the history; the index keeps naming the same
    // entry.
    ~IAction() override;
};

// The entries (one reference each), the position of the action performed last (-1 when none), and
// the flag that is set while an action is being performed.
struct HISTORY
{
    OZVector<IAction*> vpiEntries;
    int32_t nIndex = -1;
    uint32_t bExecuting = 0;
    // Set by Touch, cleared by Clear and MarkSaved: the content has changes that no entry records.
    uint32_t bTouched = 0;
    // The index at the last save (or Clear): the content is the saved one exactly when the index is
    // back there. kSavedGone once the saved position's entries left the history (a new action after
    // undoing past it): no index reaches the saved content again.
    int32_t nSaved = -1;
    static constexpr int32_t kSavedGone = -2;
};

// An object that actions find again by its identifier. Registering replaces an earlier entry of
// the same identifier; the entry leaves with the object that it names (an entry already taken over
// by a newer object of the same identifier stays).
class OZUnique
{
public:
    explicit OZUnique(const OZStrW& arg_sId);
    virtual ~OZUnique();
    OZUnique(const OZUnique&) = delete;
    OZUnique& operator=(const OZUnique&) = delete;

    const OZStrW& GetUniqueId() const { return _sUniqueId; }

    // The object registered under the identifier, or null.
    static OZUnique* Find(const OZStrW& arg_sId);

private:
    OZStrW _sUniqueId;
};

using UNIQUES = std::unordered_map<OZStrW, OZUnique*, std::hash<std::wstring>>;

// Performs the action (its Redo) with the executing flag set, then tells the history listener when
// this is the outermost Do. The flag is restored, not cleared, so a nested Do leaves it set.
void Do(IAction* arg_piAction);
// Reverts the action (its Undo) with the executing flag set; tells nobody.
void DoUndo(IAction* arg_piAction);
// Reverts the entry at the current index and moves the index back; nothing at -1.
void Undo();
// Performs the entry after the current index again and moves the index on; nothing at the end.
void Redo();
// Empties the history (index -1) and forgets earlier touches; the listener is not told.
void Clear();
// A change that a save writes but no action records (a control's value, a colour): marks the history
// touched and tells the listener, so the project counts as modified.
void Touch();
// The content as it stands is what the project's file holds now: the current index becomes the saved
// position and earlier touches are forgotten (the save wrote them).
void MarkSaved();
// Whether the content differs from what it was at the last save or Clear: the index is not at the
// saved position (an edit, or an undo past the save), or the history was touched since. The
// project's modified mark follows it.
bool IsChanged();
// A listener that touches the history whenever it is fired, for controls whose values a save writes.
const OZAutoInterface<IEvent>& Toucher();
// The current entry's name, empty when the index is -1.
OZStrW GetCurrentName();

extern HISTORY _sHistory;
// Told (user value 0) after every outermost Do, Undo and Redo; may be empty.
extern OZAutoInterface<IEvent> _sListener;
extern UNIQUES _sUniques;

}   // namespace Actions
