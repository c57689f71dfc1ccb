#pragma once
// The program's one undo history. An edit is an action object: constructing it records it after
// the current entry (dropping the undone tail), Actions::Do performs it, Actions::Undo and
// Actions::Redo walk the history. Objects that actions must find again later (racks) register
// under a unique identifier as Actions::OZUnique. UI thread only, no locks; only TouchAnyThread may be
// called on another thread.
//
// The history also decides whether the project is modified: whenever what a save would write
// differs from the file. Edits are entries; every other change a save writes is a touch (Touch on
// the UI thread, TouchAnyThread on the others), and a part that changes it by itself while it runs
// (a deck that plays or records) counts as a change for as long as it runs (RunStart, RunStop).
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <atomic>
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
    // Changes a save writes that no entry records, counted on whatever thread they happen (Touch,
    // TouchAnyThread); the count only grows.
    std::atomic<uint32_t> nTouches{0};
    // The count when the file was last written (at the start of that save) or the history cleared: the
    // content has changes no entry records while the count is past it.
    uint32_t nTouchesSaved = 0;
    // The index at the last save (or Clear): the content is the saved one exactly when the index is
    // back there. kSavedGone once the saved position's entries left the history (a new action after
    // undoing past it): no index reaches the saved content again.
    int32_t nSaved = -1;
    // Parts of the content that change what a save writes by themselves while they run (a tape deck
    // that plays or records): while one runs, no file holds the content.
    uint32_t nRunning = 0;
    // Set while an action makes changes of its own that its undo puts back (OZOwnChanges): they are
    // no touch.
    uint32_t nOwnChanges = 0;
    // The open steps (OZStep), the entry the outermost one records first, and the undos, redos and
    // clears so far (one made inside a step leaves the step's entries as they are).
    uint32_t nSteps = 0;
    int32_t nStepFirst = 0;
    uint32_t nMoves = 0;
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
// [UI thread] A change that a save writes but no action records (a control's value, a colour): counts
// it and tells the listener, so the project counts as modified. Made by an action's own changes
// (OZOwnChanges), it counts nothing.
void Touch();
// [any thread] The same, counted at once without a lock or an allocation; the listener is not told
// (the caller posts Refresh to the UI thread for that). For changes reported on other threads: a
// plug-in's editor, its automation on the audio thread.
void TouchAnyThread();
// [UI thread] Tells the listener, so that the title follows what other threads counted.
void Refresh();
// The count of touches so far: a save takes it before it writes anything and hands it to MarkSaved,
// so that a change made while it writes still counts after it.
uint32_t TouchCount();
// The content a save started at arg_nTouches wrote is what the project's file holds now: the current
// index becomes the saved position and the touches up to that count are forgotten.
void MarkSaved(uint32_t arg_nTouches);
// A part of the content starts or stops changing what a save writes by itself (a deck that plays or
// records): the project counts as changed while one runs, a save included. Tells the listener.
void RunStart();
void RunStop();
// Whether the content differs from what it was at the last save or Clear: the index is not at the
// saved position (an edit, or an undo past the save), a change no entry records came after the save
// began, or a part of it runs. The project's modified mark follows it.
bool IsChanged();
// A listener that touches the history whenever it is fired, for controls whose values a save writes.
const OZAutoInterface<IEvent>& Toucher();
// The current entry's name, empty when the index is -1.
OZStrW GetCurrentName();
// The actions an entry performs: a step's (OZStep), in their order, else the entry itself.
OZVector<IAction*> PartsOf(IAction* arg_piEntry);

// While it lives, the changes made are the performing action's own, which its undo and redo put back
// exactly as they were (a rack's switches on its channel strip), or changes no save can tell from
// what was there (a device built from a state, which writes that state): they are no touch.
class OZOwnChanges
{
public:
    OZOwnChanges();
    ~OZOwnChanges();
    OZOwnChanges(const OZOwnChanges&) = delete;
    OZOwnChanges& operator=(const OZOwnChanges&) = delete;
};

// One user action, one undo step: the actions recorded while the outermost step lives become one
// entry of the history, which undo takes back and redo performs again whole (its actions undone in
// reverse order). A step with one action leaves it as it was; an undo, redo or clear inside a step
// leaves the entries as they are.
class OZStep
{
public:
    explicit OZStep(const OZStrW& arg_sName = OZStrW());
    ~OZStep();
    OZStep(const OZStep&) = delete;
    OZStep& operator=(const OZStep&) = delete;

private:
    OZStrW _sName;
    bool _bOuter;
    uint32_t _nMoves;
};

extern HISTORY _sHistory;
// Told (user value 0) after every outermost Do, Undo and Redo; may be empty.
extern OZAutoInterface<IEvent> _sListener;
extern UNIQUES _sUniques;

}   // namespace Actions
