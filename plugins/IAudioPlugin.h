#pragma once
// The one interface through which the program sees a hosted plug-in, whatever its technology. The
// plug-in device creates it with WINAL::LoadPlugin and then only talks to these operations.
//
// Threads: Process runs on the audio thread; every other operation on the UI thread. Callers keep
// the audio thread out (the driver layer's Lock) around operations that reload the plug-in.
#include "audio/OZAudioBlock.h"
#include "audio/OZAudioEngine.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"
#include "plugins/OZSharedBuffer.h"
#include "rack/OZDeviceInfo.h"

#include <windows.h>

#include <cstdint>

namespace WINAL {

/** Plug-in technologies, the codes WINAL::LoadPlugin takes. */
enum : uint32_t
{
    kPluginVST2 = 0,
    kPluginVST3 = 1,
    kPluginDX = 2,
    kPluginReWire = 3,
};

class IAudioPlugin : public virtual IInterface
{
public:
    using INFO = OZDeviceInfo;

    /** One class a module offers: a VST 2 shell's sub-plugin (id = its unique id), a VST 3 factory
        class (id = class index) or a ReWire device (id = device index). */
    struct SUBPLUGIN
    {
        OZStrW sName;
        uint32_t nId = 0;
    };
    /** One parameter: its name, its unit text and its value normalised to 0..1. */
    struct PARAM
    {
        OZStrW sName;
        OZStrW sLabel;
        double fValue = 0.0;
    };
    /** The editor as it stands: whether the plug-in has one, whether its window shows, and where. */
    struct PANEL
    {
        uint32_t bEditor = 0;
        uint32_t bVisible = 0;
        int32_t nLeft = 0;
        int32_t nTop = 0;
    };
    /** An editor window position in screen pixels; (-1, -1) asks for a window centred on the desktop. */
    struct POSITION
    {
        int32_t nX = 0;
        int32_t nY = 0;
    };
    /** The values ParamSetAll takes: a counted array of floats. */
    struct VALUES
    {
        const float* pfValues = nullptr;
        uint64_t nCount = 0;
    };

    /** Told whenever the plug-in itself changes a parameter (automation from its editor), on the
        thread on which the plug-in reports it: for VST 2 that may be the audio thread. */
    class IOnParam : public virtual OZInterface
    {
    public:
        virtual void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t arg_nCookie) = 0;
    };

    // Slots in this order.
    /** The description record; its name is the module path until the plug-in names itself. */
    virtual const INFO& PathGet() = 0;
    /** Processes one block (time.nFrames frames) from the input blocks into the output blocks. The
        caller supplies at least as many blocks as the plug-in has inputs and outputs. Audio thread. */
    virtual void Process(const OZAudioBlocks& arg_rvInputs, OZAudioBlocks& arg_rvOutputs,
                         const OZAudioEngine::TIMEINFO& arg_rsTime) = 0;
    virtual OZVector<OZStrW> PresetsGet() = 0;
    virtual void PresetSet(int32_t arg_nPreset) = 0;
    virtual int32_t PresetGet() = 0;
    virtual OZVector<PARAM> ParamGetAll() = 0;
    virtual void ParamSet(uint32_t arg_nIndex, float arg_fValue) = 0;
    virtual void ParamSetAll(const VALUES& arg_rsValues) = 0;
    virtual OZStrW ParamDisplayGet(uint32_t arg_nIndex) = 0;
    /** Adds (arg_bRemove 0) or removes the listener; a null listener is ignored. */
    virtual void OnParamListen(const OZAutoInterface<IOnParam>& arg_piListener, uint64_t arg_nCookie,
                               uint32_t arg_bRemove) = 0;
    virtual void SampleRateSet(uint32_t arg_nSampleRate) = 0;
    virtual OZSharedBuffer StateGet() = 0;
    virtual void StateSet(const OZSharedBuffer& arg_rsState) = 0;
    virtual PANEL PanelGet() = 0;
    /** Shows the editor at the position, owned by the parent window; non-zero when it shows. */
    virtual uint32_t PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent) = 0;
    /** The stored internal (arg_bInternal non-zero) or external editor position. */
    virtual POSITION PanelPosGet(uint32_t arg_bInternal) = 0;
    virtual void PanelPosSet(const POSITION& arg_rsInternal, const POSITION& arg_rsExternal) = 0;
    virtual uint32_t MidiInChannelMaxGet() = 0;
    virtual uint32_t MidiOutChannelMaxGet() = 0;
    /** -1: events of every port reach the plug-in, -2: none, else only those of that port. */
    virtual void MidiInDeviceSet(int32_t arg_nPort) = 0;
    /** -1: every channel, else that channel (limited to the highest input channel). */
    virtual void MidiInChannelSet(int32_t arg_nChannel) = 0;
    /** The sub-plugins to choose from: empty unless the module offers two or more. */
    virtual OZVector<SUBPLUGIN> SubPluginsGet() = 0;
    /** Loads the named sub-plugin; non-zero on success. */
    virtual uint32_t SubPluginSet(const OZStrW& arg_sName) = 0;
    /** The selected sub-plugin's name, empty until one is chosen. */
    virtual const OZStrW& NameGet() = 0;

protected:
    ~IAudioPlugin() = default;
};

/** Creates the host of a plug-in module by technology (kPlugin...) at the sample rate (0 counts as
    44100). Empty for an empty path, an unknown technology or a plug-in that does not load; then, when
    given, arg_psFailure receives why, as the host tells the user (empty when it knows no more). UI
    thread. */
OZAutoInterface<IAudioPlugin> LoadPlugin(const OZStrW& arg_sPath, uint32_t arg_nTechnology, uint32_t arg_nSampleRate,
                                         OZStrW* arg_psFailure = nullptr);

}   // namespace WINAL
