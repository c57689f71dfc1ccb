// The VST 2 effect base classes as a host sees them: the AEffect record, the dispatcher's routing to
// the virtual requests, the process thunks, effClose deleting the object, and the host questions.
#include "vst2/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the fake host was asked, in order of arrival, and the version it claims to have.
struct HostLog
{
    std::vector<int32_t> vnOpcodes;
    intptr_t nVersion = kVstVersion;
};
// The callback has no parameter for user data, so it finds the current test's log here. It is
// valid only between SetUp and the end of TearDown.
HostLog* g_psHost = nullptr;

intptr_t TestHost(AEffect*, int32_t arg_nOpcode, int32_t, intptr_t, void* arg_pPtr, float)
{
    // Logged before the answer is chosen, so requests that fall to the default and get 0, such as
    // audioMasterWantMidi, are recorded too.
    g_psHost->vnOpcodes.push_back(arg_nOpcode);
    switch (arg_nOpcode)
    {
    case audioMasterVersion: return g_psHost->nVersion;
    case audioMasterGetVendorString: std::strcpy(static_cast<char*>(arg_pPtr), "Host Vendor"); return 1;
    case audioMasterGetProductString: std::strcpy(static_cast<char*>(arg_pPtr), "Host Product"); return 1;
    case audioMasterGetVendorVersion: return 77;
    default: return 0;
    }
}

// A small effect with an answer for some requests and none for others, so that both the routing to
// overrides and the base class's defaults can be seen.
class TestEffect : public AudioEffectX
{
public:
    TestEffect(audioMasterCallback arg_fnHost, bool* arg_pbDeleted)
        : AudioEffectX(arg_fnHost, 3, 5), _pbDeleted(arg_pbDeleted)
    {
        // Programs, parameters, inputs and outputs are 3, 5, 4 and 6: all different, so a mixed-up
        // field in the record would show.
        setNumInputs(4);
        setNumOutputs(6);
        setUniqueID(VstFourCC('T', 'e', 's', 't'));
        canProcessReplacing();
    }
    // The flag belongs to the fixture and outlives the effect, so it can still be read after the
    // object has deleted itself.
    ~TestEffect() override { *_pbDeleted = true; }

    void open() override { ++nOpens; }
    void close() override { ++nCloses; }
    void processReplacing(float** arg_ppfIn, float** arg_ppfOut, int32_t arg_nFrames) override
    {
        // Touches channel 0 only, which is why a test may pass arrays of one channel although the
        // effect declares 4 inputs and 6 outputs.
        for (int32_t i = 0; i < arg_nFrames; ++i)
            arg_ppfOut[0][i] = arg_ppfIn[0][i] * 2.0f;
    }
    bool getEffectName(char* arg_pszName) override
    {
        std::strcpy(arg_pszName, "Tester");
        return true;
    }
    int32_t canDo(char* arg_pszText) override
    {
        // nMidi lets a test switch the answer about MIDI at run time; any other capability gets 0.
        return std::strcmp(arg_pszText, "receiveVstMidiEvent") == 0 ? nMidi : 0;
    }
    int32_t getVendorVersion() override { return 42; }

    int nOpens = 0;
    int nCloses = 0;
    int32_t nMidi = 0;

private:
    bool* _pbDeleted;
};

class Vst2EffectBase : public ::testing::Test
{
protected:
    void SetUp() override { g_psHost = &sHost; }
    void TearDown() override
    {
        // After effClose the object is already gone, and a second delete would be undefined
        // behaviour.
        if (!bDeleted)
            delete pEffect;
        // Cleared after the delete, so a host call made during destruction would still find the
        // log.
        g_psHost = nullptr;
    }
    intptr_t Dispatch(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0, void* arg_pPtr = nullptr,
                      float arg_fOpt = 0.0f)
    {
        // Calls through the record's function pointer, as a host does, rather than calling the C++
        // object directly.
        AEffect* psEffect = pEffect->getAeffect();
        return psEffect->dispatcher(psEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
    }

    HostLog sHost;
    bool bDeleted = false;
    // Created with the fixture, before SetUp sets g_psHost, so the effect's constructor must not
    // call the host: TestHost would dereference null.
    TestEffect* pEffect = new TestEffect(&TestHost, &bDeleted);
};

TEST_F(Vst2EffectBase, RecordCarriesTheEffectsConfiguration)
{
    const AEffect* psEffect = pEffect->getAeffect();
    EXPECT_EQ(psEffect->magic, VstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(psEffect->uniqueID, 0x54657374);   // 'T' in the most significant byte
    EXPECT_EQ(psEffect->numPrograms, 3);
    EXPECT_EQ(psEffect->numParams, 5);
    EXPECT_EQ(psEffect->numInputs, 4);
    EXPECT_EQ(psEffect->numOutputs, 6);
    EXPECT_EQ(psEffect->flags, effFlagsCanReplacing);
    EXPECT_EQ(psEffect->ioRatio, 1.0f);
    EXPECT_EQ(psEffect->version, 1);
    EXPECT_EQ(psEffect->object, static_cast<AudioEffect*>(pEffect));
    EXPECT_NE(psEffect->processReplacing, nullptr);
    // The pointer is set although the flags above hold only effFlagsCanReplacing, so support has
    // to be read from the flags, not from the pointer.
    EXPECT_NE(psEffect->processDoubleReplacing, nullptr);
    EXPECT_NE(psEffect->setParameter, nullptr);
    EXPECT_NE(psEffect->getParameter, nullptr);
}

TEST_F(Vst2EffectBase, DispatcherAnswersWithOverridesAndDefaults)
{
    char szText[kVstMaxVendorStrLen] = {};
    EXPECT_EQ(Dispatch(effGetEffectName, 0, 0, szText), 1);
    EXPECT_STREQ(szText, "Tester");
    EXPECT_EQ(Dispatch(effGetVendorString, 0, 0, szText), 0);   // not overridden: no answer
    EXPECT_EQ(Dispatch(effGetVendorVersion), 42);
    EXPECT_EQ(Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(Dispatch(effGetPlugCategory), kPlugCategUnknown);
    char szCap[] = "sendVstEvents";
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, szCap), 0);
    EXPECT_EQ(Dispatch(effGetEffectName), 0);   // a null buffer is never written

    Dispatch(effOpen);
    EXPECT_EQ(pEffect->nOpens, 1);
    // The rate travels in the float argument and the block size in the value argument; the
    // combined request further down uses both at once.
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(effSetBlockSize, 0, 512);
    EXPECT_EQ(pEffect->getSampleRate(), 48000.0f);
    EXPECT_EQ(pEffect->getBlockSize(), 512);
    Dispatch(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f);
    EXPECT_EQ(pEffect->getSampleRate(), 96000.0f);
    EXPECT_EQ(pEffect->getBlockSize(), 256);

    Dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(Dispatch(effGetProgram), 2);
    // With 3 programs the valid numbers are 0 to 2, so the earlier choice of 2 must stand.
    Dispatch(effSetProgram, 0, 3);   // beyond the program count: ignored
    EXPECT_EQ(Dispatch(effGetProgram), 2);
}

TEST_F(Vst2EffectBase, ResumeAsksForMidiOnlyWhenTheEffectTakesIt)
{
    // nMidi is still 0 here, so switching on must not call the host at all; the empty log proves
    // that for every opcode.
    Dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(sHost.vnOpcodes.empty());
    pEffect->nMidi = 1;
    Dispatch(effMainsChanged, 0, 1);
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(sHost.vnOpcodes.size(), 1u);
    EXPECT_EQ(sHost.vnOpcodes[0], audioMasterWantMidi);
}

TEST_F(Vst2EffectBase, ProcessThunkReachesTheEffect)
{
    float afIn[4] = {1, 2, 3, 4};
    float afOut[4] = {};
    float* ppfIn[1] = {afIn};
    float* ppfOut[1] = {afOut};
    AEffect* psEffect = pEffect->getAeffect();
    psEffect->processReplacing(psEffect, ppfIn, ppfOut, 4);
    // The last frame is checked because it shows that the whole block was processed: 4 * 2 = 8.
    EXPECT_EQ(afOut[3], 8.0f);
}

TEST_F(Vst2EffectBase, CloseCallsCloseThenDeletesTheObject)
{
    // From here on pEffect dangles, so only bDeleted, which lives in the fixture, may be read.
    EXPECT_EQ(Dispatch(effClose), 1);
    EXPECT_TRUE(bDeleted);
}

TEST_F(Vst2EffectBase, HostQuestionsGoThroughTheCallback)
{
    char szText[kVstMaxProductStrLen] = {};
    EXPECT_TRUE(pEffect->getHostProductString(szText));
    EXPECT_STREQ(szText, "Host Product");
    EXPECT_TRUE(pEffect->getHostVendorString(szText));
    EXPECT_STREQ(szText, "Host Vendor");
    EXPECT_EQ(pEffect->getHostVendorVersion(), 77);
    EXPECT_EQ(pEffect->getMasterVersion(), 2400);
    // The second answer differs from the first, which shows that the version is asked for again on
    // each call and that 0 is passed on unchanged.
    sHost.nVersion = 0;
    EXPECT_EQ(pEffect->getMasterVersion(), 0);
}

}   // namespace
