// Norvane.exe on the free-running test ASIO driver, driven from outside the process as a user would:
// keyboard commands posted to the main window, clicks at the places the default skin and workspace
// put the controls, the system's file dialogs filled in and confirmed. What the program plays is
// read back from the file into which the driver records its outputs.
#include "e2e/EndToEndSupport.h"

#include "audiodrivers/asiodriver/TestAsioDriverControl.h"

#include "support/OZTestFolder.h"
#include "support/OZTestWav.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace E2E;

// The command ids of the main window's accelerator table, as its keys send them.
constexpr WORD kCmdExit = 32771;     // Alt+X
constexpr WORD kCmdSave = 32781;     // Ctrl+S
constexpr WORD kCmdSaveAs = 32782;   // Ctrl+Shift+S

// The main window's client size the places below are measured in (the default workspace).
constexpr int kClientWidth = 1152;
constexpr int kClientHeight = 921;

// Places in the main window's client area: the plug-in list's rows (sorted by name, 20 pixels
// apart) and the rack list's tool bar.
const POINT kPeakMeterRow = {84, 162};
const POINT kRmsMeterRow = {84, 202};
const POINT kPreviousRack = {310, 147};

// The first rack's tape deck: the rack list scrolls sideways, the racks' tops stay where they are. The
// deck stands under the rack's input module; its lit "embed" switch is the one orange button on its
// row.
constexpr int kDeckTop = 245;
struct DECK
{
    POINT Open() const { return {nLeft + 56 + 13, kDeckTop + 114 + 9}; }
    POINT Play() const { return {nLeft + 86 + 13, kDeckTop + 92 + 9}; }
    POINT Stop() const { return {nLeft + 116 + 13, kDeckTop + 92 + 9}; }
    // The rack's output module under the deck: its choice of driver outputs. Its list holds the
    // driver's output channels, a separator and "no output", 22 pixels apart.
    POINT OutputChoice() const { return {nLeft + 79, kDeckTop + 185}; }
    int nLeft;
};

// The deck where the window shows it: the middle of the embed switch, 116 + 13 pixels from the deck's
// left edge. Left edge -1 when it is not seen.
DECK FindDeck(HWND arg_hwnd)
{
    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = WindowTest::Capture(arg_hwnd, nWidth, nHeight);
    const int y = kDeckTop + 118;
    if (y >= nHeight)
        return {-1};
    int nStart = -1;
    for (int x = 0; x <= nWidth; ++x)
    {
        bool bOrange = false;
        if (x < nWidth)
        {
            const uint32_t nPixel = vPixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + x];
            const uint32_t r = (nPixel >> 16) & 0xFF, g = (nPixel >> 8) & 0xFF, b = nPixel & 0xFF;
            bOrange = r > 180 && g > 110 && g < 200 && b < 90;
        }
        if (bOrange && nStart < 0)
            nStart = x;
        if (!bOrange && nStart >= 0)
        {
            if (x - nStart >= 20)
                return {(nStart + x - 1) / 2 - 129};
            nStart = -1;
        }
    }
    return {-1};
}

const wchar_t kFreeName[] = L"" TESTASIO_FREE_NAME;

void Click(HWND arg_hwnd, POINT arg_pt)
{
    const LPARAM nAt = MAKELPARAM(arg_pt.x, arg_pt.y);
    PostMessageW(arg_hwnd, WM_MOUSEMOVE, 0, nAt);
    PostMessageW(arg_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, nAt);
    PostMessageW(arg_hwnd, WM_LBUTTONUP, 0, nAt);
}

void DoubleClick(HWND arg_hwnd, POINT arg_pt)
{
    Click(arg_hwnd, arg_pt);
    const LPARAM nAt = MAKELPARAM(arg_pt.x, arg_pt.y);
    PostMessageW(arg_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, nAt);
    PostMessageW(arg_hwnd, WM_LBUTTONUP, 0, nAt);
}

// A command as its accelerator key sends it.
void Command(HWND arg_hwnd, WORD arg_nId)
{
    PostMessageW(arg_hwnd, WM_COMMAND, MAKEWPARAM(arg_nId, 1), 0);
}

void Key(HWND arg_hwnd, WPARAM arg_nKey)
{
    PostMessageW(arg_hwnd, WM_KEYDOWN, arg_nKey, 0x00000001 | (MapVirtualKeyW(arg_nKey, 0) << 16));
    PostMessageW(arg_hwnd, WM_KEYUP, arg_nKey, 0xC0000001 | (MapVirtualKeyW(arg_nKey, 0) << 16));
}

// Waits until the panels between the transport bar and the mixer look the same twice in a row (an
// animation has ended, a list has opened). The transport bar's usage meters move all the time.
void WaitForStillPicture(HWND arg_hwnd)
{
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vLast;
    WaitFor(
        [&] {
            Sleep(250);
            std::vector<uint32_t> vNow = WindowTest::Capture(arg_hwnd, nWidth, nHeight);
            const size_t nFrom = std::min<size_t>(vNow.size(), static_cast<size_t>(nWidth) * 110);
            const size_t nTo = std::min<size_t>(vNow.size(), static_cast<size_t>(nWidth) * 580);
            std::vector<uint32_t> vPanels(vNow.begin() + static_cast<ptrdiff_t>(nFrom),
                                          vNow.begin() + static_cast<ptrdiff_t>(nTo));
            const bool bStill = vPanels == vLast;
            vLast.swap(vPanels);
            return bStill;
        },
        5000, kLookMs);
}

// The picture shows the main window and is not blank, and nothing lies over its title, menu and
// tempo at the top left (there a graphics test's black window at the screen's corner once stood).
void ExpectMainWindow(const OZScreenshot& arg_rShot)
{
    EXPECT_TRUE(ScreenshotCheck::NotBlank(arg_rShot));
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(arg_rShot));
    EXPECT_LT(ScreenshotCheck::CountIn(arg_rShot, 0, 0, 256, 188, 0xFF000000u, 0), 256u * 188u / 4u);
}

// The open list of a choice box in the column x: the middle of its highlighted (current) entry, or -1.
// The list opens over the box or below it, as the room in the panel allows.
int FindHighlightedEntry(HWND arg_hwnd, int arg_x, int arg_nFromY)
{
    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = WindowTest::Capture(arg_hwnd, nWidth, nHeight);
    int nStart = -1;
    for (int y = arg_nFromY; y <= nHeight && arg_x < nWidth; ++y)
    {
        bool bBlue = false;
        if (y < nHeight)
        {
            const uint32_t nPixel = vPixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + arg_x];
            const uint32_t r = (nPixel >> 16) & 0xFF, g = (nPixel >> 8) & 0xFF, b = nPixel & 0xFF;
            bBlue = r < 100 && g > 80 && g < 180 && b > 170;
        }
        if (bBlue && nStart < 0)
            nStart = y;
        if (!bBlue && nStart >= 0)
        {
            if (y - nStart >= 12)
                return (nStart + y - 1) / 2;
            nStart = -1;
        }
    }
    return -1;
}

// The samples the driver has recorded so far (two channels of 32-bit float, interleaved). The driver
// keeps writing the file meanwhile.
std::vector<float> Recorded(const OZStrW& arg_sPath)
{
    std::vector<float> vfSamples;
    HANDLE hFile = CreateFileW(arg_sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return vfSamples;
    LARGE_INTEGER nSize = {};
    GetFileSizeEx(hFile, &nSize);
    std::string sBytes(static_cast<size_t>(nSize.QuadPart), '\0');
    DWORD nRead = 0;
    if (!sBytes.empty())
        ReadFile(hFile, &sBytes[0], static_cast<DWORD>(sBytes.size()), &nRead, nullptr);
    CloseHandle(hFile);
    if (nRead <= 44)
        return vfSamples;
    vfSamples.resize((nRead - 44) / 8 * 2);
    std::memcpy(vfSamples.data(), sBytes.data() + 44, vfSamples.size() * 4);
    return vfSamples;
}

// Where the played material starts in the recording (the first frame that is not silent), or -1.
int64_t FirstSound(const std::vector<float>& arg_rvfRecorded)
{
    for (size_t i = 0; i < arg_rvfRecorded.size(); ++i)
    {
        if (arg_rvfRecorded[i] != 0.0f)
            return static_cast<int64_t>(i / 2);
    }
    return -1;
}

// Waits until the recording holds the material and a while of silence after it; answers the
// number of frames of the recording, from the material's first frame on, that differ from the
// material (silence before it and after it expected), or -1 when the material never came.
int64_t PlayedDifferences(const OZStrW& arg_sRecording, const std::vector<float>& arg_rvfMaterial)
{
    const int64_t nFrames = static_cast<int64_t>(arg_rvfMaterial.size() / 2);
    std::vector<float> vfRecorded;
    int64_t nStart = -1;
    WaitFor(
        [&] {
            vfRecorded = Recorded(arg_sRecording);
            nStart = FirstSound(vfRecorded);
            return nStart >= 0 && static_cast<int64_t>(vfRecorded.size() / 2) >= nStart + nFrames + 4096;
        },
        30000, kLookMs);
    if (nStart < 0)
        return -1;
    int64_t nWrong = 0;
    for (int64_t f = nStart; f < static_cast<int64_t>(vfRecorded.size() / 2); ++f)
    {
        const int64_t i = f - nStart;
        for (int64_t c = 0; c < 2; ++c)
        {
            const float fExpected = i < nFrames ? arg_rvfMaterial[static_cast<size_t>(i * 2 + c)] : 0.0f;
            if (vfRecorded[static_cast<size_t>(f * 2 + c)] != fExpected)
            {
                ++nWrong;
                break;
            }
        }
    }
    return nWrong;
}

// A project file with the "ver" attributes taken out of its document: what two saves of one project by
// two versions of the program share.
std::string WithoutVersions(std::string arg_sFile)
{
    for (size_t nAt = arg_sFile.find(" ver=\""); nAt != std::string::npos; nAt = arg_sFile.find(" ver=\"", nAt))
    {
        const size_t nEnd = arg_sFile.find('"', nAt + 6);
        if (nEnd == std::string::npos)
            break;
        arg_sFile.erase(nAt, nEnd + 1 - nAt);
    }
    return arg_sFile;
}

// The free-running test driver listed as an installed ASIO driver while a test lives (taken off the
// list afterwards when it was not there before).
class FreeRunningDriver
{
public:
    FreeRunningDriver()
    {
        HKEY hKey = nullptr;
        _bWasListed = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\ASIO\\" + OZStrW(kFreeName)).c_str(), 0, KEY_READ,
                                    &hKey) == ERROR_SUCCESS;
        if (hKey)
            RegCloseKey(hKey);
        _bListed = Call("DllRegisterServer") == S_OK;
    }
    ~FreeRunningDriver()
    {
        if (_bListed && !_bWasListed)
            Call("DllUnregisterServer");
    }
    bool IsListed() const { return _bListed; }

private:
    static HRESULT Call(const char* arg_pszExport)
    {
        HMODULE hModule = LoadLibraryW((OZTestFolder::ProgramFolder() + L"NorvaneTestAsio.dll").c_str());
        if (!hModule)
            return E_FAIL;
        auto pfn =
            reinterpret_cast<HRESULT(__stdcall*)()>(reinterpret_cast<void*>(GetProcAddress(hModule, arg_pszExport)));
        const HRESULT nResult = pfn ? pfn() : E_NOTIMPL;
        FreeLibrary(hModule);
        return nResult;
    }
    bool _bWasListed = false;
    bool _bListed = false;
};

class ExeEndToEnd : public UserState
{
protected:
    ExeEndToEnd()
    {
        SeedInteger(L"audiotype", 3);   // ASIO
        SeedText(L"audioname", kFreeName);
        SetEnvironmentVariableW(L"NORVANE_TESTASIO_INPUT", nullptr);
    }
    ~ExeEndToEnd() override
    {
        SetEnvironmentVariableW(L"NORVANE_TESTASIO_OUTPUT", nullptr);
        if (_sProcess.hProcess)
            Finish(_sProcess, 0);
    }

    // Starts the program recording into that file; its main window with that title once shown at the
    // size the places are measured in, or null.
    HWND StartRecording(const OZStrW& arg_sRecording, const OZStrW& arg_sTitle, const OZStrW& arg_sArgument = OZStrW(),
                        const OZStrW& arg_sFolder = OZStrW())
    {
        SetEnvironmentVariableW(L"NORVANE_TESTASIO_OUTPUT", arg_sRecording.c_str());
        if (!Start(_sProcess, arg_sArgument, arg_sFolder))
            return nullptr;
        const HWND hwnd = WaitForWindow(_sProcess.dwProcessId, arg_sTitle, 60000);
        if (!hwnd)
            return nullptr;
        RECT rcWindow = {}, rcClient = {};
        GetWindowRect(hwnd, &rcWindow);
        GetClientRect(hwnd, &rcClient);
        if (rcClient.right != kClientWidth || rcClient.bottom != kClientHeight)
            SetWindowPos(hwnd, nullptr, 0, 0, rcWindow.right - rcWindow.left + kClientWidth - rcClient.right,
                         rcWindow.bottom - rcWindow.top + kClientHeight - rcClient.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The driver runs: the recording grows.
        WaitFor([&] { return Recorded(arg_sRecording).size() > 44100; }, 20000, kLookMs);
        WaitForStillPicture(hwnd);
        return hwnd;
    }

    // File > Save, and the project's file written once more: whether it was.
    static bool SaveInPlace(HWND arg_hwnd, const OZStrW& arg_sProject)
    {
        WIN32_FILE_ATTRIBUTE_DATA sData = {};
        GetFileAttributesExW(arg_sProject.c_str(), GetFileExInfoStandard, &sData);
        const FILETIME sBefore = sData.ftLastWriteTime;
        Command(arg_hwnd, kCmdSave);
        const bool bWritten = WaitFor(
            [&] {
                GetFileAttributesExW(arg_sProject.c_str(), GetFileExInfoStandard, &sData);
                return CompareFileTime(&sData.ftLastWriteTime, &sBefore) != 0;
            },
            10000, kLookMs);
        Sleep(500);   // the rename ends the write
        return bWritten;
    }

    PROCESS_INFORMATION _sProcess = {};
};

TEST_F(ExeEndToEnd, RackMetersTapeDeckPlaySaveAndReopenAsAUserDoesThem)
{
    FreeRunningDriver driver;
    ASSERT_TRUE(driver.IsListed());
    OZTestFolder folder(L"e2e-exe");

    // Half a second of stereo material whose every sample differs from silence and from its
    // neighbours, in values a float carries exactly.
    const uint32_t nFrames = 22050;
    std::vector<float> vfMaterial;
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        vfMaterial.push_back(static_cast<float>(static_cast<int32_t>(i % 2000) - 1000 + (i % 2000 >= 1000)) / 2048.0f);
        vfMaterial.push_back(static_cast<float>(static_cast<int32_t>(i % 1500) - 750 + (i % 1500 >= 750)) / -4096.0f);
    }
    const OZStrW sWav = folder.Path(L"Material.wav");
    OZTestFolder::WriteBytes(sWav, OZTestWav::Float(vfMaterial, 2, 44100));
    const OZStrW sProject = folder.Path(L"Session.nxp");

    // A new rack, a peak meter and an RMS meter from the plug-in list into it, the material into the
    // new project's tape deck, and play: the outputs carry the material at the default gains.
    HWND hwnd = StartRecording(folder.Path(L"first.wav"), L"Untitled - Norvane");
    ASSERT_NE(hwnd, nullptr);
    Key(hwnd, VK_INSERT);
    EXPECT_NE(WaitForWindow(_sProcess.dwProcessId, L"Untitled* - Norvane", 10000), nullptr);
    WaitForStillPicture(hwnd);
    DoubleClick(hwnd, kPeakMeterRow);
    Sleep(600);   // the second pair must not make a double click with the first
    DoubleClick(hwnd, kRmsMeterRow);
    WaitForStillPicture(hwnd);
    ExpectMainWindow(WindowTest::SaveScreenshot(hwnd, L"e2e_exe_new_rack_with_meters.png"));
    Click(hwnd, kPreviousRack);
    WaitForStillPicture(hwnd);
    DECK deck = FindDeck(hwnd);
    ASSERT_GE(deck.nLeft, 0);
    // A new project's racks reach no driver output until the user picks one.
    Click(hwnd, deck.OutputChoice());
    WaitForStillPicture(hwnd);
    ExpectMainWindow(WindowTest::SaveScreenshot(hwnd, L"e2e_exe_output_choice.png"));
    // Looked for left of the entries' texts.
    const int nNoOutput = FindHighlightedEntry(hwnd, deck.OutputChoice().x - 68, kDeckTop + 150);
    ASSERT_GE(nNoOutput, 0);
    Click(hwnd, POINT{deck.OutputChoice().x - 20, nNoOutput - 3 * 22});
    WaitForStillPicture(hwnd);
    Click(hwnd, deck.Open());
    ASSERT_TRUE(AnswerFileDialog(_sProcess.dwProcessId, sWav));
    WaitForStillPicture(hwnd);
    Click(hwnd, deck.Play());
    EXPECT_EQ(PlayedDifferences(folder.Path(L"first.wav"), vfMaterial), 0);
    ExpectMainWindow(WindowTest::SaveScreenshot(hwnd, L"e2e_exe_played.png"));

    // Save as, then Alt+X: the program ends by itself.
    Command(hwnd, kCmdSaveAs);
    ASSERT_TRUE(AnswerFileDialog(_sProcess.dwProcessId, sProject));
    EXPECT_NE(WaitForWindow(_sProcess.dwProcessId, L"Session - Norvane", 10000), nullptr);
    const std::string sSaved = OZTestFolder::ReadBytes(sProject);
    ASSERT_FALSE(sSaved.empty());
    Command(hwnd, kCmdExit);
    EXPECT_EQ(Finish(_sProcess, 30000), 0u);

    // Started again with the project: the same material plays the same way.
    hwnd = StartRecording(folder.Path(L"second.wav"), L"Session - Norvane", sProject);
    ASSERT_NE(hwnd, nullptr);
    ExpectMainWindow(WindowTest::SaveScreenshot(hwnd, L"e2e_exe_reopened.png"));
    deck = FindDeck(hwnd);
    ASSERT_GE(deck.nLeft, 0);
    // The deck stands where it was saved, at the material's end: stop takes it back to the start.
    Click(hwnd, deck.Stop());
    WaitForStillPicture(hwnd);
    Click(hwnd, deck.Play());
    EXPECT_EQ(PlayedDifferences(folder.Path(L"second.wav"), vfMaterial), 0);

    // Saved again: the same file but for the program's version marks.
    EXPECT_TRUE(SaveInPlace(hwnd, sProject));
    const std::string sResaved = OZTestFolder::ReadBytes(sProject);
    EXPECT_EQ(WithoutVersions(sResaved), WithoutVersions(sSaved));
    Command(hwnd, kCmdExit);
    EXPECT_EQ(Finish(_sProcess, 30000), 0u);

    const OZStrW sLog = Log();
    EXPECT_EQ(sLog.find(L"Show Settings"), OZStrW::npos);
    EXPECT_FALSE(HasDump());
}

// Started from a console in the user's folder with the project's name relative to it, the program
// saves the project there, after its own file dialog has been in another folder that holds a project
// of the same name: the other one is never written.
TEST_F(ExeEndToEnd, AProjectNamedRelativelyOnTheCommandLineIsSavedWhereItCameFrom)
{
    FreeRunningDriver driver;
    ASSERT_TRUE(driver.IsListed());
    OZTestFolder user(L"e2e-names-user");
    OZTestFolder other(L"e2e-names-other");
    CreateDirectoryW(user.Path(L"sub").c_str(), nullptr);
    CreateDirectoryW(other.Path(L"sub").c_str(), nullptr);
    const OZStrW sProject = user.Path(L"sub\\p.nxp");
    const OZStrW sOtherProject = other.Path(L"sub\\p.nxp");
    const OZStrW sTake = other.Path(L"take.wav");
    OZTestFolder::WriteBytes(sTake, OZTestWav::Float(std::vector<float>(2 * 4410, 0.25f), 2, 44100));

    // The project as the program writes it, and the same bytes in the other folder.
    HWND hwnd = StartRecording(user.Path(L"first.wav"), L"Untitled - Norvane");
    ASSERT_NE(hwnd, nullptr);
    Command(hwnd, kCmdSaveAs);
    ASSERT_TRUE(AnswerFileDialog(_sProcess.dwProcessId, sProject));
    EXPECT_NE(WaitForWindow(_sProcess.dwProcessId, L"p - Norvane", 10000), nullptr);
    Command(hwnd, kCmdExit);
    EXPECT_EQ(Finish(_sProcess, 30000), 0u);
    const std::string sSaved = OZTestFolder::ReadBytes(sProject);
    ASSERT_FALSE(sSaved.empty());
    OZTestFolder::WriteBytes(sOtherProject, sSaved);

    hwnd = StartRecording(user.Path(L"second.wav"), L"p - Norvane", L"sub\\p.nxp", user.Path());
    ASSERT_NE(hwnd, nullptr);
    const DECK deck = FindDeck(hwnd);
    ASSERT_GE(deck.nLeft, 0);
    // The deck's open dialog, in the other folder: the take loads into the project.
    Click(hwnd, deck.Open());
    ASSERT_TRUE(AnswerFileDialog(_sProcess.dwProcessId, sTake));
    WaitForStillPicture(hwnd);
    EXPECT_TRUE(SaveInPlace(hwnd, sProject));
    Command(hwnd, kCmdExit);
    EXPECT_EQ(Finish(_sProcess, 30000), 0u);
    // The user's project names the take now; the other one is as it was.
    EXPECT_NE(OZTestFolder::ReadBytes(sProject).find("take.wav"), std::string::npos);
    EXPECT_EQ(OZTestFolder::ReadBytes(sOtherProject), sSaved);
    EXPECT_FALSE(HasDump());
}

}   // namespace
