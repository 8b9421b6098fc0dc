// Windows-1252 at the edge between the program's bytes and the toolkit's text.
#include "platform/win/internal.h"
#include "platform/win/testdata/fixture.h"

namespace {

TEST(Text1252, EveryByteSurvivesTheWayThroughTheToolkitAndBack) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(to_1252(from_1252(all.c_str())), all);
}

TEST(Text1252, ACharacterOutsideTheBasicPlaneIsOneQuestionMark) {
    // A character outside the basic plane is one "?", not two.
    EXPECT_EQ(to_1252(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), "a?b");
}

TEST(Text1252, MnemonicsAndLineBreaks) {
    EXPECT_EQ(strip_mnemonic(QStringLiteral("E&xit && go")), QStringLiteral("Exit & go"));
    EXPECT_EQ(message_text("a\rb\r\nc\nd"), QStringLiteral("a\nb\nc\nd"));
}

}  // namespace
