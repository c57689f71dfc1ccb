#pragma once
// The program's own clipboard: one slot inside the process that copied control values (and, later,
// devices) travel through. The system clipboard is not involved. The slot owns its content; putting
// anything into it deletes what it held. UI thread only.
namespace Clipboard {

// The base of every clipboard content; readers cast it to the container they accept.
class IData
{
public:
    virtual ~IData() = default;
};

// A clipboard content holding one value.
template <class T> class OZContainer : public IData
{
public:
    explicit OZContainer(const T& arg_tValue) : value(arg_tValue) {}
    T value;
};

// The current content (null when empty); the slot keeps it.
IData* Get();
// Replaces the content, deleting the old one; the slot takes over the new one (null empties it).
void Set(IData* arg_pData);

// A float container with the value replaces the content.
void SetFloat(float arg_fValue);
// The float the slot holds; null when it holds nothing or anything but a float container.
float* GetFloat();
// The int the slot holds (a copied switch's value); null when it holds nothing or anything but an int
// container.
int* GetInt();

}   // namespace Clipboard
