// The report's run: what the host calls when the user chooses the report.
#pragma once

// Builds the report object, lets PrepareReport decide, writes both export files on a
// go-ahead, destroys the object. Always returns 0 to the host.
int __cdecl RunReport();
