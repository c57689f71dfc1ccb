#pragma once
// Drag-and-drop payloads. A drag carries one IDragDropData; a receiver finds out what is being
// dragged by casting it to the OZDragDropData<T> it accepts (docking forms, devices, file lists).
#include "core/objects/OZInterface.h"

#include <type_traits>

// A counted object, polymorphic, so a receiver can test the payload's class; dies through Release.
class IDragDropData : public virtual OZInterface
{
};

template <class T> class OZDragDropData : public IDragDropData
{
public:
    using VALUE = std::remove_const_t<T>;

    // Keeps its own copy of the value (a vector of pointers copies the pointers, not what they name).
    explicit OZDragDropData(const VALUE& arg_rValue) : _tValue(arg_rValue) {}

    const VALUE& GetData() const { return _tValue; }

private:
    T _tValue;
};
