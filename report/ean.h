// The host's string services as the EAN test's text services: what the writers pass to
// IsValidEan (contracts/ean.h).
#pragma once

#include "contracts/ean.h"

// HostCopyString and HostDeleteFirstChar, called through their host entries.
extern const EanTextServices kHostTextServices;
