#pragma once
// Base classes for a VST 2 effect: AudioEffect fills the AEffect record, routes the host's requests
// (the dispatcher) and the process calls to virtual functions with protocol defaults, and
// AudioEffectX adds the 2.x requests and the questions an effect asks its host. An effect derives
// from AudioEffectX, overrides what it supports, and its module entry returns getAeffect().
// Header-only, so that test plug-ins built outside the program's library can use it too.
#include "vst2/Vst2Abi.h"

#include <cstring>

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback arg_fnAudioMaster, int32_t arg_nPrograms, int32_t arg_nParams)
        : _fnAudioMaster(arg_fnAudioMaster), _nPrograms(arg_nPrograms), _nParams(arg_nParams)
    {
        std::memset(&_sEffect, 0, sizeof(_sEffect));
        _sEffect.magic = kEffectMagic;
        _sEffect.dispatcher = &AudioEffect::_DispatcherThunk;
        _sEffect.process = &AudioEffect::_ProcessThunk;
        _sEffect.setParameter = &AudioEffect::_SetParameterThunk;
        _sEffect.getParameter = &AudioEffect::_GetParameterThunk;
        _sEffect.numPrograms = arg_nPrograms;
        _sEffect.numParams = arg_nParams;
        _sEffect.numInputs = 2;
        _sEffect.numOutputs = 2;
        _sEffect.ioRatio = 1.0f;
        _sEffect.object = this;
        _sEffect.version = 1;
        _sEffect.processReplacing = &AudioEffect::_ProcessReplacingThunk;
        _sEffect.processDoubleReplacing = &AudioEffect::_ProcessDoubleReplacingThunk;
    }
    virtual ~AudioEffect() = default;

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; lives as long as this object.
    AEffect* getAeffect() { return &_sEffect; }

    // ---- Configuration (constructor time) ----
    void setNumInputs(int32_t arg_nInputs) { _sEffect.numInputs = arg_nInputs; }
    void setNumOutputs(int32_t arg_nOutputs) { _sEffect.numOutputs = arg_nOutputs; }
    void setUniqueID(int32_t arg_nId) { _sEffect.uniqueID = arg_nId; }
    void setInitialDelay(int32_t arg_nFrames) { _sEffect.initialDelay = arg_nFrames; }
    void canProcessReplacing(bool arg_bState = true) { _SetFlag(effFlagsCanReplacing, arg_bState); }
    void canDoubleReplacing(bool arg_bState = true) { _SetFlag(effFlagsCanDoubleReplacing, arg_bState); }
    void programsAreChunks(bool arg_bState = true) { _SetFlag(effFlagsProgramChunks, arg_bState); }
    void isSynth(bool arg_bState = true) { _SetFlag(effFlagsIsSynth, arg_bState); }
    void hasEditor(bool arg_bState = true) { _SetFlag(effFlagsHasEditor, arg_bState); }

    // ---- Requests from the host (dispatcher thread unless noted) ----
    virtual void open() {}
    virtual void close() {}   // called by effClose right before the object is deleted
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float arg_fRate) { _fSampleRate = arg_fRate; }
    virtual void setBlockSize(int32_t arg_nFrames) { _nBlockSize = arg_nFrames; }

    // [audio thread]
    virtual void processReplacing(float** /*arg_ppfInputs*/, float** /*arg_ppfOutputs*/, int32_t /*arg_nFrames*/) {}
    virtual void processDoubleReplacing(double** /*arg_ppdInputs*/, double** /*arg_ppdOutputs*/,
                                        int32_t /*arg_nFrames*/)
    {
    }
    virtual void setParameter(int32_t /*arg_nIndex*/, float /*arg_fValue*/) {}
    virtual float getParameter(int32_t /*arg_nIndex*/) { return 0.0f; }

    virtual void setProgram(int32_t arg_nProgram) { _nCurrentProgram = arg_nProgram; }
    virtual int32_t getProgram() { return _nCurrentProgram; }
    virtual void setProgramName(char* /*arg_pszName*/) {}
    virtual void getProgramName(char* arg_pszName) { *arg_pszName = 0; }
    virtual void getParameterLabel(int32_t /*arg_nIndex*/, char* arg_pszLabel) { *arg_pszLabel = 0; }
    virtual void getParameterDisplay(int32_t /*arg_nIndex*/, char* arg_pszText) { *arg_pszText = 0; }
    virtual void getParameterName(int32_t /*arg_nIndex*/, char* arg_pszText) { *arg_pszText = 0; }
    // Chunks: the answer is the size in bytes; arg_bIsPreset is 1 for one program, 0 for the bank.
    virtual int32_t getChunk(void** arg_ppData, bool /*arg_bIsPreset*/)
    {
        *arg_ppData = nullptr;
        return 0;
    }
    virtual int32_t setChunk(void* /*arg_pData*/, int32_t /*arg_nSize*/, bool /*arg_bIsPreset*/) { return 0; }

    // The editor: a rectangle, and a window of the host's to open in.
    virtual bool editGetRect(ERect** arg_ppsRect)
    {
        *arg_ppsRect = nullptr;
        return false;
    }
    virtual bool editOpen(void* /*arg_hwndParent*/) { return false; }
    virtual void editClose() {}
    virtual void editIdle() {}

    // Every host request passes here first; overriding classes call the base for what they leave.
    virtual intptr_t dispatcher(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                                float arg_fOpt)
    {
        switch (arg_nOpcode)
        {
        case effOpen: open(); return 0;
        case effClose:
            close();
            delete this;   // the host's last word: the record dies with the object
            return 1;
        case effSetProgram:
            if (arg_nValue >= 0 && arg_nValue < _nPrograms)
                setProgram(static_cast<int32_t>(arg_nValue));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (arg_pPtr)
                setProgramName(static_cast<char*>(arg_pPtr));
            return 0;
        case effGetProgramName:
            if (arg_pPtr)
                getProgramName(static_cast<char*>(arg_pPtr));
            return 0;
        case effGetParamLabel:
            if (arg_pPtr)
                getParameterLabel(arg_nIndex, static_cast<char*>(arg_pPtr));
            return 0;
        case effGetParamDisplay:
            if (arg_pPtr)
                getParameterDisplay(arg_nIndex, static_cast<char*>(arg_pPtr));
            return 0;
        case effGetParamName:
            if (arg_pPtr)
                getParameterName(arg_nIndex, static_cast<char*>(arg_pPtr));
            return 0;
        case effSetSampleRate: setSampleRate(arg_fOpt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<int32_t>(arg_nValue)); return 0;
        case effMainsChanged:
            if (arg_nValue)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect: return arg_pPtr && editGetRect(static_cast<ERect**>(arg_pPtr)) ? 1 : 0;
        case effEditOpen: return editOpen(arg_pPtr) ? 1 : 0;
        case effEditClose: editClose(); return 0;
        case effEditIdle: editIdle(); return 0;
        case effGetChunk: return arg_pPtr ? getChunk(static_cast<void**>(arg_pPtr), arg_nIndex != 0) : 0;
        case effSetChunk: return setChunk(arg_pPtr, static_cast<int32_t>(arg_nValue), arg_nIndex != 0);
        default: return 0;
        }
    }

    // ---- Questions to the host ----
    int32_t getMasterVersion() { return static_cast<int32_t>(_CallHost(audioMasterVersion, 0, 0, nullptr, 0.0f)); }
    int32_t getCurrentUniqueId() { return static_cast<int32_t>(_CallHost(audioMasterCurrentId, 0, 0, nullptr, 0.0f)); }
    // Sets the parameter and tells the host that it changed (automation).
    void setParameterAutomated(int32_t arg_nIndex, float arg_fValue)
    {
        setParameter(arg_nIndex, arg_fValue);
        _CallHost(audioMasterAutomate, arg_nIndex, 0, nullptr, arg_fValue);
    }

    float getSampleRate() const { return _fSampleRate; }
    int32_t getBlockSize() const { return _nBlockSize; }

protected:
    intptr_t _CallHost(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt)
    {
        return _fnAudioMaster ? _fnAudioMaster(&_sEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt) : 0;
    }

    audioMasterCallback _fnAudioMaster = nullptr;
    AEffect _sEffect;
    float _fSampleRate = 44100.0f;   // protocol defaults until the host says otherwise
    int32_t _nBlockSize = 1024;
    int32_t _nPrograms = 0;
    int32_t _nParams = 0;
    int32_t _nCurrentProgram = 0;

private:
    void _SetFlag(int32_t arg_nFlag, bool arg_bState)
    {
        if (arg_bState)
            _sEffect.flags |= arg_nFlag;
        else
            _sEffect.flags &= ~arg_nFlag;
    }

    static AudioEffect* _Object(AEffect* arg_psEffect) { return static_cast<AudioEffect*>(arg_psEffect->object); }

    static intptr_t _DispatcherThunk(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex,
                                     intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt)
    {
        return _Object(arg_psEffect)->dispatcher(arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
    }
    // The old accumulating call: effects of this program only replace, so it adds nothing.
    static void _ProcessThunk(AEffect*, float**, float**, int32_t) {}
    static void _ProcessReplacingThunk(AEffect* arg_psEffect, float** arg_ppfInputs, float** arg_ppfOutputs,
                                       int32_t arg_nFrames)
    {
        _Object(arg_psEffect)->processReplacing(arg_ppfInputs, arg_ppfOutputs, arg_nFrames);
    }
    static void _ProcessDoubleReplacingThunk(AEffect* arg_psEffect, double** arg_ppdInputs, double** arg_ppdOutputs,
                                             int32_t arg_nFrames)
    {
        _Object(arg_psEffect)->processDoubleReplacing(arg_ppdInputs, arg_ppdOutputs, arg_nFrames);
    }
    static void _SetParameterThunk(AEffect* arg_psEffect, int32_t arg_nIndex, float arg_fValue)
    {
        _Object(arg_psEffect)->setParameter(arg_nIndex, arg_fValue);
    }
    static float _GetParameterThunk(AEffect* arg_psEffect, int32_t arg_nIndex)
    {
        return _Object(arg_psEffect)->getParameter(arg_nIndex);
    }
};

class AudioEffectX : public AudioEffect
{
public:
    using AudioEffect::AudioEffect;

    // ---- 2.x requests from the host ----
    virtual bool getEffectName(char* /*arg_pszName*/) { return false; }
    virtual bool getVendorString(char* /*arg_pszText*/) { return false; }
    virtual bool getProductString(char* /*arg_pszText*/) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(char* /*arg_pszText*/) { return 0; }   // 1 yes, -1 no, 0 don't know
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t getPlugCategory() { return kPlugCategUnknown; }
    virtual int32_t processEvents(VstEvents* /*arg_psEvents*/) { return 0; }
    virtual bool getProgramNameIndexed(int32_t /*arg_nCategory*/, int32_t /*arg_nIndex*/, char* /*arg_pszText*/)
    {
        return false;
    }
    virtual bool setBypass(bool /*arg_bOn*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int32_t getNextShellPlugin(char* /*arg_pszName*/) { return 0; }   // 0: no more
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool setProcessPrecision(int32_t /*arg_nPrecision*/) { return false; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }
    virtual void idle() {}

    // Asks the host for MIDI when the effect says it takes it.
    void resume() override
    {
        char szReceive[] = "receiveVstMidiEvent";
        if (canDo(szReceive) == 1)
            _CallHost(audioMasterWantMidi, 0, 1, nullptr, 0.0f);
    }

    intptr_t dispatcher(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                        float arg_fOpt) override
    {
        char* pszText = static_cast<char*>(arg_pPtr);
        switch (arg_nOpcode)
        {
        case effProcessEvents: return arg_pPtr ? processEvents(static_cast<VstEvents*>(arg_pPtr)) : 0;
        case effGetProgramNameIndexed:
            return pszText && getProgramNameIndexed(static_cast<int32_t>(arg_nValue), arg_nIndex, pszText) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effSetBlockSizeAndSampleRate:
            setBlockSize(static_cast<int32_t>(arg_nValue));
            setSampleRate(arg_fOpt);
            return 0;
        case effSetBypass: return setBypass(arg_nValue != 0) ? 1 : 0;
        case effGetEffectName: return pszText && getEffectName(pszText) ? 1 : 0;
        case effGetVendorString: return pszText && getVendorString(pszText) ? 1 : 0;
        case effGetProductString: return pszText && getProductString(pszText) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effCanDo: return pszText ? canDo(pszText) : 0;
        case effIdle: idle(); return 0;
        case effGetVstVersion: return getVstVersion();
        case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
        case effEndSetProgram: return endSetProgram() ? 1 : 0;
        case effShellGetNextPlugin: return pszText ? getNextShellPlugin(pszText) : 0;
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        case effSetProcessPrecision: return setProcessPrecision(static_cast<int32_t>(arg_nValue)) ? 1 : 0;
        case effGetNumMidiInputChannels: return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
        default: return AudioEffect::dispatcher(arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
        }
    }

    // ---- Questions to the host ----
    // Each text buffer holds at least kVstMaxVendorStrLen / kVstMaxProductStrLen bytes.
    bool getHostVendorString(char* arg_pszText)
    {
        return _CallHost(audioMasterGetVendorString, 0, 0, arg_pszText, 0.0f) != 0;
    }
    bool getHostProductString(char* arg_pszText)
    {
        return _CallHost(audioMasterGetProductString, 0, 0, arg_pszText, 0.0f) != 0;
    }
    int32_t getHostVendorVersion()
    {
        return static_cast<int32_t>(_CallHost(audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f));
    }
    // The host's transport; arg_nFilter names the kVst... fields wanted. Null when the host has none.
    VstTimeInfo* getTimeInfo(int32_t arg_nFilter)
    {
        return reinterpret_cast<VstTimeInfo*>(_CallHost(audioMasterGetTime, 0, arg_nFilter, nullptr, 0.0f));
    }
    bool sizeWindow(int32_t arg_nWidth, int32_t arg_nHeight)
    {
        return _CallHost(audioMasterSizeWindow, arg_nWidth, arg_nHeight, nullptr, 0.0f) != 0;
    }
};
