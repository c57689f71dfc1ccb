#include "plugins/vst2/OZVst2Host.h"

#include "core/log/OZLog.h"

#include <windows.h>

namespace {

constexpr int32_t kOpcodeCount = 50;

// Per opcode: the handler's name and whether its default logs only once per process.
struct HANDLERINFO
{
    const wchar_t* pszName = nullptr;
    uint32_t bOnce = 0;
};

struct HANDLERTABLE
{
    HANDLERINFO asInfo[kOpcodeCount];
    HANDLERTABLE()
    {
#define OZ_VST2_TABLE_ENTRY(nOpcode, Name, bLogOnce) asInfo[nOpcode] = HANDLERINFO{L"" #Name, bLogOnce};
        OZ_VST2_HANDLERS(OZ_VST2_TABLE_ENTRY)
#undef OZ_VST2_TABLE_ENTRY
    }
};

const HANDLERTABLE s_sHandlers;

// The logged-already flags of the defaults that log once: 1 until their line was written.
std::atomic<uint32_t> s_abPending[kOpcodeCount] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// Serves the calls that reach no host: the default handlers answer them.
OZVst2Host s_sDefaultHost;

// Per thread: the host whose process call runs on it, null elsewhere. A thread-local slot of the
// system's own, which neither allocates nor locks when the audio thread reads or writes it.
const DWORD s_nProcessSlot = TlsAlloc();

// Per thread: the host whose entry call runs on it. Another thread (a closed plug-in's timer, say)
// never sees a load under way elsewhere.
const DWORD s_nLoadingSlot = TlsAlloc();

void LoadingSet(OZVst2Host* arg_pHost)
{
    if (s_nLoadingSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(s_nLoadingSlot, arg_pHost);
}

}   // namespace

OZVst2Host::~OZVst2Host()
{
    if (Loading() == this)
        LoadingSet(nullptr);
}

OZVst2Host* OZVst2Host::Loading()
{
    return s_nLoadingSlot != TLS_OUT_OF_INDEXES ? static_cast<OZVst2Host*>(TlsGetValue(s_nLoadingSlot)) : nullptr;
}

AEffect* OZVst2Host::_CallEntry(VstPluginMainProc arg_pfnEntry)
{
    OZVst2Host* pOuter = Loading();
    LoadingSet(this);
    AEffect* psEffect = arg_pfnEntry(&OZVst2Host::AudioMasterCallback);
    LoadingSet(pOuter);
    // Only a real effect record is bound: anything else is not written to.
    if (psEffect && psEffect->magic == kEffectMagic)
        psEffect->resvd1 = reinterpret_cast<intptr_t>(this);
    return psEffect;
}

intptr_t OZVst2Host::AudioMasterCallback(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex,
                                         intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt)
{
    OZVst2Host* pHost = Loading();
    if (arg_psEffect)
    {
        // An unbound effect calling from inside the entry call on the loading thread is the one being
        // loaded; a closed one stays closed.
        if (!arg_psEffect->resvd1 && pHost)
            arg_psEffect->resvd1 = reinterpret_cast<intptr_t>(pHost);
        pHost = arg_psEffect->resvd1 == kClosedEffect ? nullptr : reinterpret_cast<OZVst2Host*>(arg_psEffect->resvd1);
    }
    if (!pHost)
        pHost = &s_sDefaultHost;
    return pHost->_Route(arg_psEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
}

intptr_t OZVst2Host::_Route(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue,
                            void* arg_pPtr, float arg_fOpt)
{
    switch (static_cast<uint32_t>(arg_nOpcode))
    {
#define OZ_VST2_CASE(nOpcode, Name, bOnce)                                                                             \
    case nOpcode: return _AudioMaster##Name(arg_psEffect, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
        OZ_VST2_HANDLERS(OZ_VST2_CASE)
#undef OZ_VST2_CASE
    case audioMasterGetLanguage: return 1;   // English
    default: return 0;                       // 5 and everything above 49: no handler, no log
    }
}

OZVst2Host::OZProcessScope::OZProcessScope(OZVst2Host* arg_pHost)
    : _pOuter(s_nProcessSlot != TLS_OUT_OF_INDEXES ? TlsGetValue(s_nProcessSlot) : nullptr)
{
    if (s_nProcessSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(s_nProcessSlot, arg_pHost);
}

OZVst2Host::OZProcessScope::~OZProcessScope()
{
    if (s_nProcessSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(s_nProcessSlot, _pOuter);
}

bool OZVst2Host::_OnAudioThread() const
{
    return s_nProcessSlot != TLS_OUT_OF_INDEXES && TlsGetValue(s_nProcessSlot) != nullptr;
}

bool OZVst2Host::_ClaimOnce(std::atomic<uint32_t>& arg_rbPending) const
{
    if (_OnAudioThread() || !arg_rbPending.load(std::memory_order_relaxed))
        return false;
    return arg_rbPending.exchange(0, std::memory_order_relaxed) != 0;
}

intptr_t OZVst2Host::_NotImplemented(int32_t arg_nOpcode)
{
    if (arg_nOpcode < 0 || arg_nOpcode >= kOpcodeCount || !s_sHandlers.asInfo[arg_nOpcode].pszName)
        return 0;
    const HANDLERINFO& rsInfo = s_sHandlers.asInfo[arg_nOpcode];
    if (rsInfo.bOnce ? !_ClaimOnce(s_abPending[arg_nOpcode]) : _OnAudioThread())
        return 0;
    // A plug-in may ask these on every block or idle call: its first question is enough.
    const uint64_t nBit = uint64_t(1) << arg_nOpcode;
    if (!rsInfo.bOnce && (_nLoggedOpcodes.fetch_or(nBit, std::memory_order_relaxed) & nBit))
        return 0;
    const OZStrW sName = rsInfo.pszName;
    OZLog::Write(0, L"Not Implemented: VST2: _AudioMaster" + sName + L"()", L"OZVst2Host::_AudioMaster" + sName,
                 __LINE__, OZLog::kPlain);
    return 0;
}

#define OZ_VST2_DEFINE(nOpcode, Name, bOnce)                                                                           \
    intptr_t OZVst2Host::_AudioMaster##Name(AEffect*, int32_t, intptr_t, void*, float)                                 \
    {                                                                                                                  \
        return _NotImplemented(nOpcode);                                                                               \
    }
OZ_VST2_HANDLERS(OZ_VST2_DEFINE)
#undef OZ_VST2_DEFINE
