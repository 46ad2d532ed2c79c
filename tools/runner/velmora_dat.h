// Velmora.dat as the runner writes it before a session and reads its counters back:
// the module's 1153-byte options record, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runner {

#pragma pack(push, 1)
struct VelmoraDat {
    char dateFrom[9];                // 0: host date string DDMMYYYY
    char dateTo[9];                  // 9
    char jbaNumber[21];              // 18: Mazovia text
    int16_t eanOnly;                 // 39: nonzero = only valid EAN codes
    int16_t warehouseSelected[101];  // 41: by warehouse number 0..100
    int16_t groupSelected[451];      // 243: by product group number 0..450
    int32_t salesLineCounter;        // 1145: the last sales line number written
    int32_t inventoryLineCounter;    // 1149: the last inventory line number written
};
#pragma pack(pop)

static_assert(sizeof(VelmoraDat) == 1153);
static_assert(offsetof(VelmoraDat, dateFrom) == 0);
static_assert(offsetof(VelmoraDat, dateTo) == 9);
static_assert(offsetof(VelmoraDat, jbaNumber) == 18);
static_assert(offsetof(VelmoraDat, eanOnly) == 39);
static_assert(offsetof(VelmoraDat, warehouseSelected) == 41);
static_assert(offsetof(VelmoraDat, groupSelected) == 243);
static_assert(offsetof(VelmoraDat, salesLineCounter) == 1145);
static_assert(offsetof(VelmoraDat, inventoryLineCounter) == 1149);

// Highest warehouse and product group numbers of the selection arrays.
inline constexpr int kLastWarehouseNumber = 100;
inline constexpr int kLastGroupNumber = 450;

}  // namespace runner
