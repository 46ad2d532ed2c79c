// The options dialog's event handler, CExportVelmora::HandleEvent: the two selection
// buttons.
#include "framework/host_interface.h"
#include "report/options_dialog.h"

namespace {

// Results the host reads from the handler.
constexpr int kEventHandled = -2;  // the handler acted
constexpr int kEventIgnored = 0;   // the handler did nothing

// Event codes on which the handler acts: the button code only from the two selection
// buttons, the other two from any control.
constexpr int16_t kButtonEventCode = 1;
constexpr int16_t kAnyControlEventCode = 0;
constexpr int16_t kAnyControlEventCode2 = -2;

// HostRefresh's arguments after a selection.
constexpr int kRefreshFirst = 0;
constexpr int kRefreshFlags = 0x8000;
constexpr int kRefreshLast = 1;

}  // namespace

// Serves the two selection buttons: both selection services, then a refresh.
int CExportVelmora::HandleEvent(int controlId, int eventCode) {
    // Only the low 16 bits of each argument count, read as signed values.
    const auto id = static_cast<int16_t>(controlId);
    const auto code = static_cast<int16_t>(eventCode);
    const bool fromSelectionButton = id == kWarehouseButtonId || id == kGroupButtonId;
    const bool acts = (code == kButtonEventCode && fromSelectionButton) || code == kAnyControlEventCode ||
                      code == kAnyControlEventCode2;
    if (!acts) return kEventIgnored;

    const int openWarehouses = id == kWarehouseButtonId ? 1 : 0;
    const int openGroups = id == kGroupButtonId ? 1 : 0;
    // The selection arrays sit at odd offsets of the packed record; the host writes
    // them as 16-bit words wherever they are.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress-of-packed-member"
    int16_t* warehouses = options_.WarehouseSelected;
    int16_t* groups = options_.GroupSelected;
#pragma GCC diagnostic pop
    HostSelectWarehouses(kWarehouseButtonId, 0, warehouses, openWarehouses, 0, 0, 0, 0);
    HostSelectGroups(groups, kGroupButtonId, openGroups);
    HostRefresh(kRefreshFirst, kRefreshFlags, kRefreshLast);
    return kEventHandled;
}
