#pragma once
// The projects the program keeps for its user when it ends without asking: a VST 2 host that closes
// the effect while the project has changes, or ends its process without closing it. Each is a project
// file of its own in the program's folder of the user's data ("Kept projects\" below the user
// folder), which the next start names and offers to open.
//
// What no start has offered yet lies in "Kept projects\Unseen\": the files a close kept
// ("<project> <yyyy-mm-dd hh-mm-ss>.nxp"), and the latest copy of each running instance's changed
// project ("<project> {GUID}.nxp") beside a lock file ("{GUID}.lock") that the instance holds open
// while it runs and that goes with its handle. A copy whose lock is gone, or can be deleted, belongs to
// an instance whose process ended without closing it: it is offered as a kept file too. An offer moves
// the file into "Kept projects\" first, so that the place the user is told is where it stays.
//
// UI thread.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <functional>

class OZKeptProjects
{
public:
    // Writes a project file to the path given; false when the file could not be written.
    using WRITER = std::function<bool(const OZStrW&)>;

    OZKeptProjects() = default;
    // A copy still there goes: its instance ends without keeping it.
    ~OZKeptProjects();
    OZKeptProjects(const OZKeptProjects&) = delete;
    OZKeptProjects& operator=(const OZKeptProjects&) = delete;

    // Writes this instance's copy of the project of that name (its lock first, so that no start
    // takes a copy whose instance runs). False when it could not be written; a copy written before
    // stays then.
    bool WriteCopy(const OZStrW& arg_sProject, const WRITER& arg_fnWrite);
    bool HasCopy() const { return !_sCopy.empty(); }
    // The copy and its lock go: the project has no changes to keep, or its user answered for them.
    void Forget();
    // Keeps the project for the next start: the copy itself when it holds what the project holds now
    // (arg_bCopyCurrent), else the project written anew. The path of the kept file, or empty when
    // nothing could be kept; the copy and its lock go either way.
    OZStrW Keep(const OZStrW& arg_sProject, bool arg_bCopyCurrent, const WRITER& arg_fnWrite);

    // The next kept file no start has offered yet, moved into the kept folder: its path there (empty
    // when there is none). A file that cannot be moved is passed over.
    static OZStrW TakeUnseen();
    // A kept file offered without an answer (the program ended meanwhile) waits for the next start.
    static void PutBack(const OZStrW& arg_sPath);
    // "<user folder>Kept projects\", with its "Unseen\" below it.
    static OZStrW Folder();
    static OZStrW UnseenFolder() { return Folder() + L"Unseen\\"; }

private:
    OZStrW _sCopy;   // the copy's path, empty while there is none
    OZStrW _sGuid;   // the copy's and its lock's name, made with the first copy
    HANDLE _hLock = INVALID_HANDLE_VALUE;
};
