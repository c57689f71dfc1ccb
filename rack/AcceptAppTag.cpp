#include "rack/AcceptAppTag.h"

#include "app/OZApplication.h"

#include <utility>

OZXmlElement AcceptAppTag(OZXmlElement& arg_riXml)
{
    OZXmlElement iResult;
    if (!arg_riXml.IsValid())
        return iResult;
    if (arg_riXml.GetAttrStrW("app") != OZApplication::_sAppId)
        return iResult;
    iResult = std::move(arg_riXml);
    // A non-owning source keeps its pointer on a move: empty it here too.
    arg_riXml = OZXmlElement();
    return iResult;
}

OZXmlElement AcceptAppTag(OZXmlElement&& arg_riXml)
{
    return AcceptAppTag(arg_riXml);
}
