// The OS window's drop target with a test data object: file lists (long paths too), data that
// offers no file list, what reaches a form that takes file lists, and that everything the shell
// hands over is given back.
#include "window/WindowTestSupport.h"
#include "support/OZTestDataObject.h"
#include "support/OZTestPointer.h"

#include "core/files/OZFS.h"
#include "core/files/OZResource.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace WindowTest;

// No target device, the full content and -1 for all of it, so the cases differ only in format and
// medium.
FORMATETC Format(CLIPFORMAT arg_nFormat, DWORD arg_nMedium)
{
    return FORMATETC{arg_nFormat, nullptr, DVASPECT_CONTENT, -1, arg_nMedium};
}

struct DROPCASE
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* pszName;
    std::vector<FORMATETC> vFormats;
    std::vector<std::wstring> vsFiles;
    // Whether the drag is accepted; it decides the effect, the drag data and the drop expected at
    // every step.
    bool bTaken;
};

// 3 + 150 + 1 + 150 + 4 = 308 characters, above MAX_PATH (260), while each component stays below
// the 255 a file name may have. It must stay defined above the table, which copies it during
// initialisation.
const std::wstring kLongPath = L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L".nxp";

const DROPCASE kDropCases[] = {
    {"TwoFiles", {Format(CF_HDROP, TYMED_HGLOBAL)}, {L"C:\\racks\\one.nxr", L"C:\\two.nxp"}, true},
    {"FileListAfterText",
     {Format(CF_UNICODETEXT, TYMED_HGLOBAL), Format(CF_HDROP, TYMED_HGLOBAL)},
     {L"C:\\x.nxd"},
     true},
    {"PathLongerThanMaxPath", {Format(CF_HDROP, TYMED_HGLOBAL)}, {kLongPath}, true},
    {"TextOnly", {Format(CF_UNICODETEXT, TYMED_HGLOBAL)}, {}, false},
    {"FileListOnAnotherMedium", {Format(CF_HDROP, TYMED_ISTREAM)}, {}, false},
    {"NoFormats", {}, {}, false},
};

// The window is declared after the UI whose renderer it uses, and TearDown lets it go before
// taking the quit message.
class DropTarget : public ::testing::TestWithParam<DROPCASE>
{
protected:
    void TearDown() override
    {
        piWindow = nullptr;
        TakeQuit();
    }
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow;
};

// Calls the drop target directly in the order OLE would use, enter, over, drop, so no real drag or
// mouse button is needed.
TEST_P(DropTarget, HandsFileListsToTheFormThatTakesThem)
{
    const DROPCASE& rCase = GetParam();
    piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    OZFormOS::OZDropTarget& rTarget = piWindow->GetDropTarget();
    RECT rc = {};
    GetWindowRect(piWindow->GetHwnd(), &rc);
    // The drag reports the window's middle while this program's view of the pointer still lies
    // outside the window, as it can for a drag from another program: the reported point counts.
    GuiTest::PlacePointer(rc.right + 40, rc.bottom + 40);
    const POINTL pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};

    OZTestData data(rCase.vFormats, rCase.vsFiles);
    // The effect goes in as what the source allows and comes back as what the target chose.
    DWORD nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.DragEnter(&data, 0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    EXPECT_EQ(piWindow->GetDragData() != nullptr, rCase.bTaken);
    EXPECT_EQ(data.formats.nRefs, 0u) << "the format enumerator is released";
    if (rCase.bTaken)
    {
        // Exactly one: none would leak the file list's memory, and two would free it twice.
        EXPECT_EQ(data.medium.nReleases, 1u) << "the storage medium is released";
    }

    // Set again before each call: a refused DragEnter leaves DROPEFFECT_NONE here, and the next
    // check would then pass even if DragOver wrote nothing.
    nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.DragOver(0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    if (rCase.bTaken)
    {
        // Loading the same cursor resource again gives the same shared handle, so comparing
        // handles is enough.
        EXPECT_EQ(OZFormOS::_shCursor, LoadCursorW(OZResource::GetModule(), L"IDC_DDCOPY"));
    }

    nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.Drop(&data, 0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    EXPECT_EQ(piWindow->GetDragData(), nullptr);
    EXPECT_EQ(OZFormOS::_shCursor, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    if (rCase.bTaken)
    {
        // Stops the test here on a wrong count, since the next line reads the first element.
        ASSERT_EQ(piWindow->vDropped.size(), 1u);
        EXPECT_EQ(piWindow->vDropped[0], FS::FILES(rCase.vsFiles.begin(), rCase.vsFiles.end()));
    }
    else
    {
        EXPECT_TRUE(piWindow->vDropped.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, DropTarget, ::testing::ValuesIn(kDropCases),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST(DropTargetCalls, NullArgumentsAreAnsweredWithoutEffect)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 200, 100));
    OZTestData data({Format(CF_HDROP, TYMED_HGLOBAL)}, {L"C:\\a.nxp"});
    // The data offers a proper file list, so the missing effect pointer is the only reason to turn
    // it away.
    EXPECT_EQ(piWindow->GetDropTarget().DragEnter(&data, 0, POINTL{0, 0}, nullptr), S_OK);
    DWORD nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(piWindow->GetDropTarget().DragEnter(nullptr, 0, POINTL{0, 0}, &nEffect), S_OK);
    // Neither call may have asked the object for its data.
    EXPECT_EQ(data.nGets, 0);
    EXPECT_EQ(piWindow->GetDragData(), nullptr);
    // Leaving is answered with S_OK even though no drag was taken up.
    EXPECT_EQ(piWindow->GetDropTarget().DragLeave(), S_OK);
    piWindow = nullptr;
    TakeQuit();
}

}   // namespace
