// The desk's SHA-256 against the known vectors of FIPS 180-4's examples, fed whole and
// in pieces that cross the 64-byte blocks.
#include "tools/desk/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/table_rows.h"

namespace {

struct VectorRow {
    const char* label{};
    std::string message{};
    const char* digest{};
};
PRINTS_LABEL(VectorRow)

class Sha256Vectors : public ::testing::TestWithParam<VectorRow> {};

TEST_P(Sha256Vectors, GiveTheKnownDigest) {
    const VectorRow& row = GetParam();
    EXPECT_EQ(desk::Sha256Hex(row.message), row.digest);
    // The same bytes in pieces of 1, 7, 63 and 65 bytes.
    for (size_t piece : {1u, 7u, 63u, 65u}) {
        desk::Sha256 sha;
        for (size_t at = 0; at < row.message.size(); at += piece)
            sha.Update(row.message.data() + at, std::min(piece, row.message.size() - at));
        EXPECT_EQ(sha.HexDigest(), row.digest) << "pieces of " << piece;
    }
}

const VectorRow kVectorRows[] = {
    {.label = "empty",
     .message = "",
     .digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {.label = "abc",
     .message = "abc",
     .digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {.label = "two blocks",
     .message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     .digest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {.label = "four blocks",
     .message = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
                "pqrsmnopqrst"
                "nopqrstu",
     .digest = "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {.label = "a million a",
     .message = std::string(1000000, 'a'),
     .digest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // The padding's edge: 55 bytes leave room for the length in the last block, 56 do not
    // (digests from coreutils' sha256sum).
    {.label = "55 bytes",
     .message = std::string(55, 'x'),
     .digest = "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    {.label = "56 bytes",
     .message = std::string(56, 'x'),
     .digest = "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
};

}  // namespace

TABLE_ROWS(Known, Sha256Vectors, kVectorRows);
