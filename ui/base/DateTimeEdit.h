#pragma once

#include <QLineEdit> // Edit() converts the guarded pointer: the type must be complete
#include <QPointer>
#include <optional>
#include <string_view>

class QLineEdit;
namespace plat {
class Dialog;
}

// An edit field that shows and reads one date, time of day or both, as an OLE date, in the
// program's one date and time form (FormatDate "YYYY-MM-DD", FormatTime "HH:MM:SS",
// FormatDateTime both with a blank between), whatever the user's language.
//
// Reading (GetValue) takes what the formatters write, blanks around the parts allowed, and a
// time without seconds ("14:05"); 24-hour clock. A time-only field keeps the day of its stored
// value: editing the time of a take-off never moves it to another day.
class CDateTimeEdit {
public:
    enum Mode { kDateOnly = 0, kTimeOnly = 1, kDateAndTime = 2 };

    // The value starts as the program's local date and time (NowLocal), in time-only mode.
    CDateTimeEdit();
    ~CDateTimeEdit();
    CDateTimeEdit(const CDateTimeEdit&) = delete;
    CDateTimeEdit& operator=(const CDateTimeEdit&) = delete;

    // Takes over an edit field and shows the current value in it. False for none.
    bool Attach(QLineEdit* edit);
    // The same for the dialog's edit control `id`.
    bool SubclassDlgItem(int id, const plat::Dialog& dialog);
    QLineEdit* Edit() const { return m_edit.data(); }

    // Stores and shows.
    void SetValue(double date);
    void SetMode(int mode);
    double Value() const { return m_value; }
    int GetMode() const { return m_mode; }

    // Parses the field's text by the mode. False (out unchanged) when it does not parse. The
    // stored value itself stays as it was.
    bool GetValue(double& out) const;

    // The reading of a text by a mode, without a field: the date, the time of day (as a
    // fraction of a day) or both; `day` gives the stored value whose day a time-only text keeps.
    static std::optional<double> Parse(std::wstring_view text, int mode, double day);

private:
    void Show();

    QPointer<QLineEdit> m_edit;
    double m_value;
    int m_mode = kTimeOnly;
};
