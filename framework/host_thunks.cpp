// The code around every host entry's slot, the resolve thunks' shared body, and the
// fallback stubs.
//
// The file holds nothing but assembly, each block free to switch sections.
//
// Per entry, expanded from the host entry list in one block, in the list's order:
//   slot          .data, one code address; holds the resolve thunk until bound
//   call thunk    jmp through the slot: arguments, registers (ECX included) and the
//                 return address stay the caller's, so the host returns straight to it
//   resolve thunk pushes the entry's row in the table and goes on in the shared body
//
// The rows are counted by the assembler symbol host_entry_row, set to 0 before the
// first row and raised by one after each; so the n-th row of the list pushes n, which
// is its index in host::kEntries, expanded from the same list in the same order.
#include "host_entries.h"

#define HOST_ENTRY(ord, name, conv, result, params) \
    ".data\n"                                                                            \
    "\t.balign 4\n" VELMORA_ASM_GLOBAL(HOST_ASM_SLOT(ord))                               \
    "\t.long " HOST_ASM_RESOLVE(ord) "\t/* unbound: the resolve thunk */\n"              \
    ".text\n"                                                                            \
    "\t.balign 4\n" VELMORA_ASM_GLOBAL(HOST_ASM_CALL(ord))                               \
    "\tjmp *" HOST_ASM_SLOT(ord) "\t/* into the host, a stub or the resolver */\n"       \
    "\t.balign 4\n" VELMORA_ASM_GLOBAL(HOST_ASM_RESOLVE(ord))                            \
    "\tpushl $host_entry_row\t/* the entry's row, for the shared body */\n"              \
    "\tjmp " HOST_ASM_RESOLVE_BODY "\t/* binds it, then continues as the call thunk */\n" \
    "\t.set host_entry_row, host_entry_row + 1\n"
__asm__("\t.set host_entry_row, 0\n"
#include "../contracts/host_entry_list.h"
);
#undef HOST_ENTRY

// The resolve thunks' shared body. On entry the stack holds the entry's row, then the
// caller's return address and arguments; ResolveHostEntry binds the entry and answers
// what its slot now holds. The row's word then takes that address, every register and
// the flags come back, and the ret pops the word: the target runs with the caller's
// stack, registers and return address, exactly as if called through the call thunk.
__asm__(".text\n"
        "\t.balign 4\n" VELMORA_ASM_GLOBAL(HOST_ASM_RESOLVE_BODY)
        "\tpushal\t/* keep every general register of the caller */\n"
        "\tpushfl\t/* and its flags */\n"
        "\tpushl 36(%esp)\t/* ResolveHostEntry: the row, above the 9 words saved */\n"
        "\tcall " HOST_ASM_RESOLVER "\t/* stdcall: removes the row; EAX the slot's content */\n"
        "\tmovl %eax, 36(%esp)\t/* the row's word becomes the target's address */\n"
        "\tpopfl\t/* the caller's flags */\n"
        "\tpopal\t/* and registers, EAX and ECX included */\n"
        "\tret\t/* into the target, the row's word removed */\n");

// Fallback stub k returns 0 and removes 4 * k bytes of arguments; it reads none.
#define HOST_STUB(k) \
    __asm__(".text\n"                                          \
            "\t.balign 4\n" VELMORA_ASM_GLOBAL(HOST_ASM_STUB(k)) \
            "\txorl %eax, %eax\t/* result 0 */\n"              \
            "\tret $(4 * " #k ")\t/* remove 4 * k bytes */\n");
HOST_FALLBACK_STUBS(HOST_STUB)
#undef HOST_STUB
