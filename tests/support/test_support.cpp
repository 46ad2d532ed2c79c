// Linked into every test program: a crash ends the program at once with its cause.
#include <windows.h>

#include <cstdio>

namespace {

// A fault in the module (a read past a record into the host's no-access page, say)
// must end the test at once with its cause, not wait in Wine's crash debugger.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    fprintf(stderr, "\ncrash: exception 0x%08lx at %p", static_cast<unsigned long>(record->ExceptionCode),
            record->ExceptionAddress);
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        fprintf(stderr, " (%s address 0x%08lx)", record->ExceptionInformation[0] ? "writing" : "reading",
                static_cast<unsigned long>(record->ExceptionInformation[1]));
    }
    fprintf(stderr, "\n");
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const bool g_crashReporter = [] {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    return true;
}();

}  // namespace
