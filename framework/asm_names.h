// Assembly names: every symbol that assembly code, C++ declarations, velmora.def or the
// linker share is named through this pair of macros, so that no name is decorated by
// hand anywhere.
//
// The target, 32-bit Windows, puts an underscore before every C name. A symbol that
// C++ declares with __asm__(VELMORA_ASM_NAME(name)) is therefore the C name `name` for
// velmora.def and the linker, whatever its calling convention: no "@bytes" is added.
// The build reads VELMORA_ASM_PREFIX from here for the linker's entry point.
#pragma once

#define VELMORA_ASM_PREFIX "_"

// The assembly name of the C name `name`.
#define VELMORA_ASM_NAME(name) VELMORA_ASM_PREFIX #name
// Assembly text that defines the global label of an assembly name.
#define VELMORA_ASM_GLOBAL(asmName) "\t.globl " asmName "\n" asmName ":\n"
