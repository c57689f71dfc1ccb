/*
 * Keeps the hint laws by name in one static map: writers get a reference to the entry itself,
 * readers a copy that leaves the map unchanged.
 */
#include "core/system/OZStartupOrder.h"
#include "gui/OZHint.h"

std::unordered_map<std::string, OZAutoInterface<OZHint::OZLaw>> OZHint::_sLaws OZ_STARTUP(OZ_STARTUP_GUI)(8);

OZAutoInterface<OZHint::OZLaw>& OZHint::LawEntry(const std::string& arg_sName)
{
    return _sLaws[arg_sName];
}

OZAutoInterface<OZHint::OZLaw> OZHint::LawFind(const std::string& arg_sName)
{
    const auto it = _sLaws.find(arg_sName);
    return it == _sLaws.end() ? OZAutoInterface<OZLaw>() : it->second;
}
