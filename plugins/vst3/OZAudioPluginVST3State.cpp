// The VST 3 host's state chunk and editor window.
#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"
#include "core/text/OZString.h"
#include "plugins/OZPluginLimits.h"
#include "plugins/vst3/OZAudioPluginVST3.h"

#include <cstring>
#include <new>

using namespace Steinberg;

namespace {

const wchar_t* const kSourceState = L"OZAudioPluginVST3::State";

// The lowest byte goes first whatever the machine's own byte order, so a chunk reads the same
// everywhere: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* arg_pTo, uint32_t arg_nValue)
{
    for (int i = 0; i < 4; ++i)
        arg_pTo[i] = static_cast<uint8_t>(arg_nValue >> (8 * i));
}

uint32_t GetU32(const uint8_t* arg_pFrom)
{
    // Each byte is widened to 32 unsigned bits before its shift. Left as a promoted int, a top
    // byte of 0x80 or more would be shifted into the sign bit.
    return static_cast<uint32_t>(arg_pFrom[0]) | (static_cast<uint32_t>(arg_pFrom[1]) << 8) |
           (static_cast<uint32_t>(arg_pFrom[2]) << 16) | (static_cast<uint32_t>(arg_pFrom[3]) << 24);
}

// A plug-in may leave a state call unimplemented, so that answer counts as success and is not
// logged.
bool Accepted(tresult arg_nResult)
{
    return arg_nResult == kResultOk || arg_nResult == kNotImplemented;
}

}   // namespace

// The chunk is the component's size, its bytes, the controller's size, then its bytes. With 100
// and 20 bytes the sizes stand at offsets 0 and 104, the data at 4 and 108, and the whole takes
// 128 bytes. The buffer stays empty when a part of the plug-in is absent, memory runs out or the
// chunk would be too large.
OZSharedBuffer OZAudioPluginVST3::StateGet()
{
    const OZPluginCall call(_sInfo.sName, L"getState");
    if (!_piVst3ProcessorComponent || !_piVst3EditController)
        return OZSharedBuffer();
    // An edit that waits for the next block belongs in the state already.
    _ParamsFlush();
    MemoryStream* pComponent = new (std::nothrow) MemoryStream();
    MemoryStream* pController = new (std::nothrow) MemoryStream();
    OZSharedBuffer sChunk;
    if (pComponent && pController)
    {
        // Both parts and their two sizes make one chunk, which holds no more than a plug-in chunk may.
        const int64 nMost = static_cast<int64>(WINAL::PluginLimits::kMaxChunkBytes - 8);
        // The limit holds for each stream alone, so two large parts can still exceed it together;
        // the sum is checked again below.
        pComponent->setMaxSize(nMost);
        pController->setMaxSize(nMost);
        // A refusal is logged but does not end the save: whatever the stream holds afterwards
        // still goes into the chunk, and the controller is asked all the same.
        tresult nResult = _piVst3ProcessorComponent->getState(pComponent);
        if (!Accepted(nResult))
            _LogFailure(L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'getState' for Component of ",
                        kSourceState, __LINE__, OZLog::kError);
        nResult = _piVst3EditController->getState(pController);
        if (!Accepted(nResult))
            _LogFailure(
                L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'getState' for Controller of ",
                kSourceState, __LINE__, OZLog::kError);
        const uint32_t nA = static_cast<uint32_t>(pComponent->getSize());
        const uint32_t nB = static_cast<uint32_t>(pController->getSize());
        // Added in 64 bits, so two large 32-bit sizes cannot wrap round to a small sum that would
        // pass the check.
        const uint64_t nSize = uint64_t(nA) + nB + 8;
        uint8_t* pData = nullptr;
        if (nSize > WINAL::PluginLimits::kMaxChunkBytes)
            _LogFailure(
                (L"(nSize <= kMaxChunkBytes) -> Invalid chunk of " + OZString::UInt64ToStr(nSize) + L" bytes from ")
                    .c_str(),
                kSourceState, __LINE__, OZLog::kError);
        else
            pData = new (std::nothrow) uint8_t[static_cast<size_t>(nSize)];
        if (pData)
        {
            // A size is written even when its part is empty, because StateSet finds the second
            // size by stepping over the first part.
            PutU32(pData, nA);
            if (nA)
                std::memcpy(pData + 4, pComponent->getData(), nA);
            PutU32(pData + 4 + nA, nB);
            if (nB)
                std::memcpy(pData + 8 + nA, pController->getData(), nB);
            sChunk = OZSharedBuffer(pData, nSize);
        }
    }
    // Either allocation may have failed alone, so each stream is released on its own check, on
    // every path that created it.
    if (pComponent)
        pComponent->release();
    if (pController)
        pController->release();
    return sChunk;
}

// The component's state is applied first, then shown to the controller, and the controller's own
// state comes last. StateGet defines the layout read here; a damaged chunk is rejected before the
// plug-in is touched.
void OZAudioPluginVST3::StateSet(const OZSharedBuffer& arg_rsState)
{
    const OZPluginCall call(_sInfo.sName, L"setState");
    if (arg_rsState.IsEmpty() || !_piVst3ProcessorComponent || !_piVst3EditController)
        return;
    // The chunk comes from a file: both sizes must lie inside it before anything is read.
    const uint64_t nSize = arg_rsState.Size();
    uint8_t* pData = arg_rsState.Data();
    // The sizes are held in 64 bits so that the sums below cannot wrap. In a chunk of 128 bytes nA
    // = 100 passes, since 108 <= 128, and nB is read at 104. With nA = 200 the second size would
    // lie outside, so it is not read and the test below rejects the chunk.
    const uint64_t nA = nSize >= 8 ? GetU32(pData) : 0;
    const uint64_t nB = nSize >= 8 && 4 + nA + 4 <= nSize ? GetU32(pData + 4 + nA) : 0;
    if (nSize < 8 || 4 + nA + 4 > nSize || 8 + nA + nB > nSize)
    {
        _LogFailure(L"(nSize >= 8) && (4 + nA + 4 <= nSize) && (8 + nA + nB <= nSize) -> Damaged state chunk for ",
                    kSourceState, __LINE__, OZLog::kError);
        return;
    }
    // An empty component part skips both calls, so the controller receives no component state
    // either.
    if (nA)
    {
        MemoryStream* pStream = new (std::nothrow) MemoryStream(pData + 4, static_cast<int64>(nA));
        if (pStream)
        {
            tresult nResult = _piVst3ProcessorComponent->setState(pStream);
            if (!Accepted(nResult))
                _LogFailure(L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setState' for Component "
                            L"of ",
                            kSourceState, __LINE__, OZLog::kError);
            // The component's read has moved the position; without this the controller would start
            // where the component stopped instead of at the first byte.
            pStream->seek(0, IBStream::kIBSeekSet, nullptr);
            nResult = _piVst3EditController->setComponentState(pStream);
            if (!Accepted(nResult))
                _LogFailure(L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setComponentState' for "
                            L"Controller of ",
                            kSourceState, __LINE__, OZLog::kError);
            pStream->release();
        }
    }
    if (nB)
    {
        // The 8 skips both size fields and nA the component's bytes.
        MemoryStream* pStream = new (std::nothrow) MemoryStream(pData + 8 + nA, static_cast<int64>(nB));
        if (pStream)
        {
            const tresult nResult = _piVst3EditController->setState(pStream);
            if (!Accepted(nResult))
                _LogFailure(
                    L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setState' for Controller "
                    L"of ",
                    kSourceState, __LINE__, OZLog::kError);
            pStream->release();
        }
    }
    // The state's values replace the ones shown and any edit still waiting for the processor.
    _ValuesReread(false);
}

bool OZAudioPluginVST3::_EditorWindowCreate(HWND arg_hwndParent)
{
    return _sEditor.Create(arg_hwndParent, _sInfo.sName);
}

// The answer tells whether a window exists, not whether the view was attached to it.
uint32_t OZAudioPluginVST3::PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent)
{
    const OZPluginCall call(_sInfo.sName, L"attached");
    // An existing window is only shown again: the view is not attached a second time and
    // arg_rsPosition is not used.
    if (_sEditor.Handle())
        _sEditor.ShowAgain();
    else if (_piVst3EditorView && _EditorWindowCreate(arg_hwndParent))
    {
        // The view needs a parent handle, so the window is created before this call. It is shown
        // even if attaching fails, but then _bViewAttached is not set here.
        if (_piVst3EditorView->attached(_sEditor.Handle(), kPlatformTypeHWND) == kResultOk)
            _bViewAttached = 1;
        // Starts as an empty rectangle, so a view that fills in nothing gives a size of 0 by 0
        // rather than stray values.
        ViewRect sRect{};
        _piVst3EditorView->getSize(&sRect);
        _sEditor.Show(arg_rsPosition, sRect.getWidth(), sRect.getHeight());
    }
    return _sEditor.Handle() ? 1 : 0;
}

WINAL::IAudioPlugin::PANEL OZAudioPluginVST3::PanelGet()
{
    return _sEditor.Panel(_sInfo.bPanel);
}

// The frame offers no interface through this call, not even FUnknown; the result is cleared so the
// plug-in never keeps a stale pointer.
tresult OZAudioPluginVST3::OZPlugFrame::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

tresult OZAudioPluginVST3::OZPlugFrame::resizeView(IPlugView*, ViewRect* arg_psNewSize)
{
    if (!arg_psNewSize)
        return kInvalidArgument;
    // Only the extent counts, not the place: a rectangle from 10 to 410 across asks for a width of
    // 400.
    _pHost->_sEditor.Resize(arg_psNewSize->getWidth(), arg_psNewSize->getHeight());
    return kResultOk;
}
