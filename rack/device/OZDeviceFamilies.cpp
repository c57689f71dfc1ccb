// Keeps every device family file (and so its factory rows) in every program that links the library:
// the build asks the linker for this table, which refers to each family's anchor.
#include "rack/device/OZDeviceFamilies.h"

#define OZ_DEVICE_FAMILY_DECLARE(arg_name) extern "C" const int OZDeviceFamily_##arg_name;
OZ_DEVICE_FAMILIES(OZ_DEVICE_FAMILY_DECLARE)
#undef OZ_DEVICE_FAMILY_DECLARE

#define OZ_DEVICE_FAMILY_REFER(arg_name) &OZDeviceFamily_##arg_name,
extern "C" const int* const OZDeviceFamilyAnchors[] = {OZ_DEVICE_FAMILIES(OZ_DEVICE_FAMILY_REFER) nullptr};
#undef OZ_DEVICE_FAMILY_REFER
