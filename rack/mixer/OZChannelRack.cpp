// The channel's rack from the rack list, from a rack file, and from a rack file dropped on the strip.
#include "app/OZApplication.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/text/OZGuid.h"
#include "core/undo/OZActions.h"
#include "gui/OZForm.h"
#include "gui/OZFormOS.h"
#include "gui/OZLoadProgress.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/FindMatchingExtension.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"

#include <memory>
#include <utility>

namespace {

// Rack files dropped and waiting for the drop to return: the channel and the path, in drop order.
class OZPostedLoads : public OZInterface
{
public:
    OZPostedLoads() : post(&OZPostedLoads::Run) {}

    static void Run(IInterface* arg_piObject)
    {
        auto* pLoads = dynamic_cast<OZPostedLoads*>(arg_piObject);
        if (!pLoads)
            return;
        const OZVector<std::pair<OZChannel*, OZStrW>> vLoads = std::move(pLoads->vLoads);
        pLoads->vLoads.clear();
        for (const auto& rLoad : vLoads)
            rLoad.first->RackLoad(rLoad.second);
    }

    OZUIPost post;
    OZVector<std::pair<OZChannel*, OZStrW>> vLoads;
};

// Made on the UI thread by the first drop. The loads belong to that thread: the program opened again
// on another thread (a host may close and reopen it) gets loads of its own, and the old post gives
// back the reference of a request its ended thread never delivered.
OZPostedLoads* PostedLoads(bool arg_bMake)
{
    static OZAutoInterface<OZPostedLoads> s_piLoads;
    if (s_piLoads && !s_piLoads->post.IsOwnThread())
    {
        s_piLoads->post.Close();
        s_piLoads = nullptr;
    }
    if (!s_piLoads && arg_bMake)
    {
        s_piLoads = OZAutoInterface<OZPostedLoads>(new OZPostedLoads(), 1);
        s_piLoads->Release();
    }
    return s_piLoads.PObject();
}

}   // namespace

int OZChannel::RackAdd(const OZVector<const IDevice::IState*>* arg_pvpiStates)
{
    if (GetRack() || !_pBattery)
        return 0;
    // The action gives the rack to the channel: what that changes on the strip is its own, which
    // its undo puts back.
    OZRack* pRack = _pBattery->RackAdd(this, arg_pvpiStates, OZGuid::NewString());
    if (!pRack)
        return 0;
    if (GetRack() != pRack)
        _OnRackAttached(pRack);
    return 1;
}

int OZChannel::RackLoad(const OZStrW& arg_sPath, uint32_t arg_bShowError)
{
    OZStrW sPath = arg_sPath;
    if (sPath.empty())
    {
        HWND hwndOwner = nullptr;
        for (OZForm* pForm = _pPanel ? _pPanel->GetForm(1) : nullptr; pForm && !hwndOwner;
             pForm = pForm->GetParentForm())
        {
            if (auto* pWindow = dynamic_cast<OZFormOS*>(pForm))
                hwndOwner = pWindow->GetHwnd();
        }
        sPath = OZFileSystem::OpenFileDialog(hwndOwner, L"Rack.nxr", L"Norvane Rack?.nxr.nsr");
    }
    if (sPath.empty() || !_pBattery)
        return 0;

    // The file is read and checked before the rack the channel has goes.
    OZVector<IDevice::IState*> vpiStates;
    OZStrW sReason;
    if (!OZRack::ReadFile(sPath, vpiStates, sReason))
    {
        if (arg_bShowError)
            OZMessageBox(4, OZLoc::Text(L"error_cantloadfile", sPath), OZApplication::_sProductName, 4);
        return 0;
    }
    const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
    int nResult = 0;
    {
        // The old rack's delete and the new one's add are one undo step.
        const Actions::OZStep step;
        // Each device built is one step: a long load shows how far it has come.
        const OZLoadProgress::SCOPE progress(sPath, vpiStates.size());
        if (_pBattery->RackDelete(GetRack()) && !GetRack())
            nResult = RackAdd(&vpiConst);
    }
    for (IDevice::IState* piState : vpiStates)
        delete piState;
    return nResult;
}

void OZChannel::_PostRackLoad(const OZStrW& arg_sPath)
{
    OZPostedLoads* pLoads = PostedLoads(true);
    pLoads->vLoads.emplace_back(this, arg_sPath);
    pLoads->post.Request(pLoads);
}

void OZChannel::_ForgetPostedLoads(const OZChannel* arg_pChannel)
{
    OZPostedLoads* pLoads = PostedLoads(false);
    if (!pLoads)
        return;
    OZVector<std::pair<OZChannel*, OZStrW>>& rvLoads = pLoads->vLoads;
    for (size_t i = rvLoads.size(); i-- > 0;)
    {
        if (rvLoads[i].first == arg_pChannel)
            rvLoads.erase(rvLoads.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void OZChannel::_OnRackLoadCommand()
{
    RackLoad(OZStrW());
}

void OZChannel::_OnDrop(IDragDropData* arg_pData, const OZPoint&)
{
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_pData);
    if (!pFiles)
        return;
    const OZStrW sPath = FindMatchingExtension(pFiles->GetData(), kRackExtensions);
    if (!sPath.empty())
        _PostRackLoad(sPath);
}
