/*
 * Turns a module path and a technology number into a loaded plug-in host, or an empty interface on
 * failure. The chosen factory hands back a host with one reference. A host that did not load is
 * asked for its reason and released; one that did passes into a counted interface for the caller.
 */
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "plugins/AudioPluginCreate.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/OZAudioPlugin.h"

OZAutoInterface<WINAL::IAudioPlugin> WINAL::LoadPlugin(const OZStrW& arg_sPath, uint32_t arg_nTechnology,
                                                       uint32_t arg_nSampleRate, OZStrW* arg_psFailure)
{
    // ReWire needs a non-empty path too, although its factory is not given one. This exit logs
    // nothing.
    if (arg_sPath.empty())
        return OZAutoInterface<IAudioPlugin>();

    const OZStrW sQuotedName = L"\"" + OZFileSystem::GetFileName(arg_sPath, 0) + L"\"";
    OZAudioPlugin* pPlugin = nullptr;
    switch (arg_nTechnology)
    {
    case kPluginVST2:
        OZLog::Write(0, L"Load VST2-plugin: " + sQuotedName, L"WINAL::LoadPlugin", __LINE__, OZLog::kAction);
        pPlugin = CreateAudioPluginVST2(arg_sPath, arg_nSampleRate);
        break;
    case kPluginVST3:
        OZLog::Write(0, L"Load VST3-plugin: " + sQuotedName, L"WINAL::LoadPlugin", __LINE__, OZLog::kAction);
        pPlugin = CreateAudioPluginVST3(arg_sPath, arg_nSampleRate);
        break;
    case kPluginDX:
        OZLog::Write(0, L"Load DX-plugin: " + sQuotedName, L"WINAL::LoadPlugin", __LINE__, OZLog::kAction);
        pPlugin = CreateAudioPluginDX(arg_sPath, arg_nSampleRate);
        break;
    case kPluginReWire:
        OZLog::Write(0, L"Load ReWire-plugin", L"WINAL::LoadPlugin", __LINE__, OZLog::kAction);
        pPlugin = CreateAudioPluginReWire(arg_nSampleRate);
        break;
    default: break;
    }

    if (pPlugin && !pPlugin->IsValid())
    {
        // Copied before Release, because FailureGet returns a reference into the host. Without a
        // host the caller's string stays as it was.
        if (arg_psFailure)
            *arg_psFailure = pPlugin->FailureGet();
        pPlugin->Release();
        pPlugin = nullptr;
    }
    if (!pPlugin)
    {
        OZLog::Write(0, L"piAudioPlugin -> Can't create AudioPlugin for \"" + arg_sPath + L"\"", L"WINAL::LoadPlugin",
                     __LINE__, OZLog::kWarning);
        return OZAutoInterface<IAudioPlugin>();
    }
    OZAutoInterface<IAudioPlugin> piPlugin(pPlugin);
    // Dropped only after piPlugin holds its own reference; the other order would destroy the host.
    pPlugin->Release();
    return piPlugin;
}
