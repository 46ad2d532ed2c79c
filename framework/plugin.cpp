// The module's side of the host's plug-in conversation: handshake, registration, the
// refusal report and the install notice.
#include "plugin.h"

#include <cstdio>

#include "host_entries.h"
#include "host_interface.h"
#include "layout_check.h"
#include "report/report_run.h"

namespace {

constexpr int kRequiredInterfaceVersion = 112;
constexpr int kAccept = 0;
constexpr int kRefuse = -1;

constexpr char kMenuTitle[] = "Raport ~V~elmora";

// The install notice's profile value.
constexpr char kProfileSection[] = "RaportVelmora";
constexpr char kProfileKey[] = "Pytaj";
constexpr char kProfileFormat[] = "%d";
constexpr int kProfileRead = 1;
constexpr int kProfileWrite = 2;
constexpr int kInstallNoticeForm = 1668;
// "Zainstalowano wtyczkę do programu:\n%s"
constexpr char kInstallNoticeFormat[] =
    "Zainstalowano wtyczk\x91"
    " do programu:\n%s";
constexpr int kInstallNoticeSize = 304;

}  // namespace

const ReportEntryRecord ReportEntry = {0x43080000u, kMenuTitle, 31004u, &RunReport, 0u};

void ShowInstallNotice() {
    int32_t flag = 0;
    const int found = HostProfileValue(kProfileRead, kProfileSection, kProfileKey, kProfileFormat, &flag);
    if ((found & 0xFFFF) != 0) {
        flag = 0;  // no value: shown as for a zero flag
    } else if ((flag & 0xFFFF) != 0) {
        return;
    }
    char name[15];
    WriteDisplayName(name);
    char text[kInstallNoticeSize];
    _snprintf(text, sizeof(text) - 1, kInstallNoticeFormat, name);
    text[sizeof(text) - 1] = '\0';
    HostShowForm(kInstallNoticeForm, &flag, 0, text);
    HostProfileValue(kProfileWrite, kProfileSection, kProfileKey, kProfileFormat,
                     static_cast<int>(static_cast<int16_t>(flag)));
}

extern "C" {

int __stdcall Export30001(void* hostValue, char* nameBuffer) {
    if (hostValue == nullptr) {
        HostUnregisterReport(static_cast<int>(ReportEntry.reportId & 0xFFFF));
        return kAccept;
    }
    if (nameBuffer != nullptr) WriteDisplayName(nameBuffer);
    if (HostInterfaceVersion() != kRequiredInterfaceVersion) return kRefuse;
    return CheckTableLayouts() == 0 ? kAccept : kRefuse;
}

int __stdcall Export30008(int flag) {
    if (flag != 0) {
        ShowLayoutReport();
        return 0;
    }
    HostRegisterReport(&ReportEntry);
    ShowInstallNotice();
    return 0;
}

int __cdecl Export30009() { return 0; }

}  // extern "C"
