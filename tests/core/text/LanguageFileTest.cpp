#include "core/text/LanguageFile.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using lang::DialogTextKey;
using lang::LanguageFile;
using lang::ParseLanguageFile;

constexpr const char* kGood = "\xEF\xBB\xBF# Deutsch\r\n"
                              "version=2.3\r\n"
                              "language=0x0407\r\n"
                              "help=file:mZelmarDE.htm\r\n"
                              "flags=1\r\n"
                              "name=Deutsch\r\n"
                              "\r\n"
                              "string.45326=Sind Sie sicher?\r\n"
                              "string.45562=Kann %s nicht l\xC3\xB6schen.\\nIn Gebrauch?\r\n"
                              "dialog.169.caption=Sprachen\r\n"
                              "dialog.169.1083=L\xC3\xB6schen\r\n"
                              "dialog.226.#2=Profilname\r\n"
                              "menu.128.30100=Einstellungen\r\n";

TEST(LanguageFileTest, ReadsHeaderAndEveryKindOfText) {
    LanguageFile file;
    ASSERT_TRUE(ParseLanguageFile(kGood, file));
    EXPECT_TRUE(file.issues.empty());
    EXPECT_EQ(file.version, L"2.3");
    EXPECT_TRUE(file.IsCurrentVersion());
    EXPECT_EQ(file.languageId, 0x0407);
    EXPECT_EQ(file.helpName, L"file:mZelmarDE.htm");
    EXPECT_TRUE(file.IsLandscape());
    EXPECT_EQ(file.name, L"Deutsch");
    EXPECT_EQ(file.strings.at(lang::kLanguageNameId), L"Deutsch");
    EXPECT_EQ(file.strings.at(45326), L"Sind Sie sicher?");
    EXPECT_EQ(file.strings.at(45562), L"Kann %s nicht l\u00F6schen.\nIn Gebrauch?");
    EXPECT_EQ(file.dialogs.at({169, DialogTextKey::Kind::Caption, 0}), L"Sprachen");
    EXPECT_EQ(file.dialogs.at({169, DialogTextKey::Kind::Control, 1083}), L"L\u00F6schen");
    EXPECT_EQ(file.dialogs.at({226, DialogTextKey::Kind::Row, 2}), L"Profilname");
    EXPECT_EQ(file.menus.at({128, 30100}), L"Einstellungen");
}

TEST(LanguageFileTest, WrittenFileReadsBackTheSame) {
    LanguageFile file;
    ASSERT_TRUE(ParseLanguageFile(kGood, file));
    LanguageFile again;
    ASSERT_TRUE(ParseLanguageFile(lang::WriteLanguageFile(file), again));
    EXPECT_TRUE(again.issues.empty());
    EXPECT_EQ(again.version, file.version);
    EXPECT_EQ(again.languageId, file.languageId);
    EXPECT_EQ(again.helpName, file.helpName);
    EXPECT_EQ(again.flags, file.flags);
    EXPECT_EQ(again.strings, file.strings);
    EXPECT_EQ(again.dialogs, file.dialogs);
    EXPECT_EQ(again.menus, file.menus);
}

// Each bad line is named by its number and skipped; the good lines around it stand.
TEST(LanguageFileTest, BadLinesAreNamedAndSkipped) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"no equals sign", "missing '='"},
        {"string.abc=x", "id not a number"},
        {"string.0=x", "id 0"},
        {"string.70000=x", "id beyond 16 bits"},
        {"string.45326=again", "repeated id"},
        {"dialog.169=x", "no control"},
        {"dialog.169.#x=x", "bad row"},
        {"dialog.x.5=x", "bad template"},
        {"menu.128=x", "no item"},
        {"colour.5=x", "unknown key"},
        {"string.45001=bad \\q escape", "unknown escape"},
        {"string.45002=ends in \\", "lone backslash"},
        {"string.45003=\xC3(", "not UTF-8"},
        {"version=2.4", "header repeated"},
        {"language=0", "language id 0"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("version=2.3\nlanguage=1031\nstring.45326=Ja\n") +
                                 c.line + "\nstring.45327=Nein\n";
        LanguageFile file;
        ASSERT_TRUE(ParseLanguageFile(text, file)) << c.why;
        ASSERT_EQ(file.issues.size(), 1u) << c.why;
        EXPECT_EQ(file.issues[0].line, 4) << c.why;
        EXPECT_FALSE(file.issues[0].problem.empty()) << c.why;
        EXPECT_EQ(file.strings.at(45326), L"Ja") << c.why;
        EXPECT_EQ(file.strings.at(45327), L"Nein") << c.why;
        EXPECT_EQ(file.version, L"2.3") << c.why;
        EXPECT_EQ(file.languageId, 1031) << c.why;
    }
}

TEST(LanguageFileTest, WithoutVersionOrLanguageItIsNoLanguageFile) {
    for (const char* text : {"language=1031\nstring.1=x\n", "version=2.3\n", "", "\x00\x01\x02",
                             "version=2.3\nlanguage=0x10000\n"}) {
        LanguageFile file;
        EXPECT_FALSE(ParseLanguageFile(text, file)) << text;
        EXPECT_FALSE(file.issues.empty());
    }
}

TEST(LanguageFileTest, AnOversizedTextOrFileIsRefused) {
    LanguageFile file;
    const std::string longText =
        "version=2.3\nlanguage=7\nstring.1=" + std::string(lang::kMaxTextChars + 1, 'x') + "\n";
    ASSERT_TRUE(ParseLanguageFile(longText, file));
    EXPECT_EQ(file.strings.count(1), 0u);
    ASSERT_EQ(file.issues.size(), 1u);

    const std::string huge(lang::kMaxFileBytes + 1, '#');
    EXPECT_FALSE(ParseLanguageFile(huge, file));
}

TEST(LanguageFileTest, OtherVersionsReadButAreNotCurrent) {
    LanguageFile file;
    ASSERT_TRUE(ParseLanguageFile("version=2.2\nlanguage=1031\nname=Alt\n", file));
    EXPECT_FALSE(file.IsCurrentVersion());
    EXPECT_EQ(file.name, L"Alt");
}

} // namespace
