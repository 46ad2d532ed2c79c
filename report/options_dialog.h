// The report object CExportVelmora (report_object.cpp) and the options dialog's
// template (dialog_template.cpp).
//
// CExportVelmora is an object of the host's dialog class WDialogBase whose data part
// is one ReportOptions record. The host owns the base class; the module reproduces
// its layout (virtual table pointer, one host word) and builds the base part through
// the host's constructor, then installs its own virtual table. The class holds what
// the host sees of it and no more: the run, the options file and the writers work on
// it from outside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "contracts/host_codes.h"
#include "contracts/report_options.h"

#pragma pack(push, 1)
class CExportVelmora {
  public:
    // Builds the object in the given storage: the host's WDialogBase constructor first,
    // then the CExportVelmora virtual table. The record is left as found.
    static CExportVelmora* Construct(void* storage);
    // Runs the host's WDialogBase destructor, and nothing else.
    void Destroy();

    // The dialog's event handler (dialog_events.cpp): -2 acted, 0 did nothing.
    int HandleEvent(int controlId, int eventCode);

    ReportOptions& options() { return options_; }

    // Layout of the host's WDialogBase part.
    const void* const* vtable_;  // 0
    uint32_t hostWord_;          // 4: the host's own
    ReportOptions options_;      // 8
};
#pragma pack(pop)

static_assert(sizeof(CExportVelmora) == 8 + sizeof(ReportOptions));
static_assert(offsetof(CExportVelmora, vtable_) == 0);
static_assert(offsetof(CExportVelmora, hostWord_) == 4);
static_assert(offsetof(CExportVelmora, options_) == 8);

// Number of slots in CExportVelmora's virtual table: destructor, HandleEvent and the
// 33 inherited WDialogBase operations.
inline constexpr int kVirtualSlotCount = 35;
extern const void* const kCExportVelmoraVtable[kVirtualSlotCount];

// The options dialog's number, in the template's frame record and in HostRunDialog.
inline constexpr int kOptionsDialogNumber = 20008;
// Control ids that the host reports.
inline constexpr int kWarehouseButtonId = 17166;
inline constexpr int kGroupButtonId = 17167;
inline constexpr int kOkButtonId = hostcode::kOkButton;

// The dialog template handed to the host: 503 bytes (dialog_template.cpp).
inline constexpr int kDialogTemplateSize = 503;
extern std::array<unsigned char, kDialogTemplateSize> DialogTemplate;
