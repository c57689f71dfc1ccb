#include "audio/OZWinALVST2.h"

namespace {

// Per thread: several plug-in instances in one host each build their product on their own thread.
thread_local WINAL::OZProcessLock* t_pHostLock = nullptr;

}  // namespace

void OZWinALVST2::HostLockSet(WINAL::OZProcessLock* arg_pLock)
{
    t_pHostLock = arg_pLock;
}

OZWinALVST2::OZWinALVST2() : _pLock(t_pHostLock ? t_pHostLock : &_lockOwn)
{
}

OZChannelNameLists OZWinALVST2::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    sNames.vsInputs = {L"Input L", L"Input R"};
    sNames.vsOutputs = {L"Output L", L"Output R"};
    return sNames;
}
