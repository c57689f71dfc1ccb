#include "WinGL/IFxBase.h"

namespace WINGL {

// Starts with 8 buckets, as the skin's other registries.
NAMEDEFFECTS _sNamedEffects(8);

}   // namespace WINGL
