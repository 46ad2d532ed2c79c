// The host entry table: every host service the module binds, in binding order. A
// contract between the module and the simulated host, kept in this one place.
//
// One row per entry: HOST_ENTRY(ordinal, Name, convention, result, (parameters)).
// The rows are expanded, with HOST_ENTRY defined differently each time, into the
// entries' slots and thunks (framework/host_thunks.cpp), the probes of the start-up
// table and the entry descriptions (framework/host_entries.cpp), the typed call
// declarations (framework/host_interface.h), the inherited slots of the report
// object's virtual table (report/report_object.cpp), and the simulated host's service
// declarations, dialog class and export list (hostsim/).
//
// Conventions (all arguments are 32-bit):
//   STDCALL   callee removes the arguments
//   CDECL     caller removes the arguments (the variadic services among them)
//   THISCALL  member service: first parameter in ECX, the rest removed by the callee
//   OPAQUE    host-defined signature; the module only takes the entry's address
//   VSLOT     an inherited WDialogBase operation: host-defined, opaque, and placed
//             in the report object's virtual table in the order of these rows
//
// The order decides which missing entry is reported first; keep it as it is.
//
// A missing entry that the user ignores gets a fallback stub chosen by its ordinal's
// last two digits, which are meant to give its argument bytes. Where the comment on a
// row says so, they do not: the module then installs a stub of the real size that the
// row's parameters give, or none where the signature is the host's own.
// No include guard: the file is meant to be expanded more than once.

// The VSLOT rows have a row macro of their own, HOST_VSLOT_ENTRY(ordinal, Name): an
// expansion that concerns only them defines it (and HOST_ENTRY as nothing); any other
// expansion sees them as HOST_ENTRY rows of convention VSLOT, through the fallback
// below.
#ifndef HOST_VSLOT_ENTRY
#define HOST_VSLOT_ENTRY(ord, name) HOST_ENTRY(ord, name, VSLOT, void, ())
#define HOST_VSLOT_ENTRY_FALLBACK
#endif

// 52028: the digits say 28 bytes; its three arguments are 12. Answers the button code.
HOST_ENTRY(52028, HostMessageBox, STDCALL, int, (const char* caption, const char* text, int flags))
HOST_ENTRY(52029, HostMessageBoxF, CDECL, int, (const char* caption, const char* format, int flags, ...))
// 52158: called as (dst, src, 1, 3); converts in place when dst == src.
HOST_ENTRY(52158, HostToWindowsText, STDCALL, char*, (char* dst, const char* src, int a, int b))
// 38417: bound, never called.
HOST_ENTRY(38417, HostReserved38417, STDCALL, void, ())
// 37974: answers the address of the host's unattended flag word.
HOST_ENTRY(37974, HostUnattendedFlag, STDCALL, int32_t*, ())
// 52224: the digits say 24 bytes; it is caller-cleans, so 0. Mode 1 reads, mode 2 writes; 0 = done.
HOST_ENTRY(52224, HostProfileValue, CDECL, int,
           (int mode, const char* section, const char* key, const char* format, ...))
// 30204: writes today as a host date string into a buffer of 256 bytes.
HOST_ENTRY(30204, HostToday, STDCALL, char*, (char* buffer))
HOST_ENTRY(30520, HostSplitDate, STDCALL, int,
           (const char* date, int16_t* year, int16_t* month, int16_t* day, void* reserved))
// 30908: answers a minus b in days.
HOST_ENTRY(30908, HostDateDiff, STDCALL, int, (const char* a, const char* b))
HOST_ENTRY(52081, HostRegisterReport, STDCALL, int, (const void* reportEntry))
HOST_ENTRY(52082, HostUnregisterReport, STDCALL, int, (int reportId))
// 52023: called with form 1668.
HOST_ENTRY(52023, HostShowForm, CDECL, int, (int form, int32_t* flag, int zero, const char* text))
// 52034: called as (0, 0x8000, 1).
HOST_ENTRY(52034, HostRefresh, STDCALL, int, (int a, int b, int c))
// 52132: the digits say 32 bytes; its one argument is 4.
HOST_ENTRY(52132, HostDeleteFirstChar, STDCALL, char*, (char* text))
HOST_ENTRY(52161, HostCopyString, STDCALL, char*, (char* dst, const char* src, int max))
// 52534: called as (name, mode, 64, 0, -1); null on failure.
HOST_ENTRY(52534, HostFileOpen, STDCALL, void*, (const char* name, const char* mode, int share, int b, int c))
// 52305: 0 on success.
HOST_ENTRY(52305, HostFileClose, STDCALL, int, (void* file))
// 52307: answers the items read.
HOST_ENTRY(52307, HostFileRead, STDCALL, int, (void* buffer, int size, int count, void* file))
// 52308: the digits say 8 bytes; its four arguments are 16. Answers the items written.
HOST_ENTRY(52308, HostFileWrite, STDCALL, int, (const void* buffer, int size, int count, void* file))
// 20972: answers the holder.
HOST_ENTRY(20972, HostCallbackCreate, THISCALL, void*, (void* holder, void* object, void* dispatch))
HOST_ENTRY(20973, HostCallbackDestroy, THISCALL, void, (void* holder))
// 20902: answers the object.
HOST_ENTRY(20902, WDialogBaseConstruct, THISCALL, void*, (void* object))
HOST_ENTRY(20903, WDialogBaseDestruct, THISCALL, void, (void* object))
// 20936: the digits say 36 bytes; the signature is the host's: no stub. Only its address is handed to
// HostCallbackCreate.
HOST_ENTRY(20936, HostDialogDispatch, OPAQUE, void, ())
HOST_VSLOT_ENTRY(20958, WDialogBaseOp20958)
HOST_VSLOT_ENTRY(20959, WDialogBaseOp20959)
HOST_VSLOT_ENTRY(20960, WDialogBaseOp20960)
HOST_VSLOT_ENTRY(20961, WDialogBaseOp20961)
HOST_VSLOT_ENTRY(20962, WDialogBaseOp20962)
HOST_VSLOT_ENTRY(20963, WDialogBaseOp20963)
HOST_VSLOT_ENTRY(20964, WDialogBaseOp20964)
HOST_VSLOT_ENTRY(20965, WDialogBaseOp20965)
HOST_VSLOT_ENTRY(20966, WDialogBaseOp20966)
HOST_VSLOT_ENTRY(20957, WDialogBaseOp20957)
// 20948: the digits say 48 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(20948, WDialogBaseOp20948)
HOST_VSLOT_ENTRY(20949, WDialogBaseOp20949)
HOST_VSLOT_ENTRY(20950, WDialogBaseOp20950)
HOST_VSLOT_ENTRY(20951, WDialogBaseOp20951)
// 20952: the digits say 52 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(20952, WDialogBaseOp20952)
HOST_VSLOT_ENTRY(20953, WDialogBaseOp20953)
HOST_VSLOT_ENTRY(20954, WDialogBaseOp20954)
HOST_VSLOT_ENTRY(20955, WDialogBaseOp20955)
// 20956: the digits say 56 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(20956, WDialogBaseOp20956)
HOST_VSLOT_ENTRY(20947, WDialogBaseOp20947)
HOST_VSLOT_ENTRY(20938, WDialogBaseOp20938)
HOST_VSLOT_ENTRY(20939, WDialogBaseOp20939)
// 20940: the digits say 40 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(20940, WDialogBaseOp20940)
HOST_VSLOT_ENTRY(20941, WDialogBaseOp20941)
HOST_VSLOT_ENTRY(20942, WDialogBaseOp20942)
HOST_VSLOT_ENTRY(20943, WDialogBaseOp20943)
// 20944: the digits say 44 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(20944, WDialogBaseOp20944)
HOST_VSLOT_ENTRY(20945, WDialogBaseOp20945)
HOST_VSLOT_ENTRY(20946, WDialogBaseOp20946)
HOST_VSLOT_ENTRY(20937, WDialogBaseOp20937)
HOST_VSLOT_ENTRY(24002, WDialogBaseOp24002)
HOST_VSLOT_ENTRY(24003, WDialogBaseOp24003)
// 24004: the digits say 4 bytes; the signature is the host's: no stub.
HOST_VSLOT_ENTRY(24004, WDialogBaseOp24004)
// 24007: called with dialog number 20008; answers the closing control id.
HOST_ENTRY(24007, HostRunDialog, CDECL, int,
           (void* object, const void* dialogTemplate, int number, void* data, void* handler))
HOST_ENTRY(51594, HostInterfaceVersion, STDCALL, int, ())
// 52256: the digits say 56 bytes; its one argument is 4. Answers the descriptor, or null.
HOST_ENTRY(52256, HostTable, STDCALL, void*, (int tableNumber))
HOST_ENTRY(52265, HostCurrentWarehouse, STDCALL, int16_t*, ())
HOST_ENTRY(52465, HostTableSetup, STDCALL, int, (void* descriptor, int mode))
HOST_ENTRY(51425, HostCursorKey, STDCALL, int, (int keyNumber, int zero, void* keyRecord, int32_t keyValue))
// 52541: answers the characters written, negative on failure.
HOST_ENTRY(52541, HostFilePrintF, CDECL, int, (void* file, const char* format, ...))
// 52278: nonzero = open.
HOST_ENTRY(52278, HostCursorOpen, STDCALL, int,
           (void* cursor, void* descriptor, int keyNumber, void* keyRecord, int a, int b))
// 52279: 1 = a record was placed in the record buffer.
HOST_ENTRY(52279, HostCursorNext, STDCALL, int, (void* cursor))
HOST_ENTRY(52281, HostCursorClose, STDCALL, int, (void* cursor))
// 52083: called with control id 17167.
HOST_ENTRY(52083, HostSelectGroups, STDCALL, int, (int16_t * groupSelected, int id, int open))
// 52084: called with control id 17166.
HOST_ENTRY(52084, HostSelectWarehouses, STDCALL, int,
           (int id, int zero, int16_t* warehouseSelected, int open, int a, int b, int c, int d))

#ifdef HOST_VSLOT_ENTRY_FALLBACK
#undef HOST_VSLOT_ENTRY
#undef HOST_VSLOT_ENTRY_FALLBACK
#endif
