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

// Whether the rebuilt copy, once SetCheckDigit has made it a digit string of its own
// length with its check digit, equals the code under test. The copy that the test
// nearly always meets, digits up to its last character, is decided in one pass over
// it: SetCheckDigit would keep those digits and put the check digit in the last place,
// so the code must be those digits and that check digit. Any other copy (a space or a
// non-digit before its last character, or fewer than 3 characters) is rebuilt by
// SetCheckDigit and compared.
bool MatchesRebuilt(const char* code, char* rebuilt) {
    // The digits' sums by the parity of their position; the weight 3 goes to the
    // positions of the same parity as the length (the last field position, length - 2,
    // and every second one to its left). The pass ends before the copy's last
    // character, which gives the length.
    int sums[2] = {0, 0};
    int position = 0;
    if (rebuilt[0] != '\0') {
        for (; rebuilt[position + 1] != '\0'; ++position) {
            const char c = rebuilt[position];
            if (!IsDecimalDigit(c)) break;
            // The code's own NUL differs from a digit: the comparison stops at its end.
            if (code[position] != c) return false;
            sums[position & 1] += c & 0x0F;
        }
        const int length = position + 1;
        if (rebuilt[length] == '\0' && length >= kMinCheckDigitLength) {
            const int sum = kOddWeight * sums[length & 1] + sums[(length & 1) ^ 1];
            return code[position] == static_cast<char>('0' + (10 - sum % 10) % 10) && code[length] == '\0';
        }
    }
    SetCheckDigit(rebuilt, static_cast<int>(strlen(rebuilt)), false);
    return strcmp(code, rebuilt) == 0;
}

// Whether text has at least `count` characters, read no further than that.
bool HasAtLeast(const char* text, int count) {
    for (int i = 0; i < count; ++i) {
        if (text[i] == '\0') return false;
    }
    return true;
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
// Everything happens in the caller's buffer, which holds length + 1 characters: the
// spaces go and the text is cut to the field in one pass, the field is laid out as
// "%*s" would (its fill becomes '0' at once, as every non-digit does), and one pass
// from the right makes the non-digits '0' and sums the weighted digits. (The writers
// test every card and line: no work buffer, no second copy.)
char* SetCheckDigit(char* text, int length, bool alignRight) {
    if (length < kMinCheckDigitLength || length > kMaxCheckDigitLength) {
        text[0] = '\0';
        return text;
    }
    const int fieldChars = length - 1;
    int textChars = 0;
    for (const char* from = text; *from != '\0'; ++from) {
        if (*from == ' ') continue;
        if (textChars == fieldChars) break;  // the rest is cut off
        text[textChars++] = *from;
    }
    const int fill = fieldChars - textChars;
    if (alignRight) {
        memmove(text + fill, text, static_cast<size_t>(textChars));
        memset(text, '0', static_cast<size_t>(fill));
    } else {
        memset(text + textChars, '0', static_cast<size_t>(fill));
    }

    // Weight 3 on the rightmost character of the field and every second one to its
    // left, weight 1 on the others.
    int sum = 0;
    int weight = kOddWeight;
    for (int position = fieldChars - 1; position >= 0; --position) {
        if (!IsDecimalDigit(text[position])) text[position] = '0';
        sum += (text[position] & 0x0F) * weight;
        weight = kOddWeight + 1 - weight;
    }
    text[fieldChars] = static_cast<char>('0' + (10 - sum % 10) % 10);
    text[length] = '\0';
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
    if (!HasAtLeast(significant, kMinCodeChars)) return false;
    if (significant[0] == kInStorePrefix) return false;

    services.copyString(rebuilt, significant, kMaxCodeChars);
    rebuilt[kMaxCodeChars] = '\0';
    return MatchesRebuilt(significant, rebuilt);
}
