// The product's two lists rebuilt from large folder trees: a plug-in tree of 2,000 module files (40
// folders of 50) and a browser tree of 10,000 files of every kind (100 folders of 100), each timed as
// the scan of the folders, the filling of the list from the scan, the sort of its top level and the
// clearing that starts the next rescan.
#include "app/product/OZProduct.h"
#include "rack/device/IDevice.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <string>

namespace {

// Folders of empty files in the tree's folder, the files' endings taken in turn from the list.
void FillTree(const OZTestFolder& arg_rTree, size_t arg_nFolders, size_t arg_nFiles,
              const OZVector<const wchar_t*>& arg_rvpszExtensions)
{
    size_t nFile = 0;
    for (size_t nFolder = 0; nFolder < arg_nFolders; ++nFolder)
    {
        const OZStrW sFolder = arg_rTree.Path(L"Folder ") + std::to_wstring(nFolder) + L"\\";
        CreateDirectoryW(sFolder.c_str(), nullptr);
        for (size_t i = 0; i < arg_nFiles; ++i, ++nFile)
        {
            const OZStrW sPath =
                sFolder + L"File " + std::to_wstring(nFile) + arg_rvpszExtensions[nFile % arg_rvpszExtensions.size()];
            HANDLE hFile = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (hFile != INVALID_HANDLE_VALUE)
                CloseHandle(hFile);
        }
    }
}

// What the entries own goes with them, as the product's item-removed listeners do it.
template <class T> void FreeData(OZListView::IItem* arg_pItem)
{
    delete reinterpret_cast<T*>(static_cast<uintptr_t>(arg_pItem->GetData()));
    for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
        FreeData<T>(arg_pItem->GetChild(i));
}

using FILL = void (*)(OZListView*, OZListView::IItem*, const OZFileSystem::FOLDERNODE&, uint32_t&);

template <class T>
void Run(const char* arg_pszWhat, const OZStrW& arg_sRoot, const OZStrW& arg_sExtensions, FILL arg_pfnFill)
{
    OZControl* pRoot = new OZControl(nullptr);
    pRoot->SetBounds(0, 0, 400, 600);
    OZListView* pList = new OZListView(OZListView::kTree, pRoot);
    pList->Release();
    pList->SetBounds(0, 0, 300, 400);
    pList->SetItemsSize(OZSize(0, 20));

    const double fScan0 = OZBench::Now();
    OZFileSystem::FOLDERNODE root = OZFileSystem::ScanFolder(arg_sRoot, arg_sExtensions);
    const double fScan = (OZBench::Now() - fScan0) * 1e3;

    // As the rescan fills it: laid out once, at the end.
    uint32_t nCount = 0;
    const double fFill0 = OZBench::Now();
    {
        OZListView::OZLayoutHold hold(pList);
        for (const OZFileSystem::FOLDERNODE& rEntry : root.vEntries)
            arg_pfnFill(pList, nullptr, rEntry, nCount);
    }
    const double fFill = (OZBench::Now() - fFill0) * 1e3;

    const double fSort0 = OZBench::Now();
    pList->SortItems(&OZProduct::_ListLess);
    const double fSort = (OZBench::Now() - fSort0) * 1e3;

    std::printf("%s: %u files listed\n", arg_pszWhat, nCount);
    OZBench::Report("  scan", fScan, "ms");
    OZBench::Report("  fill", fFill, "ms");
    OZBench::Report("  sort of the top level", fSort, "ms");

    for (OZListView::IItem* pItem : pList->GetItems())
        FreeData<T>(pItem);
    const double fClear0 = OZBench::Now();
    pList->Clear();
    OZBench::Report("  clear", (OZBench::Now() - fClear0) * 1e3, "ms");
    OZFileSystem::FreeFolderNodes(root.vEntries);
    pRoot->Release();
}

}   // namespace

int main()
{
    const OZTestFolder plugins(L"bench-plugins");
    FillTree(plugins, 40, 50, {L".dll", L".vst3", L".dll", L".txt"});
    const OZTestFolder browser(L"bench-browser");
    FillTree(browser, 100, 100, {L".wav", L".nxp", L".nxr", L".nxd", L".nxw", L".png", L".nxb", L".mp3", L".nsp"});

    Run<IDevice::IState>("plug-in tree (2,000 files, 1,500 modules)", plugins.Path(), L".dll.vst3",
                         &OZProduct::_FillPluginList);
    Run<OZStrW>("browser tree (10,000 files)", browser.Path(),
                L".nxp.nxb.nxr.nxd.nxw.wav.mp3.ogg.flac.bmp.jpg.jpeg.tif.png.nsp.nsb.nsr.nsd.nsw",
                &OZProduct::_FillBrowserList);
    return 0;
}
