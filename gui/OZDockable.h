#pragma once
// A GL form that the user drags by its caption and drops onto another docked form to dock the two
// side by side or one above the other. Each dockable carries a dock layer over its whole frame,
// hidden until another dockable is dragged over it; it then shows the zone under the pointer (left,
// top, right, bottom, centre). A drop on an edge zone puts a new split box in the target's place
// with the target and the dragged form in its parts. A dockable is docked while it is maximised in
// its parent; undocking (dragging it away, restoring or closing it) collapses the split box it sat
// in and leaves it floating in its top-most form. Each window remembers the layout its docked forms
// had with every form that left it in its place, so a form docked again comes back where it stood
// in whatever order forms leave and come back.
//
// UI thread only, inside message dispatch; the child lists take the UI lock themselves.
#include "core/objects/OZDragDropData.h"
#include "gui/OZFormGL.h"
#include "gui/OZSplitBoxGL.h"
#include "gui/controls/OZImage.h"

#include <cstdint>

class OZDockable : public OZFormGL
{
public:
    // Zones of the dock layer.
    enum : uint32_t
    {
        kZoneLeft = 0,
        kZoneTop = 1,
        kZoneRight = 2,
        kZoneBottom = 3,
        kZoneCentre = 4,
    };

    // The picture of the zone a dragged dockable would dock into; it fills the form's frame.
    class OZDockLayer : public OZImage
    {
    public:
        // Fills its parent, hidden, and enabled so that it is asked about drags.
        explicit OZDockLayer(OZControl* arg_pParent);

        // The hit test: stores the zone of the point and shows its picture; 1 for a dragged
        // dockable, else 0.
        uint32_t DragOver(IDragDropData* arg_pData, const OZPoint& arg_rPoint) override;
        // Hides the layer.
        void DragLeave(IDragDropData* arg_pData) override;
        // Reads the styles element "docking" named "global" (not the element it is given): the five
        // zone pictures, the show animation "anim" and the edge width "edge".
        void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

        // The zone of (x, y) in a layer of that size with edge bands e pixels wide; each corner is
        // split on its diagonal; everything outside the bands is the centre.
        static uint32_t ZoneAt(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                               int32_t arg_nEdge);

        uint32_t GetZone() const { return _nZone; }
        int32_t GetEdge() const { return _nEdge; }
        void SetEdge(int32_t arg_nEdge) { _nEdge = arg_nEdge; }
        const OZStrW& GetZonePicture(uint32_t arg_nZone) const { return _asZones[arg_nZone < 5 ? arg_nZone : 4]; }

    private:
        uint32_t _nZone = kZoneCentre;
        OZStrW _asZones[5];   // dock_l, dock_t, dock_r, dock_b, dock_c
        int32_t _nEdge = 0;
    };

    // The split box that docking makes: maximised in its parent from the start, and recognised by
    // its class when a form undocks from it.
    class OZSplitBoxGLEx : public OZSplitBoxGL
    {
    public:
        OZSplitBoxGLEx(uint32_t arg_bHorizontal, OZForm* arg_pParent);
    };

    OZDockable(OZForm* arg_pParent, const std::string& arg_sName);
    ~OZDockable() override;

    // Only a docked dockable answers, and only for another dockable: the layer comes to the front,
    // shows, and answers its hit test as the drag's target (so the drag's leave or end hides it).
    uint32_t DragOver(IDragDropData* arg_pData, const OZPoint& arg_rPoint) override;
    // Docks another dockable dropped on an edge zone; the layer hides.
    void Drop(IDragDropData* arg_pData, const OZPoint& arg_rPoint) override;
    // Undocks, then lets the form close.
    uint32_t CanClose() override;
    // The caption's move, then a drag of the form itself (with the form as image while docked).
    void MoveStart(const OZSize& arg_rOffset, uint32_t arg_bBegin) override;
    // Undocks.
    void Restore() override;
    // The form's skin, then the layer's.
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    // Docks the dragged form beside this one by the layer's zone (nothing for the centre).
    void Dock(OZDockable* arg_pDragged);
    // For a docked form: normal state, and out of the split box it sat in, floating in its top-most
    // form; the other form of the box takes the box's place. Nothing for a floating form.
    void Undock();
    // For a floating form that was docked in its top-most form: docks it again where it stood in the
    // layout that form remembers, beside the smallest part of the layout that holds the docked
    // forms it stood beside, on the same side and at the ratio it had. Where every form it stood
    // beside left too, it comes back beside the next docked ones out; where nothing is docked, it
    // takes the window's outermost place from the last form hidden there. Answers whether it docked.
    bool Redock();

    OZDockLayer* GetDockLayer() const { return _pLayer; }

    // While one lives (a workspace load closing every panel before it lays them out again), a form
    // left alone in the window's outermost box does not take the box's place: the layout that
    // follows places every form, and a form that took the place would keep that place's bounds.
    class RELAYOUT
    {
    public:
        RELAYOUT() { ++_snRelayouts; }
        ~RELAYOUT() { --_snRelayouts; }
        RELAYOUT(const RELAYOUT&) = delete;
        RELAYOUT& operator=(const RELAYOUT&) = delete;
    };

private:
    static int _snRelayouts;   // UI thread only

    // The dockable a drag carries, or null.
    static OZDockable* _Dragged(IDragDropData* arg_pData);
    // Puts a new split box in the target's place holding the target and the dragged form, the
    // dragged one on the zone's side; null for the centre or a target without a parent.
    static OZSplitBoxGLEx* _DockBeside(OZForm* arg_pTarget, OZDockable* arg_pDragged, uint32_t arg_nZone);
    // Normal state at the bounds and anchors of the place it takes.
    static void _TakePlace(OZForm* arg_pForm, const OZRect& arg_rc, uint32_t arg_nAnchors);

    OZDockLayer* _pLayer;   // a child of the frame: its list holds the reference
};
