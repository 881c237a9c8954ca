#include "navdata/waypoints/DeviceName.h"

#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpNameRules.h"
#include "navdata/waypoints/WpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace navtest;

const std::wstring kCapitalsDigitsSpace = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

CWpNameRules Device(int maxNameLen, bool upperCase, std::wstring allowed) {
    CWpNameRules rules;
    rules.maxNameLen = maxNameLen;
    rules.upperCase = upperCase;
    rules.allowedChars = std::move(allowed);
    return rules;
}

// Through code page 437: accents go, a few symbols become letters, what has no plain form is
// dropped, and a character outside the code page becomes "_".
TEST(DeviceName, TransliterationThroughCodePage437) {
    const struct {
        const wchar_t* text;
        const wchar_t* plain;
    } cases[] = {
        {L"FLUGPLATZ ÖHRINGEN", L"FLUGPLATZ OHRINGEN"},
        {L"Çüéâäàåçêëèïîì", L"Cueaaaaceeeiii"},
        {L"ÄÅÉæÆôöòûùÿÖÜ¢ƒ", L"AAEaAooouuyOUof"},
        {L"áíóúñÑ¡", L"aiounNi"},
        {L"αßΓπΣσµτΦΘΩδφεε∩", L"asGpSsmtPTOdpeec"},
        {L"Straße-Nord (2)", L"StraseNord 2"},
        {L"Zürich_1", L"Zurich_1"},
        {L"Łódź", L"_od_"}, // Ł and ź have no place in the code page
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransliterateCp437(c.text), c.plain) << c.text;
    }
}

TEST(DeviceName, Shortening) {
    const struct {
        const wchar_t* text;
        int max;
        const wchar_t* shortened;
    } cases[] = {
        {L"FLUGPLATZOHRINGEN", 8, L"FLUGPGEN"},
        {L"FLUG PLATZ", 9, L"FLUGPLATZ"}, // 10 with the space: only the space goes
        {L"ABC DEF", 7, L"ABC DEF"},
        {L"ABCDEFGHIJ", 3, L"ABJ"},
        {L"ABCDEFGHIJ", 1, L"J"},
        {L"ABC", 0, L""},
        {L"ABC", -5, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortenName(c.text, c.max), c.shortened) << c.text << " " << c.max;
    }
}

// The name of the device example: transliterated, then without spaces, then cut to its first
// five and last three characters.
TEST(DeviceName, CandidateForADeviceOfEightCapitals) {
    const CWpNameRules rules = Device(8, true, kCapitalsDigitsSpace);
    EXPECT_EQ(DeviceNameCandidate(L"Flugplatz Öhringen", rules), L"FLUGPGEN");
    EXPECT_EQ(DeviceNameCandidate(L"Dahn Ost", rules), L"DAHN OST");
    EXPECT_EQ(DeviceNameCandidate(L"Name 123", rules), L"NAME 123");
    EXPECT_EQ(DeviceNameCandidate(L"Name 1234", rules), L"NAME1234"); // only the space goes
    // Characters all allowed: no transliteration, even of lower case.
    EXPECT_EQ(DeviceNameCandidate(L"Dahn", Device(20, false, L"")), L"Dahn");
    EXPECT_EQ(DeviceNameCandidate(L"Dähn", Device(20, false, L"")), L"Dähn");
}

class DeviceChecks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* name : {L"Flugplatz Öhringen", L"DAHN", L"Mosbach", L"A&B Hütte"}) {
            AddWaypoint(container, name, 49.0, 9.0);
        }
        container.NameRules() = Device(8, true, kCapitalsDigitsSpace);
    }
    std::wstring NameOf(int i) const { return std::wstring(container.At(i)->name.View()); }

    ScriptedUser user;
    CWpContainer container;
};

// A change beyond case is asked for; a pure change of case is made without a question while
// the answer is Yes.
TEST_F(DeviceChecks, EachChangeIsAskedFor) {
    user.answers = {WpMessages::kYes, WpMessages::kNo};
    EXPECT_TRUE(container.CheckDeviceLimits());
    ASSERT_EQ(user.questions.size(), 2U);
    EXPECT_EQ(user.questions[0], L"Waypoint name 'Flugplatz Öhringen' doesn't meet required "
                                 L"format.\rWould you like to change it to 'FLUGPGEN' ?");
    EXPECT_EQ(NameOf(0), L"FLUGPGEN");
    EXPECT_EQ(NameOf(1), L"DAHN");
    // "Mosbach" became "MOSBACH" without a question: the answer was Yes.
    EXPECT_EQ(NameOf(2), L"MOSBACH");
    // "&" doubled for the dialog; the answer No keeps the name.
    EXPECT_EQ(user.questions[1], L"Waypoint name 'A&&B Hütte' doesn't meet required format."
                                 L"\rWould you like to change it to 'AB HUTTE' ?");
    EXPECT_EQ(NameOf(3), L"A&B Hütte");
}

TEST_F(DeviceChecks, AnswersForAll) {
    user.answers = {WpMessages::kYesToAll};
    EXPECT_TRUE(container.CheckDeviceLimits());
    EXPECT_EQ(user.questions.size(), 1U);
    EXPECT_EQ(NameOf(0), L"FLUGPGEN");
    EXPECT_EQ(NameOf(2), L"MOSBACH");
    EXPECT_EQ(NameOf(3), L"AB HUTTE");
}

TEST_F(DeviceChecks, NoToAllStopsAndCancelFails) {
    user.answers = {WpMessages::kNoToAll};
    EXPECT_TRUE(container.CheckDeviceLimits());
    EXPECT_EQ(NameOf(0), L"Flugplatz Öhringen");
    EXPECT_EQ(NameOf(2), L"Mosbach"); // not reached

    user.answers = {WpMessages::kCancel};
    EXPECT_FALSE(container.CheckDeviceLimits());
    EXPECT_EQ(NameOf(0), L"Flugplatz Öhringen");
}

// After a No the answer is No: a change of case alone is then not made.
TEST_F(DeviceChecks, AfterNoCaseChangesWait) {
    user.answers = {WpMessages::kNo, WpMessages::kNo};
    EXPECT_TRUE(container.CheckDeviceLimits());
    EXPECT_EQ(NameOf(2), L"Mosbach");
}

TEST_F(DeviceChecks, TooManyWaypoints) {
    container.NameRules().maxWaypoints = 3;
    user.answers = {WpMessages::kNo};
    EXPECT_FALSE(container.CheckDeviceLimits());
    ASSERT_EQ(user.questions.size(), 1U);
    EXPECT_EQ(user.questions[0], L"Number of waypoints exceeded (4, max=3). Continue?");
    EXPECT_EQ(NameOf(2), L"Mosbach");

    user.answers = {WpMessages::kYes, WpMessages::kYesToAll};
    EXPECT_TRUE(container.CheckDeviceLimits());
    EXPECT_EQ(NameOf(2), L"MOSBACH");
}

// With codes the code is checked; the texts of the string block become the record's own
// before one of them changes.
TEST_F(DeviceChecks, CodesAndSharedTexts) {
    static const wchar_t block[] = L"Kirchheim\0edsk";
    CWp& wp = *container.At(1);
    wp.flags |= CWp::kSharedStrings;
    wp.name.Share(block);
    wp.code.Share(block + 10);
    CWpNameRules rules = Device(8, true, L"");
    rules.useCode = true;
    int answer = WpMessages::kYes;
    container.CheckDeviceName(rules, wp, answer);
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(wp.code.View(), L"EDSK");
    EXPECT_EQ(wp.name.View(), L"Kirchheim");
    EXPECT_TRUE(wp.name.IsOwn());
    EXPECT_EQ(wp.flags & CWp::kSharedStrings, 0);
    EXPECT_EQ(block[10], L'e'); // the block itself is untouched
}

} // namespace
