// The Velmora report as a plug-in: registration on the host's menu, the install notice,
// withdrawal, and the descriptor that hands these to the framework.
#include "report/velmora_plugin.h"

#include <cstdio>

#include "contracts/host_codes.h"
#include "framework/host_entries.h"
#include "framework/host_interface.h"
#include "framework/plugin.h"
#include "report/layout_check.h"
#include "report/report_run.h"

namespace {

constexpr int kRequiredInterfaceVersion = hostcode::kInterfaceVersion;

constexpr char kMenuTitle[] = "Raport ~V~elmora";

// The install notice's profile value.
constexpr const char* kProfileSection = hostcode::kProfileSection;
constexpr const char* kProfileKey = hostcode::kProfileKey;
constexpr char kProfileFormat[] = "%d";
constexpr int kProfileRead = 1;
constexpr int kProfileWrite = 2;
constexpr int kInstallNoticeForm = 1668;
// "Zainstalowano wtyczkę do programu:\n%s"
constexpr char kInstallNoticeFormat[] =
    "Zainstalowano wtyczk\x91"
    " do programu:\n%s";
constexpr int kInstallNoticeSize = 304;

// After an accepted handshake: the report goes on the host's menu, then the notice.
void Register() {
    HostRegisterReport(&ReportEntry);
    ShowInstallNotice();
}

// Before the host unloads the module: the report leaves the menu.
void Withdraw() { HostUnregisterReport(static_cast<int>(ReportEntry.reportId & 0xFFFF)); }

}  // namespace

const ReportEntryRecord ReportEntry = {0x43080000u, kMenuTitle, 31004u, &RunReport, 0u};

const PluginDescriptor kPluginDescriptor = {
    "Raport Velmora", kRequiredInterfaceVersion, &CheckTableLayouts, &Register, &ShowLayoutReport, &Withdraw,
};

void ShowInstallNotice() {
    int32_t flag = 0;
    const int found = HostProfileValue(kProfileRead, kProfileSection, kProfileKey, kProfileFormat, &flag);
    if ((found & 0xFFFF) != 0) {
        flag = 0;  // no value: shown as for a zero flag
    } else if ((flag & 0xFFFF) != 0) {
        return;
    }
    char name[kDisplayNameSize];
    WriteDisplayName(name);
    char text[kInstallNoticeSize];
    _snprintf(text, sizeof(text) - 1, kInstallNoticeFormat, name);
    text[sizeof(text) - 1] = '\0';
    HostShowForm(kInstallNoticeForm, &flag, 0, text);
    HostProfileValue(kProfileWrite, kProfileSection, kProfileKey, kProfileFormat,
                     static_cast<int>(static_cast<int16_t>(flag)));
}
