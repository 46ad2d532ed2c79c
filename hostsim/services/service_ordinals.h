// The host services' ordinals by name (tarnok::kHostTable, ...), from the host entry list
// alone: for the call record and for the tools that read it.
#pragma once

#include <cstdint>

namespace tarnok {

enum Ordinal : uint32_t {
#define HOST_ENTRY(ord, name, conv, result, params) k##name = ord,
#include "contracts/host_entry_list.h"
#undef HOST_ENTRY
};

}  // namespace tarnok
