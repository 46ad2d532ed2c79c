// What one run of the report holds from the host, kept so that a host exception that
// unwinds the run can give it all back (RunReport links the unwind guard around it).
//
// The run's code notes each host object when the host has handed it over and forgets
// it just before handing it back, so that every release happens once: on the normal
// path by the code that took it, or on an unwind by CleanUpRun. The notes are a few
// addresses in module data; the objects themselves stay where they live (cursor
// records in the writer's frame, the holder in PrepareReport's, the report object in
// RunReport's), and those frames are still in place while the unwind runs.
#pragma once

#include <cstdint>

class CExportVelmora;

namespace runcleanup {

// A new run: nothing held yet but the report object, just built.
void BeginRun(CExportVelmora* report);
// The run's end on the normal path: the report object is about to be destroyed by
// RunReport itself; nothing else is held.
void EndRun();

// A host cursor that HostCursorOpen opened, and the moment before its HostCursorClose.
void CursorOpened(void* cursor);
void CursorClosing(void* cursor);
// A file that HostFileOpen opened, and the moment before its HostFileClose.
void FileOpened(void* file);
void FileClosing(void* file);
// The callback holder that HostCallbackCreate built, and the moment before its
// HostCallbackDestroy.
void HolderBuilt(void* holder);
void HolderDestroying();
// The host's current warehouse number as it was before the inventory writer moved
// it, and the moment the writer puts it back itself.
void WarehouseMoved(int16_t onEntry);
void WarehouseRestoring();

// Gives back what the run still holds, the latest first: the open cursors, the open
// files, the host's current warehouse, the callback holder, the report object. Each
// is forgotten before its release is called, so a release that raises again is not
// repeated when the unwind comes back here. Its argument is unused (the unwind
// guard's context).
void CleanUpRun(void* unused);

}  // namespace runcleanup
