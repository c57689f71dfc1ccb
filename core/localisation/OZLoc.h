#pragma once
// Localised texts by key. The English language file and the chosen language's file (one XML file
// per ISO 639 code in the languages folder: en.xml, de.xml, ...) are loaded into two tables; a key
// is translated from the chosen language, else given in English, else shown as "NL->key!". UI
// thread (and start-up code) only.
#include "core/text/OZStrW.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

class OZXmlElement;

class OZLoc
{
public:
    using TABLE = std::unordered_map<OZStrW, OZStrW, std::hash<std::wstring>>;
    // (file base name, display name or digest text)
    using PAIRS = OZVector<std::pair<OZStrW, OZStrW>>;

    // The languages folder; a backslash is added when missing. A different folder loads the tables
    // again once they have been loaded.
    static void SetFolder(const OZStrW& arg_sFolder);
    // The language file's base name (the ISO 639 code); a different name loads the tables again.
    static void SetLanguage(const OZStrW& arg_sFileName);

    // The chosen language's text of the key with its first "%%" replaced by the first argument and
    // the next "%%" after it by the second (the second only when a first is given); failing that the
    // English text as it stands; failing that "NL->" + key + "!". An empty key gives an empty text.
    static OZStrW Text(const OZStrW& arg_sKey, const OZStrW& arg_sArg1 = OZStrW(), const OZStrW& arg_sArg2 = OZStrW());

    // The display name of the loaded language; empty when its file was not found.
    static OZStrW GetLanguageName();
    // Every "*.xml" file of the folder that loads and has a root with a non-empty "name", in the order
    // of the directory search. Empty when no folder is set.
    static PAIRS EnumLanguages();
    // Every "*.xml" file of the folder with the MD5 digest of its content (empty when unreadable), for
    // the language update request. Empty when no folder is set.
    static PAIRS EnumLanguageDigests();

    static OZStrW _sFolder;
    static OZStrW _sLangFile;
    static OZStrW _szLangNameLocalized;
    static TABLE _sTableEnglish;
    static TABLE _sTable;
    static uint32_t _bInitialized;

private:
    static void _Init();
    static void _Fill(TABLE& arg_rTable, const OZXmlElement& arg_rRoot);
};
