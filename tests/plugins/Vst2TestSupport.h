#pragma once
// What the VST 2 host tests share: where the test plug-ins lie, their test exports, hosts made
// through the loader, and blocks and transport records to process.
#include "plugins/IAudioPlugin.h"
#include "plugins/OZPluginEditorWindow.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZTestFolder.h"
#include "support/OZTestOutside.h"
#include "vst2plugin/TestVst2Api.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vst2Test {

// The test plug-in of that variant ("Gain", "Shell", ...).
inline OZStrW PluginPath(const wchar_t* arg_pszVariant)
{
    return OZTestFolder::BuildFolder() + L"vst2-plugins\\TestVst2" + arg_pszVariant + L".dll";
}

// The test exports of one test plug-in module. Holding the module keeps its record alive across the
// host's loads and unloads; the record starts empty.
class OZTestModule
{
public:
    explicit OZTestModule(const wchar_t* arg_pszVariant) : hModule(LoadLibraryW(PluginPath(arg_pszVariant).c_str()))
    {
        pfnLog = reinterpret_cast<PFNTESTVST2LOG>(_Proc("TestVst2Log"));
        pfnReset = reinterpret_cast<PFNTESTVST2RESET>(_Proc("TestVst2Reset"));
        pfnCallHost = reinterpret_cast<PFNTESTVST2CALLHOST>(_Proc("TestVst2CallHost"));
        pfnOption = reinterpret_cast<PFNTESTVST2OPTION>(_Proc("TestVst2Option"));
        if (pfnReset)
            pfnReset();
    }
    ~OZTestModule()
    {
        // Its threads end before its code goes.
        if (pfnReset)
            pfnReset();
        if (hModule)
            FreeLibrary(hModule);
    }
    OZTestModule(const OZTestModule&) = delete;
    OZTestModule& operator=(const OZTestModule&) = delete;

    bool IsLoaded() const { return hModule && pfnLog && pfnReset && pfnCallHost && pfnOption; }
    const TESTVST2LOG& Log() const { return *pfnLog(); }
    // The dispatcher opcodes received so far, from the arg_nFrom-th call on.
    std::vector<int32_t> Opcodes(uint32_t arg_nFrom = 0) const
    {
        std::vector<int32_t> vnOpcodes;
        for (uint32_t i = arg_nFrom; i < Log().nCalls && i < 1024; ++i)
            vnOpcodes.push_back(Log().asCalls[i].nOpcode);
        return vnOpcodes;
    }
    intptr_t CallHost(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0, void* arg_pPtr = nullptr,
                      float arg_fOpt = 0.0f) const
    {
        return pfnCallHost(arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
    }

    HMODULE hModule;
    PFNTESTVST2LOG pfnLog;
    PFNTESTVST2RESET pfnReset;
    PFNTESTVST2CALLHOST pfnCallHost;
    PFNTESTVST2OPTION pfnOption;

private:
    void* _Proc(const char* arg_pszName) const
    {
        return hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, arg_pszName)) : nullptr;
    }
};

// A VST 2 host made by the loader, seen as the VST 2 host class.
class OZHost
{
public:
    OZHost(const OZStrW& arg_sPath, uint32_t arg_nSampleRate = 44100)
        : piPlugin(WINAL::LoadPlugin(arg_sPath, WINAL::kPluginVST2, arg_nSampleRate))
    {
    }
    bool IsValid() const { return piPlugin.IsValid(); }
    OZAudioPluginVST2& operator*() const { return *dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject()); }
    OZAudioPluginVST2* operator->() const { return dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject()); }
    void Reset() { piPlugin = nullptr; }

    OZAutoInterface<WINAL::IAudioPlugin> piPlugin;
};

// Input and output blocks of a block length, inputs filled with a value.
struct BLOCKS
{
    BLOCKS(uint32_t arg_nChannels, uint32_t arg_nFrames, float arg_fInput = 0.0f)
    {
        WINAL::OZAudioBlocksResize(vIn, arg_nChannels, arg_nFrames);
        WINAL::OZAudioBlocksResize(vOut, arg_nChannels, arg_nFrames);
        for (WINAL::OZAudioBlock& rBlock : vIn)
        {
            for (uint32_t i = 0; i < arg_nFrames; ++i)
                rBlock.Samples()[i] = arg_fInput;
        }
    }
    WINAL::OZAudioBlocks vIn;
    WINAL::OZAudioBlocks vOut;
};

// This process's editor window with that title (empty: any), or null. Test programs run side by side
// on one desktop, so another program's editor must never count as ours.
inline HWND OwnEditorWindow(const OZStrW& arg_sTitle = OZStrW())
{
    const std::vector<HWND> vFound =
        OZTestOutside::WindowsOf(GetCurrentProcessId(), arg_sTitle, OZPluginEditorWindow::kClassName);
    return vFound.empty() ? nullptr : vFound.front();
}

// The editor plug-in loaded with its editor open where the system places it, and the window that
// holds the editor.
class OZEditorOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.IsLoaded());
        ASSERT_TRUE(host.IsValid());
        ASSERT_EQ(host->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 1u);
        hwnd = OwnEditorWindow(L"Test Gain");
        ASSERT_NE(hwnd, nullptr);
    }

    OZTestModule module{L"Editor"};
    OZHost host{PluginPath(L"Editor")};
    HWND hwnd = nullptr;
};

inline OZAudioEngine::TIMEINFO Time(uint32_t arg_nFrames, const OZAudioEngine::MIDIEVENTS* arg_psEvents = nullptr)
{
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = arg_psEvents;
    sTime.fTempo = 120.0;
    sTime.fSampleRate = 44100.0;
    sTime.fTimeSigNumerator = 4.0;
    sTime.fTimeSigDenominator = 4.0;
    sTime.nFrames = arg_nFrames;
    return sTime;
}

}   // namespace Vst2Test
