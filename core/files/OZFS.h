#pragma once
// File-list record: the paths of a shell drop or of a drag started in the file browser.
#include "core/text/OZStrW.h"

namespace FS {

// Full file paths, in the order the source listed them.
using FILES = OZVector<OZStrW>;

}   // namespace FS
