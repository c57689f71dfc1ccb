// Small handlers of the main window: projects and workspaces dropped on it (from the desktop or the
// browser), the workspace and paths commands, and the feedback tool's two commands.
#include "app/product/OZProduct.h"

#include "app/OZSettings.h"
#include "core/files/OZFS.h"
#include "core/files/OZFileSystem.h"

#include <windows.h>

namespace {

// The documents the main window opens: projects and workspaces of both families.
const wchar_t kDocuments[] = L".nxp.nxw.nsp.nsw";
const wchar_t kProjects[] = L".nxp.nsp";
const wchar_t kWorkspaces[] = L".nxw.nsw";

const FS::FILES* DroppedFiles(IDragDropData* arg_pData)
{
    auto* pFiles = dynamic_cast<OZDragDropData<const FS::FILES>*>(arg_pData);
    return pFiles ? &pFiles->GetData() : nullptr;
}

// The first path with one of the extensions, or null.
const OZStrW* FirstOf(const FS::FILES& arg_rvsFiles, const wchar_t* arg_pszExtensions)
{
    for (const OZStrW& rsPath : arg_rvsFiles)
    {
        if (OZFileSystem::HasExtension(rsPath, arg_pszExtensions))
            return &rsPath;
    }
    return nullptr;
}

// The folder of the module holding this code, with its backslash: inside a host that is the plug-in,
// not the host's program.
OZStrW OwnModuleFolder()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &hModule);
    wchar_t szPath[MAX_PATH] = {};
    const DWORD nLength = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    const OZStrW sPath(szPath, nLength < MAX_PATH ? nLength : 0);
    const size_t nSlash = sPath.rfind(L'\\');
    return nSlash == OZStrW::npos ? OZStrW() : OZStrW(sPath.substr(0, nSlash + 1));
}

}   // namespace

void OZProduct::_OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept)
{
    const FS::FILES* pvsFiles = DroppedFiles(arg_rsDrag.pData);
    if (pvsFiles && FirstOf(*pvsFiles, kDocuments))
        arg_rnAccept = 1;
}

void OZProduct::_OnDrop(IDragDropData* arg_pData)
{
    const FS::FILES* pvsFiles = DroppedFiles(arg_pData);
    if (!pvsFiles)
        return;
    // One document per drop, and a project wins over a workspace whatever the order.
    if (const OZStrW* psProject = FirstOf(*pvsFiles, kProjects))
    {
        const OZStrW sPath = *psProject;   // the payload may go while the project loads
        AppProjLoad(&sPath);
    }
    else if (const OZStrW* psWorkspace = FirstOf(*pvsFiles, kWorkspaces))
    {
        const OZStrW sPath = *psWorkspace;
        _WorkSpaceLoad(sPath);
    }
}

void OZProduct::_OnWorkSpaceLoad()
{
    _WorkSpaceLoad();
}

void OZProduct::_OnWorkSpaceSave()
{
    _WorkSpaceSave();
}

OZStrW OZProduct::_FeedbackToolPath()
{
    return OwnModuleFolder() + L"Tellbox.exe";
}

void OZProduct::_BugReport()
{
    // A tool that is missing or fails to start is not reported.
    if (HANDLE hProcess = OZFileSystem::ShellOpen(_FeedbackToolPath(), OZStrW(), 0))
        CloseHandle(hProcess);
}

void OZProduct::_FeatureRequest()
{
    if (HANDLE hProcess = OZFileSystem::ShellOpen(_FeedbackToolPath(), L"rf", 0))
        CloseHandle(hProcess);
}
