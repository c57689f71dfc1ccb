/*
 * Looks up interface texts by key in two tables, one for the chosen language and one for English
 * as the fallback. _Init fills both from XML files in the language folder; it runs on the first
 * Text call, on a change of language, and on a change of folder once texts have been loaded. The
 * folder, language name and tables are static and have no lock here, so calls that may reload them
 * must not overlap with lookups on other threads.
 */
#include "core/localisation/OZLoc.h"

#include "core/text/OZDigest.h"
#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/localisation/OZLocale.h"
#include "core/log/OZLog.h"
#include "core/system/OZStartupOrder.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"

OZStrW OZLoc::_sFolder OZ_STARTUP(OZ_STARTUP_CORE);
OZStrW OZLoc::_sLangFile OZ_STARTUP(OZ_STARTUP_CORE);
OZStrW OZLoc::_szLangNameLocalized OZ_STARTUP(OZ_STARTUP_CORE);
OZLoc::TABLE OZLoc::_sTableEnglish OZ_STARTUP(OZ_STARTUP_CORE)(8);
OZLoc::TABLE OZLoc::_sTable OZ_STARTUP(OZ_STARTUP_CORE)(8);
uint32_t OZLoc::_bInitialized = 0;

namespace {

// Calls arg_fEach(path, file name) for every "*.xml" entry of the folder that is not a folder.
template <class F> void ForEachLanguageFile(const OZStrW& arg_sFolder, F&& arg_fEach)
{
    if (arg_sFolder.empty())
        return;
    for (OZFindFile find(arg_sFolder + L"*.xml"); find.IsValid(); find.Next())
    {
        if (find.IsFolder())
            continue;
        const OZStrW sName(find.GetData().cFileName);
        arg_fEach(arg_sFolder + sName, OZFileSystem::GetFileName(sName, 0));
    }
}

}   // namespace

void OZLoc::SetFolder(const OZStrW& arg_sFolder)
{
    // An empty folder stays empty: a lone backslash would name the root of the current drive.
    OZStrW sFolder = arg_sFolder;
    if (!sFolder.empty() && sFolder.back() != L'\\')
        sFolder += L'\\';
    // Compared after the backslash is added, so "C:\lang" and "C:\lang\" count as the same folder
    // and cause no reload.
    if (sFolder == _sFolder)
        return;
    _sFolder = sFolder;
    // Before the first load the folder is only recorded; Text loads it when needed.
    if (_bInitialized)
        _Init();
}

void OZLoc::SetLanguage(const OZStrW& arg_sFileName)
{
    if (arg_sFileName == _sLangFile)
        return;
    // An empty name replacing a set one makes _Init choose the system's language.
    _sLangFile = arg_sFileName;
    _Init();
}

OZStrW OZLoc::Text(const OZStrW& arg_sKey, const OZStrW& arg_sArg1, const OZStrW& arg_sArg2)
{
    if (arg_sKey.empty())
        return OZStrW();
    if (!_bInitialized)
        _Init();

    const auto it = _sTable.find(arg_sKey);
    if (it != _sTable.end() && !it->second.empty())
    {
        OZStrW sText = it->second;
        // Without a first argument the text is returned as stored, placeholders included, and the
        // second argument is ignored.
        if (!arg_sArg1.empty())
        {
            const size_t nFirst = sText.find(L"%%");
            if (nFirst != OZStrW::npos)
                sText.replace(nFirst, 2, arg_sArg1);
            if (!arg_sArg2.empty())
            {
                // Searched after the inserted argument, so a "%%" inside it (a file or plug-in name)
                // is never taken for the placeholder.
                const size_t nFrom = nFirst != OZStrW::npos ? nFirst + arg_sArg1.size() : 1;
                // In "Copy %% to %%" with "a%%b" and "C:", the first insertion is at 5 and the
                // search resumes at 9, finding the real placeholder at 13 and not the one at 6.
                // The size test covers an argument inserted at the very end.
                const size_t nSecond = nFrom < sText.size() ? sText.find(L"%%", nFrom) : OZStrW::npos;
                if (nSecond != OZStrW::npos)
                    sText.replace(nSecond, 2, arg_sArg2);
            }
        }
        return sText;
    }

    const auto itEnglish = _sTableEnglish.find(arg_sKey);
    if (itEnglish != _sTableEnglish.end())
        return itEnglish->second;
    // A key found in neither table stays visible on screen: "Save" gives "NL->Save!".
    return L"NL->" + arg_sKey + L"!";
}

OZStrW OZLoc::GetLanguageName()
{
    return _szLangNameLocalized;
}

OZLoc::PAIRS OZLoc::EnumLanguages()
{
    PAIRS vLanguages;
    ForEachLanguageFile(_sFolder, [&](const OZStrW& arg_sPath, const OZStrW& arg_sBaseName) {
        const OZXmlDocument document = OZXmlDocument::New(arg_sPath);
        // A file whose root has no name is not offered as a language.
        const OZStrW sName = document.GetRoot().GetAttrStrW("name");
        if (!sName.empty())
            vLanguages.emplace_back(arg_sBaseName, sName);
    });
    return vLanguages;
}

OZLoc::PAIRS OZLoc::EnumLanguageDigests()
{
    PAIRS vDigests;
    ForEachLanguageFile(_sFolder, [&](const OZStrW& arg_sPath, const OZStrW& arg_sBaseName) {
        // The XML is not parsed here, so files that EnumLanguages leaves out are listed too.
        vDigests.emplace_back(arg_sBaseName, OZDigest::OfFile(OZDigest::kMD5, arg_sPath));
    });
    return vDigests;
}

void OZLoc::_Init()
{
    // The system's choice is stored, so a later SetLanguage with that same name changes nothing.
    if (_sLangFile.empty())
        _sLangFile = OZLocale::GetLanguage(OZLocale::kLanguageIsoCode);
    // Cleared even if nothing can be loaded afterwards, so texts of the previous folder or
    // language never remain.
    _sTableEnglish.clear();
    _sTable.clear();
    _szLangNameLocalized.clear();

    // Without a folder there is nothing to load (a bare file name would be looked for in whatever the
    // current folder happens to be).
    if (!_sFolder.empty())
    {
        const OZXmlDocument english = OZXmlDocument::New(_sFolder + L"en.xml");
        _Fill(_sTableEnglish, english.GetRoot());
        const OZXmlDocument language = OZXmlDocument::New(_sFolder + _sLangFile + L".xml");
        const OZXmlElement root = language.GetRoot();
        _Fill(_sTable, root);
        _szLangNameLocalized = root.GetAttrStrW("name");
    }
    // Set even when no file was loaded; otherwise every Text call would try to load again.
    _bInitialized = 1;

    OZLog::Write(0, L"Localization: Country: " + OZLocale::GetCountry(), L"OZLoc::_Init", __LINE__,
                 OZLog::kInformation);
    OZLog::Write(0,
                 L"Localization: System Language: " + OZLocale::GetLanguage(OZLocale::kLanguageEnglishName) + L" (" +
                     OZLocale::GetLanguage(OZLocale::kLanguageIsoCode) + L", " +
                     OZLocale::GetLanguage(OZLocale::kLanguageNativeName) + L")",
                 L"OZLoc::_Init", __LINE__, OZLog::kInformation);
    OZLog::Write(0, L"Localization: Application Language: " + _szLangNameLocalized + L" (" + _sLangFile + L")",
                 L"OZLoc::_Init", __LINE__, OZLog::kInformation);
    OZLog::Write(!_szLangNameLocalized.empty(), L"_szLangNameLocalized -> No local translation found!", L"OZLoc::_Init",
                 __LINE__, OZLog::kWarning);
}

// Each child element of the root is one entry, its name the key and its content the text:
// <Save>Speichern</Save> maps "Save" to "Speichern". Entries with no text are skipped, so they
// neither hide the English text nor erase an earlier entry of the same key.
void OZLoc::_Fill(TABLE& arg_rTable, const OZXmlElement& arg_rRoot)
{
    for (OZXmlElement entry = arg_rRoot.FirstChild(); entry.IsValid(); entry = entry.NextSibling())
    {
        const OZStrW sKey = entry.GetNameW();
        OZStrW sText = entry.GetTextW();
        if (sKey.empty() || sText.empty())
            continue;
        arg_rTable[sKey] = std::move(sText);   // a later entry of the same key wins
    }
}
