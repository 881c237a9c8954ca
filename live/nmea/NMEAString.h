#pragma once

#include "core/base/ZelBase.h"

#include <cstdint>
#include <string>

// Sentence kinds of the sentence table. The number, not the position in the table, names a
// kind everywhere (settings, dispatch, devices): "$PZAN2" is 24 and "$PGRMZ" 23 although the
// table lists "$PZAN2" first.
enum SentenceKind : std::int32_t {
    kSentenceAuto = 0, // never matched by a parse; "automatic" where a setting holds a kind
    kSentenceGPGGA = 1,
    kSentenceGPGLL = 2,
    kSentenceGPGSA = 3,
    kSentenceGPGSV = 4,
    kSentenceGPRMC = 5,
    kSentenceGPVTG = 6,
    kSentencePFSRA = 7,
    kSentenceGPWIN = 8,
    kSentenceLXWP0 = 9,
    kSentenceLXWP1 = 10,
    kSentenceLXWP2 = 11,
    kSentenceLXWP3 = 12,
    kSentenceLXWP4 = 13,
    kSentenceLXWP5 = 14,
    kSentencePCAIB = 15,
    kSentencePCAIC = 16,
    kSentencePCAID = 17,
    kSentenceW = 18, // Cambridge "!w," with its "!" turned into "$" by the serial reader
    kSentencePBB50 = 19,
    kSentencePBSER = 20,
    kSentencePGCS = 21,
    kSentencePZAN1 = 22,
    kSentencePGRMZ = 23,
    kSentencePZAN2 = 24,
    kSentenceVMVABD = 25,
};

struct SentenceTableRow {
    std::int32_t kind;
    const wchar_t* name;
};

// The sentence table in the order lists show it, ended by a row {-1, L""}.
const SentenceTableRow* SentenceTable();
// The name of a kind ("$GPRMC"), empty for a number that names no row.
const wchar_t* SentenceName(std::int32_t kind);

// One received sentence ($GPRMC,...*hh or an instrument's own), split into fields in place.
// Field 0 is the name with its "$"; the field after "*" is the checksum. A trailing CR or LF
// stays in the text but not in the last field. The reader owns one
// and reuses it for every line, so nothing here allocates.
//
// The standard sentences of the table ("$GPGGA", "$GPGLL", "$GPGSA", "$GPGSV", "$GPRMC",
// "$GPVTG") are recognised from every satellite navigation talker, not only GPS: "$GNRMC"
// (several systems combined), "$GLGSV" (GLONASS), "$GAGSV" (Galileo), "$GBGSA" and "$BDGSA"
// (BeiDou), "$GQ..." (QZSS) and "$GI..." (NavIC) have the kind of their "$GP" row. The
// instruments' own sentences ("$P...", "$LXWP0", "$GPWIN", ...) are matched by their full names.
//
// Untrusted input: a text of kMaxText characters or more, a second "*", kMaxFields fields or
// more, an empty first field and an unknown name fail the parse; after a failed set or parse
// every field reads as absent, while GetType keeps the kind of the last sentence that parsed.
class CNMEAString : public CZelBase {
public:
    static constexpr int kMaxText = 256;  // characters incl. the terminator
    static constexpr int kMaxFields = 40; // a sentence holds at most kMaxFields - 1 fields

    explicit CNMEAString(std::wstring name = L"CNMEAString");

    // Empties the text and the fields; the kind keeps its value.
    void Clear();
    // Copies and parses a line. length -1: up to the terminator. False for a null pointer,
    // a line of kMaxText characters or more (the sentence stays empty) or a failed parse.
    // An embedded NUL ends the line.
    bool SetText(const wchar_t* text, int length = -1);
    // As SetText; each byte is widened as a signed 8-bit value (0x80-0xFF become
    // 0xFF80-0xFFFF), which keeps such bytes out of every valid checksum.
    bool SetTextA(const char* text, int length = -1);
    bool Parse();

    // The checksum test; ignoreChecksum is the setting SerialReader/IgnoreChecksum (default
    // off). A sentence that did not parse is never valid.
    bool IsChecksumValid(bool ignoreChecksum = false) const;

    std::int32_t GetType() const { return m_kind; }
    const wchar_t* GetText() const { return m_text; }
    int GetLength() const { return m_length; }
    int GetFieldCount() const { return m_fieldCount; }
    int GetChecksumFieldIndex() const { return m_checksumField; }

    // Start and length of a field; true only for a valid index and a non-empty field (an
    // empty field reads as absent in every typed reader). Outputs are zeroed first.
    bool GetField(int index, const wchar_t*& start, int& length) const;
    bool GetFieldText(int index, wchar_t (&buffer)[kMaxText]) const;
    // A field of exactly one character, in upper case (ASCII letters only).
    bool GetFieldChar(int index, wchar_t& c) const;
    bool GetFieldString(int index, std::wstring& text) const;
    // Leading blanks, sign, digits up to the first non-digit; no digits give 0; saturates at
    // the 32-bit range. Succeeds whenever the field is present.
    bool GetFieldInt(int index, std::int32_t& value) const;
    // Hexadecimal with optional blanks, sign and 0x prefix; needs at least one digit.
    bool GetFieldHex(int index, std::uint32_t& value) const;
    bool GetFieldHexShort(int index, std::uint16_t& value) const;
    // Decimal number with optional blanks, sign, point and exponent, read up to the first
    // character that does not belong to it; text that is no number, infinities, NaN and
    // values beyond the double range read as 0.0. Succeeds whenever the field is present;
    // on failure value keeps what it held.
    bool GetFieldDouble(int index, double& value) const;
    // OLE date-time (UTC) from a ddmmyy date field and an hhmmss[.sss] time field; with a
    // negative dateIndex the whole-day part of dateTime is kept. Unchanged and false when a
    // field is missing, too short, not digits, out of range or names no calendar day.
    bool GetFieldDateTime(int dateIndex, int timeIndex, double& dateTime) const;

    // ddmmyy: yy below 50 is 20yy, else 19yy. False for fewer than 6 characters or non-digits.
    static bool ParseDate(const wchar_t* text, int length, int& day, int& month, int& year);
    // hhmmss[.fff]: the fraction's digits are a decimal fraction of a second (".25" is 250 ms,
    // digits beyond the third are dropped). False for fewer than 6 characters, non-digits or
    // hours above 23, minutes above 59 or seconds above 60 (a leap second).
    static bool ParseTime(const wchar_t* text, int length, int& hours, int& minutes, int& seconds,
                          int& milliseconds);

    void CopyFrom(const CNMEAString& other);

private:
    // Field index's start and length without the emptiness test.
    bool FieldSpan(int index, int& start, int& length) const;

    wchar_t m_text[kMaxText];
    std::int32_t m_kind = kSentenceAuto;
    std::int32_t m_length = 0;
    std::int32_t m_bounds[kMaxFields + 1];
    std::int32_t m_fieldCount = 0;
    std::int32_t m_checksumField = -1;
    std::uint16_t m_sum = 0; // XOR of the characters between "$" and "*"
};
