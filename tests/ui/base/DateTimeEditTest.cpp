// ctest-labels: locale
#include "ui/base/DateTimeEdit.h"

#include "core/base/ZelTime.h"

#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds the date value as whole days plus the time as a fraction of a day: 09:05:07 is 32707 of
// 86400 seconds, about 0.3786. Plain addition holds from day 0 on; before it the fraction would
// have to be subtracted.
double At(int y, int mo, int d, int h, int mi, int s) {
    return DateFromYmd(y, mo, d) + TimeFromHms(h, mi, s, 0);
}

std::wstring Text(const QLineEdit& edit) {
    return edit.text().toStdWString();
}

TEST(DateTimeEditTest, ShowsTheValueInTheFormOfItsMode) {
    QLineEdit edit;
    CDateTimeEdit field;
    ASSERT_TRUE(field.Attach(&edit));
    EXPECT_EQ(field.GetMode(), CDateTimeEdit::kTimeOnly);
    field.SetValue(At(2026, 7, 14, 9, 5, 7));
    EXPECT_EQ(Text(edit), L"09:05:07");
    // Changing the mode rewrites the text from the stored value. The time hidden here is not lost,
    // as the next mode shows.
    field.SetMode(CDateTimeEdit::kDateOnly);
    EXPECT_EQ(Text(edit), L"2026-07-14");
    field.SetMode(CDateTimeEdit::kDateAndTime);
    EXPECT_EQ(Text(edit), L"2026-07-14 09:05:07");
    // A field taken over later shows the value at once.
    QLineEdit other;
    field.Attach(&other);
    EXPECT_EQ(Text(other), L"2026-07-14 09:05:07");
}

TEST(DateTimeEditTest, ATimeOnlyEditKeepsTheStoredDay) {
    QLineEdit edit;
    CDateTimeEdit field;
    field.Attach(&edit);
    const double stored = At(2026, 7, 14, 9, 5, 7);
    field.SetValue(stored);
    // Only the text changes. GetValue takes the time from it and the day from the value stored
    // before.
    edit.setText(QStringLiteral("16:45:30"));
    double out = 0.0;
    ASSERT_TRUE(field.GetValue(out));
    EXPECT_EQ(FormatDateTime(out), L"2026-07-14 16:45:30");
    EXPECT_EQ(field.Value(), stored); // reading does not store
    // Before day 0 the time still counts forward from that day's midnight.
    field.SetValue(-1.25); // 1899-12-29 06:00
    // In -1.25 the whole part names the day and the size of the fraction the time. 18:00 on that
    // day is therefore -1.75; adding 0.75 to -1 would give -0.25, which is 06:00 a day later.
    edit.setText(QStringLiteral("18:00"));
    ASSERT_TRUE(field.GetValue(out));
    EXPECT_EQ(FormatDateTime(out), L"1899-12-29 18:00:00");
}

TEST(DateTimeEditTest, ReadsBackWhatItShowsInEveryMode) {
    // Two seconds before midnight at the end of a month, so a rounding error upwards would carry
    // into the next day and month.
    const double value = At(2031, 2, 28, 23, 59, 58);
    for (const int mode :
         {CDateTimeEdit::kDateOnly, CDateTimeEdit::kTimeOnly, CDateTimeEdit::kDateAndTime}) {
        QLineEdit edit;
        CDateTimeEdit field;
        field.Attach(&edit);
        field.SetMode(mode);
        field.SetValue(value);
        double out = -1.0;
        ASSERT_TRUE(field.GetValue(out)) << mode;
        const double expected = mode == CDateTimeEdit::kDateOnly ? std::trunc(value) : value;
        // 1e-8 of a day is just under a millisecond: enough for floating-point error, far too
        // little to hide a wrong second.
        EXPECT_NEAR(out, expected, 1e-8) << mode;
    }
}

TEST(DateTimeEditTest, TextsThatDoNotParseLeaveTheResultAlone) {
    struct Case {
        int mode;
        const wchar_t* text;
        bool parses;
        const wchar_t* shown; // FormatDateTime of the result
    };
    const double day = At(2026, 3, 1, 12, 0, 0);
    // Blanks around the text or between date and time do no harm, the hour may have one digit and
    // seconds may be left out, but minutes need two digits. The 29th of February passes in 2028, a
    // leap year, and fails in 2027. A date alone in the combined mode means midnight, while a time
    // alone there is refused.
    const Case cases[] = {
        {CDateTimeEdit::kTimeOnly, L" 7:05 ", true, L"2026-03-01 07:05:00"},
        {CDateTimeEdit::kTimeOnly, L"23:59:59", true, L"2026-03-01 23:59:59"},
        {CDateTimeEdit::kTimeOnly, L"24:00", false, nullptr},
        {CDateTimeEdit::kTimeOnly, L"12:60", false, nullptr},
        {CDateTimeEdit::kTimeOnly, L"12:5", false, nullptr},
        {CDateTimeEdit::kTimeOnly, L"12.30", false, nullptr},
        {CDateTimeEdit::kTimeOnly, L"12:30 PM", false, nullptr},
        {CDateTimeEdit::kTimeOnly, L"", false, nullptr},
        {CDateTimeEdit::kDateOnly, L"2028-02-29", true, L"2028-02-29 00:00:00"},
        {CDateTimeEdit::kDateOnly, L"2027-02-29", false, nullptr},
        {CDateTimeEdit::kDateOnly, L"14.07.2026", false, nullptr},
        {CDateTimeEdit::kDateOnly, L"2026-07-14 10:00", false, nullptr},
        {CDateTimeEdit::kDateOnly, L"10000-01-01", false, nullptr},
        {CDateTimeEdit::kDateAndTime, L"2026-07-14  10:00", true, L"2026-07-14 10:00:00"},
        {CDateTimeEdit::kDateAndTime, L"2026-07-14", true, L"2026-07-14 00:00:00"},
        {CDateTimeEdit::kDateAndTime, L"2026-07-14 25:00", false, nullptr},
        {CDateTimeEdit::kDateAndTime, L"10:00", false, nullptr},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        CDateTimeEdit field;
        field.Attach(&edit);
        field.SetMode(c.mode);
        // The stored noon supplies the day to the time-only cases. Its own time must not show up
        // in the date-only results, which end in 00:00:00.
        field.SetValue(day);
        edit.setText(QString::fromWCharArray(c.text));
        // A value no case can produce, so a failed read that wrote anything to the result is
        // noticed.
        double out = -7.0;
        EXPECT_EQ(field.GetValue(out), c.parses)
            << c.mode << " '" << QString::fromWCharArray(c.text).toStdString() << "'";
        if (c.parses) {
            EXPECT_EQ(FormatDateTime(out), c.shown);
        } else {
            EXPECT_EQ(out, -7.0);
        }
    }
    // Without a field nothing parses.
    CDateTimeEdit loose;
    double out = -7.0;
    EXPECT_FALSE(loose.GetValue(out));
    EXPECT_EQ(out, -7.0);
    // A stored value the field cannot show gives a time-only field no day to keep.
    EXPECT_FALSE(CDateTimeEdit::Parse(L"10:00", CDateTimeEdit::kTimeOnly, NAN).has_value());
}

} // namespace
