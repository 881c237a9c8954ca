#pragma once

#include <string>

class CZelXmlConfig;

// The pilot's settings profile as the start-up finds it. A profile holds many evenings of the
// pilot's work and is copied by hand between devices and cards, so a file that does not read
// (cut short, overwritten with garbage, empty, another XML file, a folder, a pipe, a link
// that loops or leads nowhere, no permission to read) is never replaced by the defaults the
// program then runs on:
//  - whatever bytes it holds are copied to the numbered copy "<file>.bad" beside it (the
//    newest; older ones move on to ".bad.1" and so on, as the registry store keeps its own);
//  - the file itself is left exactly as it is, and the program must not write over it for
//    the rest of the run (MayWrite): the pilot can mend or replace it, and a copy made by a
//    card that fails may itself be damaged, so the original stays the safest copy;
//  - the pilot is told which file and why (Message).
// A file that is not there at all is a first start: the program makes a new profile there.
class CProfileFile {
public:
    enum class State {
        Read,    // opened into the store
        Missing, // nothing there: a new profile may be written
        Damaged, // something there that does not read as a profile
    };

    // Suffix of the copies of a damaged profile, and of those kept before a reset.
    static constexpr char kBadSuffix[] = ".bad";
    static constexpr char kResetSuffix[] = ".before-reset";

    // Opens the file into the store; on failure the store holds no document, and a damaged
    // file is looked at and copied as described above.
    static CProfileFile Open(CZelXmlConfig& store, const std::wstring& path);
    // Looks at a file that another choice passed over because it does not read as a profile
    // (the last run's profile): Damaged, copied as above, when something is there; Missing
    // when nothing is. It is not opened as a profile.
    static CProfileFile Inspect(const std::wstring& path);

    // Keeps the bytes the file holds as the numbered copy "<file>.before-reset" beside it,
    // before reset settings are saved over it. True when the copy holds them (or the file is
    // not there, so nothing can be lost); copy gets the copy's name, error the errno of a
    // failure.
    static bool KeepBeforeReset(const std::wstring& path, std::wstring& copy, int& error);

    State GetState() const { return m_state; }
    // False for a damaged file: nothing may be written over it.
    bool MayWrite() const { return m_state != State::Damaged; }
    const std::wstring& Path() const { return m_path; }
    // Why a damaged file does not read, in words for the pilot.
    const std::wstring& Reason() const { return m_reason; }
    // The copy that holds a damaged file's bytes; empty when it held none or the copy could
    // not be made (CopyError then says why).
    const std::wstring& Copy() const { return m_copy; }
    int CopyError() const { return m_copyError; }
    // What the pilot is told about a damaged file: the file, why, what became of it and of
    // the settings (the defaults, or the profile usedInstead when one is named); empty unless
    // Damaged.
    std::wstring Message(const std::wstring& usedInstead = {}) const;

private:
    // Finds out why the file at m_path does not read (parseText: what the parser said, for a
    // file that could be read) and copies its bytes.
    void Examine(const std::wstring& parseText);

    State m_state = State::Missing;
    std::wstring m_path;
    std::wstring m_reason;
    std::wstring m_copy;
    int m_copyError = 0;
};
