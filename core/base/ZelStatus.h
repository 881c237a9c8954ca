#pragma once

#include <cerrno>
#include <system_error>

// How the program's own code reports failure. New code follows these rules; the older
// interfaces listed at the end keep their own ways and are not rewritten to them.
//
// 1. No exceptions: a failure is a result. A standard-library call that can throw for a
//    reason other than exhausted memory is caught where it is made.
// 2. A yes/no operation returns bool, true when it was done. A look-up returns the object or
//    null, or an index or -1. No new negative error codes, no new number ranges.
// 3. An operation on files, ports or the store whose failure the user must hear about with
//    its reason ("disk full", "permission denied") returns a ZelStatus: ok, or the system error
//    (errno) of the first step that failed. The text is made where the user is told, from
//    Code().message() or the program's own string for that error.
// 4. Every function that reports failure by its result is [[nodiscard]] (ZelStatus is, as a
//    type). A caller that ignores such a result on purpose writes (void) and says why.
// 5. An object whose failures stick until a final call (an archive, a write buffer) may
//    leave the single steps unchecked; the final call (Close) reports, and is checked.
//
// Older ways, kept where they are: bool with the errno kept by the object (plat::File and
// plat::SerialPort LastError, CWriteBuffer GetError); counts with -1 for an error (File and
// SerialPort Write); the byte streams' status codes (StreamStatus: 0 ok, 1 end, 2 no memory,
// 3 bad argument, 4 I/O error); a string-table id of the message (CFlight::Load's error);
// int non-zero for success (CZelConfig Open, Save, Create).
//
// (Not plain "Status": the X11 headers below Qt define a macro of that name.)
class [[nodiscard]] ZelStatus {
public:
    // Ok.
    constexpr ZelStatus() = default;
    // A failure with that system error; 0 counts as EIO, so a failure never reads as ok.
    static constexpr ZelStatus Failed(int error) { return ZelStatus(error != 0 ? error : EIO); }
    // A failure with the current errno: call it right after the failing system call.
    static ZelStatus FromErrno() { return Failed(errno); }

    constexpr bool IsOk() const { return m_error == 0; }
    constexpr explicit operator bool() const { return IsOk(); }
    // The errno value, 0 when ok.
    constexpr int Error() const { return m_error; }
    // The error as the standard library knows it; message() gives the system's text.
    std::error_code Code() const { return {m_error, std::generic_category()}; }

    friend constexpr bool operator==(ZelStatus, ZelStatus) = default;

private:
    constexpr explicit ZelStatus(int error) : m_error(error) {}

    int m_error = 0;
};
