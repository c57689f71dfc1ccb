#pragma once
// Helpers of the form tests: a top form that stands in for the OS window (it keeps the focused form
// and records what reaches it), forms that log their hooks, listeners that log their calls, and the
// width of a text as menus measure it.
#include "gui/GuiTestSupport.h"
#include "gui/OZDC.h"
#include "gui/OZFont.h"
#include "gui/OZForm.h"
#include "gui/OZParaStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace FormTest {

// A form that writes its name and hook calls into a shared log.
class OZLogForm : public OZForm
{
public:
    OZLogForm(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild,
              std::vector<std::string>* arg_pvsLog)
        : OZForm(arg_pParent, arg_sName, arg_bAsChild), _pvsLog(arg_pvsLog)
    {
    }
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers&) override { _Log("down", arg_rPoint); }
    void OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers&) override { _Log("up", arg_rPoint); }
    void OnMouseMove(const OZPoint& arg_rPoint, const OZModifiers&) override { _Log("move", arg_rPoint); }
    void OnMouseEnter(const OZModifiers&) override { _Log("enter"); }
    void OnMouseLeave(const OZModifiers&) override { _Log("leave"); }
    void Paint(uint32_t arg_nTime) override
    {
        _Log("paint");
        OZForm::Paint(arg_nTime);
    }
    uint32_t CanClose() override { return bCanClose; }
    void SetEnabled(uint32_t arg_bEnabled) { _bEnabled = arg_bEnabled; }

    uint32_t bCanClose = 1;

protected:
    void _Log(const char* arg_pszWhat, const OZPoint& arg_rPoint)
    {
        _Log((std::string(arg_pszWhat) + " " + std::to_string(arg_rPoint.x) + "," + std::to_string(arg_rPoint.y))
                 .c_str());
    }
    void _Log(const char* arg_pszWhat)
    {
        if (_pvsLog)
            _pvsLog->push_back(GetName() + ":" + arg_pszWhat);
    }

    std::vector<std::string>* _pvsLog;
};

// The top of a form tree: keeps the focused form (activating and deactivating forms as the OS
// window does) and logs the requests that reach it.
class OZTopForm : public OZLogForm
{
public:
    explicit OZTopForm(std::vector<std::string>* arg_pvsLog) : OZLogForm(nullptr, "top", 0, arg_pvsLog) {}
    ~OZTopForm() override { pFocused = nullptr; }
    void SetFocus(OZForm* arg_pForm) override
    {
        _Log(("focus " + arg_pForm->GetName()).c_str());
        if (arg_pForm == pFocused)
            return;
        if (OZForm* pPrevious = pFocused)
            pPrevious->OnDeactivate();
        pFocused = arg_pForm;
        arg_pForm->OnActivate();
    }
    void KillFocus(OZForm* arg_pForm) override
    {
        if (arg_pForm == this)
        {
            _Log("killfocus");
            return;
        }
        _Log(("killfocus " + arg_pForm->GetName()).c_str());
        if (arg_pForm == pFocused)
        {
            pFocused = nullptr;
            arg_pForm->OnDeactivate();
        }
    }
    void Invalidate() override
    {
        ++nInvalidates;
        OZForm::Invalidate();
    }
    OZForm* pFocused = nullptr;
    uint32_t nInvalidates = 0;
};

// A new form whose only reference is its parent's.
template <class T = OZLogForm>
T* NewForm(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild,
           std::vector<std::string>* arg_pvsLog)
{
    T* pForm = new T(arg_pParent, arg_sName, arg_bAsChild, arg_pvsLog);
    pForm->Release();
    return pForm;
}

// A top form held by the returned pointer.
inline OZAutoInterface<OZTopForm> NewTop(std::vector<std::string>* arg_pvsLog, int32_t arg_nWidth = 400,
                                         int32_t arg_nHeight = 300)
{
    OZTopForm* pTop = new OZTopForm(arg_pvsLog);
    OZAutoInterface<OZTopForm> piTop(pTop);
    pTop->Release();
    pTop->SetBounds(0, 0, arg_nWidth, arg_nHeight);
    return piTop;
}

// A listener of (point, modifiers) lists that logs the point with a label.
class OZPointListener : public IEventValue2<const OZPoint&, const OZModifiers&>
{
public:
    OZPointListener(std::vector<std::string>* arg_pvsLog, const std::string& arg_sLabel)
        : _pvsLog(arg_pvsLog), _sLabel(arg_sLabel)
    {
    }
    void Fire(const OZPoint& arg_rPoint, const OZModifiers&, uint64_t) override
    {
        _pvsLog->push_back(_sLabel + " " + std::to_string(arg_rPoint.x) + "," + std::to_string(arg_rPoint.y));
    }

private:
    std::vector<std::string>* _pvsLog;
    std::string _sLabel;
};

// A listener of one-value lists that logs the value.
template <class T> class OZValueListener : public IEventValue1<T>
{
public:
    using IEventValue1<T>::Fire;
    void Fire(T arg_tValue, uint64_t) override { vValues.push_back(arg_tValue); }
    std::vector<typename std::decay<T>::type> vValues;
};

template <class L, class... A> OZAutoInterface<L> NewListener(A... arg_aArgs)
{
    L* pListener = new L(arg_aArgs...);
    OZAutoInterface<L> piListener(pListener);
    pListener->Release();
    return piListener;
}

// The width of a line of text in the default paragraph style's font, with those DrawText flags.
inline int32_t TextWidth(const OZStrW& arg_sText, uint32_t arg_nFormat = 0)
{
    OZParaStyle para;
    OZDC dc;
    OZRect rc;
    return OZFont::MeasureText(rc, arg_sText, para._oFont.GetHandle(), 0, arg_nFormat, dc).width;
}

// Clears the trackers the form tests touch.
struct CLEAN
{
    ~CLEAN()
    {
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZForm::_spHover = nullptr;
    }
};

}   // namespace FormTest
