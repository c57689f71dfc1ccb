#include "gui/OZSkinName.h"

#include <windows.h>

#include <functional>
#include <string>
#include <unordered_set>

namespace {

struct HASH
{
    size_t operator()(const OZStrW& arg_sName) const { return std::hash<std::wstring>()(arg_sName); }
};

// Nodes of the set never move, so the pointers handed out stay valid. The set is never destroyed:
// looks of controls that outlive the program's static objects may still read their names.
std::unordered_set<OZStrW, HASH>& KeptNames()
{
    static auto* psetNames = new std::unordered_set<OZStrW, HASH>();
    return *psetNames;
}

SRWLOCK g_lockNames = SRWLOCK_INIT;

}   // namespace

const OZStrW* OZSkinName::_Keep(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return nullptr;
    std::unordered_set<OZStrW, HASH>& rsetNames = KeptNames();
    AcquireSRWLockShared(&g_lockNames);
    auto it = rsetNames.find(arg_sName);
    const OZStrW* psFound = it != rsetNames.end() ? &*it : nullptr;
    ReleaseSRWLockShared(&g_lockNames);
    if (psFound)
        return psFound;
    AcquireSRWLockExclusive(&g_lockNames);
    const OZStrW* psKept = &*rsetNames.insert(arg_sName).first;
    ReleaseSRWLockExclusive(&g_lockNames);
    return psKept;
}
