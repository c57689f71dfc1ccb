/*
 * Turns calls on a device and its surfaces into FAKECALL entries in the device's vCalls, so a test
 * can read back what was drawn, where and in which order. Surfaces keep a plain pointer to the
 * device and log through its Record, so the device must be alive whenever one of them is drawn on.
 * The surface server shares one surface per name and notes lookups in its own vsQueries, not in
 * vCalls, while the device's Create functions make a new surface on each successful call. What
 * anValues holds depends on the operation named in sOp.
 */
#include "support/OZFakeWinGL.h"

#include "gui/OZText.h"

namespace GuiTest {

namespace {

OZStrW SizedName(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return L"sized " + std::to_wstring(arg_nWidth) + L"x" + std::to_wstring(arg_nHeight);
}

WINGL::QUAD QuadOf(const WINGL::RECT6& arg_rRect)
{
    return WINGL::QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height);
}

// A counted new object held by the returned pointer only.
template <class T, class... A> OZAutoInterface<T> MakeCounted(A&&... arg_args)
{
    T* pObject = new T(std::forward<A>(arg_args)...);
    OZAutoInterface<T> piObject(pObject);
    // The pointer object holds its own reference by now, so this gives up the one from creation
    // and leaves the count at 1. Releasing before the pointer took hold would destroy the object.
    pObject->Release();
    return piObject;
}

}   // namespace

// ------------------------------------------------------------------ surface

OZFakeSurface::OZFakeSurface(OZFakeWinGL* arg_pOwner, const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight)
    : _pOwner(arg_pOwner), _sName(arg_sName), _nWidth(arg_nWidth), _nHeight(arg_nHeight)
{
}

void OZFakeSurface::_Record(const char* arg_pszOp, const WINGL::QUAD& arg_rQuad, const WINGL::MATERIAL* arg_pMaterial)
{
    FAKECALL& rCall = _pOwner->Record(arg_pszOp);
    rCall.sSurface = _sName;
    rCall.oQuad = arg_rQuad;
    rCall.fOpacity = arg_pMaterial ? arg_pMaterial->GetOpacity() : 1.0f;
}

void OZFakeSurface::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t)
{
    // A negative size becomes 0, since GetWidth and GetHeight cast to unsigned: -1 would read back
    // as 4294967295. The log gets the clamped size.
    _nWidth = arg_nWidth < 0 ? 0 : arg_nWidth;
    _nHeight = arg_nHeight < 0 ? 0 : arg_nHeight;
    FAKECALL& rCall = _pOwner->Record("Resize");
    rCall.sSurface = _sName;
    rCall.anValues[0] = _nWidth;
    rCall.anValues[1] = _nHeight;
}

void OZFakeSurface::Clear()
{
    _pOwner->Record("SurfaceClear").sSurface = _sName;
}

void OZFakeSurface::Draw(const WINGL::QUAD& arg_rQuad, const WINGL::MATERIAL* arg_pMaterial)
{
    _Record("Draw", arg_rQuad, arg_pMaterial);
}

void OZFakeSurface::DrawRect(const WINGL::QUAD& arg_rDestination, const WINGL::QUAD& arg_rSource,
                             const WINGL::MATERIAL* arg_pMaterial)
{
    _Record("DrawRect", arg_rDestination, arg_pMaterial);
    // _Record returns nothing, so its entry is fetched as the last one in the log; no other call
    // may be recorded in between.
    FAKECALL& rCall = _pOwner->vCalls.back();
    rCall.anValues[0] = arg_rSource.topLeft.x;
    rCall.anValues[1] = arg_rSource.topLeft.y;
    rCall.anValues[2] = arg_rSource.width;
    rCall.anValues[3] = arg_rSource.height;
}

void OZFakeSurface::DrawAt(int32_t arg_nX, int32_t arg_nY, const WINGL::MATERIAL* arg_pMaterial)
{
    // The quad takes the surface's current size, so an earlier Resize shows in it.
    _Record("DrawAt", WINGL::QUAD::FromRect(arg_nX, arg_nY, _nWidth, _nHeight), arg_pMaterial);
}

void OZFakeSurface::DrawPattern(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                                const WINGL::MATERIAL* arg_pMaterial)
{
    _Record("DrawPattern", WINGL::QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight), arg_pMaterial);
}

void OZFakeSurface::DrawText(OZText& arg_rText)
{
    FAKECALL& rCall = _pOwner->Record("DrawText");
    // Here sSurface carries the drawn text, not the surface's name, so a test can look for a
    // caption in the log.
    rCall.sSurface = arg_rText._sText;
    rCall.oQuad = WINGL::QUAD::FromRect(arg_rText._rcText.left, arg_rText._rcText.top, arg_rText._rcText.width,
                                        arg_rText._rcText.height);
    // Colours are kept as signed values: 0xFF000000 is stored as -16777216, so cast back to
    // uint32_t before comparing.
    rCall.anValues[0] = static_cast<int32_t>(arg_rText._nColor);
    rCall.anValues[1] = static_cast<int32_t>(arg_rText._nFormat);
}

void OZFakeSurface::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t*, uint32_t arg_nMode)
{
    FAKECALL& rCall = _pOwner->Record("DrawLines");
    // A point is two floats and afPoints holds two points: a count of 1 copies 2 floats, a count
    // of 5 stops at 4. Null points leave zeros, though the count is still logged.
    for (uint32_t i = 0; arg_pfPoints && i < 4 && i < 2 * arg_nCount; ++i)
        rCall.afPoints[i] = arg_pfPoints[i];
    rCall.sSurface = _sName;
    rCall.anValues[0] = static_cast<int32_t>(arg_nCount);
    rCall.anValues[1] = static_cast<int32_t>(arg_nMode);
}

void OZFakeSurface::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                             const uint32_t* arg_pnColor)
{
    FAKECALL& rCall = _pOwner->Record("FillRect");
    rCall.sSurface = _sName;
    rCall.oQuad = WINGL::QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
    // A null colour is logged as 0 and can't be told from a colour whose value is 0.
    rCall.anValues[0] = arg_pnColor ? static_cast<int32_t>(*arg_pnColor) : 0;
}

void OZFakeSurface::SetFrame(uint32_t arg_nIndex)
{
    // An index past the end selects the last frame: with 4 frames, 7 gives 3. With no frames it
    // stays 0, as 0 - 1 would wrap around.
    _nFrame = arg_nIndex < _nFrameCount ? arg_nIndex : (_nFrameCount ? _nFrameCount - 1 : 0);
}

void OZFakeSurface::BeginRender(uint32_t, uint32_t)
{
    _pOwner->Record("BeginRender").sSurface = _sName;
}

void OZFakeSurface::EndRender()
{
    _pOwner->Record("EndRender").sSurface = _sName;
}

// ------------------------------------------------------------------ surface server

OZAutoInterface<WINGL::ISurface> OZFakeSurfaceServer::Query(const OZStrW& arg_sName, int32_t arg_nWidth,
                                                            int32_t arg_nHeight)
{
    // Noted before any check, so empty, missing and repeated names appear here too.
    vsQueries.push_back(arg_sName);
    if (arg_sName.empty())
        return nullptr;
    // Checked ahead of the images, so a name marked missing gives nothing even if its surface was
    // made earlier.
    for (const OZStrW& sMissing : _vsMissing)
    {
        if (sMissing == arg_sName)
            return nullptr;
    }
    for (IMAGE& rImage : _vImages)
    {
        if (rImage.sName != arg_sName)
            continue;
        // Only the first query sets the size; later ones get the same surface whatever size they
        // ask for. A negative width or height takes the natural one: for an image set to 200 x 50,
        // a query with -1 and 20 makes 200 x 20.
        if (!rImage.piSurface)
            rImage.piSurface =
                MakeCounted<OZFakeSurface>(_pOwner, arg_sName, arg_nWidth < 0 ? rImage.nWidth : arg_nWidth,
                                           arg_nHeight < 0 ? rImage.nHeight : arg_nHeight);
        return rImage.piSurface;
    }
    IMAGE image{arg_sName, 16, 16, nullptr};
    image.piSurface = MakeCounted<OZFakeSurface>(_pOwner, arg_sName, arg_nWidth < 0 ? 16 : arg_nWidth,
                                                 arg_nHeight < 0 ? 16 : arg_nHeight);
    _vImages.push_back(image);
    return image.piSurface;
}

void OZFakeSurfaceServer::SetImageSize(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight)
{
    // Adds an entry without a surface, which Query fills in. It must come before the name's first
    // query, because the first entry with that name is the one used.
    _vImages.push_back(IMAGE{arg_sName, arg_nWidth, arg_nHeight, nullptr});
}

// ------------------------------------------------------------------ device

OZFakeWinGL::OZFakeWinGL() : _piServer(MakeCounted<OZFakeSurfaceServer>(this))
{
}

OZFakeWinGL::~OZFakeWinGL() = default;

// The reference is good only until the next Record, whose push_back may move the entries. Fill in
// the entry before logging anything else.
FAKECALL& OZFakeWinGL::Record(const char* arg_pszOp)
{
    vCalls.push_back(FAKECALL());
    vCalls.back().sOp = arg_pszOp;
    return vCalls.back();
}

std::vector<FAKECALL> OZFakeWinGL::CallsOf(const char* arg_pszOp) const
{
    std::vector<FAKECALL> vFound;
    for (const FAKECALL& rCall : vCalls)
    {
        if (rCall.sOp == arg_pszOp)
            vFound.push_back(rCall);
    }
    return vFound;
}

void OZFakeWinGL::SetClip(const WINGL::RECT6& arg_rRect, uint32_t arg_bPush)
{
    Record("SetClip").oQuad = QuadOf(arg_rRect);
    // Only a pushing call deepens the stack, so only that one needs a matching PopClip.
    nClipDepth += arg_bPush ? 1 : 0;
}

void OZFakeWinGL::SetClip2(const WINGL::RECT6& arg_rRect, uint32_t arg_bPush)
{
    Record("SetClip2").oQuad = QuadOf(arg_rRect);
    nClipDepth += arg_bPush ? 1 : 0;
}

void OZFakeWinGL::PushClip()
{
    Record("PushClip");
    ++nClipDepth;
}

void OZFakeWinGL::PopClip()
{
    Record("PopClip");
    // Not held at 0: a negative depth shows more pops than pushes.
    --nClipDepth;
}

void OZFakeWinGL::ClearRect(const WINGL::RECT6& arg_rRect)
{
    Record("ClearRect").oQuad = QuadOf(arg_rRect);
}

void OZFakeWinGL::UnlockParts(const WINGL::RECT6* arg_prcParts, uint32_t arg_nCount)
{
    for (uint32_t i = 0; i < arg_nCount; ++i)
        Record("UnlockParts").oQuad = QuadOf(arg_prcParts[i]);
}

void OZFakeWinGL::FillRect(const WINGL::RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    // Named apart from a surface's "FillRect", as both go into the same log.
    FAKECALL& rCall = Record("DeviceFillRect");
    rCall.oQuad = QuadOf(arg_rRect);
    rCall.anValues[0] = arg_pnColor ? static_cast<int32_t>(*arg_pnColor) : 0;
}

OZAutoInterface<WINGL::ISurface> OZFakeWinGL::CreateSurface(const OZStrW& arg_sPath, int32_t arg_nWidth,
                                                            int32_t arg_nHeight)
{
    Record("CreateSurface").sSurface = arg_sPath;
    return MakeCounted<OZFakeSurface>(this, arg_sPath, arg_nWidth < 0 ? 16 : arg_nWidth,
                                      arg_nHeight < 0 ? 16 : arg_nHeight);
}

OZAutoInterface<WINGL::ISurface> OZFakeWinGL::CreateSurfaceSized(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    FAKECALL& rCall = Record("CreateSurfaceSized");
    rCall.anValues[0] = static_cast<int32_t>(arg_nWidth);
    rCall.anValues[1] = static_cast<int32_t>(arg_nHeight);
    // Tested after recording, so a refused request still shows in the log with its size.
    if (bRefuseSurfaces)
        return nullptr;
    return MakeCounted<OZFakeSurface>(this, SizedName(arg_nWidth, arg_nHeight), static_cast<int32_t>(arg_nWidth),
                                      static_cast<int32_t>(arg_nHeight));
}

OZAutoInterface<WINGL::ISurface> OZFakeWinGL::CreateSurfaceEmpty()
{
    Record("CreateSurfaceEmpty");
    return MakeCounted<OZFakeSurface>(this, SizedName(0, 0), 0, 0);
}

OZAutoInterface<OZFakeWinGL> MakeFakeWinGL()
{
    return MakeCounted<OZFakeWinGL>();
}

}   // namespace GuiTest
