#pragma once
// Picks the file to open from a dropped or chosen file list: the first path whose extension the list
// of extensions names (a plain concatenation such as ".nxr.nsr", as OZFileSystem::HasExtension reads
// it).
#include "core/files/OZFS.h"

// The first such path, or an empty text when none is or the extension list is empty.
OZStrW FindMatchingExtension(const FS::FILES& arg_rvsPaths, const OZStrW& arg_sExtensions);
