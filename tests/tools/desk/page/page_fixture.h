// The desk that the page's tests draw: four shops over four months with every status,
// a missing month, two deliveries in one month, a negative and a zero month, and
// folder names that try to inject markup.
#pragma once

#include "tools/desk/page/page.h"

namespace pagetest {

// A shop folder that would run a script, and a delivery folder that would load an
// image and run a handler, were they written unescaped.
inline constexpr const char* kScriptShop = "<script>alert(1)</script>";
inline constexpr const char* kImageDelivery = "<img src=x onerror=alert(2)>";
// "Łódź-03": a shop whose folder name is UTF-8 beyond ASCII.
inline constexpr const char* kPolishShop =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA-03";

desk::PageModel SampleModel();

}  // namespace pagetest
