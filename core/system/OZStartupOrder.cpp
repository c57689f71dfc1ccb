// Files whose globals only have side effects, kept in every program that links the library: the
// build asks the linker for OZStartupAnchors, which refers to each file's anchor. One line per file,
// sorted (see core/system/OZStartupOrder.h).
#define OZ_STARTUP_ANCHORS(X)                                                                                          \
    X(OZDelayLoad)                                                                                                     \
    X(OZSystemNewHandler)

#define OZ_STARTUP_DECLARE(arg_name) extern "C" const int OZStartupAnchor_##arg_name;
OZ_STARTUP_ANCHORS(OZ_STARTUP_DECLARE)
#undef OZ_STARTUP_DECLARE

#define OZ_STARTUP_REFER(arg_name) &OZStartupAnchor_##arg_name,
extern "C" const int* const OZStartupAnchors[] = {OZ_STARTUP_ANCHORS(OZ_STARTUP_REFER) nullptr};
#undef OZ_STARTUP_REFER
