// Files opened through the host: every open of the module passes the same three values
// after the mode.
#pragma once

#include "framework/host_interface.h"

namespace hostfile {

// The share mode "deny none", and the host's two further open arguments.
inline constexpr int kShareDenyNone = 64;
inline constexpr int kOpenArgB = 0;
inline constexpr int kOpenArgC = -1;

// HostFileOpen with the module's open arguments: the host's file, or null.
inline void* Open(const char* name, const char* mode) {
    return HostFileOpen(name, mode, kShareDenyNone, kOpenArgB, kOpenArgC);
}

}  // namespace hostfile
