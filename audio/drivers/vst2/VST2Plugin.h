#pragma once
// The program as a VST 2 effect: 64 inputs and 64 outputs, unique id 'Nmqd'. Opening the effect
// starts the whole application (splash, windows, product, message loop) on a thread of its own
// through CreateProduct; the host's process call hands the first two inputs to the product's audio
// callback on the host's audio thread and the first two outputs back.
//
// Threads: the host's dispatcher thread (open, close, names), the host's audio thread
// (processReplacing) and the front end's own application thread (OnThread, then the application).
// The audio thread never waits: it honours the built-in layer's lock like a driver layer, calls the
// product only once the product exists, and passes silence otherwise.
#include "audio/OZAudioBlock.h"
#include "audio/OZWinALVST2.h"

#include "vst2/AudioEffectX.h"

#include <atomic>
#include <cstdint>

class OZProduct;

/** The application's entry (exported by name by the program and by the plug-in module): runs the
    application on the calling thread and, with a non-null out-pointer, stores the product there once
    it is built, before the message loop; returns after the loop has ended and the product is gone. */
typedef void (*PFNCREATEPRODUCT)(OZProduct** arg_ppProduct);

class VST2Plugin : public AudioEffectX
{
public:
    static constexpr int32_t kChannels = 64;
    static constexpr int32_t kUniqueId = VstFourCC('N', 'm', 'q', 'd');
    static constexpr int32_t kVendorVersion = 1360;
    static constexpr uint32_t kBlockChannels = 32;   // channels of the front end's own block vectors
    static constexpr uint32_t kCloseWaitMs = 5000;   // how long close waits for the application
    // The property of the application's window that close asks to close (the application then asks
    // nothing: it keeps a project with changes for the next start). The application marks the window
    // once it can be closed that way; until then it watches the host link's close request
    // (OZWinALVST2::CloseAsked).
    static constexpr const wchar_t* kCloseProperty = L"Norvane.CloseOnEffClose";

    /** The module entry (VSTPluginMain, also exported as main): asks the host for its VST version and
        answers the new effect's record, or null for a host that answers 0 or when memory runs out. */
    static AEffect* Main(audioMasterCallback arg_fnHost);

    explicit VST2Plugin(audioMasterCallback arg_fnHost);
    ~VST2Plugin() override;

    // ---- Host requests ----
    void open() override;
    /** Ends the application started by open (asking it through the host link, and closing each
        window marked with kCloseProperty, whatever the application shows) and waits until it has let
        the host go (what it keeps is kept; HOSTLINK::bLetGo) or its thread has ended, at most
        kCloseWaitMs: a host must not hang in its close. The rest of the application's end runs on
        alone, and so does an application that does not answer in time (logged); its thread keeps
        this module loaded until it has left it. */
    void close() override;
    /** The host's rate becomes the engine's on the application's thread, with the rate event, as a
        driver's rate change does; until then process calls pass silence. Any layer made later starts
        at it. */
    void setSampleRate(float arg_fSampleRate) override;
    /** Processing stops: the product no longer waits for blocks (a state saved goes without one). */
    void suspend() override;
    /** Processing goes on: the host's rate is asked for, in case it changed while processing was off. */
    void resume() override;
    bool getEffectName(char* arg_pszName) override;
    bool getVendorString(char* arg_pszText) override;
    bool getProductString(char* arg_pszText) override;
    int32_t getVendorVersion() override { return kVendorVersion; }

    /** [audio thread] Host blocks longer than the blocks are processed in slices of at most
        WINAL::kMaxBlockSize frames. Every host output is written: the first two from the product,
        the others with silence. The product works on the host's first two inputs and outputs without a
        copy where they are aligned as the blocks are and share no memory (an output that is an input,
        or one buffer for both outputs, goes through the blocks); an input pointer that is null is heard
        as silence. */
    void processReplacing(float** arg_ppfInputs, float** arg_ppfOutputs, int32_t arg_nFrames) override;

    /** For tests: the limit of close's wait, in milliseconds (0: kCloseWaitMs again). */
    static void CloseWaitSet(uint32_t arg_nMilliseconds);
    /** For tests: the application threads of this module that have not left it yet (a close returns
        before its application has ended). */
    static uint32_t RunningApplications();

private:
    class OZRun;
    static unsigned long __stdcall _ThreadProc(void* arg_pRun);

    void _ProcessSlice(float** arg_ppfInputs, float** arg_ppfOutputs, uint32_t arg_nOffset,
                       uint32_t arg_nFrames) noexcept;
    static void _Silence(float** arg_ppfOutputs, int32_t arg_nFirst, uint32_t arg_nOffset,
                         uint32_t arg_nFrames) noexcept;
    void _StopApplication();

    WINAL::OZAudioBlocks _vInputs;
    WINAL::OZAudioBlocks _vOutputs;
    OZRun* _pRun;                      // one reference; the application's thread holds another while it runs
    void* _hThread = nullptr;          // the application's thread, until close
    std::atomic<uint32_t> _bOpen{0};   // the blocks exist
};
