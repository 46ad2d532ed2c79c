// The module's exports (see velmora.def for their ordinals).
#pragma once

#define VELMORA_ASM_EXPORT(ord) "_velmora_export_" #ord

extern "C" {
// Handshake (hostValue not null) and unload call (hostValue null); 0 accept, -1 refuse.
int __stdcall Export30001(void* hostValue, char* nameBuffer) __asm__(VELMORA_ASM_EXPORT(30001));
// Load call: flag 0 after acceptance, non-zero after a refusal. Always 0.
int __stdcall Export30008(int flag) __asm__(VELMORA_ASM_EXPORT(30008));
// Returns 0.
int __cdecl Export30009() __asm__(VELMORA_ASM_EXPORT(30009));
}
