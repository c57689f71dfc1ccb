#pragma once
// What a control tree hands to the listeners of a drag over it: the drag data and the point, and the
// listener kind that answers with its own operation.
#include "core/objects/OZDragDropData.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZGeometry.h"

#include <cstdint>

struct DRAGDROPSTRUCT
{
    IDragDropData* pData;
    const OZPoint* pPoint;
};

// A drag-over listener that answers the accept code itself (0 refuses).
class IEventDDMove : public IEvent
{
public:
    using IEvent::Fire;
    void Fire(uint64_t) override {}
    virtual uint32_t DragMove(IDragDropData* arg_pData, const OZPoint& arg_rPoint, uint64_t arg_nUserValue) = 0;
};

// The plain listener kind of a drag-over list: it writes its accept code into the second argument.
using IEventDragOver = IEventValue2<const DRAGDROPSTRUCT&, int32_t&>;
