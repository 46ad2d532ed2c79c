// The code around every host entry's slot, and the fallback stubs.
//
// The file holds nothing but these assembly blocks, so each may switch sections freely.
//
// Per entry, expanded from the host entry list:
//   slot          .data, one code address; holds the resolve thunk until bound
//   call thunk    jmp through the slot: arguments, registers (ECX included) and the
//                 return address stay the caller's, so the host returns straight to it
//   resolve thunk binds the entry, then continues exactly as the call thunk
#include "host_entries.h"

#define HOST_ENTRY(ord, name, conv, result, params) \
    __asm__(".data\n"                                                         \
            "\t.balign 4\n"                                                                \
            "\t.globl " HOST_ASM_SLOT(ord) "\n" HOST_ASM_SLOT(ord) ":\n"                   \
            "\t.long " HOST_ASM_RESOLVE(ord) "\t/* unbound: the resolve thunk */\n"        \
            ""                                                                \
            ".text\n"                                                         \
            "\t.balign 4\n"                                                                \
            "\t.globl " HOST_ASM_CALL(ord) "\n" HOST_ASM_CALL(ord) ":\n"                   \
            "\tjmp *" HOST_ASM_SLOT(ord) "\t/* into the host, a stub or the resolver */\n" \
            "\t.balign 4\n"                                                                \
            "\t.globl " HOST_ASM_RESOLVE(ord) "\n" HOST_ASM_RESOLVE(ord) ":\n"             \
            "\tpushal\t/* keep every general register of the caller */\n"                  \
            "\tpushfl\t/* and its flags */\n"                                              \
            "\tpushl $" HOST_ASM_SLOT(ord) "\t/* BindHostEntry: slot address */\n"         \
            "\tpushl $" #ord "\t/* BindHostEntry: identifier */\n"                         \
            "\tcall " HOST_ASM_BINDER "\t/* stdcall: removes both */\n"                    \
            "\tpopfl\t/* the caller's flags */\n"                                          \
            "\tpopal\t/* and registers, ECX included */\n"                                 \
            "\tjmp *" HOST_ASM_SLOT(ord) "\t/* continue as the call thunk */\n"            \
            "");
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY

// Fallback stub k returns 0 and removes 4 * k bytes of arguments; it reads none.
#define HOST_STUB(k, bytes) \
    __asm__(".text\n"                                             \
            "\t.balign 4\n"                                                    \
            "\t.globl " HOST_ASM_STUB(k) "\n" HOST_ASM_STUB(k) ":\n"           \
            "\txorl %eax, %eax\t/* result 0 */\n"                              \
            "\tret $" #bytes "\t/* remove 4 * k bytes */\n"                    \
            "");
HOST_STUB(0, 0)
HOST_STUB(1, 4)
HOST_STUB(2, 8)
HOST_STUB(3, 12)
HOST_STUB(4, 16)
HOST_STUB(5, 20)
HOST_STUB(6, 24)
HOST_STUB(7, 28)
HOST_STUB(8, 32)
HOST_STUB(9, 36)
HOST_STUB(10, 40)
HOST_STUB(11, 44)
HOST_STUB(12, 48)
HOST_STUB(13, 52)
HOST_STUB(14, 56)
#undef HOST_STUB
