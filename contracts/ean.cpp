// The EAN test: an article number passes when, after its leading zeros, it is a
// string of 6 to 29 digits that does not begin with 2 and ends with the GS1 mod-10
// check digit of the digits before it.
#include "contracts/ean.h"

#include <cstring>

namespace {

// Characters of a code that the test looks at; a longer code is judged on these.
constexpr int kMaxCodeChars = 29;
// The test's two buffers: the code and its rebuilt copy.
constexpr int kCodeBufferSize = 32;
static_assert(kCodeBufferSize >= kMaxCodeChars + 1);
// Fewest characters, after the leading zeros, of a code that can pass.
constexpr int kMinCodeChars = 6;
// First digit of the numbers left to in-store and variable-measure use.
constexpr char kInStorePrefix = '2';
// Shortest result of SetCheckDigit: anything shorter comes back empty.
constexpr int kMinCheckDigitLength = 3;
// Weight of the digit immediately left of the check digit and every second one
// from there to the left; the others weigh 1.
constexpr int kOddWeight = 3;

// True for '0' to '9' only: bytes from 0x80 up (Mazovia letters) are not digits.
bool IsDecimalDigit(char c) {
    const unsigned char value = static_cast<unsigned char>(c);
    return value >= '0' && value <= '9';
}

}  // namespace

// Removes every space from text in place.
char* RemoveBlanks(char* text) {
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from) {
        if (*from != ' ') *to++ = *from;
    }
    *to = '\0';
    return text;
}

// Rewrites text as `length` characters ending in the GS1 check digit of the rest.
char* SetCheckDigit(char* text, int length, bool alignRight) {
    if (length < kMinCheckDigitLength || length > kMaxCheckDigitLength) {
        text[0] = '\0';
        return text;
    }
    RemoveBlanks(text);
    const int fieldChars = length - 1;
    if (static_cast<int>(strlen(text)) > fieldChars) text[fieldChars] = '\0';

    // The text in a field of fieldChars characters, as "%*s" lays it out: filled with
    // spaces on the left when right-aligned, on the right when left-aligned. (Done here
    // rather than by the runtime's formatting: the writers test every card and line.)
    char work[kMaxCheckDigitLength + 1];
    const int textChars = static_cast<int>(strlen(text));
    const int fill = fieldChars - textChars;
    if (alignRight) {
        memset(work, ' ', static_cast<size_t>(fill));
        memcpy(work + fill, text, static_cast<size_t>(textChars));
    } else {
        memcpy(work, text, static_cast<size_t>(textChars));
        memset(work + textChars, ' ', static_cast<size_t>(fill));
    }
    work[fieldChars] = '\0';

    int sumOdd = 0;   // weight 3: positions length - 2, length - 4, ...
    int sumEven = 0;  // weight 1: positions length - 3, length - 5, ...
    for (int position = 0; position < fieldChars; ++position) {
        if (!IsDecimalDigit(work[position])) work[position] = '0';
        const int digit = work[position] & 0x0F;
        if ((fieldChars - 1 - position) % 2 == 0) {
            sumOdd += digit;
        } else {
            sumEven += digit;
        }
    }
    const int checkDigit = (10 - (sumEven + kOddWeight * sumOdd) % 10) % 10;
    work[fieldChars] = static_cast<char>('0' + checkDigit);
    work[length] = '\0';

    memcpy(text, work, static_cast<size_t>(length) + 1);
    return text;
}

// True when the code is a well-formed article number with a correct check digit that
// is not an in-store number.
bool IsValidEan(const char* code, const EanTextServices& services) {
    if (code == nullptr) return false;
    char tested[kCodeBufferSize] = {};
    char rebuilt[kCodeBufferSize] = {};
    services.copyString(tested, code, kMaxCodeChars);
    tested[kMaxCodeChars] = '\0';

    // The buffer holds at most 29 characters, so 29 removals empty it; the bound also
    // ends the loop if the delete service leaves the text as it was.
    for (int removed = 0; tested[0] == '0' && removed < kMaxCodeChars; ++removed) {
        services.deleteFirstChar(tested);
    }
    // Zeros that the service left in place (none while it works) are passed over here,
    // so that the answer does not depend on it.
    const char* significant = tested;
    while (*significant == '0') ++significant;
    if (static_cast<int>(strlen(significant)) < kMinCodeChars) return false;
    if (significant[0] == kInStorePrefix) return false;

    services.copyString(rebuilt, significant, kMaxCodeChars);
    rebuilt[kMaxCodeChars] = '\0';
    SetCheckDigit(rebuilt, static_cast<int>(strlen(rebuilt)), false);
    return strcmp(significant, rebuilt) == 0;
}
