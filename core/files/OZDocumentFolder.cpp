/*
 * Keeps a per-thread chain of scopes: the constructor makes itself current and the destructor
 * restores the outer one, so scopes must end in reverse order, on the thread that opened them.
 */
#include "core/files/OZDocumentFolder.h"

#include "core/files/OZFileSystem.h"

namespace {

thread_local const OZDocumentFolder* t_pCurrent = nullptr;

}   // namespace

OZDocumentFolder::OZDocumentFolder(const OZStrW& arg_sDocument)
    : _sFolder(OZFileSystem::GetFolder(OZFileSystem::WholePath(arg_sDocument, OZStrW()))), _pOuter(t_pCurrent)
{
    t_pCurrent = this;
}

OZDocumentFolder::~OZDocumentFolder()
{
    t_pCurrent = _pOuter;
}

OZStrW OZDocumentFolder::WholePath(const OZStrW& arg_sName)
{
    // With no scope or an empty folder, the name passes unchanged.
    if (!t_pCurrent || t_pCurrent->_sFolder.empty())
        return arg_sName;
    return OZFileSystem::WholePath(arg_sName, t_pCurrent->_sFolder);
}

OZStrW OZDocumentFolder::WholeName(const OZStrW& arg_sName)
{
    return OZFileSystem::IsEntryName(arg_sName) ? arg_sName : WholePath(arg_sName);
}
