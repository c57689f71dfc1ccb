#include "audio/OZWinALVST2.h"

namespace {

// Per thread: several plug-in instances in one host each build their product on their own thread.
thread_local OZWinALVST2::HOSTLINK* t_psHostLink = nullptr;

}   // namespace

void OZWinALVST2::HostLinkSet(HOSTLINK* arg_psHost)
{
    t_psHostLink = arg_psHost;
}

bool OZWinALVST2::CloseAsked()
{
    return t_psHostLink && t_psHostLink->bCloseAsked.load(std::memory_order_acquire);
}

bool OZWinALVST2::CloseTake(HOSTLINK& arg_rsHost)
{
    return arg_rsHost.bCloseTaken.exchange(1, std::memory_order_acq_rel) == 0;
}

bool OZWinALVST2::CloseTake()
{
    return t_psHostLink && CloseTake(*t_psHostLink);
}

OZWinALVST2::OZWinALVST2(WINAL::IOnProcess* arg_piOnProcess)
    : _psHost(t_psHostLink), _pLock(_psHost ? &_psHost->lock : &_lockOwn)
{
    if (_psHost)
        _psHost->piOnProcess.store(arg_piOnProcess, std::memory_order_release);
}

OZWinALVST2::~OZWinALVST2()
{
    if (!_psHost)
        return;
    // The callback's object is going away: no process call may be inside it or reach it afterwards.
    _pLock->Lock();
    _psHost->piOnProcess.store(nullptr, std::memory_order_release);
    _pLock->Unlock();
}

OZChannelNameLists OZWinALVST2::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    sNames.vsInputs = {L"Input L", L"Input R"};
    sNames.vsOutputs = {L"Output L", L"Output R"};
    return sNames;
}
