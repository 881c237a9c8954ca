#pragma once

#include <string>
#include <string_view>

class CStrList;

// The connection text the upload dialog hands to a driver's DevOpen: "intf=<port>;param=<speed>"
// and, when the program enumerated serial ports, ";autointf=<port>,<port>...".

// The interface as typed, with the ':' that a port name ("COM2") needs: a text that begins with
// "COM" (any case) and does not end with ':' gets one; letters keep their case.
std::wstring ConnectionInterface(std::wstring_view typed);

// False (text empty) when the interface or the parameter holds a ';', a '=', a double quote or
// a control character: such a value would end its pair early and smuggle keys of its own into
// the text, so no connection is made with it. A port that could not travel as one item of the
// search list (one holding such a character or a ',') is left out of it.
[[nodiscard]] bool MakeConnectionText(std::wstring_view intf, std::wstring_view param,
                                      const CStrList& ports, std::wstring& text);
