/*
 * Keeps one owned content in a function-local static, made on first use; the typed readers hand
 * out pointers into it that die with the next replacement.
 */
#include "core/system/OZClipboard.h"

#include <memory>

namespace {

std::unique_ptr<Clipboard::IData>& Slot()
{
    static std::unique_ptr<Clipboard::IData> s_pData;
    return s_pData;
}

}   // namespace

Clipboard::IData* Clipboard::Get()
{
    return Slot().get();
}

void Clipboard::Set(IData* arg_pData)
{
    // Resetting to the pointer already held would delete it and keep it.
    if (arg_pData != Slot().get())
        Slot().reset(arg_pData);
}

void Clipboard::SetFloat(float arg_fValue)
{
    Set(new OZContainer<float>(arg_fValue));
}

float* Clipboard::GetFloat()
{
    auto* pFloat = dynamic_cast<OZContainer<float>*>(Get());
    return pFloat ? &pFloat->value : nullptr;
}

int* Clipboard::GetInt()
{
    auto* pInt = dynamic_cast<OZContainer<int>*>(Get());
    return pInt ? &pInt->value : nullptr;
}
