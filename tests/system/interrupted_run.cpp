// A host process whose report run ends in the middle: the interruption sweep
// (interruption_test.cpp) starts one for each end point.
//
//   velmora_interrupted_run.exe FOLDER HOSTDATA NTH before|after
//
// In FOLDER, a fresh host with the host data of the JSON file HOSTDATA, run unattended:
// it loads velmora.dll, arms the end of the process at the NTH host call of the report
// run (TarnokEndProcessAt), before or after the service does its work, and chooses the
// report. The process then ends with kTarnokProcessEnded, its runtime's buffers lost.
// A run that makes fewer calls ends normally, with 3; a host that cannot be set up
// with 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contracts/host_codes.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/session/host_session.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kSetUpFailed = 2;
constexpr int kRunCompleted = 3;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || !SetCurrentDirectoryA(argv[1])) {
        fprintf(stderr, "usage: velmora_interrupted_run FOLDER HOSTDATA NTH before|after\n");
        return kSetUpFailed;
    }
    const uint32_t nth = static_cast<uint32_t>(strtoul(argv[3], nullptr, 10));
    const int32_t when = strcmp(argv[4], "after") == 0 ? kTarnokEndAfter : kTarnokEndBefore;
    TarnokReset();
    TarnokSetProfileFile((std::string(argv[1]) + "\\TARNOK.PRF").c_str());
    TarnokProfileWrite(hostcode::kProfileSection, hostcode::kProfileKey, "1");
    char error[512] = {};
    if (TarnokLoadHostData(test::FileBytes(argv[2]).c_str(), error, sizeof(error)) != 1) {
        fprintf(stderr, "host data %s: %s\n", argv[2], error);
        return kSetUpFailed;
    }
    TarnokSetUnattended(1);
    tarnok::HostSession session(VELMORA_DLL);
    if (!session.Start()) return kSetUpFailed;
    TarnokEndProcessAt(nth, when);
    session.Choose();
    session.Unload();
    return kRunCompleted;
}
