// One run of the report, from the host's menu to the return into the host.
#include "report/report_run.h"

#include <cstring>

#include "contracts/host_codes.h"
#include "framework/host_interface.h"
#include "framework/unwind_guard.h"
#include "report/inventory_export.h"
#include "report/options_dialog.h"
#include "report/options_file.h"
#include "report/run_cleanup.h"
#include "report/sales_export.h"

namespace {

// Fewest days between the stored period end and today for a run without the question.
constexpr int kWeekDays = 7;
constexpr int kWeekQuestionFlags = hostcode::kQuestionFlags;
// The week question's declined answer.
constexpr int kDeclined = hostcode::kAnswerNo;

constexpr char kAttention[] = "UWAGA";
// "Od ostatniego importu nie minął jeszcze tydzień! / Jeśli zostaną wysłane dane już
// raz wysyłane uszkodzeniu ulegnie licznik pozycji z dokumentów! / Czy chcesz
// kontynuować?"
constexpr char kWeekQuestion[] =
    "Od ostatniego importu nie min\x86\x92"
    " jeszcze tydzie\xA4"
    "!\nJe\x9E"
    "li zostan\x86"
    " wys\x92"
    "ane dane ju\xA7"
    " raz wysy\x92"
    "ane uszkodzeniu ulegnie licznik pozycji z dokument\xA2"
    "w!\n\nCzy chcesz kontynuowa\x8D"
    "?";

// Host codes are compared as 16-bit values.
bool SameCode(int hostCode, int code) { return (hostCode & 0xFFFF) == (code & 0xFFFF); }

// The callback holder's second virtual operation: the handler value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using HandlerValueFunction = void*(__attribute__((thiscall)) *)(void* holder);
#pragma GCC diagnostic pop

// The host's callback holder: 8 bytes in which the host builds one of its objects.
struct alignas(4) CallbackHolder {
    unsigned char bytes[8];
};

// The run's decision: loads the options, asks the week question, shows the options
// dialog unless the host runs unattended. 0 write both files, 1 stop.
int PrepareReport(CExportVelmora& report) {
    ReportOptions& options = report.options();
    LoadReportOptions(options);

    char today[256];
    HostToday(today);
    // The stored period end, as a terminated host date string even when the loaded
    // record's field lacks its NUL.
    char dateTo[sizeof(options.DateTo)];
    CopyTextField(dateTo, options.DateTo);
    if (HostDateDiff(today, dateTo) < kWeekDays) {
        const int answer = HostMessageBox(kAttention, kWeekQuestion, kWeekQuestionFlags);
        if (SameCode(answer, kDeclined)) return 1;
    }

    const int32_t* unattended = HostUnattendedFlag();
    if (unattended != nullptr && *unattended != 0) return 0;

    CallbackHolder holder;
    HostCallbackCreate(&holder, &report, reinterpret_cast<void*>(&HostDialogDispatch));
    runcleanup::HolderBuilt(&holder);
    void* const* holderTable = *reinterpret_cast<void* const* const*>(&holder);
    void* const handler = reinterpret_cast<HandlerValueFunction>(holderTable[1])(&holder);
    const int closedBy =
        HostRunDialog(&report, DialogTemplate.data(), kOptionsDialogNumber, &options, handler);
    runcleanup::HolderDestroying();
    HostCallbackDestroy(&holder);
    return SameCode(closedBy, kOkButtonId) ? 0 : 1;
}

}  // namespace

// The unwind guard is linked for exactly the life of the report object: a host
// exception that unwinds the run then gives back what the run holds (CleanUpRun), and
// goes on to the host's own handler unchanged.
int __cdecl RunReport() {
    alignas(4) unsigned char storage[sizeof(CExportVelmora)];
    alignas(4) UnwindGuard guard;
    CExportVelmora* report = CExportVelmora::Construct(storage);
    runcleanup::BeginRun(report);
    LinkUnwindGuard(&guard, &runcleanup::CleanUpRun, nullptr);
    if (PrepareReport(*report) == 0) {
        WriteSalesFile(*report);
        WriteInventoryFile(*report);
    }
    UnlinkUnwindGuard(&guard);
    runcleanup::EndRun();
    report->Destroy();
    return 0;
}
