// The host's string services for the EAN test.
#include "report/ean.h"

#include "framework/host_interface.h"

namespace {

// HostCopyString: a terminated copy of at most max characters.
char* CopyThroughHost(char* dst, const char* src, int max) { return HostCopyString(dst, src, max); }

// HostDeleteFirstChar: the first character removed in place.
char* DeleteFirstThroughHost(char* text) { return HostDeleteFirstChar(text); }

}  // namespace

// Constant-initialised: the module runs no static initialisation of its own.
constinit const EanTextServices kHostTextServices = {&CopyThroughHost, &DeleteFirstThroughHost};
