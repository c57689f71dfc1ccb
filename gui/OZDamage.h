#pragma once
// The parts of a surface that the next frame must draw again: a short list of rectangles that
// merges what overlaps, plus an "everything" mark. A frame that draws only these parts keeps the
// rest of the surface as the last frame left it.
//
// The paint limit is the part of the current render target that the frame under way draws: the
// forms and controls cut every clip rectangle they set to it (clips replace each other on a
// target), and controls far from it skip their own drawing. UI thread.
#include "WinGL/IWinGL.h"
#include "core/objects/OZGeometry.h"

#include <cstddef>
#include <cstdint>

class OZDamage
{
public:
    // More parts than this are merged: every part costs one pass over the tree.
    static constexpr size_t kMaxParts = 12;

    // Adds a part (empty rectangles add nothing); a part that overlaps, touches or lies close to
    // another (one part holding both covers at most a few thousand pixels more) merges with it, and
    // when the list is full the new part merges with the one it grows least.
    void Add(const OZRect& arg_rRect);
    // The whole surface must be drawn.
    void SetAll() { _bAll = 1; }
    void Clear()
    {
        _nCount = 0;
        _bAll = 0;
    }
    uint32_t IsAll() const { return _bAll; }
    bool IsEmpty() const { return !_bAll && _nCount == 0; }
    size_t GetCount() const { return _nCount; }
    const OZRect& GetPart(size_t arg_nIndex) const { return _arcParts[arg_nIndex]; }
    // Cuts every part to (0, 0, width, height) and drops what falls outside.
    void ClipTo(int32_t arg_nWidth, int32_t arg_nHeight);
    // The pixels the parts cover (overlaps counted twice; merged parts do not overlap).
    int64_t GetArea() const;

    // The rectangle both cover (width 0 when they do not meet), and the one that holds both.
    static OZRect Intersect(const OZRect& arg_rA, const OZRect& arg_rB);
    static OZRect Union(const OZRect& arg_rA, const OZRect& arg_rB);

private:
    OZRect _arcParts[kMaxParts];
    size_t _nCount = 0;
    uint32_t _bAll = 0;
};

class OZPaintLimit
{
public:
    // Draws into the current target of the back end only inside the rectangle until this object
    // goes (pushes the clip, restores the clip and the previous limit after). Null: the frame draws
    // the whole target (a full repaint of a surface inside a partial frame).
    OZPaintLimit(WINGL::IWinGL* arg_piWinGL, const OZRect* arg_pRect);
    ~OZPaintLimit();
    OZPaintLimit(const OZPaintLimit&) = delete;
    OZPaintLimit& operator=(const OZPaintLimit&) = delete;

    // Whether a limit is in force on this thread.
    static bool IsActive();
    // The clip cut to the limit in force (the clip itself without one).
    static OZRect Cut(const OZRect& arg_rClip);
    // Whether drawing inside the rectangle (grown by a margin for small overdraws) can reach the
    // limit; always without one.
    static bool Reaches(const OZRect& arg_rRect);

private:
    WINGL::IWinGL* _piWinGL;
    const OZRect* _pPrevious;
    OZRect _rcLimit;
    uint32_t _bPushed = 0;
};

// A frame that may be given up while it is drawn: a window's first frame, which can take a second
// under load (every image becomes a texture), while a host closes the start. Forms stop drawing
// their children once it is given up. UI thread.
class OZPaintStop
{
public:
    // Asks arg_pfnAsked while the frame is drawn; null: nothing stops it.
    explicit OZPaintStop(bool (*arg_pfnAsked)());
    ~OZPaintStop();
    OZPaintStop(const OZPaintStop&) = delete;
    OZPaintStop& operator=(const OZPaintStop&) = delete;

    // Whether the frame under way on this thread has been given up.
    static bool Now();
    // Whether this one has been, so far.
    bool Stopped() const;

private:
    bool (*_pfnOuter)() = nullptr;
    bool _bOuterStopped = false;
    bool _bActive = false;
};
