// The tape deck's export: the menu item, and the export dialog run on the deck's file.
#include "app/OZApplication.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "devices/tapedeck/OZAudioEncode.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/controls/OZMessageBox.h"

uint32_t OZTapeDeck::_ExportTo(const OZStrW& arg_sPath)
{
    OZState& rState = GetDeckState();
    if (!rState.HasFile() || arg_sPath.empty())
        return 0;
    // The export reads the working copy through handles of its own: everything recorded so far
    // reaches it first, with the play range the panel shows as the work area.
    if (!DrainToFile())
    {
        // The export would miss the recording's end.
        _Unwritten();
        OZMessageBox(4, OZLoc::Text(L"error_cantsavefile", arg_sPath), OZApplication::_sProductName, 4);
        return 0;
    }
    auto* pDialog = new OZAudioEncode(rState.piFile, arg_sPath);
    // Only a last report with the success bit means the target was written.
    const uint32_t bDone = (pDialog->Result() & WINAL::IOnAudioProgress::kStateDone & 4) ? 1 : 0;
    pDialog->Release();
    return bDone;
}

void OZTapeDeck::_OnExport()
{
    OZState& rState = GetDeckState();
    if (!rState.HasFile())
        return;
    const OZStrW sPath = OZFileSystem::SaveFileDialog(
        _OwnerWindow(), OZFileSystem::GetFileName(_TitleFromPath(rState.File().PathGet()), 0),
        L"WAV Files?.wav@Ogg/Vorbis?.ogg@FLAC?.flac");
    if (!sPath.empty())
        _ExportTo(sPath);
}
