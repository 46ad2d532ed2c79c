// The simulated host's dialog engine, as tests and the runner control and inspect it.
//
// A dialog run (HostRunDialog) replays the scripted user's session, one step per line:
//   type <n> <text>      types <text> into the n-th input field (0 = first), replacing its
//                        content; \xNN gives any byte (Mazovia letters), \\ a backslash
//   check <n> on|off     ticks or clears the n-th check box
//   key <F1..F12|0xNNNN> presses a key: the push button with that key is pressed, else
//                        the check box whose id is that key is toggled, else nothing
//   press <id>           presses the push button with that id
//   event <id> <code>    sends the event (id, code) to the dialog's handler
//   close <id>           closes the dialog with that result
//   esc                  closes the dialog with kTarnokDialogEscape
//   warehouses <n...>    the user's choice in the warehouse selection (0..100)
//   groups <n...>        the user's choice in the product group selection (0..450)
// Blank lines and lines starting with # are skipped. A pressed push button sends
// (id, 1) to the handler; a button with flags 0x0004 closes the dialog with its id when
// the handler answers 0. A session that ends without closing closes as esc. The script
// stays in force for every run until it is replaced or the engine is reset.
#pragma once

#include <cstdint>

#include "contracts/host_codes.h"

extern "C" {

// Results of HostRunDialog besides the closing control's id.
enum : int32_t {
    kTarnokDialogEscape = hostcode::kDialogEscape,  // the user left with Esc
    kTarnokDialogRefused = 0x5E00,                  // the engine refused the run (see the run's refusal)
};

// One data place that the engine gave a control of the template.
struct TarnokDataPlace {
    uint32_t offset;  // in the data area
    uint32_t size;    // bytes
    uint32_t type;    // the control's record type: 5 input field, 2 check box
};

// One event that the engine sent to the dialog's handler, with the handler's answer.
struct TarnokDialogEvent {
    int32_t id;
    int32_t code;
    int32_t result;
};

// What the last dialog run did.
struct TarnokDialogRun {
    int32_t result;       // what HostRunDialog returned
    int32_t shown;        // 1 when the dialog was shown (template and objects accepted)
    char refusal[160];    // why the run was refused, else empty
    uint32_t placeCount;  // data places, in template order
    TarnokDataPlace places[16];
    uint32_t eventCount;  // events sent to the handler, in order
    TarnokDialogEvent events[32];
};

// Back to a fresh engine: no script, no selections, no faults, no run. The dialog
// objects and callback holders that are alive stay known.
void TarnokDialogReset();

// Sets the user's session; 1 when the script is well formed, else 0 and nothing changes.
int TarnokScriptDialog(const char* script);

// The last dialog run; 1 when there has been one since the reset.
int TarnokDialogLastRun(TarnokDialogRun* out);

// The last shown dialog as the host drew it on its character-cell screen, as UTF-8
// lines ending in \n; returns the text's full length (0 when nothing was drawn) and
// writes as much as fits, NUL-terminated.
uint32_t TarnokDialogScreen(char* out, uint32_t size);

// Faults that the host noticed in how its dialog objects were used (a destructor on a
// dead object, a foreign handler value, a refused run, ...), in order.
uint32_t TarnokDialogFaultCount();
int TarnokDialogFaultAt(uint32_t index, char* out, uint32_t size);  // 1 when the index exists
}
