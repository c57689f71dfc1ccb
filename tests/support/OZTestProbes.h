#pragma once
// Stands in for the graphics layer's probes of some ids while the object lives: whether the back end
// can be used at all, and whether its device is hardware. What a probe answers for each id is the
// test's own; every probe run is counted per id. The real probes come back when the object ends.
#include "WinGL/WinGLRegistry.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

class OZTestProbes
{
public:
    enum class KIND
    {
        Available,
        Hardware
    };

    OZTestProbes() { _spThis = this; }
    ~OZTestProbes()
    {
        for (auto it = _vSaved.rbegin(); it != _vSaved.rend(); ++it)
        {
            if (it->eKind == KIND::Available)
                WINGL::_ReplaceProbe(it->eId, it->pfnOld);
            else
                WINGL::_ReplaceHardwareProbe(it->eId, it->pfnOld);
        }
        _spThis = nullptr;
    }
    OZTestProbes(const OZTestProbes&) = delete;
    OZTestProbes& operator=(const OZTestProbes&) = delete;

    // From now on the probe of that kind answers arg_nAnswer for each of the ids.
    void Answer(KIND arg_eKind, std::initializer_list<WINGL::eAPI> arg_aeIds, uint32_t arg_nAnswer)
    {
        for (const WINGL::eAPI eId : arg_aeIds)
        {
            (arg_eKind == KIND::Available ? _mAvailable : _mHardware)[eId] = arg_nAnswer;
            const WINGL::PROBE pfnOld = arg_eKind == KIND::Available
                                            ? WINGL::_ReplaceProbe(eId, &OZTestProbes::_Available)
                                            : WINGL::_ReplaceHardwareProbe(eId, &OZTestProbes::_Hardware);
            _vSaved.push_back({arg_eKind, eId, pfnOld});
        }
    }
    // How often the probe of that kind ran for the id.
    uint32_t Runs(KIND arg_eKind, WINGL::eAPI arg_eId) const
    {
        const std::map<WINGL::eAPI, uint32_t>& rm = arg_eKind == KIND::Available ? _mAvailableRuns : _mHardwareRuns;
        const auto it = rm.find(arg_eId);
        return it == rm.end() ? 0u : it->second;
    }

private:
    struct SAVED
    {
        KIND eKind;
        WINGL::eAPI eId;
        WINGL::PROBE pfnOld;
    };
    static uint32_t _Available(WINGL::eAPI arg_eId)
    {
        ++_spThis->_mAvailableRuns[arg_eId];
        return _spThis->_mAvailable[arg_eId];
    }
    static uint32_t _Hardware(WINGL::eAPI arg_eId)
    {
        ++_spThis->_mHardwareRuns[arg_eId];
        return _spThis->_mHardware[arg_eId];
    }

    static inline OZTestProbes* _spThis = nullptr;
    std::map<WINGL::eAPI, uint32_t> _mAvailable, _mHardware, _mAvailableRuns, _mHardwareRuns;
    std::vector<SAVED> _vSaved;
};
