#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CompareBytes, TellsEqualityOnlyAndStopsAtTheFirstDifference) {
    const char a[] = "abcdef";
    const char b[] = "abcdeX";
    EXPECT_EQ(CompareBytes(a, b, 0), 0);
    EXPECT_EQ(CompareBytes(a, b, 5), 0);
    EXPECT_EQ(CompareBytes(a, b, 6), 1);
    // No order: the smaller and the larger block both answer 1.
    EXPECT_EQ(CompareBytes(b, a, 6), 1);
    const char high[] = "\x80";
    const char low[] = "\x01";
    EXPECT_EQ(CompareBytes(high, low, 1), 1);
    EXPECT_EQ(CompareBytes(low, high, 1), 1);
}

TEST(CompareBytes, DoesNotReadPastTheFirstDifference) {
    // The second block ends right after its differing byte; reading on would leave it.
    const char a[4] = {'x', 'y', 'z', 'w'};
    char* b = new char[1];
    b[0] = 'q';
    EXPECT_EQ(CompareBytes(a, b, 4), 1);
    delete[] b;
}

TEST(CopyAndFillBytes, CountZeroChangesNothingAndBothReturnTheDestination) {
    char buffer[8] = "1234567";
    EXPECT_EQ(CopyBytes(buffer, "abcdefg", 0), buffer);
    EXPECT_EQ(FillBytes(buffer, 'z', 0), buffer);
    EXPECT_STREQ(buffer, "1234567");

    EXPECT_EQ(CopyBytes(buffer + 1, "ab", 2), buffer + 1);
    EXPECT_STREQ(buffer, "1ab4567");
    EXPECT_EQ(FillBytes(buffer, 0x1FF, 3), buffer); // only the low 8 bits are written
    EXPECT_EQ(std::memcmp(buffer,
                          "\xFF\xFF\xFF"
                          "4567",
                          8),
              0);
}
